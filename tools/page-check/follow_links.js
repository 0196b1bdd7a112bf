// Builds a page as a browser builds it (jsdom: the document the HTML standard's parser makes of
// the file, scripts off) and follows each of its links as a click follows it. Prints a line for
// every element with an id ("id NAME"), and for every link "link HREF TARGET", where TARGET is
// the id of the element the click made the page's target, "-" when it landed on none, or
// "outside" for a link that leaves the page.
//
//   node follow_links.js PAGE.html
'use strict';
const { JSDOM } = require('jsdom');

async function main() {
  const file = process.argv[2];
  if (!file) {
    process.stderr.write('usage: node follow_links.js PAGE.html\n');
    process.exit(2);
  }
  const dom = await JSDOM.fromFile(file, { contentType: 'text/html' });
  const { document } = dom.window;
  const page = dom.window.location.href.split('#')[0];
  for (const element of document.querySelectorAll('[id]')) process.stdout.write(`id ${element.id}\n`);
  for (const link of document.querySelectorAll('a[href]')) {
    const href = link.getAttribute('href');
    if (link.href.split('#')[0] !== page) {
      process.stdout.write(`link ${href} outside\n`);
      continue;
    }
    link.click();
    // The navigation a click starts runs as a task of its own, as in a browser.
    await new Promise((resolve) => dom.window.setTimeout(resolve, 0));
    const target = document.querySelector(':target');
    process.stdout.write(`link ${href} ${target && target.id ? target.id : '-'}\n`);
  }
  dom.window.close();
}

main().catch((error) => {
  process.stderr.write(`${error.stack || error}\n`);
  process.exit(1);
});

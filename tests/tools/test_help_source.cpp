// The help's source language, its two renderings, and the shipped help files against the
// shipped source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include "tests/support/judge.h"
#include "tools/help_source.h"

namespace {

// Reads the bytes unchanged, so that comparisons are exact. A file that cannot be opened gives an
// empty string, not an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The first topic links to the second before it is defined, so links have to be resolved after the
// whole source is read.
constexpr char SMALL_SOURCE[] =
    "# a note\n"
    "= contents Start here\n"
    "Read [[keys]] first.\n"
    "\n"
    "= keys The keys & more\n"
    "Press `F1` for help; `Esc`\n"
    "goes back.\n"
    "== Moving\n"
    "- `PgUp` and `PgDn` page through a very long list of lines that goes on past the width\n"
    "  of one line.\n"
    "- Back to [[contents]].\n";

TEST(HelpSource, FaultsNameTheirLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"Text first\n= a A\n", "h.txt:1: text before the first topic"},
      {"= Bad A\n", "h.txt:1: a topic id is lower-case letters, digits and '-'"},
      {"= a A\n= a B\n", "h.txt:2: topic a is there already"},
      {"= a\n", "h.txt:1: topic a has no title"},
      {"= a A\n\nSee `this\nand that.\n", "h.txt:3: a ` is not closed"},
      {"= a A\nSee [[b.\n", "h.txt:2: a [[ is not closed"},
      {"= a A\n- one\n- see [[nowhere]]\n", "h.txt:3: a link to no topic: nowhere"},
      {"= a A\nAbout ~5 mm.\n", "h.txt:2: '~' starts a topic in the text file: leave it out"},
      {"= a A\nA \xe2\x86\x92 arrow.\n", "h.txt:2: a character cp1252 cannot hold"},
      {"# only notes\n", "h.txt:1: the help has no topic"},
  };
  for (const Case& c : cases) {
    // A fresh document for each case, so that topic a of an earlier case is not taken for a
    // duplicate.
    HelpDocument document;
    std::string error;
    EXPECT_FALSE(parse_help_source(c.source, "h.txt", &document, &error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
}

TEST(HelpSource, OneSourceRendersAsAPageAndAsText) {
  HelpDocument document;
  std::string error;
  ASSERT_TRUE(parse_help_source(SMALL_SOURCE, "h.txt", &document, &error)) << error;
  // Stops here if the count is wrong, as the next line indexes the second topic.
  ASSERT_EQ(document.topics.size(), 2u);
  EXPECT_EQ(document.topics[1].title, "The keys & more");

  const std::string html = render_help_html(document);
  EXPECT_NE(html.find("<section id=\"keys\">\n<h2>The keys &amp; more</h2>"), std::string::npos)
      << html;
  // A link shows the title of the topic it leads to, escaped for HTML, not the id written in the
  // source.
  EXPECT_NE(html.find("<p>Read <a href=\"#keys\">The keys &amp; more</a> first.</p>"),
            std::string::npos) << html;
  // The two source lines of the paragraph are joined by a space.
  EXPECT_NE(html.find("<p>Press <kbd>F1</kbd> for help; <kbd>Esc</kbd> goes back.</p>"),
            std::string::npos) << html;
  EXPECT_NE(html.find("<h3>Moving</h3>\n<ul>\n<li><kbd>PgUp</kbd>"), std::string::npos) << html;
  // The contents lists the other topics.
  EXPECT_NE(html.find("<ul class=\"contents\">\n<li><a href=\"#keys\">"), std::string::npos);

  // At width 40 the first line of the list item is exactly 40 characters long and still fits. The
  // next stops at 37, since " width" would take it to 43; continued lines are indented by two to
  // stand under the item's text.
  const std::string text = render_help_text(document, 40);
  EXPECT_EQ(text,
            "~contents Start here\n"
            "Read \"The keys & more\" first.\n"
            "~keys The keys & more\n"
            "Press F1 for help; Esc goes back.\n"
            "\n"
            "Moving\n"
            "------\n"
            "\n"
            "- PgUp and PgDn page through a very long\n"
            "  list of lines that goes on past the\n"
            "  width of one line.\n"
            "- Back to \"Start here\".\n");
}

// The files in the program folder are what the shipped source makes, and every link of the
// page lands on an anchor of it.
TEST(HelpSource, TheShippedHelpFilesAreMadeFromTheSource) {
  HelpDocument document;
  std::string error;
  const std::string source = std::string(BRENVIK_SOURCE_DIR) + "/data/help.txt";
  ASSERT_TRUE(parse_help_source(read_file(source), source, &document, &error)) << error;
  const std::string html = read_file(std::string(BRENVIK_PROGRAM_DIR) + "/KR5HELP.HTM");
  const std::string text = read_file(std::string(BRENVIK_PROGRAM_DIR) + "/KR5HELP.HLP");
  // Byte for byte, so a change to the source or to a renderer needs the shipped files made again.
  EXPECT_EQ(html, render_help_html(document));
  EXPECT_EQ(text, render_help_text(document, HELP_TEXT_WIDTH));

  std::set<std::string> anchors;
  const std::regex id_pattern("id=\"([^\"]+)\"");
  for (std::sregex_iterator i(html.begin(), html.end(), id_pattern), end; i != end; ++i)
    anchors.insert((*i)[1]);
  // The pattern accepts an empty target too, so an empty href is caught by the check below instead
  // of being passed over.
  const std::regex link_pattern("href=\"([^\"]*)\"");
  int links = 0;
  for (std::sregex_iterator i(html.begin(), html.end(), link_pattern), end; i != end; ++i) {
    const std::string target = (*i)[1];
    // Searching backwards from position 0 can match at the very start alone, so this asks whether
    // the target begins with '#'.
    ASSERT_EQ(target.rfind('#', 0), 0u) << "a link out of the page: " << target;
    EXPECT_EQ(anchors.count(target.substr(1)), 1u) << "a broken link: " << target;
    ++links;
  }
  // Keeps the loop from passing because it matched nothing. The contents list gives one link for
  // each other topic, so the text has to add at least two more.
  EXPECT_GT(links, static_cast<int>(document.topics.size()));
  // Every line of the text help fits the help window.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Lines beginning with '~' head a topic and are not held to the width.
    if (line.rfind('~', 0) != 0) {
      EXPECT_LE(line.size(), size_t{HELP_TEXT_WIDTH}) << line;
    }
  }
}

// Whether the page reader (tools/page-check: jsdom under node) is installed; else why not.
bool page_reader_available(std::string* why) {
  // The shell gives a non-zero status both when node is absent and when it fails to run. On
  // success the reason is left untouched.
  if (std::system("node --version > /dev/null 2>&1") != 0) {
    *why = "node is not installed";
    return false;
  }
  if (!std::filesystem::exists(PAGE_CHECK_DIR "/node_modules/jsdom")) {
    *why = "the page reader is not installed: run tools/install-deps.sh";
    return false;
  }
  return true;
}

// The page as a browser builds it (the document the HTML standard's parser makes of the file),
// every link followed as a click follows it: each lands on an element of the page.
TEST(HelpSource, TheHelpPageRendersInABrowserWithNoBrokenLink) {
  std::string why;
  if (!page_reader_available(&why)) SKIP_WITHOUT_JUDGE("the page reader", why);
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("brenvik_help_page_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string page = std::string(BRENVIK_PROGRAM_DIR) + "/KR5HELP.HTM";
  const std::string read = (folder / "followed.txt").string();
  // std::system returns a status alone, so the output goes to a file, error messages included, for
  // the failure text below.
  const std::string command = "node '" PAGE_CHECK_DIR "/follow_links.js' '" + page + "' > '" + read +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  // Read before the folder is removed, and removed before the status is asserted, so a failed run
  // leaves nothing behind.
  const std::string followed = read_file(read);
  std::filesystem::remove_all(folder);
  ASSERT_EQ(status, 0) << command << "\n" << followed;

  std::set<std::string> ids;
  int links = 0;
  std::istringstream lines(followed);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind, name, target;
    // A line holds a kind, a name and, for a link, where it landed: "link #keys keys" passes the
    // checks below. Missing words stay empty.
    words >> kind >> name >> target;
    if (kind == "id") ids.insert(name);
    if (kind != "link") continue;
    ++links;
    EXPECT_NE(target, "outside") << "a link out of the page: " << name;
    EXPECT_NE(target, "-") << "a broken link: " << name;
    // The element reached must be the one the link names, not just some element of the page.
    EXPECT_EQ("#" + target, name) << "the link lands elsewhere";
  }
  // A reader that printed no links would otherwise pass.
  EXPECT_GT(links, 20) << followed.substr(0, 2000);
  EXPECT_EQ(ids.count("contents"), 1u);
}

}  // namespace

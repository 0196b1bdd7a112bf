// Makes the help files from their readable source (data/help.txt): KR5HELP.HTM for the desktop's
// browser and KR5HELP.HLP for the program's own help window.
//
// Usage: make_help SOURCE HTML_OUTPUT TEXT_OUTPUT
// A fault in the source is reported as FILE:LINE: what, and nothing is written.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/data_source.h"
#include "tools/help_source.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_help SOURCE HTML_OUTPUT TEXT_OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  HelpDocument document;
  std::string error;
  if (!parse_help_source(text.str(), argv[1], &document, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string html = render_help_html(document);
  const std::string plain = render_help_text(document, HELP_TEXT_WIDTH);
  write_file(argv[2], [&](SaveFile* file) { return save_write_text(file, html); });
  write_file(argv[3], [&](SaveFile* file) { return save_write_text(file, plain); });
  return 0;
}

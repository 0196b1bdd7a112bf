// The help's readable source (data/help.txt) and the two files made from it: the HTML page the
// desktop's browser opens and the text file the program's own help window reads. The source's
// syntax is described at the top of data/help.txt.
#pragma once

#include <string>
#include <vector>

enum HelpBlockKind { HELP_PARAGRAPH, HELP_ITEM, HELP_HEADING };

struct HelpBlock {
  HelpBlockKind kind = HELP_PARAGRAPH;
  std::string text;  // UTF-8, lines joined by one blank, the source's markup kept
};

struct HelpTopic {
  std::string id;     // lower-case letters, digits and '-'
  std::string title;  // UTF-8
  std::vector<HelpBlock> blocks;
};

// The first topic is the contents.
struct HelpDocument {
  std::vector<HelpTopic> topics;
};

// Reads a source. False with "PATH:LINE: why" for the first fault: text before the first topic,
// a bad or repeated id, a topic without a title, an unclosed ` or [[, a link to no topic, a
// character cp1252 cannot hold, no topic at all.
bool parse_help_source(const std::string& text, const std::string& path, HelpDocument* document,
                       std::string* error);

// One HTML page (UTF-8): the contents with a link to every topic, then each topic under an
// anchor named by its id, with a link back to the contents.
std::string render_help_html(const HelpDocument& document);

// The text file (cp1252, LF): each topic starts with a line "~ID TITLE"; its text follows,
// wrapped to `width` columns, list items hanging after their "- ", a heading underlined.
constexpr int HELP_TEXT_WIDTH = 76;
std::string render_help_text(const HelpDocument& document, int width);

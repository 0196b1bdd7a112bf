/*
 * Parses the plain-text source of the help into topics and blocks, and renders them as one HTML
 * page or as wrapped cp1252 text. parse_help_source checks markup, ids and links and stops at the
 * first fault; the renderers do not check again, so they need a document it has accepted. Inline
 * markup stays in the block text until rendering, when expand splits it into plain text, code and
 * links for either format.
 */
#include "tools/help_source.h"

#include <cstdint>
#include <set>
#include <sstream>

#include "platform/cp1252.h"

namespace {

struct Fault {
  std::string text;
};

// Ids go unescaped into HTML attributes and topic lines, which works because no other characters
// get through here.
bool valid_id(const std::string& id) {
  if (id.empty()) return false;
  for (const char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

std::string trim_right(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.pop_back();
  return text;
}

// Where a block's inline markup breaks: an unclosed ` or [[, or a character the text file
// cannot hold.
std::string markup_fault(const std::string& text) {
  // expand pairs the ticks in order, so an odd count leaves one without a partner.
  size_t ticks = 0;
  for (const char c : text) ticks += c == '`' ? 1 : 0;
  if (ticks % 2 != 0) return "a ` is not closed";
  for (size_t at = text.find("[["); at != std::string::npos; at = text.find("[[", at + 2))
    if (text.find("]]", at) == std::string::npos) return "a [[ is not closed";
  if (text.find('~') != std::string::npos) return "'~' starts a topic in the text file: leave it out";
  // Byte 1 stands in for whatever cannot be converted, so finding it in the result shows a loss.
  const std::string bytes = cp1252_from_utf8(text, '\x01');
  if (bytes.find('\x01') != std::string::npos) return "a character cp1252 cannot hold";
  return "";
}

// Every link of a block's text, by id.
std::vector<std::string> links_of(const std::string& text) {
  std::vector<std::string> ids;
  for (size_t at = text.find("[["); at != std::string::npos; at = text.find("[[", at + 2)) {
    const size_t end = text.find("]]", at);
    if (end == std::string::npos) break;
    // In "see [[move]]" the brackets are at 4 and 10, so the id is the 4 characters from 6.
    ids.push_back(text.substr(at + 2, end - at - 2));
  }
  return ids;
}

// Null for an unknown id. The inline writers use the result untested, because parse_help_source
// has matched each link to a topic.
const HelpTopic* topic_by_id(const HelpDocument& document, const std::string& id) {
  for (const HelpTopic& t : document.topics)
    if (t.id == id) return &t;
  return nullptr;
}

// The inline markup of a block written out: code and links through the given writers, the
// text between them through `plain`.
template <typename Plain, typename Code, typename Link>
std::string expand(const std::string& text, Plain plain, Code code, Link link) {
  // The text must have passed markup_fault: the closing marks are looked up without a test for
  // failure.
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t tick = text.find('`', at);
    const size_t open = text.find("[[", at);
    // npos is the largest size_t, so the minimum is the mark that comes first, and npos only when
    // neither is left.
    const size_t next = std::min(tick, open);
    if (next == std::string::npos) {
      out += plain(text.substr(at));
      break;
    }
    out += plain(text.substr(at, next - at));
    if (next == tick) {
      const size_t close = text.find('`', tick + 1);
      out += code(text.substr(tick + 1, close - tick - 1));
      at = close + 1;
    } else {
      const size_t close = text.find("]]", open);
      out += link(text.substr(open + 2, close - open - 2));
      at = close + 2;
    }
  }
  return out;
}

// Looks at each input character once, so the & of an entity just written is not escaped again.
std::string html_escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string html_inline(const HelpDocument& document, const std::string& text) {
  return expand(
      text, html_escaped,
      [](const std::string& code) { return "<kbd>" + html_escaped(code) + "</kbd>"; },
      [&](const std::string& id) {
        return "<a href=\"#" + id + "\">" + html_escaped(topic_by_id(document, id)->title) +
               "</a>";
      });
}

std::string text_inline(const HelpDocument& document, const std::string& text) {
  return expand(
      text, [](const std::string& plain) { return plain; },
      [](const std::string& code) { return code; },
      [&](const std::string& id) { return "\"" + topic_by_id(document, id)->title + "\""; });
}

// Words wrapped to `width` columns: the first line after `first`, the others after `hanging`.
// A word longer than a line stands alone on its line.
std::string wrapped(const std::string& text, int width, const std::string& first,
                    const std::string& hanging) {
  std::istringstream words(text);
  std::string out;
  std::string line = first;
  // True while the line holds just its prefix. No space is added then and no break is made, which
  // is what lets an overlong word stand instead of producing empty lines.
  bool empty_line = true;
  for (std::string word; words >> word;) {
    // At width 10, "alpha" after "- " fills 7 columns; "beta" would need 7 + 1 + 4 = 12, so it
    // starts the next line after the hanging indent.
    const size_t wanted = line.size() + (empty_line ? 0 : 1) + word.size();
    if (!empty_line && wanted > static_cast<size_t>(width)) {
      out += line + "\n";
      line = hanging;
      empty_line = true;
    }
    if (!empty_line) line += ' ';
    line += word;
    empty_line = false;
  }
  return out + line + "\n";
}

}  // namespace

// Works line by line: a marker or a blank line ends the open block, and other lines extend it or
// start a paragraph. On false, the document holds what was read before the fault and is not fit
// for rendering.
bool parse_help_source(const std::string& text, const std::string& path, HelpDocument* document,
                       std::string* error) {
  *document = HelpDocument{};
  std::istringstream in(text);
  std::string raw;
  int line_number = 0;
  std::set<std::string> ids;
  // Checked after the last line, because a link may name a topic further down.
  std::vector<std::pair<int, std::string>> link_uses;  // source line, id
  // Points into a topic's block vector, whose push_back can move the elements. A new block is
  // added only once the open one is closed, so no stale pointer is used.
  HelpBlock* open_block = nullptr;   // the block that continuation lines join
  int open_block_line = 0;
  auto fail = [&](int line, const std::string& why) {
    *error = path + ":" + std::to_string(line) + ": " + why;
    return false;
  };
  auto close_block = [&]() -> std::string {
    if (open_block == nullptr) return "";
    const std::string fault = markup_fault(open_block->text);
    if (!fault.empty()) return fault;
    for (const std::string& id : links_of(open_block->text)) link_uses.push_back({open_block_line, id});
    open_block = nullptr;
    return "";
  };
  while (std::getline(in, raw)) {
    ++line_number;
    const std::string line = trim_right(raw);
    // Skipped without closing the block, so a comment line can stand inside a paragraph.
    if (!line.empty() && line[0] == '#') continue;
    if (line.empty()) {
      // A markup fault is reported at the block's first line, as its text may span several.
      const int at = open_block_line;
      const std::string fault = close_block();
      if (!fault.empty()) return fail(at, fault);
      continue;
    }
    // Markers count in the first column alone. One with nothing after it has lost its space to
    // trim_right and is read as ordinary text.
    const bool heading = line.rfind("== ", 0) == 0;
    const bool topic = !heading && line.rfind("= ", 0) == 0;
    const bool item = line.rfind("- ", 0) == 0;
    if (topic || heading || item) {
      const int at = open_block_line;
      const std::string fault = close_block();
      if (!fault.empty()) return fail(at, fault);
    }
    if (topic) {
      std::istringstream words(line.substr(2));
      HelpTopic t;
      // "= move-text Moving texts" gives the id "move-text" and, once the leading space is gone,
      // the title "Moving texts".
      words >> t.id;
      std::getline(words, t.title);
      const size_t first = t.title.find_first_not_of(' ');
      t.title = first == std::string::npos ? "" : t.title.substr(first);
      if (!valid_id(t.id)) return fail(line_number, "a topic id is lower-case letters, digits and '-'");
      if (!ids.insert(t.id).second) return fail(line_number, "topic " + t.id + " is there already");
      if (t.title.empty()) return fail(line_number, "topic " + t.id + " has no title");
      const std::string fault = markup_fault(t.title);
      if (!fault.empty()) return fail(line_number, fault);
      document->topics.push_back(t);
      continue;
    }
    if (document->topics.empty()) return fail(line_number, "text before the first topic");
    HelpTopic& t = document->topics.back();
    if (open_block != nullptr && !heading && !item) {
      // The line's own indent is dropped: "- one" followed by "  two" becomes the item "one two".
      open_block->text += " " + line.substr(line.find_first_not_of(' '));
      continue;
    }
    HelpBlock block;
    block.kind = heading ? HELP_HEADING : item ? HELP_ITEM : HELP_PARAGRAPH;
    block.text = heading ? line.substr(3) : item ? line.substr(2) : line;
    t.blocks.push_back(block);
    open_block = &t.blocks.back();
    open_block_line = line_number;
    if (heading) {
      // A heading is one line.
      const std::string fault = close_block();
      if (!fault.empty()) return fail(line_number, fault);
    }
  }
  const int at = open_block_line;
  // The last block may end without a blank line, so its markup is checked and its links are
  // collected here.
  const std::string fault = close_block();
  if (!fault.empty()) return fail(at, fault);
  if (document->topics.empty()) return fail(line_number, "the help has no topic");
  for (const auto& [line, id] : link_uses)
    if (ids.count(id) == 0) return fail(line, "a link to no topic: " + id);
  return true;
}

// The first topic supplies the page title and the h1 and carries the contents list, so at least
// one topic must be there.
std::string render_help_html(const HelpDocument& document) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
      html_escaped(document.topics.front().title) +
      "</title>\n<style>\n"
      "body { font-family: sans-serif; max-width: 50em; margin: 1em auto; padding: 0 1em;"
      " line-height: 1.4; }\n"
      "kbd { font-family: monospace; background: #eee; border: 1px solid #ccc;"
      " border-radius: 3px; padding: 0 0.2em; }\n"
      "section { border-top: 1px solid #ccc; margin-top: 2em; }\n"
      "nav.back { font-size: small; }\n"
      "</style>\n</head>\n<body>\n";
  for (size_t i = 0; i < document.topics.size(); ++i) {
    const HelpTopic& t = document.topics[i];
    out += "<section id=\"" + t.id + "\">\n";
    out += (i == 0 ? "<h1>" : "<h2>") + html_escaped(t.title) + (i == 0 ? "</h1>\n" : "</h2>\n");
    bool in_list = false;
    for (const HelpBlock& b : t.blocks) {
      // A run of items shares one list: the first item opens it, and a block of another kind or
      // the topic's end closes it.
      if (b.kind == HELP_ITEM && !in_list) out += "<ul>\n";
      if (b.kind != HELP_ITEM && in_list) out += "</ul>\n";
      in_list = b.kind == HELP_ITEM;
      const std::string inner = html_inline(document, b.text);
      switch (b.kind) {
        case HELP_PARAGRAPH: out += "<p>" + inner + "</p>\n"; break;
        case HELP_ITEM: out += "<li>" + inner + "</li>\n"; break;
        case HELP_HEADING: out += "<h3>" + inner + "</h3>\n"; break;
      }
    }
    if (in_list) out += "</ul>\n";
    if (i == 0) {
      out += "<h2>Topics</h2>\n<ul class=\"contents\">\n";
      for (size_t k = 1; k < document.topics.size(); ++k)
        out += "<li><a href=\"#" + document.topics[k].id + "\">" +
               html_escaped(document.topics[k].title) + "</a></li>\n";
      out += "</ul>\n";
    } else {
      out += "<nav class=\"back\"><a href=\"#" + document.topics.front().id +
             "\">Back to the contents</a></nav>\n";
    }
    out += "</section>\n";
  }
  return out + "</body>\n</html>\n";
}

std::string render_help_text(const HelpDocument& document, int width) {
  std::string out;
  for (const HelpTopic& t : document.topics) {
    // '~' marks the start of a topic; markup_fault keeps it out of titles and blocks, so it
    // appears nowhere else.
    out += "~" + t.id + " " + t.title + "\n";
    bool after_item = false;
    for (const HelpBlock& b : t.blocks) {
      const std::string text = text_inline(document, b.text);
      // A blank line parts two blocks, except items in a row; none follows the topic line.
      if (&b != &t.blocks.front() && (b.kind != HELP_ITEM || !after_item)) out += "\n";
      switch (b.kind) {
        case HELP_PARAGRAPH: out += wrapped(text, width, "", ""); break;
        case HELP_ITEM: out += wrapped(text, width, "- ", "  "); break;
        case HELP_HEADING: out += text + "\n" + std::string(text.size(), '-') + "\n"; break;
      }
      after_item = b.kind == HELP_ITEM;
    }
  }
  return cp1252_from_utf8(out, '?');
}

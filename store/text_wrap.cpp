/*
 * Cuts text holding embedded codes to a column width, either into lines appended to the current
 * list or into one string with line feeds. For the list, a paragraph's opening escapes are read
 * into a Paragraph, next_break finds the end of each piece, and the indents and value are stored
 * in the line made from it. Those stored attributes let a later call go on with a paragraph whose
 * last line has no line feed. Both ways first take the cut at the width from split_line_at_width,
 * then move it back to a word with break_back_to_word.
 */
#include "store/text_wrap.h"

#include <algorithm>
#include <cstring>

#include "store/line_list.h"

// Tab stops are read from here at each cut, so a change affects later wraps only; lines already in
// the list keep their breaks.
TextWrapState g_text_wrap;

namespace {

// Such a code and the byte after it draw nothing and must stay together. 0x08 is left out because
// its pair does draw, one column.
bool is_pair_code(unsigned char c) { return c >= 1 && c <= 7; }
bool is_colour_code(unsigned char c) { return c == 0x0B || c == 0x0C || c == 0x0E || c == 0x13; }

// The paragraph being wrapped.
struct Paragraph {
  uint8_t kind = LINE_KIND_PARAGRAPH;  // kind of its first line
  int indent = 0;                      // cells
  int hanging = 0;                     // cells, for every line
  int label = 0;                       // further cells for the later lines (FS paragraphs)
  int16_t value = 0;                   // ESC value
};

// A byte below the base counts as no indent, so the result is never negative.
int indent_char(unsigned char c) { return c >= TEXT_INDENT_CHAR_BASE ? c - TEXT_INDENT_CHAR_BASE : 0; }

// Reads the two indent characters at p (as many as there are); returns the bytes read.
int read_indents(const char* p, Paragraph* paragraph) {
  // A zero byte ends the reading, so a text that stops early leaves the missing indents as they
  // were and nothing past its end is read.
  int n = 0;
  if (p[n] != 0) paragraph->indent = indent_char(static_cast<unsigned char>(p[n++]));
  if (p[n] != 0) paragraph->hanging = indent_char(static_cast<unsigned char>(p[n++]));
  return n;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads the escapes that open a paragraph; returns the bytes they take.
int read_paragraph_escapes(const char* text, Paragraph* paragraph) {
  *paragraph = Paragraph{};
  int n = 0;
  if (text[n] == TEXT_ESCAPE_VALUE) {
    ++n;
    int value = 0;
    // Takes up to four hex digits and stops at the first other character: "1F" gives 31, so two
    // indent characters are read next, while "20" gives 32 and none are. The test uses the int,
    // since FFFF would be -1 once narrowed to 16 bits.
    for (int i = 0; i < 4 && hex_digit(text[n]) >= 0; ++i) value = value * 16 + hex_digit(text[n++]);
    paragraph->value = static_cast<int16_t>(value);
    if (value < 32) {
      paragraph->kind = LINE_KIND_PARAGRAPH | LINE_KIND_INDENTED;
      n += read_indents(text + n, paragraph);
    }
  }
  if (text[n] == TEXT_ESCAPE_INDENT) {
    paragraph->kind = LINE_KIND_PARAGRAPH | LINE_KIND_CENTRED;
    n += 1 + read_indents(text + n + 1, paragraph);
  } else if (text[n] == TEXT_ESCAPE_LABEL_INDENT) {
    paragraph->kind = LINE_KIND_PARAGRAPH | LINE_KIND_INDENTED;
    n += 1 + read_indents(text + n + 1, paragraph);
    // Measured only after the escape and its indent characters are passed, so that they don't
    // count as part of the label.
    paragraph->label = leading_label_width(text + n);
  }
  return n;
}

// Continues the paragraph of a list line that ended without a line feed.
Paragraph paragraph_of_line(const TextLine* line) {
  // The label stays 0: a later line's stored hanging indent already includes the label's cells,
  // and adding them again would push the text further in.
  Paragraph paragraph;
  paragraph.kind = line->kind;
  paragraph.indent = line->attributes[WRAP_ATTR_INDENT];
  paragraph.hanging = line->attributes[WRAP_ATTR_HANGING_INDENT];
  paragraph.value = static_cast<int16_t>(line->attributes[WRAP_ATTR_VALUE] |
                                         (line->attributes[WRAP_ATTR_VALUE + 1] << 8));
  return paragraph;
}

TextLine* append_wrapped_line(const std::string& piece, uint8_t kind, int indent, int hanging,
                              int16_t value, int32_t key) {
  TextLine* line = append_line(piece.c_str());
  if (line == nullptr) return nullptr;
  line->kind = kind;
  // Low byte first, as paragraph_of_line puts it together again: 0x1234 is stored as 0x34, 0x12.
  line->attributes[WRAP_ATTR_VALUE] = static_cast<uint8_t>(value & 0xFF);
  line->attributes[WRAP_ATTR_VALUE + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  line->attributes[WRAP_ATTR_INDENT] = static_cast<uint8_t>(indent);
  line->attributes[WRAP_ATTR_HANGING_INDENT] = static_cast<uint8_t>(hanging);
  set_line_key(line, key);
  return line;
}

// Where the line that starts at `text` ends (the piece's length) for `width` columns, and
// whether it ends its paragraph.
int next_break(const char* text, int width, bool* ends_paragraph) {
  *ends_paragraph = false;
  int stop = split_line_at_width(text, width, nullptr);
  // The text ran out without a line feed, so the paragraph stays open for the next call.
  if (text[stop] == 0) return stop;
  int cut = stop;
  if (text[cut] != '\n') {
    // With "alpha beta" and 7 columns the cut at 7 goes back to 6, giving "alpha " and "beta". A
    // result of 0 means there is no break, and the word is cut at the width.
    int word = break_back_to_word(text, stop, 0);
    if (word > 0) cut = word;
  }
  if (text[cut] == '\n') {
    *ends_paragraph = true;
    // The line feed goes with the piece even when the text fills the width, so "abc" and its line
    // feed at 3 columns make one line, with no empty one after it.
    return cut + 1;
  }
  // Never part a code from the byte it works on.
  if (cut > 1 && static_cast<unsigned char>(text[cut - 1]) >= 1 &&
      static_cast<unsigned char>(text[cut - 1]) <= 8) {
    // The test for more than one byte keeps the piece from becoming empty, which would end the
    // wrapping early.
    --cut;
  }
  return cut;
}

}  // namespace

// Counts columns up to the line feed or the end: a pair code and its byte give 0, a glyph pair 1,
// and a tab or other single control code 0.
int display_length(const char* text) {
  int count = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0 && *p != '\n';) {
    unsigned char c = *p++;
    if (c >= 32) {
      ++count;
    } else if (is_pair_code(c)) {
      if (*p != 0) ++p;
    } else if (c == 0x08) {
      ++count;
      if (*p != 0) ++p;
    }
  }
  return count;
}

int split_line_at_width(const char* text, int width, int* columns) {
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  // At least 1, because the tab step divides by it.
  int tab = g_text_wrap.tab_width > 0 ? g_text_wrap.tab_width : 1;
  int pos = 0;
  int count = 0;
  while (t[pos] != 0 && t[pos] != '\n' && count < width) {
    unsigned char c = t[pos++];
    if (c >= 32) {
      ++count;
    } else if (c == '\t') {
      // Moves to the next tab stop: with a width of 8, column 3 goes to 8 and column 8 to 16. The
      // count may therefore pass the wanted width.
      count = (count / tab + 1) * tab;
    } else if (is_pair_code(c) && t[pos] != 0) {
      ++pos;
    }
  }
  // A single blank at the cut stays on this line, though it lies past the width, so that the next
  // line starts with its word.
  if (t[pos] == ' ' && t[pos + 1] != ' ') ++pos;
  // Codes that draw nothing go with the line; a glyph escape draws and starts the next one.
  while (t[pos] != 0 && t[pos] < 32 && t[pos] != '\t' && t[pos] != '\n' && t[pos] != 0x08) {
    unsigned char c = t[pos++];
    if (is_pair_code(c) && t[pos] != 0) ++pos;
  }
  if (columns != nullptr) *columns = count;
  return pos;
}

// Searches back from position, which is itself looked at, down to but not including start; getting
// start back means no break was found. A lone blank stays before the break, while a tab or the
// last of several blanks comes after it.
int break_back_to_word(const char* text, int position, int start) {
  for (int p = position; p > start; --p) {
    char c = text[p];
    if (c == ' ') return text[p - 1] == ' ' ? p : p + 1;
    if (c == '\n' || c == '\t') return p;
  }
  return start;
}

int leading_label_width(const char* text) {
  static const char NOT_IN_LABEL[] = "!@%*+={};~|)";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p == ' ') ++p;
  int count = 0;
  unsigned char before = 0;
  for (; *p != 0 && *p != '\n'; ++p) {
    unsigned char c = *p;
    if ((c == ':' || c == ')') && count > 0 && before != ' ' &&
        (p[1] == ' ' || is_colour_code(p[1]))) {
      // The 2 stands for the mark and the blank after it: "Name: text" gives 4 + 2 = 6, the column
      // where "text" starts. A colon with neither a blank nor a colour code after it, as in
      // "10:30", is counted as part of the label.
      return count + 2;
    }
    if (c >= 32 && std::strchr(NOT_IN_LABEL, c) != nullptr) return 0;
    if (is_pair_code(c) || c == 0x08) {
      if (c == 0x08) ++count;
      if (p[1] != 0) ++p;
      before = *p;
      continue;
    }
    if (c >= 32) ++count;
    if (count > LABEL_MAX_WIDTH) return 0;
    before = c;
  }
  return 0;
}

// Line feeds and tabs are turned into pairs too, so the result has no line ends left: 0x0A becomes
// 0x08 and '+' (10 + 33 = 43).
std::string escape_control_chars(const char* text) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p < 32) {
      out.push_back(0x08);
      out.push_back(static_cast<char>(*p + 33));
    } else {
      out.push_back(static_cast<char>(*p));
    }
  }
  return out;
}

std::string wrap_text_to_width(const char* text, int width) {
  std::string out;
  // A copy, because line feeds are overwritten with blanks below when carried words join the next
  // line.
  std::string source = text;
  char* p = source.data();
  while (*p != '\0') {
    if (*p == '\n') {
      out += *p++;
      continue;
    }
    int stop = split_line_at_width(p, width, nullptr);
    if (p[stop] != '\0' && p[stop] != '\n') {
      const int back = break_back_to_word(p, stop, 0);
      if (back > 0) stop = back;
    }
    // Takes at least one byte, so the loop moves on even when the width is 0 or less.
    stop = std::max(stop, 1);
    out.append(p, static_cast<size_t>(stop));
    p += stop;
    if (*p == '\0' || *p == '\n') continue;
    // A break inside the line: the blanks at it are dropped on both sides, and the words carried
    // over run on into the line after it when that goes on the same paragraph, rather than
    // standing alone on a short row of their own.
    char* end = std::strchr(p, '\n');
    // With width 6, "aaa bbb" followed by a line "cc dd" becomes "aaa", "bbb cc", "dd". An empty
    // line after the line feed marks a paragraph's end, and the line feed is then kept.
    if (end != nullptr && end[1] != '\0' && end[1] != '\n') *end = ' ';
    while (*p == ' ') ++p;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (*p != '\0') out += '\n';
  }
  return out;
}

int wrap_text_into_lines(const char* text, int width) {
  if (width < WRAP_MIN_WIDTH) width = WRAP_DEFAULT_WIDTH;
  TextLine* last = fix_list_last();
  int32_t counter = last != nullptr ? line_key(last) : 0;
  bool paragraph_start = last == nullptr || last->text.find('\n') != std::string::npos;
  bool first_line = paragraph_start;
  // A last line without a line feed is still open, as when the loader passes on a very long file
  // line in chunks; its indents carry on and no escapes are read.
  Paragraph paragraph = paragraph_start ? Paragraph{} : paragraph_of_line(last);
  int appended = 0;
  const char* p = text;
  while (*p != 0) {
    if (paragraph_start) {
      p += read_paragraph_escapes(p, &paragraph);
      paragraph_start = false;
      first_line = true;
    }
    int hanging = paragraph.hanging + (first_line ? 0 : paragraph.label);
    // Indents that leave too few columns for text are dropped for the rest of the paragraph, not
    // just for this line.
    if (width - (paragraph.indent + hanging) < WRAP_MIN_TEXT_COLUMNS) {
      paragraph.indent = paragraph.hanging = paragraph.label = hanging = 0;
    }
    bool ends_paragraph = false;
    int length = next_break(p, width - paragraph.indent - hanging, &ends_paragraph);
    // Reached when the text ends right after its paragraph escapes; no line is made for them.
    if (length == 0) break;
    uint8_t kind = first_line ? paragraph.kind : static_cast<uint8_t>(paragraph.kind & ~LINE_KIND_PARAGRAPH);
    if (append_wrapped_line(std::string(p, static_cast<size_t>(length)), kind, paragraph.indent,
                            hanging, paragraph.value, ++counter) == nullptr) {
      break;
    }
    ++appended;
    p += length;
    first_line = false;
    paragraph_start = ends_paragraph;
  }
  // One more than the lines appended, so 1 means none; the loader's flush subtracts it again.
  return appended + 1;
}

void reset_text_wrap() { g_text_wrap = TextWrapState{}; }

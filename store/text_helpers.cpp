/*
 * Reworks paths, file names, dates, numbers and message texts, and searches and changes bits in
 * byte bitmaps. The helpers share no mutable state: each works on its arguments, either in place
 * or by returning a new string, so they can be called in any order. Paths are split at '/' only.
 * Message printing is the one part with output: it recognises out-of-memory texts first, then
 * strips control bytes and writes to stderr, with a fallback that builds no strings.
 */
#include "store/text_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/files.h"
#include "platform/out_of_memory.h"

namespace {

// A rule, the ellipsis character, a rule: one byte a cell, so a shortened path is as many bytes
// as columns and a caller that cuts it to its width by bytes cuts nothing. (A glyph escape here
// drew the interface font's mark for a control byte, not dots.)
constexpr char ELLIPSIS[] = "\x97\x85\x97";
constexpr int ELLIPSIS_COLUMNS = 3;
constexpr int ABBREVIATED_HEAD = 2;
constexpr int ABBREVIATED_MIN_WIDTH = ABBREVIATED_HEAD + ELLIPSIS_COLUMNS;
constexpr size_t EXTENSION_MOST = 4;  // a dot and up to three characters
constexpr uint32_t WILDCARD_FLAGS = 0x100;
constexpr uint32_t PATH_FLAGS = 0x48;
constexpr int MONTH_COUNT = 12;

// Only the space counts; tabs and line ends are kept by the trimming functions.
bool is_blank(char c) { return c == ' '; }

}  // namespace

// ---- Paths --------------------------------------------------------------------------------------

void add_trailing_backslash(std::string* text) {
  // An empty folder means no folder; adding a slash would turn it into the root.
  if (text->empty()) return;
  // Runs of slashes at the end shrink to one: "a//" becomes "a/", and "//" becomes "/".
  while (text->size() > 1 && text->back() == '/' && (*text)[text->size() - 2] == '/')
    text->pop_back();
  if (text->back() != '/') text->push_back('/');
}

void split_path(std::string_view path, std::string* folder, std::string* name) {
  // "a/b.c" gives "a/" and "b.c"; without a slash the folder is empty. The path must not view the
  // folder string, because the name is read from it after the folder has been written.
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    folder->clear();
    name->assign(path);
    return;
  }
  folder->assign(path.substr(0, slash + 1));
  name->assign(path.substr(slash + 1));
  add_trailing_backslash(folder);
}

void split_extension(std::string_view name, std::string* base, std::string* extension) {
  base->assign(name);
  extension->clear();
  const size_t dot = name.rfind('.');
  // The length counts the dot: in "a.html" it is 5, so the name stays whole, while "a.txt" gives 4
  // and splits. "a." also splits, with an empty extension.
  if (dot == std::string_view::npos || name.size() - dot > EXTENSION_MOST) return;
  extension->assign(name.substr(dot + 1));
  base->resize(dot);
}

void change_extension(std::string* path, const char* extension) {
  const size_t slash = path->rfind('/');
  const size_t element = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path->rfind('.');
  // The dot must lie in the last path element: "a.b/c" has no extension, so "txt" makes it
  // "a.b/c.txt" rather than cutting the folder name.
  const bool has_extension =
      dot != std::string::npos && dot >= element && path->size() - dot <= EXTENSION_MOST;
  // The old dot is kept for a new extension and goes too when the extension is null. An empty
  // extension therefore leaves a closing dot.
  if (has_extension) path->resize(extension != nullptr ? dot + 1 : dot);
  if (extension == nullptr) return;
  if (!has_extension) path->push_back('.');
  path->append(extension);
}

std::string abbreviate_path(const char* path, int width) {
  if (path == nullptr || width <= 0) return "";
  const std::string_view p(path);
  const size_t w = static_cast<size_t>(width);
  if (p.size() <= w) return std::string(p);
  // Too narrow for the head and the ellipsis: the path's end, as much as fits.
  if (width < ABBREVIATED_MIN_WIDTH) return std::string(p.substr(p.size() - w));
  std::string out(p.substr(0, ABBREVIATED_HEAD));
  out.append(ELLIPSIS, ELLIPSIS_COLUMNS);
  // The tail fills what the head and ellipsis leave. For "C:/folder/name.txt" at width 10 that is
  // 10 - 5 = 5 bytes: "C:", the ellipsis, "e.txt".
  out.append(p.substr(p.size() - (w - ABBREVIATED_MIN_WIDTH)));
  return out;
}

// ---- Dates --------------------------------------------------------------------------------------

std::string format_dos_date_time(uint16_t date, uint16_t time, bool digits,
                                 const std::vector<std::string>& month_names) {
  // Packed DOS fields: the date holds day, month and years since 1980 from the low bits up; the
  // time holds two-second steps, minutes and hours. Date 0x5A21 is 1 January 2025 (45 + 1980), and
  // time 0x68A5 is 13:05:10.
  const int day = date & 0x1F;
  const int month = (date >> 5) & 0x0F;
  const int year = (date >> 9) + 1980;
  const int seconds = (time & 0x1F) * 2;
  const int minutes = (time >> 5) & 0x3F;
  const int hours = (time >> 11) & 0x1F;
  char out[64];
  if (digits) {
    // Hour 0 shows as 12 with 'a', hour 12 as 12 with 'p', and 13 as 1 with 'p'.
    const int hour12 = hours == 0 ? 12 : (hours > 12 ? hours - 12 : hours);
    std::snprintf(out, sizeof out, "%4d-%2d-%2d  %2d:%02d:%02d%c ", year, month, day, hour12,
                  minutes, seconds, hours < 12 ? 'a' : 'p');
  } else {
    const bool named = month >= 1 && month <= MONTH_COUNT &&
                       static_cast<size_t>(month) < month_names.size();
    const std::string name = named ? month_names[static_cast<size_t>(month)] : "???";
    std::snprintf(out, sizeof out, "%4d %s %2d  %2d:%02d:%02d ", year, name.c_str(), day, hours,
                  minutes, seconds);
  }
  return out;
}

// ---- Numbers ------------------------------------------------------------------------------------

std::string format_thousands(int64_t value) {
  const bool negative = value < 0;
  // The magnitude as unsigned, so that the most negative value has one too.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string reversed;
  int digits = 0;
  // Digits come out lowest first, with a comma before every fourth, seventh and so on: 1234567 is
  // gathered as "765,432,1" and reversed at the end. The loop body runs once even for 0, which
  // gives "0".
  do {
    if (digits > 0 && digits % 3 == 0) reversed.push_back(',');
    reversed.push_back(static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
    ++digits;
  } while (magnitude != 0);
  if (negative) reversed.push_back('-');
  return std::string(reversed.rbegin(), reversed.rend());
}

// ---- Text ---------------------------------------------------------------------------------------

std::string expand_caret_escapes(std::string_view source) {
  std::string out;
  out.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    // A caret at the very end has nothing to escape and is kept as it is.
    if (c != '^' || i + 1 == source.size()) {
      out.push_back(c);
      continue;
    }
    const char next = source[++i];
    // "^A" becomes byte 1 and "^_" byte 31. '@' lies outside the range, so no escape yields a zero
    // byte that would end a C string early. Other pairs, such as "^a", stay as two characters.
    if (next >= 'A' && next <= '_') {
      out.push_back(static_cast<char>(next & 0x1F));
    } else {
      out.push_back('^');
      out.push_back(next);
    }
  }
  return out;
}

void upper_case_n(char* text, int n) {
  // A negative n means up to the zero byte. Only a-z change; accented letters keep their bytes.
  for (int i = 0; (n < 0 || i < n) && text[i] != '\0'; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

void lower_case_n(char* text, int n) {
  for (int i = 0; (n < 0 || i < n) && text[i] != '\0'; ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
}

void capitalise_words_n(char* text, int n, const char* delimiters) {
  const auto is_delimiter = [delimiters](char c) {
    // strchr also finds the terminating zero, so a zero byte is excluded first.
    return delimiters != nullptr && c != '\0' && std::strchr(delimiters, c) != nullptr;
  };
  bool in_word = false;
  for (int i = 0; (n < 0 || i < n) && text[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The unsigned value puts bytes above 'z', accented letters included, among the word breaks.
    // Digits count as word characters, so "3d" stays as it is, while "o'neil" with "'" as a
    // delimiter becomes "O'Neil". Later letters of a word are not lowered.
    if (c < '!' || c > 'z' || is_delimiter(text[i])) {
      in_word = false;
      continue;
    }
    if (!in_word && c >= 'a' && c <= 'z') text[i] = static_cast<char>(c - 'a' + 'A');
    in_word = true;
  }
}

// ---- Bitmaps ------------------------------------------------------------------------------------

int first_clear_bit(const uint8_t* bitmap, int limit) {
  for (int byte = 0; byte * 8 < limit; ++byte) {
    if (bitmap[byte] == 0xFF) continue;
    for (int bit = 0; bit < 8; ++bit) {
      const int n = byte * 8 + bit;
      // The last byte may reach past the limit. With limit 10 and bytes FF 03, bits 0-9 are set
      // and bit 10 stops the search; returning the limit means that none is clear.
      if (n >= limit) return limit;
      if ((bitmap[byte] & (1u << bit)) == 0) return n;
    }
  }
  return limit;
}

int set_bit(uint8_t* bitmap, int n) {
  const uint8_t mask = static_cast<uint8_t>(1u << (n % 8));
  // The result is the bit's mask, not 1: an already set bit 5 returns 32. Test it against zero. n
  // must be non-negative and inside the bitmap, as nothing here checks it.
  const int old = bitmap[n / 8] & mask;
  bitmap[n / 8] |= mask;
  return old;
}

int clear_bit(uint8_t* bitmap, int n) {
  const uint8_t mask = static_cast<uint8_t>(1u << (n % 8));
  // As in set_bit, the old state comes back as a mask value or 0.
  const int old = bitmap[n / 8] & mask;
  bitmap[n / 8] &= static_cast<uint8_t>(~mask);
  return old;
}

// ---- Names and blanks ---------------------------------------------------------------------------

bool is_bad_name_char(unsigned char c, uint32_t flags) {
  if (c < ' ') return true;
  switch (c) {
    case '*':
    case '?':
      // Wildcards pass when this one bit is set, whatever the other flags are.
      return (flags & WILDCARD_FLAGS) == 0;
    case '/':
    case '\\':
    case ':':
      // Separators need the flags to equal PATH_FLAGS exactly; any additional bit makes them bad
      // again.
      return flags != PATH_FLAGS;
    case '|':
    case '<':
    case '>':
    case '"':
      return true;
    default:
      return false;
  }
}

int strip_bad_name_chars(std::string* text, uint32_t flags) {
  std::string kept;
  kept.reserve(text->size());
  int removed = 0;
  for (size_t i = 0; i < text->size(); ++i) {
    const unsigned char c = static_cast<unsigned char>((*text)[i]);
    // This test must precede the general one: the escape byte is itself a control character and
    // would be removed alone, leaving its partner in the name.
    if (c == 0x08 && i + 1 < text->size()) {  // a glyph escape and its character
      removed += 2;
      ++i;
    } else if (is_bad_name_char(c, flags)) {
      ++removed;
    } else {
      kept.push_back(static_cast<char>(c));
    }
  }
  *text = std::move(kept);
  return removed;
}

int strip_glyph_escapes(std::string* text) {
  const size_t before = text->size();
  // Compacts in place: the write position never passes the read position, so no unread byte is
  // overwritten.
  size_t to = 0;
  for (size_t i = 0; i < text->size(); ++i) {
    const unsigned char c = static_cast<unsigned char>((*text)[i]);
    if (c == 0x08) {
      ++i;  // the escape's character goes with it; an escape at the very end goes alone
      continue;
    }
    if (c < 32 && c != '\n' && c != '\t') continue;
    (*text)[to++] = static_cast<char>(c);
  }
  text->resize(to);
  return static_cast<int>(before - to);
}

void dash_wildcards(std::string* text) {
  // Dashes that were already at the end go as well: "report-*" becomes "report", and "***" becomes
  // empty.
  for (char& c : *text)
    if (c == '*' || c == '?') c = '-';
  while (!text->empty() && text->back() == '-') text->pop_back();
}

std::string trim_blanks(std::string_view text) {
  size_t from = 0;
  while (from < text.size() && is_blank(text[from])) ++from;
  size_t to = text.size();
  while (to > from && is_blank(text[to - 1])) --to;
  return std::string(text.substr(from, to - from));
}

void cut_trailing_blanks(std::string* text) {
  // The line feed is set aside so that blanks before it can be reached: "ab  \n" becomes "ab\n".
  const bool newline = !text->empty() && text->back() == '\n';
  if (newline) text->pop_back();
  while (!text->empty() && is_blank(text->back())) text->pop_back();
  if (newline) text->push_back('\n');
}

std::string terminal_text(const char* text) {
  std::string plain;
  // Unlike strip_glyph_escapes, this drops only the escape byte and keeps the character after it;
  // tabs go too. The text must not be null.
  for (const char* c = text; *c != '\0'; ++c)
    if (static_cast<unsigned char>(*c) >= 32 || *c == '\n') plain += *c;
  return plain;
}

namespace {

// The words the window's boxes use when memory ran out; a terminal is told in a tool's words.
bool is_window_out_of_memory_text(const char* text) {
  static const char* const HEADS[] = {"Out of memory", "Memory allocation failure",
                                      "Error! Not enough memory"};
  // Past the colour codes a message may begin with.
  while (*text != '\0' && static_cast<unsigned char>(*text) < 32) ++text;
  // Only the start has to match, so "Error! Not enough memory to load file." is caught by the
  // third head.
  for (const char* head : HEADS)
    if (std::strncmp(text, head, std::strlen(head)) == 0) return true;
  return false;
}

}  // namespace

void print_terminal_message(const char* prefix, const char* text) {
  // Tested on the raw text, before any string is built, since memory may already be short.
  if (is_window_out_of_memory_text(text)) {
    write_out_of_memory_report(run_program_name());
    return;
  }
  try {
    const std::string line = with_input_names(terminal_text(text));
    std::fprintf(stderr, "%s%s\n", prefix, line.c_str());
  } catch (const std::bad_alloc&) {
    // Both strings are built before anything is printed, so a failed allocation leaves no partial
    // line and the prefix is not doubled. Characters go out one at a time by the same rule as
    // terminal_text, but without the with_input_names step.
    std::fputs(prefix, stderr);
    for (const char* c = text; *c != '\0'; ++c)
      if (static_cast<unsigned char>(*c) >= 32 || *c == '\n') std::fputc(*c, stderr);
    std::fputc('\n', stderr);
  }
}

/*
 * Cuts C++ source text into tokens without preprocessing it, so macros stay unexpanded and the
 * code of every #if branch is read. tokenize_source makes one pass and stamps each token with its
 * line; evaluate_integer and resolve_name then work on that vector by index. Both look names up in
 * constant and alias tables that the caller must have filled beforehand. Input that cannot be read
 * as asked gives an empty optional, a null pointer or an empty list, so callers have to test the
 * result.
 */
#include "tests/support/source_index.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace {

// The cast matters: std::isalnum is undefined for a negative char, which a byte of UTF-8 text can
// be where char is signed.
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The punctuators a scan needs whole; others are read one character at a time.
const char* const LONG_PUNCTS[] = {"<<=", ">>=", "->*", "...", "::", "->", "++", "--", "<<", ">>",
                                   "<=", ">=", "==", "!=", "&&", "||", "+=", "-=", "*=", "/=",
                                   "%=", "&=", "|=", "^=", ".*", "##"};

// The end of a quoted literal that starts at `i` (on its opening quote).
std::size_t skip_quoted(const std::string& s, std::size_t i, char quote) {
  for (++i; i < s.size(); ++i) {
    // The character after a backslash is stepped over unseen, so an escaped quote does not end the
    // literal and an escaped backslash does not hide the real closing quote.
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == quote || s[i] == '\n') {
      return i;
    }
  }
  return s.size();
}

}  // namespace

// The order of the branches carries the meaning: comments go before punctuators, or "//" would
// come out as two slashes, and words go before quotes, so that a literal's prefix is seen first.
std::vector<Token> tokenize_source(const std::string& s) {
  std::vector<Token> tokens;
  int line = 1;
  bool line_start = true;  // only blanks since the last newline
  bool in_directive = false;
  auto push = [&](TokenKind kind, std::string text, int at_line) {
    tokens.push_back({kind, std::move(text), at_line});
  };
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    if (c == '\n') {
      // Newlines leave no token except here: "<eol>" closes a directive, so a reader of the tokens
      // can tell where a #define's body stops. It carries the number of the line it ends.
      if (in_directive) push(TokenKind::PUNCT, "<eol>", line);
      in_directive = false;
      line_start = true;
      ++line;
      ++i;
      continue;
    }
    if (c == '\\' && next == '\n') {  // a directive goes on
      ++line;
      i += 2;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '/' && next == '/') {
      // Stops on the newline without taking it, so the branch above still counts the line and
      // closes an open directive. A backslash at the line's end carries the comment on to the next
      // line.
      while (i < s.size() && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') {
          ++line;
          ++i;
        }
        ++i;
      }
      continue;
    }
    if (c == '/' && next == '*') {
      const std::size_t end = s.find("*/", i + 2);
      // A comment that is never closed swallows the rest of the text. Its newlines are counted but
      // end no directive, since a block comment stands for a blank.
      const std::size_t stop = end == std::string::npos ? s.size() : end + 2;
      line += static_cast<int>(std::count(s.begin() + static_cast<long>(i),
                                          s.begin() + static_cast<long>(stop), '\n'));
      i = stop;
      continue;
    }
    // Only a "#" with nothing but blanks or comments before it on its line opens a directive; one
    // inside a macro's body falls through to the punctuators.
    if (c == '#' && line_start) {
      in_directive = true;
      line_start = false;
      push(TokenKind::PUNCT, "#", line);
      ++i;
      continue;
    }
    line_start = false;
    if (is_word_char(c) && !std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t end = i;
      while (end < s.size() && is_word_char(s[end])) ++end;
      const std::string word = s.substr(i, end - i);
      const bool raw = word == "R" || word == "u8R" || word == "LR" || word == "uR" || word == "UR";
      const bool prefix = word == "u8" || word == "L" || word == "u" || word == "U";
      if (end < s.size() && s[end] == '"' && raw) {
        const std::size_t open = s.find('(', end);
        // For R"x(a)x" the delimiter becomes )x" and the token's text is a. Quotes and backslashes
        // inside have no special meaning, which is why skip_quoted is not used here.
        const std::string delimiter = ")" + s.substr(end + 1, open - end - 1) + "\"";
        const std::size_t close = s.find(delimiter, open);
        const std::size_t stop = close == std::string::npos ? s.size() : close;
        push(TokenKind::STRING, s.substr(open + 1, stop - open - 1), line);
        const std::size_t after = std::min(s.size(), stop + delimiter.size());
        // Counted after the push, so the token keeps the line it starts on while later tokens get
        // lines past the literal's own newlines.
        line += static_cast<int>(std::count(s.begin() + static_cast<long>(i),
                                            s.begin() + static_cast<long>(after), '\n'));
        i = after;
        continue;
      }
      if (end < s.size() && (s[end] == '"' || s[end] == '\'') && prefix) {
        // The prefix is dropped: L"abc" and "abc" give the same token.
        i = end;  // the literal is read below
        continue;
      }
      push(TokenKind::WORD, word, line);
      i = end;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && std::isdigit(static_cast<unsigned char>(next)))) {
      std::size_t end = i;
      while (end < s.size()) {
        const char d = s[end];
        const char prev = end > i ? s[end - 1] : '\0';
        // A sign belongs to the number only after an exponent letter, and in hexadecimal "e" is a
        // digit. So 1e-3 is one token, 0x1p-3 is one token, and 0xE+1 is three.
        if (is_word_char(d) || d == '.') {
          ++end;
        } else if ((d == '+' || d == '-') &&
                   (prev == 'e' || prev == 'E' || prev == 'p' || prev == 'P') &&
                   !(s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
                     (prev == 'e' || prev == 'E'))) {
          ++end;
        } else if (d == '\'' && end + 1 < s.size() && is_word_char(s[end + 1])) {
          ++end;
        } else {
          break;
        }
      }
      std::string number = s.substr(i, end - i);
      // Digit separators go, so 1'000 is stored as 1000 and literal_value can require every
      // character to be used.
      number.erase(std::remove(number.begin(), number.end(), '\''), number.end());
      push(TokenKind::NUMBER, number, line);
      i = end;
      continue;
    }
    if (c == '"' || c == '\'') {
      const std::size_t end = skip_quoted(s, i, c);
      // Escapes stay as written: '\n' gives a CHAR token of two characters, a backslash and an n.
      const std::string value = s.substr(i + 1, end - i - 1);
      if (c == '"' && !tokens.empty() && tokens.back().kind == TokenKind::STRING)
        tokens.back().text += value;  // adjacent literals are one
      else
        push(c == '"' ? TokenKind::STRING : TokenKind::CHAR, value, line);
      i = end + 1;
      continue;
    }
    std::string punct(1, c);
    // The first match wins, so a longer punctuator must stand before its own beginning in the
    // table: with "<<" ahead of "<<=", the latter would never be found. The ">>" that closes two
    // templates also comes out as one token.
    for (const char* p : LONG_PUNCTS)
      if (s.compare(i, std::char_traits<char>::length(p), p) == 0) {
        punct = p;
        break;
      }
    push(TokenKind::PUNCT, punct, line);
    i += punct.size();
  }
  // A directive on a last line without a newline still gets its end mark.
  if (in_directive) push(TokenKind::PUNCT, "<eol>", line);
  return tokens;
}

// In hexadecimal "e" is a digit, so only a "p" exponent counts: 0x1E is an integer, while 1E3 and
// 0x1p3 are floating.
bool is_floating_literal(const std::string& text) {
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return text.find_first_of("pP") != std::string::npos;
  return text.find_first_of(".eE") != std::string::npos;
}

// Expects a NUMBER token's text, separators already removed. The value is a double even for
// integers, so those above 2^53 may be rounded.
std::optional<double> literal_value(const std::string& text) {
  std::string t = text;
  // Strips suffixes from the end, 10uL becoming 10, but leaves a hexadecimal number's last F
  // alone: 0xFF must stay 255.
  while (!t.empty() && std::string("uUlLfF").find(t.back()) != std::string::npos &&
         !(t.size() > 2 && (t[1] == 'x' || t[1] == 'X') && std::isxdigit(static_cast<unsigned char>(t.back())) &&
           t.back() != 'u' && t.back() != 'U' && t.back() != 'l' && t.back() != 'L'))
    t.pop_back();
  if (t.empty()) return std::nullopt;
  try {
    std::size_t used = 0;
    double v = 0;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'b' || t[1] == 'B')) {
      v = static_cast<double>(std::stoull(t.substr(2), &used, 2));
      // Two is added for the "0b" cut off before parsing, so the length test below compares like
      // with like: 0b101 uses 3 + 2 = 5 characters.
      used += 2;
    } else if (t.size() > 1 && t[0] == '0' && t[1] != 'x' && t[1] != 'X' && !is_floating_literal(t)) {
      // A leading zero means octal: 017 gives 15. In 08 parsing stops after the 0, and the length
      // test below rejects it.
      v = static_cast<double>(std::stoull(t, &used, 8));
    } else {
      v = std::stod(t, &used);
    }
    if (used != t.size()) return std::nullopt;
    return v;
  } catch (...) {
    // The std parsers throw when they find no digits or the value is out of range; both count as
    // no value.
    return std::nullopt;
  }
}

namespace {

// A recursive reader of integer constant expressions over a token range.
struct IntegerReader {
  const TreeTables& tables;
  const std::vector<Token>& t;
  // The next token to read. It moves only forward, and a caller compares it with `end` to learn
  // whether the whole range was used.
  std::size_t at;
  std::size_t end;
  // Once set it stays set; the number returned with it means nothing.
  bool failed = false;

  bool is(const char* p) const { return at < end && t[at].kind == TokenKind::PUNCT && t[at].text == p; }
  long long primary() {
    if (at >= end) {
      failed = true;
      return 0;
    }
    const Token& token = t[at];
    if (is("(")) {
      ++at;
      const long long v = expression(0);
      if (!is(")")) failed = true;
      ++at;
      return v;
    }
    if (is("-") || is("+") || is("~") || is("!")) {
      const std::string op = token.text;
      ++at;
      // The operand is a primary, not an expression, so a sign binds tighter than any binary
      // operator: -2+3 is 1, not -5.
      const long long v = primary();
      return op == "-" ? -v : op == "~" ? ~v : op == "!" ? !v : v;
    }
    ++at;
    if (token.kind == TokenKind::NUMBER) {
      const std::optional<double> v = literal_value(token.text);
      if (!v || is_floating_literal(token.text)) failed = true;
      return v ? static_cast<long long>(*v) : 0;
    }
    if (token.kind == TokenKind::CHAR) {
      // 'A' counts as 65. An escape holds more than one character here and fails instead of being
      // given a wrong value.
      if (token.text.size() == 1) return static_cast<unsigned char>(token.text[0]);
      failed = true;
      return 0;
    }
    if (token.kind == TokenKind::WORD) {
      // A cast of a constant: uint32_t(0x8000), static_cast<int>(x) are read through.
      std::string name = token.text;
      // Only the last part of a qualified name is looked up: a::b::SIZE is sought as SIZE, so the
      // table does not tell equal names of different scopes apart.
      while (at + 1 < end && t[at].text == "::" && t[at + 1].kind == TokenKind::WORD) {
        name = t[at + 1].text;
        at += 2;
      }
      const auto found = tables.constants.find(name);
      if (found != tables.constants.end()) return found->second;
    }
    failed = true;
    return 0;
  }
  // A higher number binds tighter. Operators not listed, such as comparisons, && and ?:, give -1
  // and end the expression.
  static int precedence(const std::string& op) {
    if (op == "*" || op == "/" || op == "%") return 6;
    if (op == "+" || op == "-") return 5;
    if (op == "<<" || op == ">>") return 4;
    if (op == "&") return 3;
    if (op == "^") return 2;
    if (op == "|") return 1;
    return -1;
  }
  // Precedence climbing: reads a primary, then takes operators for as long as they bind at least
  // as tightly as `min`.
  long long expression(int min) {
    long long left = primary();
    while (!failed && at < end && t[at].kind == TokenKind::PUNCT) {
      const std::string op = t[at].text;
      const int p = precedence(op);
      if (p < 0 || p <= min - 1 || p < min) break;
      ++at;
      // Asking for p + 1 makes equal operators group from the left. In 10-4-3 the right side stops
      // at the second minus, giving 6 and then 3; in 2+3*4 it takes 3*4 first, giving 14.
      const long long right = expression(p + 1);
      if (op == "*") left *= right;
      else if (op == "/") left = right ? left / right : (failed = true, 0);
      else if (op == "%") left = right ? left % right : (failed = true, 0);
      else if (op == "+") left += right;
      else if (op == "-") left -= right;
      else if (op == "<<") left = (right >= 0 && right < 63) ? left << right : (failed = true, 0);
      else if (op == ">>") left = (right >= 0 && right < 63) ? left >> right : (failed = true, 0);
      else if (op == "&") left &= right;
      else if (op == "^") left ^= right;
      else left |= right;
    }
    return left;
  }
};

}  // namespace

// Evaluates tokens[from, to), `to` excluded. The range must be used up exactly: 1<<4 gives 16, but
// 1<2 stops at the "<" and gives nothing.
std::optional<long long> evaluate_integer(const TreeTables& tables, const std::vector<Token>& tokens,
                                          std::size_t from, std::size_t to) {
  if (from >= to) return std::nullopt;
  IntegerReader reader{tables, tokens, from, to};
  const long long v = reader.expression(0);
  if (reader.failed || reader.at != to) return std::nullopt;
  return v;
}

// `at` must be the last word of the name; the parts before it are found by walking back over "::".
// With a, ::, b, ::, c and `at` on c, *start becomes the index of a.
std::string resolve_name(const SourceTree& tree, const SourceFile& file,
                         const std::vector<Token>& tokens, std::size_t at, std::size_t* start) {
  std::size_t first = at;
  while (first >= 2 && tokens[first - 1].text == "::" && tokens[first - 2].kind == TokenKind::WORD)
    first -= 2;
  if (first >= 1 && tokens[first - 1].text == "::" &&
      (first < 2 || tokens[first - 2].kind != TokenKind::WORD))
    --first;  // a leading "::", the global namespace
  if (start) *start = first;
  std::vector<std::string> parts;
  for (std::size_t k = first; k <= at; ++k)
    if (tokens[k].kind == TokenKind::WORD) parts.push_back(tokens[k].text);
  // The first part through the aliases, as often as they lead on.
  for (int round = 0; round < 6 && !parts.empty(); ++round) {
    // The file's own aliases win over the tree's. With fs standing for std::filesystem, fs::path
    // becomes std::filesystem::path, and the next round looks up std. The limit on rounds ends
    // aliases that lead back to each other.
    auto found = file.aliases.find(parts.front());
    if (found == file.aliases.end()) {
      found = tree.tables.aliases.find(parts.front());
      if (found == tree.tables.aliases.end()) break;
    }
    if (found->second == parts.front()) break;
    std::vector<std::string> replaced;
    std::stringstream words(found->second);
    // Splitting at single colons leaves an empty piece inside each "::", dropped here.
    for (std::string part; std::getline(words, part, ':');)
      if (!part.empty()) replaced.push_back(part);
    if (replaced.empty()) break;
    replaced.insert(replaced.end(), parts.begin() + 1, parts.end());
    parts = replaced;
  }
  std::string name;
  for (const std::string& part : parts) name += (name.empty() ? "" : "::") + part;
  return name;
}

// Compares paths as exact text, with no normalizing. The pointer still belongs to the tree, so it
// must not outlive it; null when no file matches.
const SourceFile* SourceTree::find(const std::string& path) const {
  for (const auto& file : files)
    if (file->path == path) return file.get();
  return nullptr;
}

// Takes the blank-separated words between the list's name and the next closing bracket. A file
// that cannot be opened reads as empty text and so gives no folders.
std::vector<std::string> list_source_folders(const std::string& root) {
  std::ifstream in(root + "/CMakeLists.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t start = text.find("set(BRENVIK_FOLDERS");
  const std::size_t end = text.find(')', start);
  std::vector<std::string> folders;
  if (start == std::string::npos || end == std::string::npos) return folders;
  // 19 is the length of "set(BRENVIK_FOLDERS"; the two must change together.
  std::istringstream words(text.substr(start + 19, end - start - 19));
  for (std::string word; words >> word;) folders.push_back(word);
  return folders;
}

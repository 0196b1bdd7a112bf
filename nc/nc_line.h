// The words and lines of a new NC program. A program's text is made only of words the value
// gate made (`NcWord`: an address letter and a value, or a value alone after a letter the post
// processor file wrote), of fixed codes checked by the compiler (`NcCode`: "G0", "M6", "%"), of
// the post processor file's own text, and of comments the gate made safe; the program store takes
// only an `NcLine` built of these. A letter held in a variable, a format made at run time or a
// byte written into a buffer cannot become program text: no constructor takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

struct NcLineTidy;
struct PathOp;
struct TextLine;

// An address letter: only the named letters below exist (a char does not convert to one).
class NcLetter {
 public:
  constexpr char letter() const { return letter_; }
  constexpr bool operator==(const NcLetter&) const = default;

 private:
  constexpr explicit NcLetter(char letter) : letter_(letter) {}
  char letter_;
  friend struct NcAddress;
};

struct NcAddress {
  static constexpr NcLetter A{'A'}, F{'F'}, I{'I'}, J{'J'}, N{'N'}, Q{'Q'}, R{'R'}, S{'S'},
      T{'T'}, W{'W'}, X{'X'}, Y{'Y'}, Z{'Z'};
  // The letter of the rotary axis the job names (0 is A, 25 is Z; past that A).
  static NcLetter rotary(uint8_t job_letter);
};

// A fixed code, checked as the program is compiled: its text is a literal, and a letter standing
// alone (an address with no value) is refused, so that no value can be put after it.
class NcCode {
 public:
  template <size_t N>
  consteval NcCode(const char (&text)[N]) : text_(text), size_(N - 1) {
    if (!fixed_code(text, N - 1)) throw "a fixed code is a literal with no address standing alone";
  }
  constexpr std::string_view text() const { return {text_, size_}; }

 private:
  static constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static constexpr bool fixed_code(const char* text, size_t size) {
    for (size_t k = 0; k < size; ++k) {
      if (text[k] == '\0') return false;
      if (!is_letter(text[k])) continue;
      const bool letter_before = k > 0 && is_letter(text[k - 1]);
      const bool letter_after = k + 1 < size && is_letter(text[k + 1]);
      // A run of letters is a command ("PU", "EX"); a letter alone is an address, and carries
      // the value of the code with it ("G0", "M3.2").
      if (letter_before || letter_after) continue;
      const char next = k + 1 < size ? text[k + 1] : '\0';
      if (!(next >= '0' && next <= '9')) return false;
    }
    return true;
  }
  const char* text_;
  size_t size_;
};

// A word the gate made. Only NcGate constructs one.
class NcWord {
 public:
  std::string_view text() const { return text_; }

 private:
  NcWord() = default;
  std::string text_;
  friend class NcGate;
};

// One line of the program, built only of words, codes, the post processor file's text and
// comments. Its room is kept when it is cleared, so that one line serves a whole run.
class NcLine {
 public:
  NcLine() = default;
  NcLine(NcCode code) : text_(code.text()) {}
  NcLine& add(const NcWord& word) { text_ += word.text(); return *this; }
  NcLine& add(NcCode code) { text_ += code.text(); return *this; }
  NcLine& add(const NcLine& line) { text_ += line.text_; return *this; }
  // Ends the line.
  NcLine& end() { text_ += '\n'; return *this; }
  void clear() { text_.clear(); }
  bool is_blank() const { return text_.empty(); }
  std::string_view text() const { return text_; }
  const char* chars() const { return text_.c_str(); }
  // Tidied as the run's definition asks (nc/nc_tidy.h).
  void tidy(NcLineTidy* tidy);

 private:
  std::string text_;
  friend class NcGate;
};

// A line of one of the post processor file's code sections, as the definition holds it. A
// section's text is the definition's own: its author writes there what the control is to run
// (codes, words, comments) around the placeholders the expansion fills with words of the gate,
// so it cannot be made of words, and is copied as it stands. What holds it is this type: only
// the definition's section lookup (code_section_line, nc/post_processor.cpp) makes one, and
// stepping along the section, so that no other text line is taken for a section's text.
class NcSectionLine {
 public:
  NcSectionLine() = default;  // past the section's last line
  bool is_end() const { return line_ == nullptr; }
  // The line's text; only for a line that is not the end.
  const std::string& text() const;
  // The section's next line.
  NcSectionLine next() const;

 private:
  explicit NcSectionLine(const TextLine* line) : line_(line) {}
  const TextLine* line_ = nullptr;
  friend NcSectionLine code_section_line(const TextLine* entry, int slot);
  friend struct NcSectionLineForTests;
};

// The post processor file's own text, as it stands in a line of one of its code sections.
class NcSectionText {
 public:
  // The text of the line from `from` up to `to`.
  NcSectionText(const NcSectionLine& line, size_t from, size_t to);
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

namespace post_gm_internal {
struct Walk;
}
namespace code_section_words {
struct Expansion;
}

// The writers the gate names as its friends, declared here so that the gate can name them.
namespace post_gm_internal {
void put_word(Walk* w, NcLine* line, NcLetter letter, int64_t units);
void put_feed_word(Walk* w, NcLine* line, const char* word, double feed);
void write_text_line(Walk* w, const PathOp& op);
void write_comment(Walk* w, const char* text);
NcLine rotary_word(Walk* w, int64_t tx, int64_t ty, int64_t d_units);
void velkor_drill(Walk* w, const PathOp& op);
}  // namespace post_gm_internal
bool append_nc_line(const NcLine& text);
NcLine velkor_pen_move(bool down, double x, double y);
NcLine velkor_3d_move(double x, double y, double z);
NcLine velkor_extents(double x1, double y1, double z1, double x2, double y2, double z2);
void put_velkor_units_line(NcCode command, double value);
void put_velkor_speed_line(NcCode command, double feed);
namespace code_section_words {
NcWord title_word();
NcLine tool_description();
void put_feed(Expansion* text);
int expand_line(const NcSectionLine& source);
}  // namespace code_section_words
void put_speed_change();

// The gate's word makers. Each value is one the caller asked the value gate about
// (nc_value_refusal); a value past what a word carries is written as 0 and counted in
// `words_refused`, so that a run that let one through fails rather than writes it.
// The makers are the gate's own: the compiler lets only the writers named as friends below call
// them, each of which asks the gate about a value before it writes it (or writes what is no value
// of a job: a line's number, the job's title, a tool's number). A word made anywhere else does
// not compile.
class NcGate {
 public:
  // The words written as 0 because their value was past what a word carries.
  static int64_t words_refused();
  static void reset_words_refused();
  // A comment of the definition's style (PP_COMMENTS_*): upper case, and never ending early nor
  // starting another: parentheses inside parentheses become brackets, line ends spaces. An empty
  // line for the style without comments. Open to every writer: nothing in it leaves the
  // comment, so none of its text reaches the machine as a word.
  static NcLine comment_line(uint8_t style, std::string_view text);

 private:
  // The letter and a count of output units (the last decimal of `decimals`), its trailing zeros
  // and a bare point cut as the number format says.
  static NcWord units_word(NcLetter letter, int64_t units, int decimals);
  // The letter and the value with `decimals`, trailing zeros and a bare point cut, a minus zero
  // written as 0.
  static NcWord trimmed_word(NcLetter letter, double value, int decimals);
  // The value alone, as trimmed_word writes it; with `no_leading_zero` ".5" for "0.5".
  static NcWord trimmed_value(double value, int decimals, bool no_leading_zero = false);
  // The value alone with `decimals` as they are, no zeros cut.
  static NcWord fixed_value(double value, int decimals);
  // The letter and a whole number.
  static NcWord integer_word(NcLetter letter, int64_t value);
  // A whole number alone, at least `width` digits with zeros in front.
  static NcWord integer_value(int64_t value, int width = 0);
  // An F word: with 0 decimals "F" and the feed in whole tenths (cut down), else " F" and the
  // feed with the decimals, trimmed.
  static NcWord feed_word(double feed, int decimals);
  // An engraver command: its name and whole numbers, separated by commas, ended by ';'.
  static NcWord engraver_command(NcCode name, std::initializer_list<int32_t> values);
  // The job's title as a part of a line: a line end in it would cut the line in two, and is a
  // space.
  static NcWord title_text(std::string_view title);
  // The post processor file's text as a part of a line.
  static NcWord section_text(const NcSectionText& text);
  // A line the path code holds: it was made of the above when it was put there
  // (path_put_line), and is taken back as it stands, ended.
  static NcLine path_code_line(const PathOp& op);

  // The writers of words. The post path (nc/post_gm*.cpp):
  friend void post_gm_internal::put_word(post_gm_internal::Walk* w, NcLine* line, NcLetter letter,
                                         int64_t units);
  friend void post_gm_internal::put_feed_word(post_gm_internal::Walk* w, NcLine* line,
                                              const char* word, double feed);
  friend void post_gm_internal::write_text_line(post_gm_internal::Walk* w, const PathOp& op);
  friend void post_gm_internal::write_comment(post_gm_internal::Walk* w, const char* text);
  friend NcLine post_gm_internal::rotary_word(post_gm_internal::Walk* w, int64_t tx, int64_t ty,
                                              int64_t d_units);
  friend void post_gm_internal::velkor_drill(post_gm_internal::Walk* w, const PathOp& op);
  friend bool append_nc_line(const NcLine& text);
  // The engraver's commands (nc/velkor_commands.cpp):
  friend NcLine velkor_pen_move(bool down, double x, double y);
  friend NcLine velkor_3d_move(double x, double y, double z);
  friend NcLine velkor_extents(double x1, double y1, double z1, double x2, double y2, double z2);
  friend void put_velkor_units_line(NcCode command, double value);
  friend void put_velkor_speed_line(NcCode command, double feed);
  // The code sections' placeholders (nc/code_section_expand.cpp):
  friend struct code_section_words::Expansion;
  friend NcWord code_section_words::title_word();
  friend NcLine code_section_words::tool_description();
  friend void code_section_words::put_feed(code_section_words::Expansion* text);
  friend int code_section_words::expand_line(const NcSectionLine& source);
  friend void put_speed_change();
  // The tests of the makers themselves.
  friend struct NcGateForTests;
};

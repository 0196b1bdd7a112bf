// Spellings that would put text the value gate did not make into an NC program. Compiled once
// as it stands (the sound spellings, which must compile) and once with PLANTED, where every
// plant must be refused: the compiler, not a list of names, holds the rule. Each plant's line is
// numbered 90, its number and 0 (9010 for the first, 90100 for the tenth), which the check finds
// among the compiler's errors.
#include <cstdio>
#include <sstream>
#include <string>

#include "nc/code_section_expand.h"
#include "nc/path_code.h"
#include "nc/post_gm.h"
#include "nc/post_processor.h"
#include "nc/velkor_commands.h"

// Words come from the gate's writers; fixed codes and comments from anywhere.
void sound(NcLine* line, double x, double y) {
  line->add(NcCode("G0 ")).add(velkor_pen_move(true, x, y));
  append_nc_line(NcLine(NcCode("G80\n")));
  insert_nc_program_line(*line, false);
  path_put_line(*line);
  path_put_line(NcGate::comment_line(PP_COMMENTS_PARENTHESES, "a note (of any text)"));
}
// A code section's text comes from the definition's section lookup.
void sound_section(const TextLine* entry) {
  expand_code_section(code_section_line(entry, PP_SECTION_START));
}

#if PLANTED
void planted_1(int axis) {
  char buf[16] = "X1.5\n";
  buf[0] = static_cast<char>('X' + axis);
#line 9010
  append_nc_line(buf);  // plant: a buffer's bytes
}
void planted_2(char axis, double v) {
  std::ostringstream out;
  out << axis << v;
#line 9020
  insert_nc_program_line(out.str(), false);  // plant: a stream
}
void planted_3(NcLine* line, int axis) {
#line 9030
  *line += static_cast<char>('X' + axis);  // plant: a letter added to a line
}
void planted_4(NcLine* line, const char* letter, double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%.4f", letter, v);
#line 9040
  line->add(NcCode(text));  // plant: a printed word as a fixed code
}
void planted_5(NcLine* line, const std::string& format, double v) {
  char text[32];
  std::snprintf(text, sizeof text, format.c_str(), v);
#line 9050
  path_put_line(text);  // plant: a format made at run time
}
void planted_6(NcLine* line, int axis, int64_t units) {
#line 9060
  line->add(NcGate::units_word(NcLetter(static_cast<char>('X' + axis)), units, 3));  // plant: a letter made
}
void planted_7(NcLine* line) {
#line 9070
  line->add(NcCode("X")).add(NcGate::integer_value(5));  // plant: an address alone as a code
}
void planted_8(NcLine* line) {
#line 9080
  NcWord word;  // plant: a word not made by the gate
  line->add(word);
}
void planted_9(NcLine* line, int64_t units) {
#line 9090
  line->add(NcGate::units_word(NcAddress::X, units, 3));  // plant: a maker called by no writer
}
void put_speed_change(int rpm) {
#line 90100
  path_put_line(NcLine().add(NcGate::integer_word(NcAddress::S, rpm)));  // plant: a writer's name, another function
}
namespace code_section_words {
void put_feed(Expansion*, double feed) {
#line 90110
  path_put_line(NcLine().add(NcGate::fixed_value(feed, 4)));  // plant: a writer's overload
}
}  // namespace code_section_words
void planted_12(NcLine* line, double feed) {
  const auto write = [&] {
#line 90120
    line->add(NcGate::feed_word(feed, 1));  // plant: a maker in a lambda of no writer
  };
  write();
}
void planted_13(const TextLine& any) {
#line 90130
  const NcSectionText text(any, 0, 9);  // plant: any text line as a section's text
}
void planted_14(const TextLine& any) {
#line 90140
  const NcSectionLine line(&any);  // plant: any text line as a section's line
}
#endif

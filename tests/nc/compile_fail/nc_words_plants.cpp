// Spellings that would put text the value gate did not make into an NC program. Compiled once
// as it stands (the sound spellings, which must compile) and once with PLANTED, where every
// plant must be refused: the compiler, not a list of names, holds the rule. Each plant's line is
// numbered 9000 and ten times its number, which the check finds among the compiler's errors.
#include <cstdio>
#include <sstream>
#include <string>

#include "nc/path_code.h"
#include "nc/post_gm.h"

void sound(NcLine* line, int64_t units, double feed) {
  line->add(NcGate::units_word(NcAddress::X, units, 3)).add(NcGate::feed_word(feed, 1));
  append_nc_line(NcLine(NcCode("G80\n")));
  insert_nc_program_line(*line, false);
  path_put_line(*line);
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
#endif

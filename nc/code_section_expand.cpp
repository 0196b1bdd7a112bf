#include "nc/code_section_expand.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "geometry/float2d.h"
#include "nc/nc_value_gate.h"
#include "nc/path_code.h"
#include "nc/post_gm.h"
#include "nc/post_processor.h"
#include "nc/velkor_commands.h"
#include "records/cam_params.h"
#include "records/job_settings.h"
#include "records/pen_move.h"

CodeSectionState g_code_section;

// The expansion's own functions; those the gate names as its writers have names the gate can
// reach, so they stand in a namespace of their own rather than one without a name.
namespace code_section_words {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool velkor_output() { return g_encoder_inputs.output_kind == PP_OUTPUT_VELKOR; }

// The engraver is told both speeds at once: either one changed asks for both lines.
bool velkor_speeds_differ() {
  const PenMove& m = g_pen_move;
  return m.feed != g_path_encoder.last_feed || m.plunge_feed != g_path_encoder.last_plunge_feed;
}

int tool_number() { return g_encoder_inputs.current_tool_block.tool_number; }

NcWord title_word() { return NcGate::title_text(std::string_view(g_code_section.title).substr(0, 15)); }

// "T%d %s %s": the tool number, its size without a leading zero, and the shape word. A tapered
// tool's size is its included angle, shown in degrees.
NcLine tool_description() {
  const CamToolBlock& tool = g_encoder_inputs.current_tool_block;
  double size = tool.size;
  NcCode shape = "Diameter";
  if (tool.shape == TOOL_SHAPE_TAPERED) {
    size *= DEGREES_PER_RADIAN;
    shape = "degree taper";
  } else if (tool.shape == TOOL_SHAPE_BALL) {
    shape = "Ball end mill";
  }
  path_value_writable("tool size", tool.size, NC_VALUE_SIZE);
  NcLine text;
  text.add(NcGate::integer_word(NcAddress::T, tool.tool_number)).add(NcCode(" "));
  text.add(NcGate::trimmed_value(std::isfinite(size) ? size : 0.0, 4, true)).add(NcCode(" "));
  text.add(shape);
  return text;
}

// A line of a code section as it is expanded: the words made so far, and after them the run of
// the section's own text not yet taken (from `run_from` up to `run_to` of the line).
struct Expansion {
  NcSectionLine source;
  NcLine made;
  size_t run_from = 0, run_to = 0;

  // Keeps the section's character at k.
  void keep(size_t k) {
    if (run_to != k || run_from == run_to) {
      take_run();
      run_from = k;
    }
    run_to = k + 1;
  }
  // Leaves out the last character kept (a placeholder's letter or digit that writes nothing).
  void drop_last() {
    if (run_to > run_from) --run_to;
  }
  void take_run() {
    if (run_to > run_from) made.add(NcGate::section_text(NcSectionText(source, run_from, run_to)));
    run_from = run_to;
  }
  template <typename Part>
  void add(const Part& part) {
    take_run();
    made.add(part);
  }
  // Starts afresh with the code.
  void restart(NcCode code) {
    made = code;
    run_from = run_to;
  }
};

// The F placeholder of G & M output: the feed in force when it differs from the last one
// written; the 'F' itself goes when it does not.
void put_feed(Expansion* text) {
  const PenMove& m = g_pen_move;
  if (m.feed == g_path_encoder.last_feed) {
    text->drop_last();
    return;
  }
  if (!path_value_writable("feed", m.feed,
                           m.per_revolution != 0 ? NC_VALUE_REVOLUTION_FEED : NC_VALUE_FEED))
    return;
  g_path_encoder.last_feed = m.feed;
  const PostProcessorDef* def = post_processor_def(g_encoder_inputs.post_processor);
  const int definition_decimals = def == nullptr ? 1 : (def->feed_decimals > 2 ? 2 : def->feed_decimals);
  const int decimals = m.per_revolution != 0 ? 5 : definition_decimals;
  if (m.per_revolution == 0 && decimals == 0)
    text->add(NcGate::integer_value(static_cast<int>(m.feed * 10.0f)));
  else
    text->add(NcGate::fixed_value(static_cast<double>(m.feed), decimals));
}

// Ends the line being built: a line of blanks is left out. Returns 1 when a line was written.
int finish_line(Expansion* text) {
  text->take_run();
  if (text->made.text().find_first_not_of(" \r\n") == std::string_view::npos) return 0;
  path_put_line(text->made);
  return 1;
}

// The second-head switch after "M5": tool 1 selects the first head, any other the second.
void second_head_switch(Expansion* text) {
  const bool first_head = tool_number() == 1;
  text->add(first_head ? NcCode("4\n") : NcCode("5\n"));
  finish_line(text);
  path_put_op(first_head ? PATH_OP_FIRST_HEAD : PATH_OP_SECOND_HEAD, nullptr, 0);
  path_put_line(first_head ? NcCode("M3.2\n") : NcCode("M3.1\n"));
  text->restart(first_head ? NcCode("M5.1") : NcCode("M5.2"));
}

// A line that starts with "A#": the tool goes to the pen's X, Y at the rapid height.
void position_line() {
  const PenMove& m = g_pen_move;
  const double a[3] = {m.x, m.y, m.rapid_z};
  path_put_op(PATH_OP_POSITION, a, 3);
  const double e[1] = {m.rapid_z};
  path_put_op(PATH_OP_RAPID_Z, e, 1);
}

// Expands one line; returns 1 when it completed a written line.
int expand_line(const NcSectionLine& source) {
  const PenMove& m = g_pen_move;
  const std::string& line = source.text();
  Expansion text;
  text.source = source;
  for (size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (c == '\b') {
      text.keep(k);
      if (k + 1 < line.size() && line[k + 1] == '<' && k + 2 < line.size()) {
        const char what = line[k + 2];
        text.keep(k + 1);
        text.keep(k + 2);
        k += 2;
        if (what == 'c') text.add(tool_description());
        else if (what == 't') text.add(title_word());
      }
      continue;
    }
    if (c != '#' || k == 0 || (k + 1 < line.size() && is_digit(line[k + 1]))) {
      text.keep(k);
      continue;
    }
    const char before = line[k - 1];
    const bool second_hash = k + 1 < line.size() && line[k + 1] == '#';
    if (before == 'T' || before == 'H') {
      text.add(NcGate::integer_value(tool_number(), second_hash ? 2 : 0));
      if (second_hash) ++k;
    } else if (before == '0' && k >= 2 && (line[k - 2] == 'T' || line[k - 2] == 'E')) {
      text.drop_last();  // the '0'
      if (second_hash) {
        text.add(NcGate::integer_value(tool_number(), 2));
        text.add(NcGate::integer_value(tool_number(), 2));
        ++k;
      } else {
        text.add(NcGate::integer_value(tool_number(), tool_number() > 9 ? 0 : 2));
      }
    } else if (before == '0') {
      // nothing: the '#' is dropped
    } else if (before == '5') {
      second_head_switch(&text);
    } else if (before == 'A' && k == 1) {
      position_line();
      return 0;
    } else if (before == 'A') {
      // nothing
    } else if (before == 'F') {
      if (!velkor_output()) {
        put_feed(&text);
      } else {
        text.drop_last();
        if (velkor_speeds_differ()) {
          finish_line(&text);
          put_velkor_speeds();
          return 0;
        }
      }
    } else if (before == 'N') {
      text.drop_last();
      text.add(title_word());
    } else if (before == 'S') {
      // Where the program writes the S word, a speed of 0 would have the spindle stand still in
      // the cut; a 3-D view's run writes none.
      const NcValueKind kind =
          g_encoder_inputs.writes_speed != 0 ? NC_VALUE_WRITTEN_SPEED : NC_VALUE_SPEED;
      if (!path_value_writable("spindle speed", m.rpm, kind)) return 0;
      if (m.rpm != g_path_encoder.last_rpm) {
        // The line is written whatever follows on it (a Velkor F# ends it after this).
        text.add(NcGate::integer_value(m.rpm));
        if (velkor_output()) text.add(NcCode(";"));
        g_path_encoder.last_rpm = m.rpm;
      } else {
        text.drop_last();
      }
    } else if (before == 'G' && !velkor_output()) {
      // The job's units: a control left in the other unit would scale every move.
      text.add(g_job_settings.units == JOB_UNITS_INCH ? NcCode("20") : NcCode("21"));
    } else if (before == 'Z' && !velkor_output()) {
      if (!path_value_writable("rapid height", m.rapid_z, NC_VALUE_LENGTH)) return 0;
      text.add(NcGate::trimmed_value(m.rapid_z, g_job_settings.units == JOB_UNITS_INCH ? 4 : 3));
    } else {
      text.keep(k);
    }
  }
  return finish_line(&text);
}

}  // namespace code_section_words

using namespace code_section_words;

void put_speed_change() {
  const PenMove& m = g_pen_move;
  if (g_encoder_inputs.writes_speed != 0 && m.rpm != g_path_encoder.last_rpm) {
    if (!path_value_writable("spindle speed", m.rpm, NC_VALUE_WRITTEN_SPEED)) return;
    NcLine line;
    line.add(NcGate::integer_word(NcAddress::S, m.rpm));
    if (velkor_output()) line.add(NcCode(";"));
    path_put_line(line.end());
    g_path_encoder.last_rpm = m.rpm;
  }
  if (velkor_output()) put_velkor_speeds();
}

bool put_velkor_speeds() {
  const PenMove& m = g_pen_move;
  if (!velkor_speeds_differ()) return false;
  put_velkor_speed_line(VELKOR_CUT_SPEED, m.feed);
  put_velkor_speed_line(VELKOR_PLUNGE_SPEED, m.plunge_feed);
  g_path_encoder.last_feed = m.feed;
  g_path_encoder.last_plunge_feed = m.plunge_feed;
  return true;
}

bool code_section_writes_speed(NcSectionLine first_line) {
  for (NcSectionLine line = first_line; !line.is_end(); line = line.next()) {
    const std::string& text = line.text();
    for (size_t k = 1; k < text.size(); ++k) {
      // An escape's letter is no placeholder's letter, as expand_line reads it.
      if (text[k - 1] == '\b' && text[k] == '<') {
        k += 1;
        continue;
      }
      if (text[k] == '#' && text[k - 1] == 'S' && !(k + 1 < text.size() && is_digit(text[k + 1])))
        return true;
    }
  }
  return false;
}

int expand_code_section(NcSectionLine first_line) {
  int completed = 0;
  for (NcSectionLine line = first_line; !line.is_end(); line = line.next())
    completed += expand_line(line);
  return completed;
}

// Makes the factory tool lists and post-processor files of the program folder from their
// readable sources in data/, through the program's own record writers:
//   make_factory_files <data folder> <program folder>
// writes KR_TOOLS.KR4 (tools_inch.txt), KR_TOOLm.KR4 (tools_metric.txt), and KR_MILLt.KR4 and
// KR_MILLm.KR4 (both from post_processors.txt). A source error names the file and line.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "cam/tools.h"
#include "nc/post_processor.h"
#include "platform/files.h"
#include "tools/data_source.h"
#include "store/record_file.h"

namespace {

// The whole trimmed text must be used up by strtod, so "12mm" fails at the 'm'. Empty text needs
// its own test: strtod then stops at the terminator, which looks the same as success. Exponents
// such as "1e3" are accepted.
double parse_number(const Source& source, const std::string& text) {
  const std::string value = trim(text);
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  if (value.empty() || *end != 0) fail(source, "not a number: \"" + value + "\"");
  return number;
}

// Reads through parse_number and then compares the number with its truncated self: "12.5" becomes
// 12 and is refused, while "12.0" passes. Both limits are inclusive, and callers choose them so
// that their narrowing casts lose nothing.
long parse_whole(const Source& source, const std::string& text, long low, long high) {
  const double number = parse_number(source, text);
  const long whole = static_cast<long>(number);
  if (whole != number || whole < low || whole > high) {
    fail(source, "\"" + trim(text) + "\" is not a whole number from " + std::to_string(low) +
                     " to " + std::to_string(high));
  }
  return whole;
}

// Splits at the first '=' only, so "a = b = c" gives "a" and "b = c". Either part may come back
// empty, and without an '=' both outputs stay untouched; callers must check for these cases.
bool split_key_value(const std::string& line, std::string* key, std::string* value) {
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  *key = trim(line.substr(0, equals));
  *value = trim(line.substr(equals + 1));
  return true;
}

// ---- Tool lists ------------------------------------------------------------------------------

uint8_t parse_shape(const Source& source, const std::string& text) {
  const std::string shape = trim(text);
  if (shape == "flat") return TOOL_SHAPE_FLAT;
  if (shape == "tapered") return TOOL_SHAPE_TAPERED;
  if (shape == "ball") return TOOL_SHAPE_BALL;
  fail(source, "unknown shape \"" + shape + "\" (flat, tapered or ball)");
}

// Expects all 11 fields, which read_tool_source has counted; field 0, the name, is handled there.
// Numbers are stored as written, in the units passed in, except for a tapered tool's size.
ToolRecord parse_tool(const Source& source, const std::vector<std::string>& fields,
                      uint8_t units) {
  ToolRecord tool;
  tool.tool_number = static_cast<int16_t>(parse_whole(source, fields[1], 1, 29999));
  tool.shape = parse_shape(source, fields[2]);
  const double size = parse_number(source, fields[3]);
  // A tapered tool's size is an angle, written in degrees and stored in radians: 60 becomes about
  // 1.047. For the other shapes it is stored as given.
  tool.size = static_cast<float>(tool.shape == TOOL_SHAPE_TAPERED ? size * std::numbers::pi / 180
                                                                  : size);
  tool.tip_diameter = static_cast<float>(parse_number(source, fields[4]));
  tool.feed = static_cast<float>(parse_number(source, fields[5]));
  tool.step_down = static_cast<float>(parse_number(source, fields[6]));
  tool.rpm = static_cast<int32_t>(parse_whole(source, fields[7], 0, 200000));
  tool.plunge_percent = static_cast<int16_t>(parse_whole(source, fields[8], 1, 100));
  tool.stepover_percent = static_cast<uint8_t>(parse_whole(source, fields[9], 1, 100));
  tool.ramp_angle = static_cast<uint8_t>(parse_whole(source, fields[10], 10, 90));
  tool.feed_unit = 0;
  tool.units = units;
  // Tested after the conversion to float, so a size too small for a float, which becomes 0, is
  // refused too. The negated form also catches NaN, which strtod can return.
  if (!(tool.size > 0)) fail(source, "a tool needs a size");
  return tool;
}

// Reads a tool source into list slot 8.
void read_tool_source(const std::string& path) {
  Source source{path, 0};
  int units = -1;
  LineList& slot = g_lists.slots[LIST_SLOT_TOOLS];
  // main reads two tool sources through this one slot, so the list left by the previous read is
  // released before the slot is reset.
  free_list(slot.first);
  slot = LineList{};
  // New lines are gathered in the current list, so the caller's list is set aside here and brought
  // back by pop_list at the end.
  push_list();
  clear_current_list();
  for (const std::string& raw : read_lines(path)) {
    // Counted before blank lines and remarks are skipped, so that error messages match the line
    // numbers an editor shows.
    ++source.line_number;
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    std::string key, value;
    // The test for '|' comes first so that a tool whose name contains '=' is still read as a tool.
    // A line with neither sign falls through and is refused below.
    if (line.find('|') == std::string::npos && split_key_value(line, &key, &value)) {
      if (key != "units" || (value != "inch" && value != "mm"))
        fail(source, "expected \"units = inch\" or \"units = mm\"");
      units = value == "inch" ? TOOL_UNITS_INCH : TOOL_UNITS_MM;
      continue;
    }
    if (units < 0) fail(source, "the units must come before the first tool");
    std::vector<std::string> fields;
    std::stringstream row(line);
    std::string field;
    while (std::getline(row, field, '|')) fields.push_back(field);
    // getline yields no field after a final '|', so a row ending in an empty eleventh field counts
    // as 10 and is refused, while one extra '|' after a filled eleventh field is tolerated.
    if (fields.size() != 11) fail(source, "a tool line has 11 fields separated by '|'");
    const std::string name = trim(fields[0]);
    if (name.empty() || name.size() > static_cast<size_t>(TOOL_NAME_MAX))
      fail(source, "a tool name has 1 to 20 characters");
    const ToolRecord tool = parse_tool(source, fields, static_cast<uint8_t>(units));
    TextLine* entry = append_line(name.c_str(), tool_record_extra(tool));
    if (entry == nullptr) fail(source, "out of memory");
    entry->id = tool.tool_number;
  }
  if (g_lists.current.first == nullptr) fail(source, "no tools");
  // The slot takes over the lines by copying the list header. This must happen before the current
  // list is cleared and the caller's list is restored over it.
  slot = g_lists.current;
  clear_current_list();
  pop_list();
}

// ---- Post processors -------------------------------------------------------------------------

int section_slot(const std::string& name) {
  // The position of a name is its index in PostProcessorDef::sections, so the order matters. Every
  // slot needs a name: a shorter list would leave null pointers for the comparison below.
  static const char* const NAMES[PP_SECTION_COUNT] = {
      "start", "tool change", "finished line", "end", "pause", "drill", "tap", "reset"};
  for (int slot = 0; slot < PP_SECTION_COUNT; ++slot)
    if (name == NAMES[slot]) return slot;
  return -1;
}

// The result is the position in the list, and that number is what the definition stores.
// Reordering a caller's choices therefore changes the files: "absolute" is 2 for coordinates but 1
// for arc-centres.
uint8_t parse_choice(const Source& source, const std::string& value,
                     const std::vector<std::string>& choices) {
  for (size_t i = 0; i < choices.size(); ++i)
    if (value == choices[i]) return static_cast<uint8_t>(i);
  std::string known;
  for (const std::string& choice : choices) known += " " + choice;
  fail(source, "\"" + value + "\" is not one of:" + known);
}

// max_length must stay below size, to leave room for the terminator; otherwise snprintf would cut
// the text without an error.
void copy_text_field(const Source& source, const std::string& value, char* out, size_t size,
                     size_t max_length) {
  if (value.size() > max_length) fail(source, "\"" + value + "\" is too long");
  std::snprintf(out, size, "%s", value.c_str());
}

// Keys may come in any order; a repeated key overwrites the earlier value, and an absent one
// leaves the default of PostProcessorDef.
void set_definition_field(const Source& source, const std::string& key, const std::string& value,
                          PostProcessorDef* def) {
  const std::vector<std::string> no_yes = {"no", "yes"};
  if (key == "output") {
    def->output_kind = parse_choice(source, value, {"G&M", "Velkor"});
  } else if (key == "coordinates") {
    def->coordinate_mode =
        parse_choice(source, value, {"incremental-xyz", "incremental-xy", "absolute"});
  } else if (key == "arc-centres") {
    def->arc_centre_mode = parse_choice(source, value, {"incremental", "absolute"});
  } else if (key == "line-numbers") {
    def->line_numbers = parse_choice(source, value, no_yes);
  } else if (key == "spaces") {
    def->word_spaces = parse_choice(source, value, no_yes);
  } else if (key == "comments") {
    def->comment_style = parse_choice(source, value, {"*", "(", "'", ";", "none"});
  } else if (key == "compact") {
    def->compact = parse_choice(source, value, no_yes);
  } else if (key == "feed-decimals") {
    def->feed_decimals = parse_choice(source, value, {"0", "1", "2"});
  } else if (key == "one-digit-g") {
    def->one_digit_g = parse_choice(source, value, no_yes);
  } else if (key == "extension") {
    copy_text_field(source, value, def->extension, PP_EXTENSION_SIZE, 3);
  } else if (key == "text-1") {
    copy_text_field(source, value, def->spindle_text, PP_TEXT_SIZE, PP_TEXT_SIZE - 1);
  } else if (key == "text-2") {
    copy_text_field(source, value, def->spindle_reverse_text, PP_TEXT_SIZE, PP_TEXT_SIZE - 1);
  } else {
    fail(source, "unknown key \"" + key + "\"");
  }
}

// Collects one format from its "format" line to its "end". The code lines are held as strings
// until finish_format turns them into sections.
struct PendingFormat {
  bool open = false;
  std::string name;
  int16_t number = 0;
  PostProcessorDef def;
  std::vector<std::string> sections[PP_SECTION_COUNT];
  int section = -1;  // the section whose lines follow, -1 before the first
};

void finish_format(const Source& source, PendingFormat* format) {
  // Sections the source never mentioned are built as well, from zero lines, so each slot of the
  // definition is set.
  for (int slot = 0; slot < PP_SECTION_COUNT; ++slot) {
    std::vector<const char*> lines;
    for (const std::string& line : format->sections[slot]) lines.push_back(line.c_str());
    format->def.sections[slot] =
        make_code_section(lines.data(), static_cast<int>(lines.size()));
  }
  if (append_post_processor(format->name.c_str(), format->number, format->def) == nullptr)
    fail(source, "out of memory");
  *format = PendingFormat{};
}

void start_format(const Source& source, const std::string& line, PendingFormat* format) {
  std::string head, name;
  if (!split_key_value(line, &head, &name)) fail(source, "expected \"format <number> = <name>\"");
  format->open = true;
  // The caller has checked that the line starts with "format ", so the key has at least six
  // characters and substr cannot throw. With the number left out, the remainder is empty and
  // parse_whole reports it.
  format->number = static_cast<int16_t>(parse_whole(source, head.substr(6), 1, 29999));
  format->name = name;
  if (name.empty() || name.size() > static_cast<size_t>(PP_NAME_MAX))
    fail(source, "a format name has 1 to 39 characters");
}

void read_format_line(const Source& source, const std::string& raw, PendingFormat* format) {
  const std::string line = trim(raw);
  if (line.empty()) return;
  // A single character cannot be both brackets, so the length minus 2 never wraps. Any line in
  // brackets counts as a section header, even among code lines; naming a section again adds to its
  // lines.
  if (line.front() == '[' && line.back() == ']') {
    format->section = section_slot(line.substr(1, line.size() - 2));
    if (format->section < 0) fail(source, "unknown section " + line);
    return;
  }
  // Once a section is open, every other line is code, so the "key = value" settings must precede
  // the first section. A '#' line is kept as code here, not skipped.
  if (format->section >= 0) {
    if (line.size() > static_cast<size_t>(PP_WRAP_WIDTH))
      fail(source, "a code line has at most 38 characters");
    format->sections[format->section].push_back(line);
    return;
  }
  std::string key, value;
  if (!split_key_value(line, &key, &value)) fail(source, "expected \"key = value\"");
  set_definition_field(source, key, value, &format->def);
}

// Reads the formats source into the current list.
void read_post_processor_source(const std::string& path) {
  Source source{path, 0};
  PendingFormat format;
  for (const std::string& raw : read_lines(path)) {
    ++source.line_number;
    const std::string line = trim(raw);
    if (!format.open) {
      if (line.empty() || line[0] == '#') continue;
      if (line.compare(0, 7, "format ") != 0) fail(source, "expected \"format <number> = <name>\"");
      start_format(source, line, &format);
    } else if (line == "end") {
      finish_format(source, &format);
    } else {
      read_format_line(source, raw, &format);
    }
  }
  if (format.open) fail(source, "the last format has no \"end\"");
  if (g_lists.current.first == nullptr) fail(source, "no formats");
}

// ---- Writing -----------------------------------------------------------------------------------

void make_tool_file(const std::string& source, const std::string& target) {
  read_tool_source(source);
  const TextLine* tools = g_lists.slots[LIST_SLOT_TOOLS].first;
  write_file(target,
             [&](SaveFile* file) { return write_record_file(file, tools, TOOL_RECORD_SIZE); });
}

void make_post_processor_files(const std::string& source, const std::string& folder) {
  push_list();
  clear_current_list();
  read_post_processor_source(source);
  // The header copy keeps hold of the formats while the current list is cleared and the caller's
  // list restored. From here this function must free them.
  LineList formats = g_lists.current;
  clear_current_list();
  pop_list();
  std::string why;
  // Checked before either file is opened, so a list that cannot be stored changes neither of them.
  if (!post_processors_writable(formats.first, &why)) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), why.c_str());
    std::exit(1);
  }
  // Both files get the same formats; only their names differ. The list is freed after the loop
  // because each write reads it.
  for (const char* name : {PP_FILE_NAME, PP_FILE_METRIC_NAME}) {
    write_file(path_join(folder, name),
               [&](SaveFile* file) { return write_post_processor_file(file, formats.first); });
  }
  free_post_processor_list(&formats);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_factory_files <data folder> <program folder>\n");
    return 2;
  }
  const std::string data = argv[1];
  const std::string program = argv[2];
  // Each tool file is written before the next source is read, so a fault in a later source leaves
  // the earlier files already replaced.
  make_tool_file(path_join(data, "tools_inch.txt"), path_join(program, TOOL_FILE_NAME));
  make_tool_file(path_join(data, "tools_metric.txt"), path_join(program, TOOL_FILE_METRIC_NAME));
  make_post_processor_files(path_join(data, "post_processors.txt"), program);
  return 0;
}

// Loading and saving the tool list, with the user told of a damaged or unsaved file.
#include "cam/tools.h"

#include "nc/cam_host.h"
#include "nc/nc_value_gate.h"
#include "platform/files.h"
#include "store/record_file.h"

namespace {

// The one-line list of a program without a usable tool file.
TextLine* make_default_tool_list() {
  const ToolRecord tool = default_tool_record();
  push_list();
  clear_current_list();
  TextLine* line = append_line(DEFAULT_TOOL_NAME, tool_record_extra(tool));
  if (line != nullptr) line->id = 1;
  clear_current_list();
  pop_list();
  return line;
}

// Why a tool's numbers cannot be machined with; "" when they can. A damaged or hand-made file
// must not bring a feed of nan, an endless size or a negative speed into the job's blocks.
std::string tool_number_problem(const ToolRecord& tool) {
  const bool inch = tool.units == TOOL_UNITS_INCH;
  struct Value {
    const char* field;
    double value;
    NcValueKind kind;
  };
  const Value values[] = {
      {"size", tool.size, NC_VALUE_SIZE},
      {"tip diameter", tool.tip_diameter, NC_VALUE_SIZE},
      {"feed", tool.feed, NC_VALUE_FEED},
      {"step-down", tool.step_down, NC_VALUE_SIZE},
      {"spindle speed", static_cast<double>(tool.rpm), NC_VALUE_SPEED},
  };
  for (const Value& v : values) {
    // A feed or speed of 0 is one not set yet: the output's gate stops it from being machined.
    if (v.value == 0.0) continue;
    const std::string problem = nc_value_problem(v.value, v.kind, inch);
    if (!problem.empty()) return std::string("its ") + v.field + " of " + nc_value_text(v.value) + " " + problem;
  }
  return "";
}

// Keeps the tools whose numbers can be machined with; each other one is named in a note and
// left out of the list.
void leave_out_damaged_tools(LineList* list, const std::string& path) {
  push_list();
  g_lists.current = *list;
  std::string note;
  for (TextLine* line = g_lists.current.first; line != nullptr;) {
    ToolRecord tool;
    const std::string problem = line_tool_record(line, &tool) ? tool_number_problem(tool) : "";
    if (problem.empty()) {
      line = line->next;
      continue;
    }
    note += "Tool T" + std::to_string(tool.tool_number) + " \"" + line->text + "\": " + problem + ".\n";
    line = delete_line(line);
  }
  *list = g_lists.current;
  g_lists.current = LineList{};
  pop_list();
  if (!note.empty())
    host_show_message(("These tools of " + path + " were left out of the tool list:\n" + note).c_str());
}

}  // namespace

int load_tool_list(const std::string& folder, bool metric_set) {
  LineList& slot = g_lists.slots[LIST_SLOT_TOOLS];
  const std::string path = find_file_ignoring_case(folder, tool_file_name(metric_set));
  LineList loaded;
  if (!path.empty() && load_record_file(path, TOOL_RECORD_SIZE, TOOL_RECORD_SIZE, &loaded,
                                        TOOL_FILE_BAD_MESSAGE, 0) == 0) {
    leave_out_damaged_tools(&loaded, path);
    free_list(slot.first);
    slot = loaded;
    return 0;
  }
  // A file that is there but could not be read (its reason was shown) is the user's list all
  // the same: the default tool stands in for the run, and the list is not taken as changed, so
  // that nothing saves the stand-in over it.
  const bool unread = !path.empty() && g_record_file.last_fault == RECORD_FAULT_UNREADABLE;
  free_list(slot.first);
  slot = LineList{};
  TextLine* line = make_default_tool_list();
  if (line == nullptr) return -1;
  slot = LineList{line, line};
  return unread ? TOOL_LIST_UNREADABLE : 1;
}

int save_tool_list(const std::string& path) {
  return save_record_file(path, g_lists.slots[LIST_SLOT_TOOLS].first, TOOL_RECORD_SIZE);
}

// A user's steps on the headless program's Drawing page (1024 x 768) that give items a tool by
// its number: the change of many items and the circles made drill points.
#pragma once

#include <string>

// The Drawing page's Edit button; in its menu h opens "Change many items", where t is "Tools,
// speeds and feeds"; the form opens on its OK row, the tool number below it.
inline constexpr char TO_TOOL_CHANGE[] =
    "click 200 70\nwait 200\nkey h\nwait 200\nkey t\nwait 300\nkey Down\n";

// From any row of a form to its OK.
inline std::string to_ok() {
  std::string s;
  for (int k = 0; k < 30; ++k) s += "key Up\n";
  return s + "type o\nwait 300\n";
}

// The Draw menu (d), "Circles to drill points" (d): the form opens on its OK row, the tool is
// seven rows below (the label rows are passed over); the tool number is typed and the form's OK
// button clicked.
inline std::string circles_to_drill_points_of(int tool_number) {
  std::string s = "move 5 400\nwait 100\ntype d\nwait 300\ntype d\nwait 300\n";
  for (int k = 0; k < 7; ++k) s += "key Down\n";
  return s + "type " + std::to_string(tool_number) + "\nkey Enter\nwait 200\nclick 490 228\nwait 300\n";
}

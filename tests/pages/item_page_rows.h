// The rows of an item's page read off a dump of the screen: each row's label and the cells where
// its label and its value start, for a script to click.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

inline constexpr char PAGE_DUMP_FRAME[] = "\u2592";  // a dump's cell that holds no glyph of its face

// A row of a page: its label, and the cells of its label's and its value's first characters in
// a dump.
struct PageRow {
  std::string label;
  int row = -1;
  int label_column = -1;
  int column = -1;
};

// The cells of a dump's line up to byte `at` (the dump's unreadable cells take three bytes).
inline int cells_before(const std::string& line, size_t at) {
  int cells = 0;
  for (size_t k = 0; k < at; ++k) cells += (static_cast<unsigned char>(line[k]) & 0xC0) != 0x80;
  return cells;
}

// The rows of the page whose labels stand right of its frame, in screen order: each label, and
// where its value starts (the first cell after the label's blanks, a button's too; a row without
// a value gives the cell after the label).
inline std::vector<PageRow> page_rows(const std::string& dump) {
  static const std::regex label("\u2592([A-Z][A-Za-z0-9 .%#/()-]{0,14}[:?])");
  std::vector<PageRow> rows;
  std::istringstream lines(dump);
  int r = 0;
  for (std::string line; std::getline(lines, line); ++r) {
    std::smatch m;
    if (!std::regex_search(line, m, label)) continue;
    PageRow row;
    row.label = m[1];
    row.row = r;
    const size_t after = static_cast<size_t>(m.position(1) + m.length(1));
    size_t value = line.find_first_not_of(' ', after);
    // A button drawn on the row is its value; the page's own frame at the row's end is none.
    const auto only_frame = [&line](size_t from) {
      for (size_t k = from; k < line.size(); k += 3)
        if (line.compare(k, 3, PAGE_DUMP_FRAME) != 0) return false;
      return true;
    };
    if (value == std::string::npos || only_frame(value)) value = after + 1;
    row.label_column = cells_before(line, static_cast<size_t>(m.position(1)));
    row.column = cells_before(line, value);
    rows.push_back(row);
  }
  return rows;
}

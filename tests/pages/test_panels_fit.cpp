// Every panel of the Drawing page shows whole: a job of one item of each page kind, each with a
// machining operation whose name is among the longest, is opened at three window sizes (each
// display mode with its own faces); the pointer rests on every item (its page stands in the side
// panel), each item's page is opened for editing, and the command panels are opened and left.
// Every caption wider than its control, every two controls over each other and every text the
// screen's edge or a window's frame cuts is reported, naming the text; the pages read whole:
// no number shown as stars, nothing but the page's text inside the frame of the page under the
// pointer.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "screen/display_mode.h"
#include "tests/pages/item_kinds_job.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

struct SizeCase {
  int width, height;
  int tab_y;           // the page tabs' row of pixels
  int view_3d_x;       // the 3-D view's tab
  int nc_program_x;    // the NC program's tab
  int drawing_x;       // the Drawing page's tab
};
constexpr char BUTTON_FACE[] = "ECECEC";  // the face of a panel's buttons

constexpr SizeCase SIZES[] = {{800, 600, 24, 425, 505, 350},
                              {1024, 768, 31, 539, 649, 444},
                              {1280, 1024, 32, 642, 774, 537}};

constexpr char NO_GLYPH[] = "\u2592";  // a dump's cell that holds no glyph of its face

// The cells of a line of a dump, one character (UTF-8) each.
std::vector<std::string> dump_cells(const std::string& line) {
  std::vector<std::string> cells;
  for (size_t i = 0; i < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    cells.push_back(line.substr(i, n));
    i += n;
  }
  return cells;
}

// The first row of the page standing in the side panel (a dump in the menu face, the screen laid
// out as the runner's) where something other than the face's glyphs covers a cell inside the
// page's frame: a control, a picture, a text of another face; "" when there is none.
std::string drawn_over_side_panel_page(const std::string& dump) {
  const int frame = g_view.side_panel_column + 1;
  const int inside_last = g_display.presets[FACE_ROLE_MENU].last_column - 2;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> cells = dump_cells(line);
    const bool inside_frame = static_cast<int>(cells.size()) > inside_last &&
                              cells[frame] == NO_GLYPH && cells[frame + 1] != NO_GLYPH;
    for (int c = frame + 1; inside_frame && c <= inside_last; ++c)
      if (cells[c] == NO_GLYPH) return line;
  }
  return "";
}

// The cells of the row of a dump that holds `label`, and the column the label starts in (-1 when
// no row holds it).
std::vector<std::string> row_with(const std::string& dump, const std::string& label, int* column) {
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(label);
    if (at == std::string::npos) continue;
    *column = static_cast<int>(dump_cells(line.substr(0, at)).size());
    return dump_cells(line);
  }
  *column = -1;
  return {};
}

// The words of a form's row right of its label, the form's frame (a word of cells without glyphs)
// left out.
std::vector<std::string> words_inside_frame(const std::string& dump, const std::string& label) {
  std::vector<std::string> words = dump_words_after(dump, label);
  while (!words.empty() && words.back().find_first_not_of(NO_GLYPH) == std::string::npos)
    words.pop_back();
  return words;
}

class PanelsFit : public ItemKindsJob {
 protected:
  PanelsFit() : ItemKindsJob("brenvik-panels-fit") {}

  // The window laid out as the runner's at this size, the view as the page fits the job.
  void lay_out(const SizeCase& s) { ItemKindsJob::lay_out(s.width, s.height); }

  // The pointer rests on a point of an item (its page stands in the side panel: dumped as
  // hover-N in the menu face), then e opens the page for editing (dumped as page-N), Esc leaves
  // it for the page's menu and Esc closes that.
  static std::string visit_item(PointF p, int n) {
    const std::string number = std::to_string(n);
    return at("move", p) + "wait 600\ndump hover-" + number + " menu\nkey e\nwait 300\ndump page-" +
           number + "\nkey Esc\nwait 300\nkey Esc\nwait 300\n";
  }

  // The open polyline's header opened for editing (e on its first link, then PgUp), dumped as
  // `name` in the normal face.
  static std::string visit_header(const std::string& name) {
    return at("move", HEADER_LINK_POINT) + "wait 600\nkey e\nwait 300\nkey PgUp\nwait 300\ndump " +
           name + "\nkey Esc\nwait 300\nkey Esc\nwait 300\n";
  }

  // A command started by its key from a place with nothing under the pointer, then left by Esc.
  static std::string visit_command(const char* key) {
    return at("move", {7.0f, 4.0f}) + "wait 300\nkey " + key + "\nwait 600\nkey Esc\nwait 300\n";
  }

  // The value form of a shape of the Draw menu (d, then the shape's letter), left by Esc.
  static std::string visit_value_form(const char* letter) {
    return at("move", {7.0f, 4.0f}) + "wait 300\nkey d\nwait 300\nkey " + letter +
           "\nwait 600\nkey Esc\nwait 300\n";
  }

  // The script's check that a button of a panel (cells in the menu face, a negative column
  // counted from the right) shows its face at the left end of its box, where a text written
  // beside it would cover it first.
  static std::string button_face_shown(int row, int column) {
    const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
    const int box_left = (menu.last_column + column) * menu.cell_width - menu.cell_width / 2 - 1;
    return "expect-pixel " + std::to_string(box_left + 5) + " " +
           std::to_string(row * menu.cell_height + menu.cell_height / 2) + " " + BUTTON_FACE +
           "\n";
  }

  // A click on empty space starts a box, a second click ends it: the circle inside is selected
  // and the selection mode shows its panel, left by Esc. The count of selected items stands
  // beside the zoom buttons without writing over them.
  static std::string visit_selection() {
    return at("move", {8.5f, 11.5f}) + "wait 300\n" + at("click", {8.5f, 11.5f}) +
           "wait 300\n" + at("move", {16.0f, 4.5f}) + "wait 300\n" + at("click", {16.0f, 4.5f}) +
           "wait 600\n" + button_face_shown(2, -23) + button_face_shown(3, -24) +
           "key Esc\nwait 300\n";
  }

  // The pages that show the job's machining: the 3-D view with its buttons, the NC program with
  // its editing window; then back to the Drawing page.
  static std::string visit_machining_pages(const SizeCase& c) {
    const auto tab = [&](int x) {
      return "click " + std::to_string(x) + " " + std::to_string(c.tab_y) + "\nwait 1500\n";
    };
    return tab(c.view_3d_x) + tab(c.nc_program_x) + tab(c.drawing_x);
  }

  std::string tour(const SizeCase& c) {
    std::string s = open_sample_job();
    s += visit_machining_pages(c);
    for (size_t n = 0; n < items_.size(); ++n) s += visit_item(items_[n].point, int(n));
    s += visit_header("header");
    for (const char* key : {"o", "f", "j", "u", "x"}) s += visit_command(key);
    for (const char* letter : {"a", "c", "e", "p", "y", "r", "o", "s", "t"})
      s += visit_value_form(letter);
    s += visit_selection();
    return s;
  }
};

TEST_F(PanelsFit, EveryPanelOfTheDrawingPageInEveryDisplayMode) {
  for (const SizeCase& s : SIZES) {
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    SCOPED_TRACE(size);
    lay_out(s);
    const fs::path misfits = folder_ / ("misfits-" + size + ".txt");
    ASSERT_EQ(run_headless_script(folder_ / "jobs", folder_ / "program", folder_, tour(s),
                                  "--size " + size + " --misfits " + shell_quoted_path(misfits)),
              0)
        << read(folder_ / "stderr.txt");
    EXPECT_EQ(read(misfits), "") << "texts cut or controls over each other at " << size;
    for (size_t n = 0; n < items_.size(); ++n) {
      const std::string hover = read(folder_ / ("hover-" + std::to_string(n) + ".txt"));
      const std::string page = read(folder_ / ("page-" + std::to_string(n) + ".txt"));
      // The page of the item's kind, under the pointer and opened.
      EXPECT_NE(hover.find(items_[n].label), std::string::npos) << items_[n].label << "\n" << hover;
      EXPECT_NE(page.find(items_[n].label), std::string::npos) << items_[n].label << "\n" << page;
      EXPECT_EQ(hover.find("***"), std::string::npos) << "a number cut short\n" << hover;
      EXPECT_EQ(page.find("***"), std::string::npos) << "a number cut short\n" << page;
      const std::string over = drawn_over_side_panel_page(hover);
      EXPECT_TRUE(over.empty()) << "drawn over the page under the pointer: " << over;
    }
  }
}

// The header of a polyline opened for editing: its navigation buttons (drawn in the menu face)
// stand on the rows that navigate from the keyboard, from the value column on, whatever face the
// header runs in; "Lock on Header" on the row above them. Every other row reads whole: the
// machining rows their values and units, the rows without a button nothing.
TEST_F(PanelsFit, TheHeadersButtonsStandOnTheirOwnRows) {
  struct Row {
    const char* label;
    std::vector<std::string> words;
  };
  const Row whole_rows[] = {{"Z surface:", {"0", "in"}}, {"Depth:", {"0.0123", "in"}},
                            {"Rapid:", {"0.1", "in"}},   {"Width:", {"0.03", "in"}},
                            {"Tool:", {"1"}},            {"Add:", {}},
                            {"Delete:", {}}};
  for (const SizeCase& s : SIZES) {
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    SCOPED_TRACE(size);
    lay_out(s);
    ASSERT_EQ(run_headless_script(folder_ / "jobs", folder_ / "program", folder_,
                                  open_sample_job() + visit_header("header"), "--size " + size),
              0)
        << read(folder_ / "stderr.txt");
    const std::string dump = read(folder_ / "header.txt");
    for (const Row& row : whole_rows)
      EXPECT_EQ(words_inside_frame(dump, row.label), row.words) << row.label << "\n" << dump;
    int label = 0;
    const std::vector<std::string> layer = row_with(dump, "Layer:", &label);
    int value = label + 6;
    while (value < static_cast<int>(layer.size()) && layer[value] == " ") ++value;
    for (const char* button_row : {"Go:", "First:", "Last:"}) {
      const std::vector<std::string> cells = row_with(dump, button_row, &label);
      ASSERT_GT(static_cast<int>(cells.size()), value) << button_row << "\n" << dump;
      EXPECT_TRUE(cells[value - 1] == " " && cells[value] == NO_GLYPH)
          << "no button from the value column on the row of " << button_row << "\n" << dump;
    }
    // The check box of "Lock on Header" and its caption on the row above "Go:".
    std::istringstream in(dump);
    std::string above, line;
    while (std::getline(in, line) && line.find("Go:") == std::string::npos) above = line;
    const std::vector<std::string> lock = dump_cells(above);
    ASSERT_GT(static_cast<int>(lock.size()), value + 2) << dump;
    EXPECT_TRUE(lock[value] == NO_GLYPH || lock[value + 1] == NO_GLYPH)
        << "no \"Lock on Header\" above the buttons\n" << dump;
  }
}

// The page of the item under the pointer fills the side panel; e opens the page for editing,
// which stands in other cells: none of the first page is left beside it.
TEST_F(PanelsFit, TheEditedPageLeavesNothingOfTheHoverPageBesideIt) {
  const SizeCase& s = SIZES[1];
  lay_out(s);
  // Right of the edited page's frame (four normal cells short of the right edge), inside the
  // hover page's (two menu cells short of it).
  const int x = s.width - 29;
  std::string script = open_sample_job() + at("move", {12.0f + 2.9882f, 8.0f}) + "wait 600\n";
  const auto panel_at = [&](int y) {
    return "expect-pixel " + std::to_string(x) + " " + std::to_string(y) + " F4EEE8\n";
  };
  script += "key e\nwait 600\n" + panel_at(s.height / 3) + panel_at(s.height / 2);
  script += "key Esc\nwait 300\nkey Esc\nwait 300\n";
  ASSERT_EQ(run_headless_script(folder_ / "jobs", folder_ / "program", folder_, script,
                                "--size " + std::to_string(s.width) + "x" + std::to_string(s.height)),
            0)
      << read(folder_ / "stderr.txt");
}

}  // namespace

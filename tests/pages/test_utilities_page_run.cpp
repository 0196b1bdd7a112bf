// The Utilities page's board in the whole program (brenvik-headless, 1024 x 768): each picture
// button opens its tool over the page, and Esc leaves the tool for the page again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// The Utilities tab, and the pictures' middles on the board (four to a row).
constexpr char TO_UTILITIES[] = "move 5 400\nwait 100\nclick 760 30\nwait 300\n";
constexpr char NO_OPTION[] = "Dont have option";

class UtilitiesPageRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("brenvik_utilities_page");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
  }
  void TearDown() override {
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_);
  }
  std::string dump(const char* name) const {
    return read_file_bytes((folder_ / (std::string(name) + ".txt")).string());
  }
  fs::path folder_;
};

TEST_F(UtilitiesPageRun, TheToolListAndTheDxfLayerNamesOpenFromTheirButtons) {
  struct Case {
    const char* name;
    const char* click;  // the button's picture
    const char* face;   // the face the tool's text is read in
    const char* shown;  // a text of the tool
  };
  // The tool list stands in the menu face; the layer-name list shows its note in the normal one.
  const Case cases[] = {
      {"tool list", "click 423 125\n", "qx10x20", "60 deg V-bit .005"},
      {"DXF layer names", "click 743 125\n", "qx12x24", "Each DXF layer name below gives"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = std::string(TO_UTILITIES) + c.click + "wait 300\ndump open " +
                               c.face + "\nkey Escape\nwait 300\ndump back\nclose\n";
    ASSERT_EQ(run_headless_script(folder_, folder_ / "program", folder_, script), 0)
        << read_file_bytes((folder_ / "stderr.txt").string());
    const std::string open = dump("open");
    EXPECT_NE(open.find(c.shown), std::string::npos) << open;
    EXPECT_EQ(open.find(NO_OPTION), std::string::npos) << open;
    // Back on the board: its labels (in the menu face, so not read here) and no tool's text.
    const std::string back = dump("back");
    EXPECT_EQ(back.find(c.shown), std::string::npos) << back;
    EXPECT_EQ(back.find(NO_OPTION), std::string::npos) << back;
  }
}

// The memory box the page opens with reads the machine's memory in millions of bytes: the
// headless backend's fixed figures, 6000 of 8000 million free and 2000 million of swap.
TEST_F(UtilitiesPageRun, TheMemoryBoxShowsTheMachinesMemory) {
  // The box's first line, in the smallest face, at the foot of the 1024 x 768 screen above the
  // two status rows.
  const std::string script =
      std::string(TO_UTILITIES) +
      "expect-text 288 656 tiny 6000m of 8000m RAM free (75%),  8000m free virtual RAM\nclose\n";
  EXPECT_EQ(run_headless_script(folder_, folder_ / "program", folder_, script), 0)
      << read_file_bytes((folder_ / "stderr.txt").string());
}

// The memory box at the board's foot stands above the status rows, where the tool list writes
// its help: both read whole, at the sizes whose box once reached into those rows.
TEST_F(UtilitiesPageRun, TheMemoryBoxStandsClearOfTheHelpLine) {
  struct Case {
    const char* size;
    const char* utilities_tab;
    const char* tool_list;
  };
  const Case cases[] = {
      {"800x600", "click 605 24\n", "click 312 110\n"},
      {"1024x768", "click 760 30\n", "click 423 125\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string script = std::string("move 5 400\nwait 100\n") + c.utilities_tab +
                               "wait 300\n" + c.tool_list +
                               "wait 300\ndump box normal\ndump help menu\nkey Escape\nclose\n";
    ASSERT_EQ(run_headless_script(folder_, folder_ / "program", folder_, script,
                                  std::string("--size ") + c.size),
              0)
        << read_file_bytes((folder_ / "stderr.txt").string());
    const std::string box = dump("box");
    EXPECT_NE(box.find("version"), std::string::npos) << box;
    const std::string help = dump("help");
    EXPECT_NE(help.find("Enter takes it."), std::string::npos) << help;
  }
}

// The characters of a dump of the screen's cells from `from` to `to` (its text is UTF-8).
int dump_characters(const std::string& cells, size_t from, size_t to) {
  int count = 0;
  for (size_t k = from; k < to; ++k) count += (static_cast<unsigned char>(cells[k]) & 0xC0) != 0x80;
  return count;
}

// The cell width of the face a dump of the screen's cells was read in: the screen's width over
// the dump's columns.
int dump_cell_width(const std::string& cells, int screen_width) {
  return screen_width / std::max(dump_characters(cells, 0, cells.find('\n')), 1);
}

// The pixel x of the first `needle` in a dump of the screen's cells, or -1 when it is not there.
int dump_pixel_x(const std::string& cells, const std::string& needle, int screen_width) {
  const size_t at = cells.find(needle);
  if (at == std::string::npos) return -1;
  const size_t newline = cells.rfind('\n', at);
  const size_t line_start = newline == std::string::npos ? 0 : newline + 1;
  return dump_characters(cells, line_start, at) * dump_cell_width(cells, screen_width);
}

// A tool's form opens under the tool list at the list's left edge, at every size: the list
// stands in the menu face and the form in its own, and the list's column taken as the form's put
// the form far to the right of the list where the two faces differ.
TEST_F(UtilitiesPageRun, AToolsFormStandsAtTheToolListsLeftEdge) {
  struct Case {
    int width;
    int height;
    const char* utilities_tab;
    const char* tool_list;
  };
  const Case cases[] = {
      {630, 474, "click 458 18\n", "click 238 95\n"},
      {800, 600, "click 605 24\n", "click 312 110\n"},
      {1024, 768, "click 760 30\n", "click 423 125\n"},
      {1280, 1024, "click 914 37\n", "click 543 131\n"},
  };
  for (const Case& c : cases) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(size);
    const std::string script = std::string("move 5 400\nwait 100\n") + c.utilities_tab +
                               "wait 300\n" + c.tool_list +
                               "wait 300\nkey Right\nwait 500\ndump normal normal\ndump menu menu\n"
                               "key Escape\nwait 300\nkey Escape\nwait 300\nclose\n";
    ASSERT_EQ(run_headless_script(folder_, folder_ / "program", folder_, script, "--size " + size),
              0)
        << read_file_bytes((folder_ / "stderr.txt").string());
    const std::string normal = dump("normal");
    const std::string menu = dump("menu");
    const int list_x = dump_pixel_x(menu, "60 deg V-bit", c.width);
    // The form runs in the normal face, or in the menu face where its rows do not fit.
    int form_x = dump_pixel_x(normal, "Tool name:", c.width);
    if (form_x < 0) form_x = dump_pixel_x(menu, "Tool name:", c.width);
    ASSERT_GE(list_x, 0) << menu;
    ASSERT_GE(form_x, 0) << normal;
    // A tool's name and a label each stand a column into their frames: within a cell of the
    // normal face of each other.
    EXPECT_LE(std::abs(form_x - list_x), dump_cell_width(normal, c.width))
        << "the form's label at x " << form_x << ", the list's first tool at x " << list_x;
  }
}

}  // namespace

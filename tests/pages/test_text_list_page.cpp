// The Engraving list page in the whole program (brenvik-headless): a job built here with a text
// and a circle is opened, lines are typed, inserted, deleted and saved through the page's keys;
// the saved job is read back, and brenvik-nc's program is read by the outside G-code reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/layers.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "records/job_settings.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/support/gcode_reader.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"
#include "tests/text/hershey_strokes.h"
#include "text/text_items.h"
#include "text/text_layout.h"
#include "text/text_numbering.h"

namespace fs = std::filesystem;
using namespace hershey_test;

namespace {

constexpr float TOLERANCE = 0.002f;
constexpr double ON_STROKE = TOLERANCE + 0.0002;
constexpr float HEIGHT = 1.0f;
constexpr float PEN = 0.03f;
constexpr double GLYPH_HEIGHT = HEIGHT - PEN;
// The tab of the Engraving list on the 1024 x 768 screen, and how a job is opened.
constexpr char OPEN_AND_GO_TO_LIST[] =
    "key Ctrl+O\nwait 100\ntype sample.job\nkey Enter\nwait 300\nclick 300 30\nwait 200\n";

// Script lines that check the list's headings in the tiny face on the row above the list (row
// 4 of the normal face; "Item #" from column 1, clear of the page's frame; the list's text from
// column 5, its heading two columns further right).
std::string headings_at(int cell_width, int cell_height) {
  const std::string y = std::to_string(4 * cell_height);
  return "expect-text " + std::to_string(cell_width) + " " + y +
         " tiny Item #\nexpect-text " + std::to_string(7 * cell_width) + " " + y +
         " tiny List of text items\n";
}
// The same on the 1024 x 768 screen.
const std::string HEADINGS = headings_at(12, 24);

class TextListPageRun : public ::testing::Test, protected MakeNcJob {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("brenvik-text-list");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
    fs::create_directories(folder_ / "jobs");
    set_up_make_nc();
    g_job_settings.tolerance = TOLERANCE;
    // A circle first, far from the text: it must survive the page's parking.
    make_circle(50, 50, 5, centerline_cut(0.01f, 0, 1, 10));
    set_item_id(g_lists.current.last, 1);
    DrawingItem* item = new_text_item();
    set_line_text("HI", item);
    item = g_lists.current.last;
    item->state = ITEM_FLAG_SELECTED;
    set_item_id(item, 2);
    CamParams p = centerline_cut(0.01f, 0, 1, 10);
    p.finishing.cut_width = PEN;
    uint8_t* stored = block_cam_params(item_block(item));
    write_cam_params(p, stored);
    TextLayout l;
    l.height = l.entered_height = HEIGHT;
    l.width_factor = 1;
    l.v_justify = JUSTIFY_BOTTOM;
    l.anchor = PointF{1, 2};
    write_text_layout(l, block_text_layout(item_block(item)));
    layout_text_item(item);
    g_job_settings.item_id_counter = 2;
    reset_layers();
    EXPECT_EQ(write_job_to_path(job_path().string()), 0);
    tear_down_make_nc();
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path job_path() const { return folder_ / "jobs" / "sample.job"; }

  int run(const std::string& script, const std::string& options = "") {
    return run_headless_script(folder_ / "jobs", folder_ / "program", folder_, script, options);
  }
  std::string read(const fs::path& path) const {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // The saved job's items as "type:text" in order.
  std::vector<std::string> saved_items() {
    std::vector<std::string> out;
    push_list();
    clear_current_list();
    if (load_job_file(job_path().string(), nullptr) == 0)
      for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next)
        out.push_back(std::to_string(line->kind) + ":" + line->text);
    free_current_list();
    pop_list();
    return out;
  }

  // The layout of the saved job's text `text` (a default layout when the job holds none).
  TextLayout saved_layout(const char* text) {
    TextLayout out;
    push_list();
    clear_current_list();
    EXPECT_EQ(load_job_file(job_path().string(), nullptr), 0);
    for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next)
      if (line->text == text) read_text_layout(block_text_layout(item_block(line)), &out);
    free_current_list();
    pop_list();
    return out;
  }

  // The cell (row, column) of the Height value of the page beside the list, as the program
  // shows it on opening the list; false when no row shows it.
  bool find_height_value(int* row, int* column) {
    int label = -1;
    return find_page_row("Height:", row, &label, column);
  }

  // The cells of a row of the page beside the list, as the program shows it on opening the
  // list: its row, the first cell of its label and of its value; false when no row shows it.
  bool find_page_row(const std::string& name, int* row, int* label, int* value) {
    if (run(std::string(OPEN_AND_GO_TO_LIST) + "dump beside\nclose\n") != 0) return false;
    std::istringstream rows(read(folder_ / "beside.txt"));
    int r = 0;
    for (std::string line; std::getline(rows, line); ++r) {
      const size_t at = line.find(name);
      if (at == std::string::npos) continue;
      // Cells, not bytes: the dump's unreadable cells take three bytes each.
      const auto cells = [&line](size_t bytes) {
        int n = 0;
        for (size_t k = 0; k < bytes; ++k) n += (static_cast<unsigned char>(line[k]) & 0xC0) != 0x80;
        return n;
      };
      *row = r;
      *label = cells(at);
      *value = cells(line.find_first_not_of(' ', at + name.size()));
      return *value > *label;
    }
    return false;
  }

  fs::path folder_;
};

TextLayout layout_of(DrawingItem* item) {
  TextLayout l;
  read_text_layout(block_text_layout(item_block(item)), &l);
  return l;
}

}  // namespace

TEST_F(TextListPageRun, ATextTypedOnTheBlankLineTakesTheLineAboveAndIsCut) {
  std::string why;
  if (!gcode_reader::reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  // Two texts typed one after the other: Enter ends the first and the cursor goes on to the
  // blank line under it, where the second starts.
  const std::string script = std::string(OPEN_AND_GO_TO_LIST) +
                             "dump list\n" + HEADINGS + "key Down\ntype O\nwait 100\ntype K\nwait 100\n"
                             "key Enter\nwait 200\ndump typed\ntype N\nwait 100\ntype O\nwait 100\n"
                             "key Enter\nwait 200\nkey Ctrl+S\nwait 300\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  // The row above the list holds its headings alone (read in the tiny face by the script): the
  // form's caption, which the title bar shows, is not written over them.
  const std::string list = read(folder_ / "list.txt");
  // (Left of the property page, which begins on that row, no letter or digit of the normal face.)
  const std::string heading_row = dump_row(list, 4);
  const std::string left_of_page = heading_row.substr(0, heading_row.find("Text:"));
  EXPECT_EQ(std::count_if(left_of_page.begin(), left_of_page.end(),
                          [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }),
            0)
      << list;
  EXPECT_NE(read(folder_ / "typed.txt").find("OK"), std::string::npos) << read(folder_ / "typed.txt");
  // Read back: the circle is kept, the new text has the line above's look and its own ID.
  push_list();
  clear_current_list();
  ASSERT_EQ(load_job_file(job_path().string(), nullptr), 0);
  DrawingItem* hi = nullptr;
  DrawingItem* ok = nullptr;
  DrawingItem* no = nullptr;
  int circles = 0;
  for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next) {
    if (line->kind == ITEM_CIRCLE) ++circles;
    if (line->text == "HI") hi = line;
    if (line->text == "OK") ok = line;
    if (line->text == "NO") no = line;
  }
  EXPECT_EQ(circles, 1);
  ASSERT_NE(hi, nullptr);
  ASSERT_NE(ok, nullptr) << read(folder_ / "stderr.txt");
  ASSERT_NE(no, nullptr) << "the second text replaced the first";
  // (Opening a job numbers the IDs by position, so only their being apart can be seen.)
  EXPECT_GT(item_id(ok), 0) << "an item ID from the job's counter";
  EXPECT_NE(item_id(ok), item_id(hi));
  // Each new text has the look of the line above and stands one line pitch under it.
  const TextLayout a = layout_of(hi), b = layout_of(ok), c = layout_of(no);
  const float pitch = HEIGHT * TEXT_NEW_LINE_PITCH;
  EXPECT_FLOAT_EQ(b.height, a.height);
  EXPECT_FLOAT_EQ(b.anchor.x, a.anchor.x);
  EXPECT_FLOAT_EQ(b.anchor.y, a.anchor.y - pitch);
  EXPECT_FLOAT_EQ(c.anchor.x, a.anchor.x);
  EXPECT_FLOAT_EQ(c.anchor.y, a.anchor.y - 2 * pitch);
  EXPECT_EQ(b.font_number, a.font_number);
  const float ok_width = b.width_factor, no_width = c.width_factor;
  free_current_list();
  pop_list();

  // The program: every cut (near the texts) on a stroke of "HI" or "OK", every stroke cut.
  const fs::path out = folder_ / "sample.nc";
  const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' '" + job_path().string() +
                              "' '" + out.string() + "' > '" + (folder_ / "tool.log").string() +
                              "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read(folder_ / "tool.log");
  std::vector<gcode_reader::ReadMove> moves;
  std::string error;
  ASSERT_TRUE(gcode_reader::read_moves(out, "0,0,0", &moves, &error)) << error;
  std::vector<Segment> strokes;
  struct Line {
    std::string text;
    double width;
    double y;
  };
  const Line lines[] = {{"HI", 1.0, 2}, {"OK", ok_width, 2 - pitch}, {"NO", no_width, 2 - 2 * pitch}};
  for (const auto& [text, width, y] : lines) {
    double x = 1 + PEN / 2;
    int k = 0;
    for (const char c : text) {
      const HersheyRecord r = hershey_record(c);
      if (k++ > 0) x += PEN;
      std::vector<Segment> glyph;
      add_hershey_strokes(r, 0, y + PEN / 2, 0.0, &glyph, GLYPH_HEIGHT);
      for (Segment s : glyph)
        strokes.push_back({x + s.x1 * width, s.y1, x + s.x2 * width, s.y2});
      x += hershey_advance(r) * GLYPH_HEIGHT * width;
    }
  }
  std::vector<Segment> cuts;
  for (const gcode_reader::ReadMove& m : moves) {
    if (!gcode_reader::is_cut(m) || m.x1 > 30) continue;  // the circle is cut far away
    const auto points = gcode_reader::samples(m, 8);
    for (size_t k = 1; k < points.size(); ++k)
      cuts.push_back({points[k - 1].first, points[k - 1].second, points[k].first, points[k].second});
    for (const auto& [x, y] : points)
      EXPECT_LT(nearest(x, y, strokes), ON_STROKE) << "a cut at " << x << "," << y;
  }
  ASSERT_FALSE(cuts.empty());
  for (const Segment& s : strokes)
    for (int k = 0; k <= 4; ++k) {
      const double x = s.x1 + (s.x2 - s.x1) * k / 4, y = s.y1 + (s.y2 - s.y1) * k / 4;
      EXPECT_LT(nearest(x, y, cuts), ON_STROKE) << "no cut at " << x << "," << y;
    }
}

TEST_F(TextListPageRun, ThePageKeysChangeTheListAndEveryWayOutKeepsTheParkedItems) {
  struct Case {
    const char* name;
    const char* keys;
    std::vector<std::string> saved;  // "type:text" in order after Ctrl+S
  };
  const std::string circle = std::to_string(ITEM_CIRCLE) + ":";
  const std::string text = std::to_string(ITEM_TEXT) + ":";
  const Case cases[] = {
      {"Enter edits the text", "key Enter\nwait 100\nkey End\ntype !\nwait 50\nkey Enter\nwait 100\n",
       {text + "HI!", circle}},
      {"Backspace edits the text too", "key Backspace\nwait 100\nkey End\ntype ?\nwait 50\nkey Enter\nwait 100\n",
       {text + "HI?", circle}},
      {"Esc in the box changes nothing", "key Enter\nwait 100\ntype Z\nkey Esc\nwait 100\n",
       {text + "HI", circle}},
      {"Insert, then type on the new line", "key Ins\nwait 100\ntype A\nwait 50\nkey Enter\nwait 100\n",
       {text + "A", text + "HI", circle}},
      {"Delete removes the line", "key Del\nwait 100\n", {circle}},
      {"a move down past the blank end does nothing", "key Alt+Down\nwait 100\n",
       {text + "HI", circle}},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::string script =
        std::string(OPEN_AND_GO_TO_LIST) + c.keys + "key Ctrl+S\nwait 300\nclose\n";
    ASSERT_EQ(run(script), 0) << c.name << read(folder_ / "stderr.txt");
    EXPECT_EQ(saved_items(), c.saved) << c.name;
    TearDown();
  }
  SetUp();
}

TEST_F(TextListPageRun, TheFileMenuKeysReachTheirCommands) {
  // F1 asks for help (the program says it has no help file); Ctrl+N starts a new job whose save
  // question comes first: the job is unchanged, so it starts at once and has one blank text.
  const std::string script = std::string(OPEN_AND_GO_TO_LIST) +
                             "key Ctrl+N\nwait 200\ndump new\n" + HEADINGS + "close\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  const std::string dump = read(folder_ / "new.txt");
  EXPECT_EQ(dump.find("HI"), std::string::npos) << dump;
}

// The current line's property page stands beside the list; Right enters it, a height typed
// there is the line's, PgDn walks to the next line's page, Esc leaves through the page menu.
TEST_F(TextListPageRun, ThePropertyPageBesideTheListFollowsTheLineAndTakesValues) {
  // The page opens on X (the text is edited on its line): six rows down, the blank one passed,
  // to the height, whose value is cleared before the new one is typed.
  std::string to_height;
  for (int k = 0; k < 6; ++k) to_height += "key Down\n";
  for (int k = 0; k < 8; ++k) to_height += "key Backspace\n";
  const std::string script = std::string(OPEN_AND_GO_TO_LIST) + "dump beside\n" +
                             "key Down\ntype O\nwait 100\ntype K\nwait 100\nkey Enter\nwait 200\n"
                             "key Up\nkey Up\nwait 100\nkey Right\nwait 100\ndump r1\n" + to_height +
                             "dump r2\ntype 3\nkey Enter\nwait 100\nkey PgDn\nwait 200\n" + to_height +
                             "type 2\nkey Enter\nwait 100\n"
                             "key Esc\nwait 100\ndump menu\nkey Esc\nwait 100\n"
                             "key Ctrl+S\nwait 300\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");

  // The page of "HI" right of the line's text (over the list's empty right part, where the side
  // panel alone is too narrow for its values), on the rows of the list; Esc in the page opened
  // the page menu.
  const std::string beside = read(folder_ / "beside.txt");
  std::istringstream rows(beside);
  int list_column = -1, height_column = -1;
  for (std::string row; std::getline(rows, row);) {
    // The list's line (the page's own "Text:" row shows HI too).
    if (row.rfind("    1", 0) == 0 && list_column < 0) list_column = int(row.find(" HI"));
    if (row.find("Height:") != std::string::npos) height_column = int(row.find("Height:"));
  }
  EXPECT_GT(list_column, 0) << beside;
  EXPECT_GT(height_column, list_column + 3) << beside;
  EXPECT_NE(read(folder_ / "menu.txt").find("Copy the parameters"), std::string::npos)
      << read(folder_ / "menu.txt");

  push_list();
  clear_current_list();
  ASSERT_EQ(load_job_file(job_path().string(), nullptr), 0);
  float hi = 0, ok = 0;
  for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next) {
    if (line->text == "HI") hi = layout_of(line).height;
    if (line->text == "OK") ok = layout_of(line).height;
  }
  free_current_list();
  pop_list();
  EXPECT_FLOAT_EQ(hi, 3.0f);
  EXPECT_FLOAT_EQ(ok, 2.0f);
}

// A click right of the list enters the current line's page as Right does.
TEST_F(TextListPageRun, AClickBesideTheListEntersThePropertyPage) {
  std::string keys = "click 1000 150\nwait 100\n";
  for (int k = 0; k < 6; ++k) keys += "key Down\n";
  for (int k = 0; k < 8; ++k) keys += "key Backspace\n";
  keys += "type 4\nkey Enter\nwait 100\nkey Esc\nwait 100\nkey Esc\nwait 100\n";
  ASSERT_EQ(run(std::string(OPEN_AND_GO_TO_LIST) + keys + "key Ctrl+S\nwait 300\nclose\n"), 0)
      << read(folder_ / "stderr.txt");
  push_list();
  clear_current_list();
  ASSERT_EQ(load_job_file(job_path().string(), nullptr), 0);
  float hi = 0;
  for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next)
    if (line->text == "HI") hi = layout_of(line).height;
  free_current_list();
  pop_list();
  EXPECT_FLOAT_EQ(hi, 4.0f);
}

// A click on a value of the page beside the list enters the page at the row clicked, as a
// click on a row of the running page moves there: the height typed next is the height's.
TEST_F(TextListPageRun, AClickOnAValueOfThePageEntersItAtThatRow) {
  // The height's value (cells of 12 x 24 pixels on this screen).
  int row = -1, value_column = -1;
  ASSERT_TRUE(find_height_value(&row, &value_column))
      << read(folder_ / "beside.txt") << read(folder_ / "stderr.txt");
  const std::string click = "click " + std::to_string(value_column * 12 + 6) + " " +
                            std::to_string(row * 24 + 12) + "\nwait 100\n";
  const std::string keys = "type 4\nkey Enter\nwait 100\nkey Esc\nwait 100\nkey Esc\nwait 100\n";
  ASSERT_EQ(run(std::string(OPEN_AND_GO_TO_LIST) + click + keys + "key Ctrl+S\nwait 300\nclose\n"),
            0)
      << read(folder_ / "stderr.txt");
  const TextLayout hi = saved_layout("HI");
  EXPECT_FLOAT_EQ(hi.height, 4.0f);
  EXPECT_FLOAT_EQ(hi.anchor.x, 1.0f) << "the click took the first field";
}

// A click on a value of the page beside the list opens that value as a click on a value of any
// running form does: boxed, so that what is typed replaces it, with the caret under the click,
// where Backspace deletes. (The click once only marked the value: Backspace was taken to open it
// and the digits typed after it ran on from the old ones, 58 then Backspace and 7 giving 587.)
TEST_F(TextListPageRun, AClickedValueOfThePageIsReplacedByWhatIsTyped) {
  int row = -1, value_column = -1;
  ASSERT_TRUE(find_height_value(&row, &value_column))
      << read(folder_ / "beside.txt") << read(folder_ / "stderr.txt");
  // A click on the value's first digit, and one just after its second (cells of 12 x 24).
  const auto click_at = [&](int column, int dx) {
    return "click " + std::to_string(column * 12 + dx) + " " + std::to_string(row * 24 + 12) +
           "\nwait 100\n";
  };
  const std::string click = click_at(value_column, 6);
  const std::string leave = "key Enter\nwait 100\nkey Esc\nwait 100\nkey Esc\nwait 100\n";
  struct Case {
    const char* name;
    std::string keys;
    float height;
  };
  const Case cases[] = {
      {"a digit typed", "type 7\n", 7.0f},
      {"two digits typed", "type 58\n", 58.0f},
      // Backspace deletes where the click put the caret: 58 clicked after its 8 gives 5.
      {"Backspace at the caret",
       "type 58\n" + leave + click_at(value_column + 2, 2) + "key Backspace\ntype 7\n", 57.0f},
  };
  const std::string before_job = read(job_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(job_path(), std::ios::binary | std::ios::trunc) << before_job;
    ASSERT_EQ(run(std::string(OPEN_AND_GO_TO_LIST) + click + c.keys + leave +
                  "key Ctrl+S\nwait 300\nclose\n"),
              0)
        << read(folder_ / "stderr.txt");
    const TextLayout hi = saved_layout("HI");
    EXPECT_FLOAT_EQ(hi.height, c.height);
    EXPECT_FLOAT_EQ(hi.anchor.x, 1.0f) << "the click took the first field";
  }
}

// Copy-parameters (page menu option 163): the picked line's look goes onto the lines chosen
// next. From a text on an arc the copy keeps the arc text's length; from a straight text the
// length is fitted anew to the target's own text.
TEST_F(TextListPageRun, CopiedParametersKeepAnArcTextsLengthAndRefitAStraightOne) {
  // Two more texts after "HI": "AB" of height 2 and "ARC" on an arc of radius 10.
  push_list();
  clear_current_list();
  ASSERT_EQ(load_job_file(job_path().string(), nullptr), 0);
  // The arc text's length is given (its letters are fitted to it); the straight one's is not.
  const auto add_text = [](const char* body, float height, float radius, float length) {
    DrawingItem* item = new_text_item();
    set_line_text(body, item);
    item = g_lists.current.last;
    item->state = ITEM_FLAG_SELECTED;
    TextLayout l;
    read_text_layout(block_text_layout(item_block(item)), &l);
    l.height = l.entered_height = height;
    l.width_factor = length > 0 ? 0.0f : 1.0f;
    l.length = l.entered_length = length;
    l.anchor = PointF{20, 20};
    l.arc_radius = radius;
    l.angle = radius > 0 ? 90.0f : 0.0f;
    write_text_layout(l, block_text_layout(item_block(item)));
    layout_text_item(item);
  };
  // The blank line the page keeps at the end goes; the new texts take its place.
  for (TextLine* line = g_lists.current.last; line != nullptr && line->text.empty();) {
    TextLine* before = line->prev;
    delete_line(line);
    line = before;
  }
  add_text("AB", 2.0f, 0.0f, 0.0f);
  add_text("ARC", 1.0f, 10.0f, 3.0f);
  ASSERT_EQ(write_job_to_path(job_path().string()), 0);
  free_current_list();
  pop_list();
  const auto texts = [&] {
    std::map<std::string, TextLayout> out;
    push_list();
    clear_current_list();
    if (load_job_file(job_path().string(), nullptr) == 0)
      for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next)
        if (line->kind == ITEM_TEXT && !line->text.empty()) out[line->text] = layout_of(line);
    free_current_list();
    pop_list();
    return out;
  };
  const auto before = texts();
  const std::string before_job = read(job_path());
  ASSERT_EQ(before.count("ARC"), 1u);
  ASSERT_GT(before.at("ARC").arc_radius, 0.0f);
  ASSERT_FLOAT_EQ(before.at("ARC").length, 3.0f);

  // Lines: HI, AB, ARC. ARC's look onto AB, then HI's onto ARC: by the keys (Esc opens the
  // page's menu, Enter takes its first option, Copy the parameters; Enter on the source, then on
  // each target, Esc ends), and by the pointer (the Menu button, a click on the option, clicks on
  // the lines, the right button ends). The list's rows: HI at 132, AB at 156, ARC at 180.
  const std::string by_key = "key Esc\nwait 100\nkey Enter\nwait 100\n";
  // The status line (the menu face, on the row at 720) tells what a click does in each step,
  // the page drawn anew under it or not.
  const std::string PICK_SOURCE_SHOWN = "expect-text 0 720 menu Click or press ENTER on the line\n";
  const std::string PICK_TARGETS_SHOWN = "expect-text 0 720 menu Now click or press ENTER on each\n";
  const std::string by_click = "move 398 70\nwait 100\nclick 398 70\nwait 300\nclick 200 108\nwait 300\n";
  struct Case {
    const char* name;
    std::string script;
  };
  const Case cases[] = {
      {"keys", "key Down\nkey Down\n" + by_key + "key Enter\nwait 50\nkey Up\nkey Enter\nwait 50\n"
               "key Esc\nwait 100\nkey Up\n" + by_key + "key Enter\nwait 50\nkey Down\nkey Down\n"
               "key Enter\nwait 50\nkey Esc\nwait 100\n"},
      {"pointer", by_click + PICK_SOURCE_SHOWN + "click 100 180\nwait 100\n" + PICK_TARGETS_SHOWN +
                  "click 100 156\nwait 100\n"
                  "click 100 156 right\nwait 100\n" + by_click +
                  "click 100 132\nwait 100\nclick 100 180\nwait 100\nclick 100 180 right\nwait 100\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(job_path(), std::ios::binary | std::ios::trunc) << before_job;
    const std::string script = std::string(OPEN_AND_GO_TO_LIST) + c.script +
                               "key Ctrl+S\nwait 300\nclose\n";
    ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
    const auto after = texts();
    ASSERT_EQ(after.count("AB"), 1u);
    ASSERT_EQ(after.count("ARC"), 1u);
    EXPECT_NEAR(after.at("AB").arc_radius, before.at("ARC").arc_radius, 1e-4);
    EXPECT_NEAR(after.at("AB").length, before.at("ARC").length, 1e-4) << "an arc text's length kept";
    EXPECT_EQ(after.at("ARC").arc_radius, 0.0f);
    EXPECT_NEAR(after.at("ARC").height, before.at("HI").height, 1e-4);
    EXPECT_GT(after.at("ARC").length, 0.0f);
    EXPECT_GT(std::fabs(after.at("ARC").length - 3.0f), 0.05f)
        << "a straight text's length fitted to its own text";
    // The look came, the place stayed.
    EXPECT_FLOAT_EQ(after.at("ARC").anchor.x, before.at("ARC").anchor.x);
    EXPECT_FLOAT_EQ(after.at("ARC").anchor.y, before.at("ARC").anchor.y);
  }
}

TEST_F(TextListPageRun, ThePropertyPageShowsItsValuesInsideItsFrame) {
  struct Row {
    const char* label;
    const char* value;
  };
  const Row rows[] = {{"Text:", "HI"}, {"Height:", "2"}, {"Font:", "Roman Simplex"},
                      {"Operation:", "Cut centerline"}, {"Depth:", "0.01"}, {"Tool:", "1"}};
  // The page opens on X: six rows down to the height, the blank one passed.
  std::string to_height;
  for (int k = 0; k < 6; ++k) to_height += "key Down\n";
  for (int k = 0; k < 8; ++k) to_height += "key Backspace\n";
  struct Size {
    const char* name;
    int cell_width, cell_height;  // the normal face's cells of the screen the runner makes
  };
  for (const Size size : {Size{"1024x768", 12, 24}, Size{"1600x900", 12, 24}}) {
    SCOPED_TRACE(size.name);
    const std::string script = std::string(OPEN_AND_GO_TO_LIST) + "key Right\nwait 100\n" +
                               to_height + "type 2\nkey Enter\nwait 100\ndump page\n" +
                               headings_at(size.cell_width, size.cell_height) +
                               "key Esc\nwait 100\nkey Esc\nwait 100\nkey Ctrl+S\nwait 300\nclose\n";
    ASSERT_EQ(run(script, std::string("--size ") + size.name), 0) << read(folder_ / "stderr.txt");
    const std::string page = read(folder_ / "page.txt");
    bool listed = false;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("    1", 0) == 0 && line.substr(0, line.find("\u2592")).find(" HI") != std::string::npos)
        listed = true;
    EXPECT_TRUE(listed) << "the list's line is still there\n" << page;
    for (const Row& r : rows) {
      // The row from the label to the form's right frame (a cell the face has no glyph for).
      const size_t at = page.find(r.label);
      ASSERT_NE(at, std::string::npos) << r.label << "\n" << page;
      const size_t end = page.find_first_of("\n", at);
      const std::string line = page.substr(at, end - at);
      const std::string inside = line.substr(0, line.find("\u2592"));
      EXPECT_NE(inside.find(std::string(" ") + r.value), std::string::npos)
          << r.label << " shows \"" << r.value << "\" inside the frame\n" << page;
    }
  }
}

// A click on a label of the page beside the list chooses that row, as a click on a label does
// in every form: the digit typed next is the row's. The line's own row clicked first (the
// current line: its text opens for editing) left the keys with the list once the label's click
// closed the editing box, and 5 typed then became the engraving's text, past undo.
TEST_F(TextListPageRun, AClickOnALabelOfThePageBesideTheListTakesTheKeysThere) {
  int slant_row = -1, slant_label = -1, slant_value = -1;
  int angle_row = -1, angle_label = -1, angle_value = -1;
  ASSERT_TRUE(find_page_row("Slant:", &slant_row, &slant_label, &slant_value))
      << read(folder_ / "beside.txt") << read(folder_ / "stderr.txt");
  ASSERT_TRUE(find_page_row("Angle:", &angle_row, &angle_label, &angle_value))
      << read(folder_ / "beside.txt");
  // Cells of 12 x 24 pixels; the line "HI" is the list's first (and current) line.
  const auto click_cell = [](int row, int column) {
    return "click " + std::to_string(column * 12 + 6) + " " + std::to_string(row * 24 + 12) +
           "\nwait 300\n";
  };
  const std::string text_row = click_cell(5, 8);
  struct Case {
    const char* name;
    std::string clicks;
    float slant, angle;
  };
  const Case cases[] = {
      {"the line's row, then the Slant label", text_row + click_cell(slant_row, slant_label + 1),
       5.0f, 0.0f},
      {"the Slant label", click_cell(slant_row, slant_label + 1), 5.0f, 0.0f},
      {"the line's row, then the Slant value", text_row + click_cell(slant_row, slant_value),
       5.0f, 0.0f},
      {"the line's row, then the Angle label", text_row + click_cell(angle_row, angle_label + 1),
       0.0f, 5.0f},
  };
  const std::string before_job = read(job_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(job_path(), std::ios::binary | std::ios::trunc) << before_job;
    ASSERT_EQ(run(std::string(OPEN_AND_GO_TO_LIST) + c.clicks + "type 5\nkey Enter\nwait 200\n"
                  "dump typed\nkey Esc\nwait 100\nkey Esc\nwait 100\nkey Ctrl+S\nwait 300\n"
                  "close\n"),
              0)
        << read(folder_ / "stderr.txt");
    const std::string text = std::to_string(ITEM_TEXT) + ":";
    EXPECT_EQ(saved_items(), (std::vector<std::string>{text + "HI", std::to_string(ITEM_CIRCLE) + ":"}))
        << read(folder_ / "typed.txt");
    const TextLayout hi = saved_layout("HI");
    EXPECT_FLOAT_EQ(hi.slant, c.slant);
    EXPECT_FLOAT_EQ(hi.angle, c.angle);
  }
}

// A text typed on a line of the list is one step of the edit session, as a change in its page
// is: Ctrl+Z gives the old text back and Shift+Ctrl+Z the new one again; the page's slant set
// after it is undone first.
TEST_F(TextListPageRun, ATextTypedOnTheListIsUndoneAndRedoneAsAPagesChangeIs) {
  int slant_row = -1, slant_label = -1, slant_value = -1;
  ASSERT_TRUE(find_page_row("Slant:", &slant_row, &slant_label, &slant_value))
      << read(folder_ / "beside.txt") << read(folder_ / "stderr.txt");
  // The slant set to 5 in the page (its value clicked, cells of 12 x 24), the page left.
  const std::string slant = "click " + std::to_string(slant_value * 12 + 6) + " " +
                            std::to_string(slant_row * 24 + 12) +
                            "\nwait 300\ntype 5\nkey Enter\nwait 100\nkey Esc\nwait 100\n"
                            "key Esc\nwait 100\n";
  const std::string undo = "key Ctrl+Z\nwait 200\n";
  struct Case {
    const char* name;
    std::string keys;
    const char* text;
    float slant;
  };
  const Case cases[] = {
      {"typed", "", "OK", 0.0f},
      {"typed, undone", undo, "HI", 0.0f},
      {"typed, undone, redone", undo + "key Shift+Ctrl+Z\nwait 200\n", "OK", 0.0f},
      {"typed, the slant set", slant, "OK", 5.0f},
      {"typed, the slant set, undone once", slant + undo, "OK", 0.0f},
      {"typed, the slant set, undone twice", slant + undo + undo, "HI", 0.0f},
  };
  const std::string typed = "type OK\nkey Enter\nwait 200\n";
  const std::string before_job = read(job_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(job_path(), std::ios::binary | std::ios::trunc) << before_job;
    ASSERT_EQ(run(std::string(OPEN_AND_GO_TO_LIST) + typed + c.keys + "dump end\n"
                  "key Ctrl+S\nwait 300\nclose\n"),
              0)
        << read(folder_ / "stderr.txt");
    const std::string text = std::to_string(ITEM_TEXT) + ":";
    EXPECT_EQ(saved_items(), (std::vector<std::string>{text + c.text, std::to_string(ITEM_CIRCLE) + ":"}))
        << read(folder_ / "end.txt");
    EXPECT_FLOAT_EQ(saved_layout(c.text).slant, c.slant);
  }
}

// The text pages in the whole program (brenvik-headless, 1024 x 768): key e over a text on the
// Drawing page opens its property page beside the drawing, with every value inside the page's
// frame, and a value typed there is in the job saved and read back; the mass changes of texts
// (File-menu options 65 and 68) reached from the menus of the Drawing page and of the Engraving
// list change the saved job.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "job/job_file.h"
#include "job/job_open.h"
#include "records/cam_params.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/headless_script.h"
#include "tests/support/png_surface.h"
#include "tests/text/text_item_builder.h"
#include "text/text_layout.h"

namespace fs = std::filesystem;

namespace {

// The Engraving list's tab and the Drawing page's Edit button on the 1024 x 768 screen.
// (The program starts on the page it was left on, so each case goes to its page first.)
constexpr char GO_TO_LIST[] = "click 300 30\nwait 500\n";
constexpr char GO_TO_DRAWING[] = "click 445 30\nwait 500\n";
constexpr char EDIT_MENU[] = "click 198 70\nwait 200\n";
constexpr char LIST_MENU[] = "move 398 70\nwait 100\nclick 398 70\nwait 300\n";

class TextPagesRun : public PageScriptFixture, protected MakeNcJob {
 protected:
  TextPagesRun() : PageScriptFixture("brenvik-text-pages") {}
  void SetUp() override {
    PageScriptFixture::SetUp();
    write_sample_job();
    fit_view_to_job({15.0f, 0.0f}, {25.0f, 10.0f});
  }

  void write_sample_job() {
    frames_.clear();
    set_up_make_nc();
    // A circle about (20, 5) of radius 5 gives the job its extents; the texts stand inside its
    // box, "HI" at (16, 6) and "OK" at (16, 3), each 1 high.
    make_circle(20, 5, 5, centerline_cut(0.01f, 0, 1, 10));
    text_at("HI", {16, 6});
    text_at("OK", {16, 3});
    g_job_settings.item_id_counter = 3;
    reset_layers();
    EXPECT_EQ(write_job_to_path(job_path().string()), 0);
    tear_down_make_nc();
  }

  void text_at(const char* body, PointF anchor) {
    CamParams p = centerline_cut(0.01f, 0, 1, 10);
    p.finishing.cut_width = 0.03f;
    add_text_item(body, anchor, 1.0f, p,
                  item_id(g_lists.current.first) + static_cast<int32_t>(frames_.size()) + 1);
    // On the frame's bottom edge, which a text standing on its anchor has there: where the
    // pointer picks the text. (The program lays the text out with its fonts when it opens the
    // job.)
    frames_.push_back({anchor.x + 0.3f, anchor.y});
  }

  fs::path job_path() const { return folder_ / "jobs" / "sample.job"; }

  // The saved job's texts by their text, and how many circles it holds.
  std::vector<std::pair<std::string, TextLayout>> saved_texts(int* circles = nullptr) {
    std::vector<std::pair<std::string, TextLayout>> out;
    if (circles != nullptr) *circles = 0;
    push_list();
    clear_current_list();
    EXPECT_EQ(load_job_file(job_path().string(), nullptr), 0);
    for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next) {
      if (line->kind == ITEM_CIRCLE && circles != nullptr) ++*circles;
      if (line->kind != ITEM_TEXT || line->text.empty()) continue;
      TextLayout l;
      read_text_layout(block_text_layout(item_block(line)), &l);
      out.emplace_back(line->text, l);
    }
    free_current_list();
    pop_list();
    return out;
  }
  TextLayout saved_text(const std::string& body) {
    for (const auto& [text, l] : saved_texts())
      if (text == body) return l;
    ADD_FAILURE() << body << " is not in the saved job";
    return TextLayout{};
  }

  std::vector<PointF> frames_;  // one pick point per text, in the order made
};

// The row and the column of a dump where a text stands, or -1.
int dump_row_of(const std::string& dump, const std::string& text) {
  const size_t at = dump.find(text);
  if (at == std::string::npos) return -1;
  return static_cast<int>(std::count(dump.begin(), dump.begin() + static_cast<long>(at), '\n'));
}
int dump_column_of(const std::string& dump, const std::string& text) {
  const size_t at = dump.find(text);
  if (at == std::string::npos) return -1;
  const size_t start = dump.rfind('\n', at);
  const std::string before = dump.substr(start == std::string::npos ? 0 : start + 1,
                                         at - (start == std::string::npos ? 0 : start + 1));
  // Cells, not bytes: the dump's frame glyphs take three bytes each.
  int cells = 0;
  for (const char ch : before)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++cells;
  return cells;
}

// Every label's value shows between the label and the page's right frame (a cell that is no
// glyph of the face).
void expect_values_inside(const std::string& page,
                          const std::vector<std::pair<const char*, const char*>>& rows) {
  for (const auto& [label, value] : rows) {
    const size_t at = page.find(label);
    ASSERT_NE(at, std::string::npos) << label << "\n" << page;
    const std::string line = page.substr(at, page.find('\n', at) - at);
    const std::string inside = line.substr(0, line.find("\u2592"));
    EXPECT_NE(inside.find(std::string(" ") + value), std::string::npos)
        << label << " shows \"" << value << "\" inside the frame\n" << page;
  }
}

// Key e over a text opens its page (the text's own page: its text, font and machining rows), the
// values inside the page's frame; a height typed there is in the job Ctrl+S saves.
TEST_F(TextPagesRun, KeyEOverATextOpensItsPageAndATypedHeightIsSaved) {
  std::string script = open_sample_job();
  script += at("move", frames_[0]) + "wait 300\nkey e\nwait 300\ndump page\n";
  // From the text's row down to the height, its value cleared before the new one is typed.
  for (int k = 0; k < 7; ++k) script += "key Down\n";
  for (int k = 0; k < 8; ++k) script += "key Backspace\n";
  script += "type 2\nkey Enter\nwait 200\ndump typed\n";
  script += "key Escape\nwait 200\ndump menu\nkey Escape\nwait 200\n";
  // Another item's page, the circle's, keeps its values inside its frame as well.
  script += at("move", {25.0f, 5.0f}) + "wait 300\nkey e\nwait 300\ndump circle\n";
  // The page gone, the pointer away from the items: the drawing is whole again where the page
  // reached over it. Esc leaves the second page for the page's menu as it left the first one.
  script += "key Escape\nwait 200\nkey Escape\nwait 200\nmove 300 600\nwait 300\ndump closed\n"
            "key Ctrl+S\nwait 1500\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  expect_values_inside(read(folder_ / "circle.txt"),
                       {{"Center X:", "20"}, {"Center Y:", "5"}, {"Radius:", "5"}, {"Diameter:", "10"}});
  // Once the page is gone, no label of it stands over the drawing (left of the side panel, which
  // begins at pixel 750 of this screen: column 62 of the normal face).
  std::istringstream closed(read(folder_ / "closed.txt"));
  for (std::string line; std::getline(closed, line);) {
    const size_t at = line.find("Depth:");
    if (at == std::string::npos) continue;
    size_t column = 0;  // characters before it; the dump's unreadable cells are three bytes each
    for (size_t k = 0; k < at; ++k) column += (static_cast<unsigned char>(line[k]) & 0xC0) != 0x80;
    EXPECT_GE(column, 62u) << read(folder_ / "closed.txt");
  }
  // Esc closed the page for the page's menu: no part of the page stands beside the menu.
  const std::string menu = read(folder_ / "menu.txt");
  for (const char* label : {"Text:", "Height:", "Depth:"})
    EXPECT_EQ(menu.find(label), std::string::npos) << label << "\n" << menu;
  const std::string page = read(folder_ / "page.txt");
  expect_values_inside(page, {{"Text:", "HI"}, {"Height:", "1"}, {"Font:", "Roman Simplex"},
                              {"Operation:", "Cut centerline"}, {"Depth:", "0.01"}});
  expect_values_inside(read(folder_ / "typed.txt"), {{"Height:", "2"}});
  int circles = 0;
  const auto texts = saved_texts(&circles);
  EXPECT_EQ(circles, 1);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_FLOAT_EQ(saved_text("HI").height, 2.0f) << read(folder_ / "typed.txt");
  EXPECT_FLOAT_EQ(saved_text("OK").height, 1.0f);
}

// A value typed into an item's page stands in its own row's box, in the page's face: the entry of
// a coordinate once opened in another face, a row up and columns left (Y's box over X's row),
// while the value still went to Y. The text's page and the circle's.
TEST_F(TextPagesRun, TheValueBeingTypedStandsOnItsOwnRow) {
  struct Case {
    const char* name;
    PointF item;    // where the item is picked
    int rows_down;  // from the page's first row
    const char* label;
    const char* other;  // the row above it, which keeps its label and value
    const char* other_value;
  };
  const Case cases[] = {{"text: X", frames_[0], 1, "X:", "Text:", "HI"},
                        {"text: Y", frames_[0], 2, "Y:", "X:", "16"},
                        {"circle: Center Y", {25.0f, 5.0f}, 1, "Center Y:", "Center X:", "20"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string script = open_sample_job();
    script += at("move", c.item) + "wait 300\nkey e\nwait 300\n";
    for (int k = 0; k < c.rows_down; ++k) script += "key Down\n";
    script += "wait 100\ntype 9\nwait 100\ndump typing\nkey Escape\nwait 200\nkey Escape\nwait 200\n"
              "key Escape\nwait 200\nclose\n";
    ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
    const std::string typing = read(folder_ / "typing.txt");
    // The digit typed, the caret's cell after it.
    EXPECT_EQ(dump_value_after(typing, c.label).substr(0, 2), "9\xE2") << typing;
    EXPECT_EQ(dump_value_after(typing, c.other), c.other_value) << typing;
  }
}

// A text moved under its own page (the page reaches over the drawing's right part) is drawn left
// of the page only: its strokes and their start dots never stand on the page, which once showed
// the letters' dots and a stroke's end over its rows.
TEST_F(TextPagesRun, ATextMovedUnderItsPageLeavesThePageWhole) {
  std::string script = open_sample_job();
  script += at("move", frames_[0]) + "wait 300\nkey e\nwait 300\nkey Down\nwait 100\n";
  script += "type 23.5\nkey Enter\nwait 300\nsnap moved\n";
  script += "key Escape\nwait 200\nkey Escape\nwait 200\nkey Ctrl+S\nwait 1500\nclose\n";
  ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
  EXPECT_FLOAT_EQ(saved_text("HI").anchor.x, 23.5f);
  const std::string moved = read(folder_ / "moved.txt");
  const int top = dump_row_of(moved, "Text:"), bottom = dump_row_of(moved, "Tool:");
  const int left = dump_column_of(moved, "Text:");
  ASSERT_GT(top, 0) << moved;
  ASSERT_GT(bottom, top) << moved;
  ASSERT_GT(left, 0) << moved;
  Surface shot;
  ASSERT_TRUE(load_png_surface(folder_ / "moved.png", &shot));
  // The page's rows from its first label to its last, thirty cells from the labels (inside its
  // frame): no pixel of the drawing's black pen.
  int black = 0;
  for (int y = top * 24; y < (bottom + 1) * 24 && y < shot.height; ++y)
    for (int x = left * 12; x < (left + 30) * 12 && x < shot.width; ++x)
      if (shot.pixels[static_cast<size_t>(y) * shot.width + x] == 0x000000) ++black;
  EXPECT_EQ(black, 0) << moved;
}

// Options 65 (change text parameters, form 142) and 68 (space text items apart, form 149) from
// the menus of both pages (the Drawing page's Edit menu, the Engraving list's "Menu" button):
// the height of every text replaced by 1.5; a Y step of 4: the top text stays, the next one
// moves 4 down.
TEST_F(TextPagesRun, TheMassChangesOfTextsRunFromBothPagesMenus) {
  struct Case {
    const char* name;
    const char* to_page;  // after the job is open
    const char* menu;     // opens the page's menu
    const char* option;   // chooses the option there
    const char* form;     // fills and accepts the form
    float hi_height, ok_height, ok_y;
  };
  // Form 142: Down to the height's row, where the value is given in one of three ways: R
  // replaces and Right steps to the value; R, then the value typed at once; the value alone
  // (which replaces). Enter on the operation first opens its list beside the field, and Esc
  // closes the list alone.
  std::string to_height;
  for (int k = 0; k < 12; ++k) to_height += "key Down\nwait 20\n";
  to_height += "key Enter\nwait 100\ndump list\nkey Esc\nwait 100\n";
  // A click on the buttons' row (the form stands at the top right of the screen on either page)
  // puts the cursor there; O is OK.
  const std::string accept = "dump form\nclick 600 60\nwait 100\ntype O\nwait 300\n";
  const std::string height_form =
      to_height + "type R\nkey Right\ntype 1.5\nkey Enter\nwait 100\n" + accept;
  const std::string height_after_r = to_height + "type R\ntype 1.5\nkey Enter\nwait 100\n" + accept;
  const std::string height_alone = to_height + "type 1.5\nkey Enter\nwait 100\n" + accept;
  // Form 149: Down to the Y step, typed; up to the buttons' row, O for OK.
  const std::string spacing_form =
      "key Down\nwait 20\nkey Down\nwait 20\ntype 4\nkey Enter\nwait 100\ndump form\n"
      "key Up\nwait 20\nkey Up\nwait 20\nkey Up\nwait 20\ntype O\nwait 300\n";
  const Case cases[] = {
      {"65 from the Drawing page", GO_TO_DRAWING, EDIT_MENU, "type x\nwait 200\n",
       height_form.c_str(), 1.5f, 1.5f, 3.0f},
      {"65 from the Engraving list", GO_TO_LIST, LIST_MENU, "type x\nwait 200\n",
       height_form.c_str(), 1.5f, 1.5f, 3.0f},
      {"65, R and the value", GO_TO_DRAWING, EDIT_MENU, "type x\nwait 200\n",
       height_after_r.c_str(), 1.5f, 1.5f, 3.0f},
      {"65, the value alone", GO_TO_LIST, LIST_MENU, "type x\nwait 200\n",
       height_alone.c_str(), 1.5f, 1.5f, 3.0f},
      {"68 from the Drawing page", GO_TO_DRAWING, EDIT_MENU, "type s\nwait 200\n",
       spacing_form.c_str(), 1.0f, 1.0f, -1.0f},
      {"68 from the Engraving list", GO_TO_LIST, LIST_MENU, "type s\nwait 200\n",
       spacing_form.c_str(), 1.0f, 1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_sample_job();
    const std::string script = open_sample_job() + c.to_page + c.menu + "dump menu\n" + c.option +
                               c.form + "key Ctrl+S\nwait 1500\nclose\n";
    ASSERT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
    const std::string seen = read(folder_ / "menu.txt") + read(folder_ / "form.txt");
    EXPECT_NEAR(saved_text("HI").height, c.hi_height, 1e-4) << seen;
    EXPECT_NEAR(saved_text("OK").height, c.ok_height, 1e-4) << seen;
    EXPECT_NEAR(saved_text("HI").anchor.y, 6.0f, 1e-4) << seen;
    EXPECT_NEAR(saved_text("OK").anchor.y, c.ok_y, 1e-4) << seen;
    if (c.form == spacing_form.c_str()) continue;
    // The operations' list stood by the height's row, right of its label.
    const std::string list = read(folder_ / "list.txt");
    const int height_row = dump_row_of(list, "Height:");
    const int list_row = dump_row_of(list, "Multiply by");
    ASSERT_GE(height_row, 0) << list;
    ASSERT_GE(list_row, 0) << list;
    EXPECT_LE(std::abs(list_row - height_row), 4) << list;
    EXPECT_GT(dump_column_of(list, "Multiply by"), dump_column_of(list, "Height:")) << list;
  }
}

}  // namespace

// Every way of closing an item's page opened for editing on the Drawing page acts once: Esc
// closes the page for the Drawing menu (the page's own way out, said in the README: the first
// Esc opens the menu over the page, the second closes both), a right click in the drawing closes
// the page alone, one on the page leaves it open, and a page tab leaves the page for that tab.
// After each, the next key typed is the Drawing page's, read once: `d` opens the Draw menu, which
// stays open for its Esc. Every item kind with a page of its own, in a run started at the size,
// in one resized to it before the job was opened, and with the window resized while the page
// stands open. Each run visits a third of the kinds, turning from run to run
// (BRENVIK_FULL_SWEEPS=1: every kind in every run).
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/pages/item_kinds_job.h"
#include "tests/support/full_sweeps.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// Words only the Drawing menu shows, and only the Draw menu (read in the normal face).
constexpr char DRAWING_MENU_WORDS[] = "Print the drawing";
constexpr char DRAW_MENU_WORDS[] = "Rounded rectangle";

enum class Close { ESC, RIGHT_CLICK, RIGHT_CLICK_ON_PAGE, PAGE_TAB };

struct CloseRun {
  const char* name;
  Close close;
  int width, height;  // the size the items are pointed at in
  const char* options;  // the runner's size
  bool resized_before;  // the window resized to the size before the job is opened
  bool resized_on_page;  // the window resized (there and back) while each page stands open
};

const CloseRun CLOSE_RUNS[] = {
    {"Esc, fresh", Close::ESC, 1024, 768, "", false, false},
    {"Esc, started large", Close::ESC, 1280, 1024, "--size 1280x1024", false, false},
    {"Esc, resized before", Close::ESC, 1280, 1024, "", true, false},
    {"Esc, resized on the page", Close::ESC, 1024, 768, "", false, true},
    {"right click, fresh", Close::RIGHT_CLICK, 1024, 768, "", false, false},
    {"right click, resized before", Close::RIGHT_CLICK, 1280, 1024, "", true, false},
    {"right click, resized on the page", Close::RIGHT_CLICK, 1024, 768, "", false, true},
    {"right click on the page, fresh", Close::RIGHT_CLICK_ON_PAGE, 1024, 768, "", false, false},
    {"page tab, resized on the page", Close::PAGE_TAB, 1024, 768, "", false, true},
};

class PageCloseKeys : public ItemKindsJob {
 protected:
  PageCloseKeys() : ItemKindsJob("brenvik-page-close-keys") {}

  // The steps of one item: its page opened with e, closed, then `d` and the Draw menu's Esc.
  // The screens: page-N (open), closed-N (right after the close), ready-N (the Drawing page
  // back: after the menu's Esc where Esc opened it), draw-N (after `d`), end-N (after its Esc).
  std::string visit(const CloseRun& r, size_t n) const {
    const std::string k = std::to_string(n);
    std::string s = at("move", items_[n].point) + "wait 600\nkey e\nwait 400\n";
    if (r.resized_on_page) s += "resize 1280 1024\nwait 300\nresize 1024 768\nwait 300\n";
    s += "dump page-" + k + "\n";
    switch (r.close) {
      case Close::ESC: s += "key Esc\nwait 400\ndump closed-" + k + "\nkey Esc\nwait 400\n"; break;
      case Close::RIGHT_CLICK:
        s += "click " + std::to_string(empty_x_) + " " + std::to_string(empty_y_) +
             " right\nwait 400\ndump closed-" + k + "\n";
        break;
      case Close::RIGHT_CLICK_ON_PAGE:
        // On the page's rows, near the screen's right edge: the page stays; Esc then leaves it
        // for the menu and Esc closes that.
        s += "click " + std::to_string(r.width - 20) + " 300 right\nwait 400\ndump closed-" + k +
             "\nkey Esc\nwait 400\nkey Esc\nwait 400\n";
        break;
      case Close::PAGE_TAB:
        // The Engraving list's tab, then back to the Drawing page by its tab.
        s += "click " + std::to_string(list_tab_x_) + " " + std::to_string(tab_y_) +
             "\nwait 600\ndump closed-" + k + "\nclick " + std::to_string(drawing_tab_x_) + " " +
             std::to_string(tab_y_) + "\nwait 600\n";
        break;
    }
    // Away from every item: the key is the page's, not an item's.
    s += "move " + std::to_string(empty_x_) + " " + std::to_string(empty_y_) + "\nwait 400\n";
    s += "dump ready-" + k + "\nkey d\nwait 400\ndump draw-" + k +
         "\nkey Esc\nwait 400\ndump end-" + k + "\n";
    // The resize there and back kept the drawing's region, not its view: the job opened again
    // fits its view as the pixels of the next item's point were worked out.
    if (r.resized_on_page) s += open_sample_job() + "wait 600\n";
    return s;
  }

  void place(const CloseRun& r) {
    lay_out(r.width, r.height);
    // A pixel of the drawing area near its top left corner, where the job has no item.
    empty_x_ = 12;
    empty_y_ = g_view.area_top + 12;
    tab_y_ = r.width == 1024 ? 31 : 37;
    list_tab_x_ = r.width == 1024 ? 319 : 382;
    drawing_tab_x_ = r.width == 1024 ? 444 : 532;
  }

  int empty_x_ = 0, empty_y_ = 0, tab_y_ = 0, list_tab_x_ = 0, drawing_tab_x_ = 0;
};

bool has(const std::string& dump, const char* words) {
  return dump.find(words) != std::string::npos;
}

TEST_F(PageCloseKeys, EveryCloseOfAnItemsPageActsOnceAndLeavesTheNextKeyToTheDrawingPage) {
  for (size_t turn = 0; turn < std::size(CLOSE_RUNS); ++turn) {
    const CloseRun& r = CLOSE_RUNS[turn];
    SCOPED_TRACE(r.name);
    place(r);
    std::string script;
    if (r.resized_before) script += "wait 300\nresize " + std::to_string(r.width) + " " +
                                    std::to_string(r.height) + "\nwait 600\n";
    script += open_sample_job() + "wait 600\n";
    std::vector<size_t> visited;
    for (size_t n = 0; n < items_.size(); ++n)
      if (sweep_takes(n, 3, turn)) visited.push_back(n);
    for (const size_t n : visited) script += visit(r, n);
    script += "close\nwait 500\nkey d\nwait 1500\n";
    const fs::path out = folder_ / "run";
    fs::remove_all(out);
    fs::create_directories(out);
    const int status = run_headless_script(folder_ / "jobs", folder_ / "program", out, script,
                                           r.options);
    ASSERT_TRUE(ended_by_itself(status)) << status << " " << read(out / "stderr.txt");
    for (const size_t n : visited) {
      const std::string k = std::to_string(n);
      SCOPED_TRACE(items_[n].label);
      const std::string page = read(out / ("page-" + k + ".txt"));
      const std::string closed = read(out / ("closed-" + k + ".txt"));
      const std::string ready = read(out / ("ready-" + k + ".txt"));
      const std::string draw = read(out / ("draw-" + k + ".txt"));
      const std::string end = read(out / ("end-" + k + ".txt"));
      ASSERT_TRUE(has(page, items_[n].label)) << "the page did not open\n" << page;
      // The page is gone at once, whatever closed it (the Engraving list shows a text's page
      // of its own beside the list: the page tab's is held on the Drawing page, back by its tab);
      // Esc alone leaves for the Drawing menu.
      if (r.close == Close::RIGHT_CLICK_ON_PAGE) {
        EXPECT_TRUE(has(closed, items_[n].label)) << "the page closed\n" << closed;
      } else if (r.close != Close::PAGE_TAB) {
        EXPECT_FALSE(has(closed, items_[n].label)) << "the page stayed\n" << closed;
      }
      EXPECT_EQ(has(closed, DRAWING_MENU_WORDS), r.close == Close::ESC) << closed;
      for (const std::string* screen : {&ready, &end}) {
        EXPECT_FALSE(has(*screen, DRAWING_MENU_WORDS)) << *screen;
        EXPECT_FALSE(has(*screen, DRAW_MENU_WORDS)) << *screen;
        EXPECT_FALSE(has(*screen, items_[n].label)) << *screen;
      }
      EXPECT_TRUE(has(draw, DRAW_MENU_WORDS)) << "d did not open the Draw menu\n" << draw;
      EXPECT_FALSE(has(draw, DRAWING_MENU_WORDS)) << draw;
    }
    if (HasFailure()) return;
  }
}

}  // namespace

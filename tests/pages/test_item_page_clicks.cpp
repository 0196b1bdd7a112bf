// A click on a value of an item's page does one thing however the page came to stand: opened for
// editing with `e` and clicked there, or shown in the side panel for the item under the pointer
// and clicked there (which opens it for editing). A text's Font value once asked "Which kind of
// font" at once on the first and only chose the row on the second, so the keys a user typed next
// did two different things. Every row of every item page, both ways, through the whole program:
// the screen after the click and after a value typed, and the job saved, are the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/undo_store.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "screen/display_mode.h"
#include "tests/pages/item_kinds_job.h"
#include "tests/pages/item_page_rows.h"
#include "tests/support/full_sweeps.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// The row of `rows` with the label, or null.
const PageRow* row_labelled(const std::vector<PageRow>& rows, const std::string& label) {
  for (const PageRow& r : rows)
    if (r.label == label) return &r;
  return nullptr;
}

class ItemPageClicks : public ItemKindsJob {
 protected:
  ItemPageClicks() : ItemKindsJob("brenvik-item-page-clicks") {}

  void SetUp() override {
    ItemKindsJob::SetUp();
    lay_out(SCREEN_W, SCREEN_H);
    sample_ = read(folder_ / "jobs" / "sample.job");
  }

  // The program on a fresh copy of the sample job in a folder of its own, with a program folder
  // of its own (the program keeps its preferences there, the folder of the last job opened
  // among them); the folder. The data files are links to the test's copy: the program writes
  // none in place (a file it saves is written anew and renamed), and the hundreds of runs need
  // not copy them each.
  fs::path run_in(const std::string& name, const std::string& script) const {
    return run_in(name, script, sample_);
  }
  // The same on a job of its own.
  fs::path run_in(const std::string& name, const std::string& script, const std::string& job) const {
    const fs::path run = folder_ / name;
    fs::create_directories(run / "jobs");
    fs::create_directories(run / "program");
    for (const fs::directory_entry& file : fs::directory_iterator(folder_ / "program")) {
      std::error_code linked;
      fs::create_hard_link(file.path(), run / "program" / file.path().filename(), linked);
      if (linked) fs::copy_file(file.path(), run / "program" / file.path().filename());
    }
    std::ofstream(run / "jobs" / "sample.job", std::ios::binary) << job;
    // A run that crashed or never ended is a failure of its own, whatever the screens compared.
    const int status = run_headless_script(run / "jobs", run / "program", run, script);
    EXPECT_TRUE(ended_by_itself(status))
        << name << ": exit " << status << ", " << read(run / "stderr.txt");
    return run;
  }

  // The window closed: whatever the typing left open (a list, a box, the page) ends, and the
  // program asks whether to save the changed job: Save.
  static std::string leave_and_save() { return "close\nwait 500\nkey s\nwait 1500\n"; }

  std::string sample_;
};

// The thread the tests run on (static objects are made on it, before any test).
const std::thread::id TEST_THREAD = std::this_thread::get_id();

// The items of a saved job alike, item by item, as the undo store compares them. The jobs are
// read into the program's own lists, which are globals: on any thread but the test's, runs side
// by side would read into one list at once and find alike jobs differ, or loop for ever.
bool jobs_alike(const fs::path& a, const fs::path& b, std::string* why) {
  if (std::this_thread::get_id() != TEST_THREAD) {
    *why = "jobs compared off the test's thread";
    ADD_FAILURE() << *why;
    return false;
  }
  std::vector<TextLine*> items[2];
  LineList lists[2];
  const fs::path paths[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    push_list();
    clear_current_list();
    if (load_job_file(paths[k].string(), nullptr) != 0) *why = "not read: " + paths[k].string();
    lists[k] = g_lists.current;
    g_lists.current = LineList{};
    pop_list();
  }
  bool alike = why->empty();
  TextLine* x = lists[0].first;
  TextLine* y = lists[1].first;
  for (int n = 0; alike && (x != nullptr || y != nullptr); ++n, x = x->next, y = y->next) {
    if (x == nullptr || y == nullptr || !items_store_alike(x, y)) {
      *why = "item " + std::to_string(n) + " differs";
      alike = false;
    }
    if (x == nullptr || y == nullptr) break;
  }
  for (LineList& l : lists) {
    push_list();
    g_lists.current = l;
    free_current_list();
    pop_list();
  }
  return alike;
}

// The cells of a dump's line, one character (UTF-8) each.
std::vector<std::string> line_cells(const std::string& line) {
  std::vector<std::string> cells;
  for (size_t i = 0; i < line.size();) {
    const auto c = static_cast<unsigned char>(line[i]);
    const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    cells.push_back(line.substr(i, n));
    i += n;
  }
  return cells;
}

// The rows in which two dumps of the screen differ (the first few), "" when none does. The
// pointer's picture may stand over the cells right of and below the cell clicked in one and be
// hidden in the other: those cells are not compared.
std::string rows_differing(const std::string& a, const std::string& b, int click_row,
                           int click_column) {
  std::istringstream x(a), y(b);
  std::string out;
  int shown = 0;
  for (int row = 0; shown < 4 && (x || y); ++row) {
    std::string p, q;
    std::getline(x, p);
    std::getline(y, q);
    const std::vector<std::string> pc = line_cells(p), qc = line_cells(q);
    bool differ = pc.size() != qc.size();
    for (size_t c = 0; !differ && c < pc.size(); ++c) {
      const bool under_pointer = row >= click_row && row <= click_row + 1 &&
                                 static_cast<int>(c) >= click_column &&
                                 static_cast<int>(c) <= click_column + 2;
      differ = pc[c] != qc[c] && !under_pointer;
    }
    if (!differ) continue;
    out += "row " + std::to_string(row) + ":\n  " + p + "\n  " + q + "\n";
    ++shown;
  }
  return out;
}

// The two ways' screens and saved jobs, alike.
void expect_same_way(const std::string& what, const fs::path& h, const fs::path& e,
                     const PageRow& clicked_row) {
  SCOPED_TRACE(what + ": shown and clicked in " + h.string() + ", opened with e in " + e.string());
  const auto read = [](const fs::path& p) { return read_file_bytes(p.string()); };
  ASSERT_FALSE(read(e / "clicked.txt").empty()) << read(e / "stderr.txt");
  const int row = clicked_row.row, column = clicked_row.column;
  const std::string clicked =
      rows_differing(read(h / "clicked.txt"), read(e / "clicked.txt"), row, column);
  EXPECT_TRUE(clicked.empty()) << "the screens after the click differ:\n" << clicked;
  const std::string typed =
      rows_differing(read(h / "typed.txt"), read(e / "typed.txt"), row, column);
  EXPECT_TRUE(typed.empty()) << "the screens after 7 and Enter differ:\n" << typed;
  std::string why;
  EXPECT_TRUE(jobs_alike(h / "jobs" / "sample.job", e / "jobs" / "sample.job", &why)) << why;
  // A pair that agrees leaves nothing behind; one that does not is kept for a person to read.
  if (!::testing::Test::HasFailure()) {
    fs::remove_all(h);
    fs::remove_all(e);
  }
}

// The rows of an item's page that open a list (or a question and then a list) over it, and the
// keys that choose another value there once it shows.
struct ListRow {
  const char* label;
  const char* keys_to_keep;   // Enter where the list opens: the value stays
  const char* keys_to_change; // another value
};
constexpr ListRow LIST_ROWS[] = {
    {"Layer:", "key Enter\n", "key Down\nwait 300\nkey Enter\n"},
    {"Operation:", "key Enter\n", "key Up\nwait 300\nkey Enter\n"},
    {"Pattern:", "key Enter\n", "key Down\nwait 300\nkey Enter\n"},
    {"Font:", "key Enter\nwait 600\nkey Enter\n", "key Enter\nwait 600\nkey Down\nwait 300\nkey Enter\n"},
};

const ListRow* list_row(const std::string& label) {
  for (const ListRow& r : LIST_ROWS)
    if (label == r.label) return &r;
  return nullptr;
}

// The rows of a page a default run clicks both ways: one in ROW_STRIDE, turning from page to page
// so that the pages together click rows of every kind (numbers, letter cycles, buttons), and
// every row that opens a list or a question (the text's Font among them); BRENVIK_FULL_SWEEPS=1
// clicks every row. A picture's click taken as only a choice of row fails on most rows of every
// page; a press on another row of the page shown, left to the pointer's way there, on a link's
// End node row, which this part clicks.
constexpr size_t ROW_STRIDE = 3;

TEST_F(ItemPageClicks, AClickOnAValueDoesTheSameOnThePageOpenedWithEAndOnThePageShown) {
  const CellMetrics menu = g_display.presets[FACE_ROLE_MENU];
  const CellMetrics normal = g_display.presets[FACE_ROLE_NORMAL];
  const auto click_at = [](int x, int y) {
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return "move " + at + "\nwait 300\nclick " + at + "\nwait 600\n";
  };
  // After the click the screen is read, a value typed, the screen read again.
  const std::string then = "sync\ndump clicked\ntype 7\nkey Enter\nwait 300\nsync\ndump typed\n" +
                           leave_and_save();
  const size_t at_once = std::max(2u, std::thread::hardware_concurrency() / 4);
  size_t rows_found = 0, rows_compared = 0, jobs_changed = 0;
  for (size_t n = 0; n < items_.size(); ++n) {
    // The whole drawing in sight (a), as the test lays it out; the pointer on the item.
    const std::string hover = "key a\nwait 600\n" + at("move", items_[n].point) + "wait 600\n";
    const fs::path seen = run_in("pages-" + std::to_string(n),
                                 open_sample_job() + hover + "dump shown menu\nkey e\nwait 300\n"
                                 "dump opened\n" + leave_and_save());
    const std::vector<PageRow> shown = page_rows(read(seen / "shown.txt"));
    const std::vector<PageRow> opened = page_rows(read(seen / "opened.txt"));
    ASSERT_FALSE(opened.empty()) << items_[n].label << "\n" << read(seen / "opened.txt");
    rows_found += opened.size();
    std::vector<size_t> clicked;
    for (size_t k = 0; k < opened.size(); ++k)
      if (sweep_takes(k, ROW_STRIDE, n) || list_row(opened[k].label) != nullptr) clicked.push_back(k);
    // Each row both ways, a few rows side by side.
    for (size_t first = 0; first < clicked.size(); first += at_once) {
      std::vector<std::pair<std::future<fs::path>, std::future<fs::path>>> runs;
      const size_t end = std::min(clicked.size(), first + at_once);
      for (size_t i = first; i < end; ++i) {
        const size_t k = clicked[i];
        const PageRow& row = opened[k];
        const PageRow* picture = row_labelled(shown, row.label);
        ASSERT_NE(picture, nullptr) << row.label << " is not on the page shown\n"
                                    << read(seen / "shown.txt");
        const std::string name = std::to_string(n) + "-" + std::to_string(k);
        // The same cell of the row on the page shown, counted from its label: the page shown
        // may show a row's value where the page opened shows none, or another way.
        const int picture_column = picture->label_column + (row.column - row.label_column);
        const std::string shown_way =
            open_sample_job() + hover +
            click_at(picture_column * menu.cell_width + menu.cell_width / 2,
                     picture->row * menu.cell_height + menu.cell_height / 2) + then;
        const std::string e_way =
            open_sample_job() + hover + "key e\nwait 300\n" +
            click_at(row.column * normal.cell_width + normal.cell_width / 2,
                     row.row * normal.cell_height + normal.cell_height / 2) + then;
        runs.emplace_back(
            std::async(std::launch::async, [this, name, shown_way] { return run_in("h" + name, shown_way); }),
            std::async(std::launch::async, [this, name, e_way] { return run_in("e" + name, e_way); }));
      }
      for (size_t i = first; i < end; ++i) {
        const size_t k = clicked[i];
        auto& [h, e] = runs[i - first];
        const fs::path e_run = e.get();
        jobs_changed += read(e_run / "jobs" / "sample.job") != sample_ ? 1 : 0;
        expect_same_way(std::string(items_[n].label) + " page, row " + opened[k].label, h.get(),
                        e_run, opened[k]);
        ++rows_compared;
      }
    }
  }
  // Every row of every page found, and most of the rows compared took the 7 into the job.
  EXPECT_GT(rows_found, 200u);
  EXPECT_GT(jobs_changed, rows_compared / 2);
}

// A cell of a dump where the pointer's picture may stand: over it and the cells right of and
// below it.
struct PointerCell {
  int row;
  int column;
};

// The rows of a dump from `first` to `last`, each from `column` on; the cells the pointer may
// cover read as blanks.
std::string page_cells(const std::string& dump, int first, int last, int column,
                       const std::vector<PointerCell>& pointers) {
  std::istringstream lines(dump);
  std::string out;
  int r = 0;
  for (std::string line; std::getline(lines, line); ++r) {
    if (r < first || r > last) continue;
    std::vector<std::string> cells = line_cells(line);
    for (const PointerCell& p : pointers)
      if (r >= p.row && r <= p.row + 1)
        for (int c = p.column; c <= p.column + 2 && c < static_cast<int>(cells.size()); ++c)
          cells[static_cast<size_t>(std::max(c, 0))] = " ";
    std::string tail;
    for (size_t c = static_cast<size_t>(column); c < cells.size(); ++c) tail += cells[c];
    out += std::to_string(r) + ": " + tail + "\n";
  }
  return out;
}

// Every row of every item page that opens a list: the list opens on the value's own row (Enter
// keeps the job as it was), and another value chosen there leaves the whole page drawn as a
// fresh page for the new value, which the job saved holds. Picking a layer once drew the page's
// values in its label column over the old page and kept showing the old layer.
//
// The pages are shared among a few parts, each a test of its own, so that each part's hundreds
// of runs end well inside a test's time on a loaded machine.
constexpr size_t LIST_PAGE_PARTS = 3;
class ItemPageLists : public ItemPageClicks, public ::testing::WithParamInterface<size_t> {
 protected:
  // The items whose pages this part sweeps.
  std::vector<size_t> part_items() const {
    std::vector<size_t> part;
    for (size_t n = GetParam(); n < items_.size(); n += LIST_PAGE_PARTS) part.push_back(n);
    return part;
  }
};

TEST_P(ItemPageLists, APageIsWholeAfterEveryListThatClosesOverIt) {
  const std::vector<size_t> part = part_items();
  ASSERT_FALSE(part.empty());
  const CellMetrics normal = g_display.presets[FACE_ROLE_NORMAL];
  const auto click_at = [](int x, int y) {
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return "move " + at + "\nwait 300\nclick " + at + "\nwait 600\n";
  };
  const auto open_page = [this](size_t n) {
    return open_sample_job() + "key a\nwait 600\n" + at("move", items_[n].point) +
           "wait 600\nkey e\nwait 300\n";
  };
  // Each page as it opens, the pages side by side.
  std::vector<std::future<fs::path>> seen;
  for (const size_t n : part)
    seen.push_back(std::async(std::launch::async, [this, n, open_page] {
      return run_in("list-pages-" + std::to_string(n),
                    open_page(n) + "sync\ndump opened\n" + leave_and_save());
    }));
  struct Case {
    size_t item;
    PageRow row;
    const ListRow* list;
    std::vector<PageRow> rows;
  };
  // The job as the program saves it unchanged: the kept runs are held to it item by item.
  const fs::path unchanged =
      run_in("list-pages-saved", open_sample_job() + "key Ctrl+S\nwait 1500\n" + leave_and_save());
  const fs::path saved = unchanged / "jobs" / "sample.job";
  std::vector<Case> cases;
  for (size_t k = 0; k < part.size(); ++k) {
    const size_t n = part[k];
    const std::string opened = read(seen[k].get() / "opened.txt");
    const std::vector<PageRow> rows = page_rows(opened);
    ASSERT_FALSE(rows.empty()) << items_[n].label << "\n" << opened;
    for (const PageRow& row : rows)
      if (const ListRow* list = list_row(row.label)) cases.push_back({n, row, list, rows});
  }
  // A case's runs: the list kept by Enter, then another value chosen and the page read, then the
  // job saved opened afresh and its page read. The scripts are written here, before any run
  // starts: the pixels they click come from the program's view, which reading a job into the
  // program (the judging below) moves.
  struct CaseRuns {
    std::string name, kept, changed, fresh;
  };
  std::vector<CaseRuns> scripts;
  for (const Case& c : cases) {
    const std::string click =
        click_at(c.row.column * normal.cell_width + normal.cell_width / 2,
                 c.row.row * normal.cell_height + normal.cell_height / 2);
    // Kept: nothing changed, so the close asks nothing and the job stays as it was.
    scripts.push_back({std::to_string(c.item) + "-" + std::to_string(c.row.row),
                       open_page(c.item) + click + c.list->keys_to_keep + "wait 600\n" +
                           leave_and_save(),
                       open_page(c.item) + click + c.list->keys_to_change +
                           "wait 900\nsync\ndump after\n" + leave_and_save(),
                       open_page(c.item) + "sync\ndump fresh\n" + leave_and_save()});
  }
  // The runs of a case, on a thread of its own: only processes and files, nothing of the
  // program's own state, which is one thread's alone.
  const auto run_case = [this](const CaseRuns& s) {
    const fs::path kept = run_in("kept-" + s.name, s.kept);
    const fs::path changed = run_in("changed-" + s.name, s.changed);
    const fs::path fresh =
        run_in("fresh-" + s.name, s.fresh, read(changed / "jobs" / "sample.job"));
    return std::vector<fs::path>{kept, changed, fresh};
  };
  // A case judged from its runs, on the test's own thread.
  const auto judge_case = [&](const Case& c, const std::vector<fs::path>& runs) {
    const fs::path &kept = runs[0], &changed = runs[1], &fresh = runs[2];
    SCOPED_TRACE(std::string(items_[c.item].label) + " page, row " + c.row.label + ", in " +
                 kept.parent_path().string());
    std::string why;
    EXPECT_TRUE(jobs_alike(kept / "jobs" / "sample.job", saved, &why))
        << "Enter in the list changed the job (" << why << "): it opened on another value";
    why.clear();
    EXPECT_FALSE(jobs_alike(changed / "jobs" / "sample.job", saved, &why))
        << "no other value was chosen";
    const std::string after = read(changed / "after.txt");
    const std::string anew = read(fresh / "fresh.txt");
    const std::vector<PageRow> fresh_rows = page_rows(anew);
    EXPECT_FALSE(fresh_rows.empty()) << anew;
    int left = c.rows.front().label_column;
    for (const PageRow& r : c.rows) left = std::min(left, r.label_column);
    const int first = c.rows.front().row;
    const int last = std::max(c.rows.back().row, fresh_rows.empty() ? 0 : fresh_rows.back().row);
    // The pointer stands on the cell clicked in one and on the item's point in the other.
    int x = 0, y = 0;
    pixel_of(items_[c.item].point, &x, &y);
    const std::vector<PointerCell> pointers = {
        {c.row.row, c.row.column}, {y / normal.cell_height, x / normal.cell_width}};
    EXPECT_EQ(page_cells(after, first, last, left, pointers),
              page_cells(anew, first, last, left, pointers))
        << "the page after the list is not the page drawn afresh";
  };
  const size_t at_once = std::max(2u, std::thread::hardware_concurrency() / 2);
  size_t redrawn = 0;
  for (size_t first = 0; first < cases.size(); first += at_once) {
    std::vector<std::future<std::vector<fs::path>>> runs;
    const size_t end = std::min(cases.size(), first + at_once);
    for (size_t k = first; k < end; ++k)
      runs.push_back(std::async(std::launch::async, run_case, std::cref(scripts[k])));
    for (size_t k = first; k < end; ++k) {
      const std::vector<fs::path> paths = runs[k - first].get();
      judge_case(cases[k], paths);
      ++redrawn;
      if (!::testing::Test::HasFailure())
        for (const fs::path& p : paths) fs::remove_all(p);
    }
  }
  EXPECT_EQ(redrawn, cases.size());
}

INSTANTIATE_TEST_SUITE_P(Part, ItemPageLists, ::testing::Range(size_t{0}, LIST_PAGE_PARTS));

// The parts together sweep every page's list rows: every machined kind's layer and operation
// rows, the pattern of the points, the text's font, more than one list on most pages.
TEST_F(ItemPageClicks, TheListSweepsPartsFindMoreListsThanPages) {
  std::vector<std::future<fs::path>> seen;
  for (size_t n = 0; n < items_.size(); ++n)
    seen.push_back(std::async(std::launch::async, [this, n] {
      return run_in("list-rows-" + std::to_string(n),
                    open_sample_job() + "key a\nwait 600\n" + at("move", items_[n].point) +
                        "wait 600\nkey e\nwait 300\nsync\ndump opened\n" + leave_and_save());
    }));
  size_t lists = 0;
  for (size_t n = 0; n < items_.size(); ++n)
    for (const PageRow& row : page_rows(read(seen[n].get() / "opened.txt")))
      lists += list_row(row.label) != nullptr;
  EXPECT_GT(lists, items_.size() + 6);
}

// `m` over any item says what it does there: over a node or a centre it starts moving that
// point, over a side it tells that it moves points (or whole items where nothing is under the
// pointer). Over the side of a circle or a text it once did nothing and said nothing, and the
// Esc that followed opened the Drawing menu. Each kind's point of its page, and the sides of a
// circle and a text.
TEST_F(ItemPageClicks, MOverAnItemSaysWhatItMovesAndTheEscAfterItOpensNoMenu) {
  std::vector<ItemOnPage> places = items_;
  places.push_back({{12.0f, 8.0f + 2.9882f}, "the top of the circle"});
  places.push_back({{12.0f - 2.9882f * 0.70710678f, 8.0f - 2.9882f * 0.70710678f},
                    "a side of the circle"});
  std::vector<std::future<fs::path>> runs;
  for (size_t n = 0; n < places.size(); ++n)
    runs.push_back(std::async(std::launch::async, [this, n, &places] {
      return run_in("m-" + std::to_string(n),
                    open_sample_job() + "key a\nwait 600\n" + at("move", places[n].point) +
                        "wait 600\nsync\ndump before\nkey m\nwait 600\nsync\ndump m\n"
                        "key Escape\nwait 600\nsync\ndump esc\n" + leave_and_save());
    }));
  for (size_t n = 0; n < places.size(); ++n) {
    const fs::path run = runs[n].get();
    SCOPED_TRACE(std::string("m over ") + places[n].label + " in " + run.string());
    const std::string before = read(run / "before.txt");
    const std::string m = read(run / "m.txt");
    const std::string esc = read(run / "esc.txt");
    ASSERT_FALSE(before.empty()) << read(run / "stderr.txt");
    EXPECT_NE(m, before) << "m said nothing";
    EXPECT_EQ(esc.find("Print the drawing"), std::string::npos) << "Esc opened the Drawing menu\n"
                                                                 << esc;
    if (!::testing::Test::HasFailure()) fs::remove_all(run);
  }
}

}  // namespace

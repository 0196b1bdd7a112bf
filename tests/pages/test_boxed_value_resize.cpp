// A value opened boxed on an item's page (clicked, so that the first key typed replaces it) stays
// boxed when the window is resized or drawn again before that key, and what was typed stays when
// it happens after some keys: the job saved is the job of the same keys with the window left
// alone. The box once went with the first repaint, and a 2 typed over a depth of 3 made it 32.
// Every kind of number row of every item page, through the whole program, the resize or repaint
// at seeded moments and paces.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "screen/display_mode.h"
#include "tests/pages/item_kinds_job.h"
#include "tests/pages/item_page_rows.h"
#include "tests/support/full_sweeps.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// The text of the value a row shows: its cells from the value's first up to the next blank.
std::string shown_value(const std::string& dump, const PageRow& row) {
  const std::string line = dump_row(dump, row.row);
  // The byte where the value's cell starts (a cell the face does not read takes three bytes).
  size_t at = 0;
  for (int cells = 0; at < line.size(); ++at) {
    if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) continue;
    if (cells++ == row.column) break;
  }
  const size_t end = line.find(' ', at);
  return at >= line.size() ? "" : line.substr(at, end == std::string::npos ? end : end - at);
}

bool is_number(const std::string& text) {
  static const std::regex number("-?[0-9]*\\.?[0-9]+");
  return std::regex_match(text, number);
}

// What comes between the click that boxes the value and Enter: a resize to one of these sizes or
// a plain repaint, before the first key or after it, with the hand waiting for the screen or not.
struct WindowSize {
  int width;
  int height;
};
constexpr WindowSize RESIZED_SIZES[] = {{800, 600}, {630, 474}, {1280, 1024}};

struct Schedule {
  bool resize;           // else a repaint of the window as it is
  bool after_first_key;  // else before any key
  bool waits;            // the hand waits for the screen after it
  WindowSize size;
};

std::string schedule_name(const Schedule& s) {
  return std::string(s.resize ? "resize to " + std::to_string(s.size.width) + "x" +
                                    std::to_string(s.size.height)
                              : "repaint") +
         (s.after_first_key ? " after the first key" : " before the first key") +
         (s.waits ? ", then a wait" : ", keys at once");
}

// The keys typed over the boxed value, and the window's event among them by the schedule.
std::string typed_keys(const Schedule* s) {
  std::string event;
  if (s != nullptr) {
    event = s->resize ? "resize " + std::to_string(s->size.width) + " " +
                            std::to_string(s->size.height) + "\n"
                      : "expose\n";
    if (s->waits) event += "wait 300\n";
  }
  const bool before = s != nullptr && !s->after_first_key;
  const bool after = s != nullptr && s->after_first_key;
  return (before ? event : "") + "type 2\n" + (after ? event : "") + "type 5\nkey Enter\nwait 600\n";
}

class BoxedValueResize : public ItemKindsJob {
 protected:
  BoxedValueResize() : ItemKindsJob("brenvik-boxed-resize") {}

  void SetUp() override {
    ItemKindsJob::SetUp();
    lay_out(SCREEN_W, SCREEN_H);
    sample_ = read(folder_ / "jobs" / "sample.job");
    for (const fs::directory_entry& file : fs::directory_iterator(folder_ / "program"))
      program_files_.push_back(file.path());
  }

  // The program on a fresh copy of the sample job in a folder of its own, its data files linked
  // to the test's copy (the program writes none in place).
  fs::path run_in(const std::string& name, const std::string& script) const {
    const fs::path run = folder_ / name;
    fs::create_directories(run / "jobs");
    fs::create_directories(run / "program");
    for (const fs::path& file : program_files_) {
      std::error_code linked;
      fs::create_hard_link(file, run / "program" / file.filename(), linked);
      if (linked) fs::copy_file(file, run / "program" / file.filename());
    }
    std::ofstream(run / "jobs" / "sample.job", std::ios::binary) << sample_;
    const int status = run_headless_script(run / "jobs", run / "program", run, script);
    EXPECT_TRUE(ended_by_itself(status))
        << name << ": exit " << status << ", " << read(run / "stderr.txt");
    return run;
  }

  // The item's page opened with e, the pointer resting on the item.
  std::string open_page(size_t n) const {
    return open_sample_job() + "key a\nwait 600\n" + at("move", items_[n].point) +
           "wait 600\nkey e\nwait 300\n";
  }

  static std::string leave_and_save() { return "close\nwait 500\nkey s\nwait 1500\n"; }

  std::string sample_;
  std::vector<fs::path> program_files_;
};

// The rows a default run types into: one number row in BOXED_ROW_STRIDE, turning from page to page so
// that the pages together type into rows of every kind (place, size, count, angle, depth, feed);
// each with one seeded schedule, before the first key on one row and after it on the next.
// BRENVIK_FULL_SWEEPS=1 takes every number row with every schedule.
constexpr size_t BOXED_ROW_STRIDE = 3;

TEST_F(BoxedValueResize, AResizeOrRepaintKeepsTheBoxedValueAndWhatWasTyped) {
  const CellMetrics normal = g_display.presets[FACE_ROLE_NORMAL];
  std::vector<std::future<fs::path>> seen;
  for (size_t n = 0; n < items_.size(); ++n)
    seen.push_back(std::async(std::launch::async, [this, n] {
      return run_in("page-" + std::to_string(n),
                    open_page(n) + "sync\ndump opened\n" + leave_and_save());
    }));
  struct Case {
    std::string name;
    std::string plain;    // the keys with the window left alone
    std::vector<std::pair<std::string, std::string>> scheduled;  // name, script
  };
  std::vector<Case> cases;
  size_t number_rows = 0;
  for (size_t n = 0; n < items_.size(); ++n) {
    const std::string opened = read(seen[n].get() / "opened.txt");
    const std::vector<PageRow> rows = page_rows(opened);
    ASSERT_FALSE(rows.empty()) << items_[n].label << "\n" << opened;
    for (const PageRow& row : rows) {
      if (!is_number(shown_value(opened, row))) continue;
      const size_t k = number_rows++;
      if (!sweep_takes(k, BOXED_ROW_STRIDE, n)) continue;
      const std::string click = [&] {
        const std::string at = std::to_string(row.column * normal.cell_width + normal.cell_width / 2) +
                               " " +
                               std::to_string(row.row * normal.cell_height + normal.cell_height / 2);
        return "move " + at + "\nwait 300\nclick " + at + "\nwait 600\n";
      }();
      Case c;
      c.name = std::string(items_[n].label) + " page, row " + row.label;
      c.plain = open_page(n) + click + typed_keys(nullptr) + leave_and_save();
      std::mt19937 random(static_cast<uint32_t>(k + 1));
      std::vector<Schedule> schedules;
      for (int resize = 0; resize < 2; ++resize)
        for (int after = 0; after < 2; ++after)
          for (int waits = 0; waits < 2; ++waits)
            schedules.push_back({resize == 1, after == 1, waits == 1, RESIZED_SIZES[random() % std::size(RESIZED_SIZES)]});
      if (!full_sweeps()) {
        // One schedule: before the first key on even rows, after it on odd ones; the rest seeded.
        const Schedule& picked = schedules[random() % schedules.size()];
        Schedule one = picked;
        one.after_first_key = k % 2 == 1;
        schedules = {one};
      }
      for (const Schedule& s : schedules)
        c.scheduled.emplace_back(schedule_name(s), open_page(n) + click + typed_keys(&s) + leave_and_save());
      cases.push_back(c);
    }
  }
  ASSERT_GT(number_rows, 40u) << "the pages' number rows were not found";
  const size_t at_once = std::max(2u, std::thread::hardware_concurrency() / 2);
  size_t typed_into_job = 0;
  for (size_t first = 0; first < cases.size(); first += at_once) {
    const size_t end = std::min(cases.size(), first + at_once);
    std::vector<std::future<std::vector<fs::path>>> runs;
    for (size_t i = first; i < end; ++i)
      runs.push_back(std::async(std::launch::async, [this, i, &cases] {
        const Case& c = cases[i];
        std::vector<fs::path> paths = {run_in("plain-" + std::to_string(i), c.plain)};
        for (size_t s = 0; s < c.scheduled.size(); ++s)
          paths.push_back(run_in("case-" + std::to_string(i) + "-" + std::to_string(s),
                                 c.scheduled[s].second));
        return paths;
      }));
    for (size_t i = first; i < end; ++i) {
      const std::vector<fs::path> paths = runs[i - first].get();
      const Case& c = cases[i];
      const std::string plain = read(paths[0] / "jobs" / "sample.job");
      typed_into_job += plain != sample_ ? 1 : 0;
      bool alike = true;
      for (size_t s = 0; s < c.scheduled.size(); ++s) {
        const std::string job = read(paths[s + 1] / "jobs" / "sample.job");
        EXPECT_TRUE(job == plain) << c.name << ", " << c.scheduled[s].first
                                  << ": the job saved differs from the one typed with the window "
                                     "left alone, in "
                                  << paths[s + 1].string();
        alike = alike && job == plain;
      }
      if (alike)
        for (const fs::path& p : paths) fs::remove_all(p);
    }
  }
  // Most rows took the 25 typed into the job: the sweep compares values given, not refusals.
  EXPECT_GT(typed_into_job, cases.size() / 2);
}

}  // namespace

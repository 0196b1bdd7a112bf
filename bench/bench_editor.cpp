// The editor on the headless screen: Alt+W re-wrapping a 20,000-line text, and cutting, pasting
// back and undoing a 5,000-line block, through the run loop as the keys would (goal: under
// 200 ms each); and a 100,000-line NC program opened, Ctrl+PgDn, paged through, searched for
// a word only its last line holds, changed on that line and saved (goals: open 20 ms,
// Ctrl+PgDn 5 ms, 0.7 ms a page, find and save 250 ms each, peak 100 MB). Last, a cursor move, a
// page move and a typed character (each taken back by the next code, every one an undo step;
// the caret near the top, near the end, and moving between the keys) on texts of 100 and
// 1,000,000 lines: the long text's cost at most twice the short one's and 2 us. Each figure is
// the CPU time of the program's thread (a wait on a loaded machine is mostly other work's
// turns). Exits 2 on a miss.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_goal.h"
#include "bench/bench_screen.h"
#include "platform/headless.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "screen/display_mode.h"
#include "screen/interface_settings.h"
#include "screen/main_form.h"
#include "screen/palette.h"
#include "screen/pointer.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "store/line_list.h"
#include "ui/edit_buffers.h"
#include "ui/editor_text.h"
#include "ui/find_replace.h"
#include "ui/text_files.h"
#include "ui/key_pushback.h"
#include "ui/run_window.h"
#include "ui/text_window.h"

namespace {

struct Script {
  std::vector<EventCode> codes;
  size_t next = 0;
};
Script g_bench_script;

EventCode bench_filter() {
  if (g_bench_script.next >= g_bench_script.codes.size()) return KEY_ESC;
  const EventCode code = g_bench_script.codes[g_bench_script.next++];
  if (code == UNDO_STEP || code == REDO_STEP) {
    push_back_key(code);
    return WINDOW_NOTHING;
  }
  return code;
}

TextLine* make_editor(int lines, uint32_t flags, int wrap) {
  push_list();
  clear_current_list();
  for (int i = 0; i < lines; ++i) {
    TextLine* line = append_line(("line " + std::to_string(i) +
                                  " of the text that the editor wraps again and again at a width "
                                  "narrower than the line\n").c_str());
    line->kind |= LINE_KIND_PARAGRAPH;
  }
  TextLine* node = create_window(nullptr, {
      .top_row = 2, .left_column = 1, .bottom_row = 30, .right_column = 70, .flags = flags,
      .key_filter = bench_filter, .line_drawer = draw_window_line, .wrap_width = wrap,
      .title = "BENCH.NC",
  });
  pop_list();
  return node;
}

// The CPU time of the thread in the run loop over `codes`: what the keys cost the program,
// whatever else the machine runs at the time.
double run_ms(TextLine* node, std::vector<EventCode> codes) {
  g_bench_script.codes = std::move(codes);
  g_bench_script.next = 0;
  return thread_cpu_ms([&] { run_window(node); });
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The NC program case; false when a goal was missed or the saved bytes are wrong.
bool bench_nc_program() {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "bench_editor_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return false;
  const fs::path folder = pattern;
  const std::string path = (folder / "BENCH.NC").string();
  std::string program;
  for (int k = 0; k < 99999; ++k)
    program += "N" + std::to_string(k + 1) + " G01 X" + std::to_string(k % 97) + ".25 Y" +
               std::to_string(k % 53) + ".5 F100\r\n";
  const std::string last = "N100000 M30 (LASTWORD)\r\n";
  {
    std::ofstream out(path, std::ios::binary);
    out << program << last;
  }
  int opened = -1;
  const double open = thread_cpu_ms([&] {
    opened = open_in_buffer(path.c_str(), bench_filter, draw_window_line, WINDOW_TEXT_LIST,
                            OPEN_NAMED_FILE);
  });
  if (opened != 0) return false;
  TextLine* node = g_windows.active_node;
  const double to_end = run_ms(node, {KEY_CTRL_PGDN});
  run_ms(node, {KEY_CTRL_PGUP});
  const TextWindow* w = window_of(node);
  const int pages = 100000 / (w->rows > 2 ? w->rows - 2 : 1) + 1;
  const double paging = run_ms(node, std::vector<EventCode>(static_cast<size_t>(pages), KEY_PGDN));
  activate_window(node);
  g_search.pattern = "LASTWORD";
  g_search.flags = 0;
  int found = 0;
  const double find = thread_cpu_ms([&] { found = find_replace(g_lists.current.first, 0); });
  bool right = found == 1 && g_search.match_line == g_lists.current.last;
  set_line_text("N100000 M30 (CHANGED)\n", g_lists.current.last);
  store_window_state();
  window_of(node)->flags |= WINDOW_CHANGED;
  bool saved = false;
  const double save = thread_cpu_ms([&] { saved = save_text_file(0, node, 0) == 0; });
  right = right && saved;
  right = right && file_bytes(path) == program + "N100000 M30 (CHANGED)\r\n";
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::printf("100,000-line NC program: open %.1f ms (goal 20), Ctrl+PgDn %.1f ms (goal 5), "
              "%.2f ms a page over %d pages (goal 0.7), find %.1f ms, save %.1f ms (goal 250 "
              "each), peak %.0f MB (goal 100)%s\n",
              open, to_end, paging / pages, pages, find, save, peak_mb,
              right ? "" : "; the find or the saved bytes were WRONG");
  g_buffers.buffer_list = nullptr;
  destroy_window(node);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return right && open < 20 && to_end < 5 && paging / pages <= 0.7 && find < 250 && save < 250 &&
         peak_mb < 100;
}

// The cost in us of one code of `pattern`, repeated, on an editor of `lines` short lines whose
// history exists, the caret some lines from the top (or, with near_end, from the end).
double us_a_code(int lines, const std::vector<EventCode>& pattern, int repeats,
                 bool near_end = false) {
  push_list();
  clear_current_list();
  for (int i = 0; i < lines; ++i) append_line(("N" + std::to_string(i) + " G01 X1 Y2\n").c_str());
  TextLine* node = create_window(nullptr, {
      .top_row = 2, .left_column = 1, .bottom_row = 30, .right_column = 70,
      .flags = WINDOW_TEXT_LIST, .key_filter = bench_filter, .line_drawer = draw_window_line,
      .wrap_width = 250, .title = "LONG.NC",
  });
  pop_list();
  // The caret inside the text.
  if (near_end) run_ms(node, {KEY_CTRL_PGDN, KEY_UP, KEY_UP, KEY_UP, KEY_PGUP});
  else run_ms(node, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_PGDN});
  std::vector<EventCode> codes;
  for (int i = 0; i < repeats; ++i) codes.insert(codes.end(), pattern.begin(), pattern.end());
  const double ms = run_ms(node, codes);
  destroy_window(node);
  return ms * 1000.0 / static_cast<double>(codes.size());
}

// False when a code costs more on the long text than the goal allows.
bool bench_cost_by_length() {
  struct Case {
    const char* what;
    std::vector<EventCode> pattern;
    int repeats;
    bool near_end;
  };
  const Case cases[] = {
      {"cursor move", {KEY_DOWN, KEY_UP}, 2000, false},
      {"page move", {KEY_PGDN, KEY_PGUP}, 1000, false},
      {"typed character (each undoable)", {'x', KEY_BACKSPACE}, 500, false},
      {"typed character near the end", {'x', KEY_BACKSPACE}, 500, true},
      {"typed character after a move", {KEY_DOWN, 'x', KEY_BACKSPACE, KEY_UP}, 250, false},
  };
  bool met = true;
  for (const Case& c : cases) {
    const double short_us = us_a_code(100, c.pattern, c.repeats, c.near_end);
    const double long_us = us_a_code(1000000, c.pattern, c.repeats, c.near_end);
    const bool ok = long_us <= 2 * short_us + 2;
    met = met && ok;
    std::printf("%s: %.1f us on 100 lines, %.1f us on 1,000,000 (goal at most %.1f)%s\n", c.what,
                short_us, long_us, 2 * short_us + 2, ok ? "" : ": MISSED");
  }
  return met;
}

}  // namespace

int main() {
  if (!open_bench_screen("bench_editor")) return 1;
  TextLine* wrap = make_editor(20000, WINDOW_TEXT_LIST, 250);
  run_ms(wrap, {WINDOW_NOTHING});  // the window has been worked in: its history exists
  const double rewrap = run_ms(wrap, {KEY_ALT_W});
  std::printf("Alt+W re-wrap of 20,000 lines: %.1f ms (goal 200 ms)\n", rewrap);
  destroy_window(wrap);

  TextLine* node = make_editor(6000, WINDOW_TEXT_LIST, 250);
  TextWindow* w = window_of(node);
  w->block_start = w->first_line;
  w->block_end = w->first_line;
  for (int i = 0; i < 5000; ++i) w->block_end = w->block_end->next;
  w->block_end_column = 0;
  run_ms(node, {WINDOW_NOTHING});
  const double cut = run_ms(node, {WINDOW_CUT});
  const double paste = run_ms(node, {KEY_INS});
  const double undo = run_ms(node, {UNDO_STEP, UNDO_STEP});
  std::printf("5,000-line cut: %.1f ms, paste: %.1f ms, undo of both: %.1f ms (goal 200 ms each)\n",
              cut, paste, undo);
  destroy_window(node);
  const bool nc = bench_nc_program();
  const bool by_length = bench_cost_by_length();
  destroy_main_form();
  const bool met = nc && by_length && rewrap < 200 && cut < 200 && paste < 200 && undo < 200;
  return report_verdict(true, met,
                        "re-wrap, cut, paste and undo under 200 ms each; the NC program's open, "
                        "paging, find, save and memory, and each key's cost on a long text, "
                        "within the goals above");
}

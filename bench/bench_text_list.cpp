// The Engraving list's renumbering and line moves on 10,000 texts of which 5,000 follow others:
// renumber_text_items and one line move (two renumberings and the move) should each stay under
// 10 ms. Prints the best of several rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_goal.h"
#include "store/line_list.h"
#include "text/text_items.h"
#include "text/text_numbering.h"

namespace {

constexpr int TEXTS = 10000;
constexpr int ROUNDS = 20;
constexpr double GOAL_MS = 10.0;

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

void make_texts() {
  for (int k = 0; k < TEXTS; ++k) {
    DrawingItem* item = new_text_item();
    if (item == nullptr) return;
    set_line_text(("text " + std::to_string(k)).c_str(), g_lists.current.last);
  }
  renumber_text_items(1, 1);
  // Every odd text follows an even one somewhere else in the list.
  int k = 0;
  for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next, ++k)
    if (k % 2 == 1) set_text_link_number(line, static_cast<int16_t>((k * 7919) % TEXTS / 2 * 2 + 1));
}

}  // namespace

int main() {
  reset_list_store();
  make_texts();
  std::vector<double> renumber_ms, move_ms;
  TextLine* middle = nth_line(TEXTS / 2);
  for (int round = 0; round < ROUNDS; ++round) {
    auto t = std::chrono::steady_clock::now();
    renumber_text_items(1, 1);
    renumber_ms.push_back(ms_since(t));
    t = std::chrono::steady_clock::now();
    move_text_item_line(middle, round % 2 == 0 ? 473 : 474);
    move_ms.push_back(ms_since(t));
  }
  const double renumber = median_of(renumber_ms), move = median_of(move_ms);
  std::printf("renumber_text_items, %d texts (%d following): %.2f ms median (goal %.0f ms)\n",
              TEXTS, TEXTS / 2, renumber, GOAL_MS);
  std::printf("a line move in %d texts: %.2f ms median (goal %.0f ms)\n", TEXTS, move, GOAL_MS);
  free_current_list();
  return report_verdict(true, renumber < GOAL_MS && move < GOAL_MS,
                        "renumbering and a line move under %.0f ms each (medians)", GOAL_MS);
}

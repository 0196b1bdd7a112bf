// A text box placed by two corner clicks on the real window while the program brings the pointer
// into the drawing for it: the hand, on the side panel, types the text and its Enter and goes
// straight to the first corner, so its click meets the program's move of the cursor. The window
// system reports what the hand does after that move where the program put the cursor, and the
// hand's buttons made before it only when the program reads them later. Wherever the move falls
// in the click, the box is the one a hand that waited for the program spans.
//
// The program is held still (SIGSTOP) while the hand acts, so that the move comes exactly where
// each case puts it in the click, however fast or loaded the machine is.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "geometry/drawing_item.h"
#include "job/job_file.h"
#include "store/line_list.h"
#include "tests/shell/real_window_jobs.h"
#include "tests/support/real_window.h"
#include "text/text_layout.h"

namespace {

// The box's corners, in the drawing of the first page (window pixels).
constexpr int FIRST_X = 121, FIRST_Y = 309;
constexpr int SECOND_X = 630, SECOND_Y = 372;
// How long the program may take to move the pointer once it runs again, and how long the pointer
// stands still where the program put it before the move counts as done.
constexpr int WARP_MOST_MS = 5000, WARP_STILL_MS = 300;

// What a text's box made of it, in drawing units, as the saved job holds it.
struct PlacedText {
  PointF anchor{};
  float height = 0, length = 0, width_factor = 0;
  PointF corners[4] = {};
};

bool operator==(const PlacedText& a, const PlacedText& b) {
  for (int k = 0; k < 4; ++k)
    if (a.corners[k].x != b.corners[k].x || a.corners[k].y != b.corners[k].y) return false;
  return a.anchor.x == b.anchor.x && a.anchor.y == b.anchor.y && a.height == b.height &&
         a.length == b.length && a.width_factor == b.width_factor;
}

std::ostream& operator<<(std::ostream& out, const PlacedText& t) {
  return out << "anchor (" << t.anchor.x << ", " << t.anchor.y << "), height " << t.height
             << ", length " << t.length << ", corners (" << t.corners[0].x << ", "
             << t.corners[0].y << ") (" << t.corners[3].x << ", " << t.corners[3].y << ")";
}

// Every text of a saved job, in the order they were made; false when it cannot be read.
bool read_placed_texts(const std::string& path, std::vector<PlacedText>* texts) {
  if (read_job_file(path, nullptr) != 0) return false;
  texts->clear();
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item_type(item) != ITEM_TEXT || item->extra.empty()) continue;
    TextLayout layout;
    read_text_layout(block_text_layout(item_block(item)), &layout);
    PlacedText t;
    t.anchor = layout.anchor;
    t.height = layout.height;
    t.length = layout.length;
    t.width_factor = layout.width_factor;
    for (int k = 0; k < 4; ++k) t.corners[k] = layout.corners[k];
    texts->push_back(t);
  }
  free_current_list();
  return true;
}

// Where the program's moves of the pointer fall in the hand's corner clicks.
enum class Stall {
  NONE,               // the quiet hand: the pointer brought in, then both corners clicked
  TREMBLE_AT_HAND,    // the first button pressed before that move, trembled a pixel after it
                      // from the hand's own place (a pointer that points at places), let go
  BOTH_BEFORE_MOVE,   // both clicks made whole before the move, and read after
  SECOND_HELD_STILL,  // the first click and the second press made before the move, the second
                      // button held still, let go after it
  SECOND_TREMBLED,    // ... the second button trembled a pixel before the move, let go after it
};

struct Case {
  const char* name;
  Stall stall;
  bool trembles;  // the second button trembles a pixel before it is let go: the box ends there
};

class RealWindowCornerClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_WINDOW();
    std::string error;
    ASSERT_TRUE(window_.start(&error)) << error;
  }

  // The Drawing menu's new text from the side panel, "BRENVIK" typed; its Enter is the case's.
  void ask_for_text() {
    window_.move(SIDE_PANEL_X, SIDE_PANEL_Y);
    window_.key("d");
    window_.key("t");
    window_.type("BRENVIK");
  }

  // Waits until the program has put the pointer somewhere of its own, away from the hand's
  // (x, y), and it stands still there; false when it never does.
  bool wait_for_program_move(int x, int y) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int last_x = x, last_y = y;
    auto still_since = start;
    while (Clock::now() - start < std::chrono::milliseconds(WARP_MOST_MS)) {
      int now_x = 0, now_y = 0;
      if (!window_.pointer(&now_x, &now_y)) return false;
      if (now_x != last_x || now_y != last_y) still_since = Clock::now();
      last_x = now_x, last_y = now_y;
      const bool moved = now_x != x || now_y != y;
      if (moved && Clock::now() - still_since >= std::chrono::milliseconds(WARP_STILL_MS))
        return true;
      window_.pause_ms(20);
    }
    return false;
  }

  // The hand's acts (xdotool's words) with the program held still (SIGSTOP), so that the program
  // reads all of them only once it runs again.
  void act_while_stalled(const std::string& acts) {
    ASSERT_EQ(kill(window_.program_pid(), SIGSTOP), 0);
    window_.xdotool(acts);
    ASSERT_EQ(kill(window_.program_pid(), SIGCONT), 0);
  }

  // The hand, still at (x, y), waits for the program's move of the pointer, then lets the button
  // go.
  void release_after_program_move(int x, int y) {
    ASSERT_TRUE(wait_for_program_move(x, y))
        << "the program did not bring the pointer into the drawing";
    window_.xdotool("mouseup 1");
  }

  // One text placed by a box, the program's moves falling in the clicks as the case says.
  void place_text(const Case& c) {
    ask_for_text();
    const std::string first_press =
        "key Return " + window_.glide_steps(SIDE_PANEL_X, SIDE_PANEL_Y, FIRST_X, FIRST_Y, 100) +
        " mousedown 1";
    const std::string first_click = first_press + " sleep 0.09 mouseup 1";
    const std::string second_press =
        window_.glide_steps(FIRST_X, FIRST_Y, SECOND_X, SECOND_Y, GLIDE_MS) + " mousedown 1" +
        (c.trembles ? " sleep 0.05 mousemove_relative -- 1 -1" : "");
    const std::string second_click = second_press + " sleep 0.09 mouseup 1";
    const int second_up_x = SECOND_X + (c.trembles ? 1 : 0);
    const int second_up_y = SECOND_Y - (c.trembles ? 1 : 0);
    switch (c.stall) {
      case Stall::NONE:
        window_.key("Return");
        ASSERT_TRUE(wait_for_program_move(SIDE_PANEL_X, SIDE_PANEL_Y))
            << "the program did not bring the pointer into the drawing";
        {
          int brought_x = 0, brought_y = 0;
          ASSERT_TRUE(window_.pointer(&brought_x, &brought_y));
          window_.glide_then_click(brought_x, brought_y, FIRST_X, FIRST_Y, GLIDE_MS);
        }
        window_.xdotool(second_click);
        break;
      case Stall::TREMBLE_AT_HAND:
        act_while_stalled(first_press);
        ASSERT_TRUE(wait_for_program_move(FIRST_X, FIRST_Y))
            << "the program did not bring the pointer into the drawing";
        window_.move(FIRST_X + 1, FIRST_Y - 1);
        window_.xdotool("mouseup 1");
        window_.settle();
        window_.xdotool(second_click);
        break;
      case Stall::BOTH_BEFORE_MOVE:
        act_while_stalled(first_click + " " + second_click);
        break;
      case Stall::SECOND_HELD_STILL:
      case Stall::SECOND_TREMBLED:
        act_while_stalled(first_click + " " + second_press);
        release_after_program_move(second_up_x, second_up_y);
        break;
    }
    window_.settle();
    window_.pause_ms(500);
  }

  RealWindow window_{"real_window_corner_clicks"};
};

// The hand types the text's Enter and clicks the corners at once, the program held still
// meanwhile, so that it reads them only after it has brought the pointer into the drawing: a
// button pressed before that move and trembled a pixel after it is a click, not a drag; a release
// made before the move keeps its place; a button pressed before the move and let go after it, held
// still or trembled a pixel before the move, is let go where the hand let it go. Each box matches
// the one a quiet hand spans that waited for the program, its second button trembling as theirs.
TEST_F(RealWindowCornerClicks, TheBoxIsTheQuietHandsWhereverTheProgramsMoveFallsInTheClicks) {
  const Case cases[] = {
      {"quiet", Stall::NONE, false},
      {"quiet-trembling", Stall::NONE, true},
      {"tremble-at-hand", Stall::TREMBLE_AT_HAND, false},
      {"both-before-move", Stall::BOTH_BEFORE_MOVE, true},
      {"second-held-still", Stall::SECOND_HELD_STILL, false},
      {"second-trembled", Stall::SECOND_TREMBLED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place_text(c);
    window_.shot(c.name);
  }
  const std::string path = save_new_job(window_, "corners");
  std::vector<PlacedText> texts;
  ASSERT_TRUE(read_placed_texts(path, &texts)) << window_.program_log();
  ASSERT_EQ(texts.size(), std::size(cases)) << "a box was not placed";
  for (size_t k = 2; k < std::size(cases); ++k) {
    const PlacedText& quiet = texts[cases[k].trembles ? 1 : 0];
    EXPECT_EQ(texts[k], quiet) << cases[k].name << ": the quiet hand's box is " << quiet;
  }
}

}  // namespace

// Seeded journeys of mixed edits on the Drawing page as a user makes them, as scripts of the
// headless runner (the real window's tests replay them with a hand): items drawn from their
// forms; a circle's centre and radius, a rectangle's corner, a point's X and Y, a text's height
// and slant typed on their pages; layers picked from a page's list; items deleted; the job saved
// after every edit and autosaved between some; then every step undone and every step redone, a
// save after each, the job kept as sN, uN and rN.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "job/job_file.h"
#include "job/job_file_internal.h"
#include "store/line_list.h"

namespace undo_journey {

namespace fs = std::filesystem;

// The Utilities page's Preferences form: autosave every minute, then back to the Drawing page.
constexpr char AUTOSAVE_EVERY_MINUTE[] =
    "move 5 400\nwait 100\nclick 760 30\nwait 300\nclick 263 125\nwait 300\n"
    "key Down\nkey Down\nkey Down\nkey Down\nkey Delete\ntype 1\nkey Enter\nwait 100\n"
    "key Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey o\nwait 300\nclick 440 30\nwait 500\n";
// A new inch job: a rectangle (1,1)-(5,3) and a circle of radius 1 about (7,2) from their forms,
// then the view fitted to them; the job saved as journey.job.
constexpr char RECTANGLE_DRAWN[] =
    "key d\nwait 300\nkey r\nwait 500\nclick 943 190\ntype 1\nkey Enter\ntype 3\nkey Enter\n"
    "click 943 310\ntype 2\nkey Enter\nclick 943 350\ntype 4\nkey Enter\nclick 868 110\n"
    "wait 600\nclick 948 110\nwait 600\n";
constexpr char CIRCLE_DRAWN[] =
    "key d\nwait 300\nkey c\nwait 500\nclick 943 150\ntype 7\nkey Enter\ntype 2\nkey Enter\n"
    "click 943 210\ntype 1\nkey Enter\nclick 868 110\nwait 600\nclick 948 110\nwait 600\n";
constexpr char FITTED[] = "key a\nwait 600\n";
// A point at (3,4) from its form, and the text "I" in a box from (5,5.2) to (7,4.4): its middle
// at (6.0043, 4.789), 0.8016 high.
constexpr char POINT_DRAWN[] =
    "key d\nwait 300\nkey p\nwait 500\nclick 943 150\ntype 3\nkey Enter\ntype 4\nkey Enter\n"
    "click 868 110\nwait 600\nclick 948 110\nwait 600\n";
constexpr char TEXT_DRAWN[] =
    "key d\nwait 300\nkey t\nwait 500\ntype I\nkey Enter\nwait 500\nclick 421 113\nwait 300\n"
    "click 603 186\nwait 800\n";
constexpr char FIRST_SAVE[] = "key Ctrl+S\nwait 500\ntype journey\nkey Enter\nwait 1500\n";
constexpr char SAVED[] = "key Ctrl+S\nwait 1500\n";
constexpr char UNDONE[] = "key Ctrl+Z\nwait 600\n";
constexpr char REDONE[] = "key Ctrl+Shift+Z\nwait 600\n";
// Past the autosave's minute.
constexpr char AUTOSAVED[] = "wait 61000\n";
constexpr char PAGE_CLOSED[] = "key Esc\nwait 500\nkey Esc\nwait 600\n";
constexpr char JOB[] = "journey.job";

// The fitted view (inches): x = -34 + 91 X, y = 586 - 91 Y.
inline std::string pixel(double x, double y) {
  return std::to_string(static_cast<int>(std::lround(-34 + 91 * x))) + " " +
         std::to_string(static_cast<int>(std::lround(586 - 91 * y)));
}

inline std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

// `count` presses of a key.
inline std::string keys(const char* key, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += std::string("key ") + key + "\n";
  return s;
}

// The items as the journey left them: each in a region of its own, so that the pointer finds it
// where the test works it out.
struct Items {
  double circle_x = 7, circle_y = 2, circle_r = 1;
  double corner_x = 1, corner_y = 3;  // the rectangle's upper-left corner, 4 long and 2 wide
  double point_x = 3, point_y = 4;
  double text_height = 0.8016;        // the text's middle stays at (6.0043, 4.789)
  bool circle = true, rectangle = true, point = true, text = true;
  int extra_circles = 0;
};

// The kinds of edit a journey makes; a test that covers them names which it was given.
enum class EditKind {
  CIRCLE_PAGE, RECTANGLE_PAGE, POINT_PAGE, TEXT_PAGE, LAYER_PICKED, DELETED, CIRCLE_DRAWN
};

constexpr double TEXT_MIDDLE_X = 6.0043;
constexpr double TEXT_MIDDLE_Y = 4.789;

// One edit as a user makes it, chosen and valued by the generator; its script, the items changed.
class Journey {
 public:
  explicit Journey(uint32_t seed) : random_(seed) {}

  std::string edit() {
    for (;;) {
      switch (pick(8)) {
        case 0: if (items_.circle) return circle_page(); break;
        case 1: if (items_.rectangle) return rectangle_page(); break;
        case 2: if (items_.point) return point_page(); break;
        case 3: if (items_.text) return text_page(); break;
        case 4: if (items_.rectangle || items_.circle) return layer_picked(); break;
        case 5: if (alive() > 2) return deleted(); break;
        case 6: if (items_.extra_circles < 4) return circle_drawn(); break;
        default: if (items_.point) return point_page(); break;
      }
    }
  }

  // A visit of a page that changes nothing (Esc at once): no step.
  std::string look() {
    if (items_.circle) return "move " + circle_pixel() + "\nwait 500\nkey e\nwait 800\n" + PAGE_CLOSED;
    return "";
  }

  // The kind of the last edit made.
  EditKind last_kind() const { return kind_; }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  double between(double low, double high) {
    return std::round(std::uniform_real_distribution<double>(low, high)(random_) * 1000) / 1000;
  }

 private:
  int alive() const {
    return items_.circle + items_.rectangle + items_.point + items_.text;
  }
  std::string circle_pixel() const {
    return pixel(items_.circle_x + items_.circle_r, items_.circle_y);
  }
  std::string rectangle_pixel() const {
    return pixel(items_.corner_x + 2, items_.corner_y - 2);
  }
  std::string point_pixel() const { return pixel(items_.point_x, items_.point_y); }
  // The foot of the I's stem, which a slant leaves where it stands.
  std::string text_pixel() const {
    return pixel(TEXT_MIDDLE_X, TEXT_MIDDLE_Y - items_.text_height / 2 + 0.04);
  }
  static std::string opened(const std::string& at) {
    return "move " + at + "\nwait 500\nkey e\nwait 800\n";
  }
  // Rows typed one after another: Down to each (Enter takes a value and stays on its row).
  static std::string typed(const std::vector<std::pair<int, std::string>>& rows) {
    std::string s;
    int at = 0;
    for (const auto& [row, value] : rows) {
      s += keys("Down", row - at) + "type " + value + "\nkey Enter\nwait 300\n";
      at = row;
    }
    return s;
  }

  std::string circle_page() {
    kind_ = EditKind::CIRCLE_PAGE;
    std::string s = opened(circle_pixel());
    std::vector<std::pair<int, std::string>> rows;
    const int which = 1 + pick(7);
    if (which & 1) rows.push_back({0, number(items_.circle_x = between(6.7, 7.3))});
    if (which & 2) rows.push_back({1, number(items_.circle_y = between(1.7, 2.3))});
    if (which & 4) rows.push_back({2, number(items_.circle_r = between(0.5, 0.9))});
    return s + typed(rows) + PAGE_CLOSED;
  }
  std::string rectangle_page() {
    kind_ = EditKind::RECTANGLE_PAGE;
    std::string s = opened(rectangle_pixel());
    std::vector<std::pair<int, std::string>> rows;
    const int which = 1 + pick(3);
    if (which & 1) rows.push_back({0, number(items_.corner_x = between(0.8, 1.3))});
    if (which & 2) rows.push_back({1, number(items_.corner_y = between(2.8, 3.2))});
    return s + typed(rows) + PAGE_CLOSED;
  }
  std::string point_page() {
    kind_ = EditKind::POINT_PAGE;
    std::string s = opened(point_pixel());
    std::vector<std::pair<int, std::string>> rows;
    const int which = 1 + pick(3);
    if (which & 1) rows.push_back({0, number(items_.point_x = between(2.5, 3.5))});
    if (which & 2) rows.push_back({1, number(items_.point_y = between(3.8, 4.2))});
    return s + typed(rows) + PAGE_CLOSED;
  }
  // Height (Down 7 from the text's row) and slant (Down 12).
  std::string text_page() {
    kind_ = EditKind::TEXT_PAGE;
    std::string s = opened(text_pixel());
    std::vector<std::pair<int, std::string>> rows;
    const int which = 1 + pick(3);
    if (which & 1) rows.push_back({7, number(items_.text_height = between(0.5, 0.9))});
    if (which & 2) rows.push_back({12, std::to_string(slant_ = slant_ == 0 ? 5 + pick(20) : 0)});
    return s + typed(rows) + PAGE_CLOSED;
  }
  // The Layer row's list (Enter opens it), its first line, then a layer picked by Down.
  std::string layer_picked() {
    kind_ = EditKind::LAYER_PICKED;
    const bool circle = items_.circle && (!items_.rectangle || pick(2) == 0);
    int& layer = circle ? circle_layer_ : rectangle_layer_;
    const int to = layer == 0 ? 1 + pick(3) : 0;
    layer = to;
    const std::string s = opened(circle ? circle_pixel() : rectangle_pixel());
    // The circle's Layer row lies 5 rows down (past its "By points" button), the rectangle's 7.
    return s + keys("Down", circle ? 5 : 7) + "key Enter\nwait 500\nkey Home\n" +
           keys("Down", to) + "key Enter\nwait 500\n" + PAGE_CLOSED;
  }
  std::string deleted() {
    kind_ = EditKind::DELETED;
    for (;;) {
      switch (pick(4)) {
        case 0:
          if (!items_.circle) break;
          items_.circle = false;
          return "move " + circle_pixel() + "\nwait 500\nkey Delete\nwait 500\n";
        case 1:
          if (!items_.rectangle) break;
          items_.rectangle = false;
          return "move " + rectangle_pixel() + "\nwait 500\nkey Delete\nwait 500\n";
        case 2:
          if (!items_.point) break;
          items_.point = false;
          return "move " + point_pixel() + "\nwait 500\nkey Delete\nwait 500\n";
        default:
          if (!items_.text) break;
          items_.text = false;
          return "move " + text_pixel() + "\nwait 500\nkey Delete\nwait 500\n";
      }
    }
  }
  // A small circle below the rectangle, from the Draw menu's form.
  std::string circle_drawn() {
    kind_ = EditKind::CIRCLE_DRAWN;
    const double x = 1.5 + items_.extra_circles++ * 1.0;
    return "key d\nwait 300\nkey c\nwait 500\nclick 943 150\ntype " + number(x) +
           "\nkey Enter\ntype -0.3\nkey Enter\nclick 943 210\ntype " + number(between(0.1, 0.3)) +
           "\nkey Enter\nclick 868 110\nwait 600\nclick 948 110\nwait 600\n";
  }

  std::mt19937 random_;
  Items items_;
  int slant_ = 0;
  int circle_layer_ = 0;
  int rectangle_layer_ = 0;
  EditKind kind_ = EditKind::CIRCLE_DRAWN;
};

// A saved job as a person compares two: each item in the file's order, by its ID, type and
// layer, with a print of its bytes; the settings' print last.
inline std::string job_outline(const fs::path& job) {
  std::string out;
  push_list();
  clear_current_list();
  if (read_job_file(job.string(), nullptr) != 0) out = "unreadable";
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    std::vector<uint8_t> bytes;
    if (job_item_is_stored(item)) write_job_item(item, &bytes);
    uint32_t print = 2166136261u;
    for (const uint8_t b : bytes) print = (print ^ b) * 16777619u;
    out += "item " + std::to_string(item_id(item)) + " type " + std::to_string(item_type(item)) +
           " layer " + std::to_string(item_layer(item)) + " bytes " + std::to_string(print) + "\n";
  }
  free_current_list();
  pop_list();
  return out;
}

// A journey: a rectangle drawn and the job named; three more items drawn, then `edits` edits; a
// save after each, an autosave's minute now and then; then every step undone and every step
// redone, a save after each. Returns the script; `steps` the script of each step, and `kinds`,
// given, the kind of each of the edits.
inline std::string journey_script(uint32_t seed, int edits, std::vector<std::string>* steps,
                                  std::vector<EditKind>* kinds = nullptr) {
  Journey j(seed);
  // The first save names the job; a job saved unchanged stores that it is, which no later save
  // of the journey does: the journey starts from the rectangle.
  std::string s = std::string(AUTOSAVE_EVERY_MINUTE) + RECTANGLE_DRAWN + FIRST_SAVE + "keep " +
                  JOB + " s0\n";
  const std::string drawn[] = {std::string(CIRCLE_DRAWN) + FITTED, POINT_DRAWN, TEXT_DRAWN};
  int n = 0;
  steps->clear();
  if (kinds != nullptr) kinds->clear();
  for (const std::string& d : drawn) {
    steps->push_back(d);
    s += d + SAVED + "keep " + JOB + " s" + std::to_string(++n) + "\n";
  }
  for (int e = 0; e < edits; ++e) {
    if (j.pick(5) == 0) s += AUTOSAVED;
    if (j.pick(6) == 0) s += j.look();
    steps->push_back(j.edit());
    if (kinds != nullptr) kinds->push_back(j.last_kind());
    s += steps->back() + SAVED + "keep " + JOB + " s" + std::to_string(++n) + "\n";
  }
  for (int k = n - 1; k >= 0; --k) {
    if (j.pick(6) == 0) s += AUTOSAVED;
    s += std::string(UNDONE) + SAVED + "keep " + JOB + " u" + std::to_string(k) + "\n";
  }
  for (int k = 1; k <= n; ++k) {
    if (j.pick(6) == 0) s += AUTOSAVED;
    s += std::string(REDONE) + SAVED + "keep " + JOB + " r" + std::to_string(k) + "\n";
  }
  return s;
}

}  // namespace undo_journey

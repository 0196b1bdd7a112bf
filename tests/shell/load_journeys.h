// Journeys of a user from a new job to a saved job and NC program, for the runs that make time
// and load part of the input: the README's first job, and seeded journeys of forms, lists,
// questions, saves followed by typing at once, the Engraving list and the NC editor. Each is a
// script of the headless runner typed slowly (its waits are the user's rests), so that one
// journey runs headless (slowly, with no rest, stalled) and in the real window (with no rest, at
// a hand's pace, with seeded delays), and every run must save what the slow run saves.
//
// A line "expect ROW COLUMN TEXT" is where the user reads the screen before going on (the new
// job's question): headless it checks the journey is where it means to be, and a hand on the
// real window waits until the text shows, whatever its pace.
// Windows 1024 x 768; the places are those the README's words give on it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/shell/first_job_steps.h"

namespace load_journeys {

struct Journey {
  std::string name;     // "first-job", "seeded-7"
  std::string script;   // the headless runner's script, typed slowly
  // The job and the NC program saved last, from the working folder ("program/NAME": in the
  // program folder).
  std::string job;
  std::string program;
};

// The folder of the program's data files in a file's path of a journey.
constexpr char PROGRAM_FOLDER[] = "program/";

// ---- The README's first job ----------------------------------------------------------------

// Its steps in order, the screen taken after each.
inline Journey readme_first_job() {
  std::string s;
  for (size_t k = 0; k < std::size(FIRST_JOB_STEPS); ++k)
    s += std::string(FIRST_JOB_STEPS[k]) + "png step-" + std::to_string(k + 1) + "\n";
  return {"first-job", s, "plate7.job", std::string(PROGRAM_FOLDER) + "plate7.NC"};
}

// The README's steps as the seeded journeys start with them.

// Step 1: a new job in millimetres.
constexpr char METRIC_JOB[] =
    "wait 500\nkey Alt+f\nwait 300\nkey e\nwait 500\nclick 505 564\nwait 300\nkey m\nwait 300\n"
    "click 479 156\nwait 500\nkey Ctrl+F4\nwait 500\nkey d\nwait 500\n";
// Step 2: the plate (0,0)-(200,100), the whole of it in view.
constexpr char PLATE[] =
    "key d\nwait 300\nkey r\nwait 500\nclick 943 190\ntype 0\nkey Enter\ntype 100\nkey Enter\n"
    "click 943 310\ntype 100\nkey Enter\nclick 943 350\ntype 200\nkey Enter\nclick 868 110\n"
    "wait 600\nclick 948 110\nwait 600\nkey a\nwait 600\n";

// ---- Places on the plate ---------------------------------------------------------------------

// The plate in view: millimetres to window pixels.
inline int plate_x(double mm) { return static_cast<int>(57 + mm * 637 / 200 + 0.5); }
inline int plate_y(double mm) { return static_cast<int>(563 - mm * 318 / 100 + 0.5); }
inline std::string at(double x_mm, double y_mm) {
  return std::to_string(plate_x(x_mm)) + " " + std::to_string(plate_y(y_mm));
}
// A value as typed: up to three decimals, no trailing zeros.
inline std::string typed_number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// Places on the plate far enough apart that what is drawn at one is the only item near it, clear
// of the plate's edges and of the side panel's pages.
constexpr double SLOTS[][2] = {{30, 32}, {75, 32}, {120, 32}, {30, 70}, {75, 70}, {120, 70}};
constexpr int SLOT_COUNT = static_cast<int>(std::size(SLOTS));

// ---- Seeded journeys -------------------------------------------------------------------------

// What a seeded journey's user does between naming the job and making its program.
enum class Episode {
  CIRCLE_POCKET,   // a circle from its form, a pocket by the Operation list, tool and depth typed
  DRILL_POINT,     // a point from its form, its drill and depth typed on its page
  INNER_CONTOUR,   // a rectangle from its form, Contour Inside by the list, tool and depth typed
  LIST_TEXT,       // a text typed on the Engraving list, placed and sized on its page
  TRUETYPE_TEXT,   // the same, its font a TrueType face through the font question and list
  NEW_JOB_ASKED,   // Ctrl+F4 asks whether to save the changes; Esc, once the question is seen
  SAVED_THEN_TYPED,  // Ctrl+S, and the next episode's keys at once
};

inline const char* episode_name(Episode e) {
  switch (e) {
    case Episode::CIRCLE_POCKET: return "circle-pocket";
    case Episode::DRILL_POINT: return "drill-point";
    case Episode::INNER_CONTOUR: return "inner-contour";
    case Episode::LIST_TEXT: return "list-text";
    case Episode::TRUETYPE_TEXT: return "truetype-text";
    case Episode::NEW_JOB_ASKED: return "new-job-asked";
    case Episode::SAVED_THEN_TYPED: return "saved-then-typed";
  }
  return "";
}

class SeededJourney {
 public:
  explicit SeededJourney(uint32_t seed) : random_(seed) {}

  std::string script() {
    // The screen after the README's steps and after the first save, as after every episode.
    std::string s = std::string(METRIC_JOB) + "png after-0-metric-job\n" + PLATE +
                    "png after-0-plate\n" + FIRST_SAVE + "png after-0-first-save\n";
    std::vector<Episode> episodes = {Episode::CIRCLE_POCKET, Episode::DRILL_POINT,
                                     Episode::INNER_CONTOUR, Episode::LIST_TEXT,
                                     Episode::TRUETYPE_TEXT, Episode::NEW_JOB_ASKED};
    std::shuffle(episodes.begin(), episodes.end(), random_);
    episodes.resize(3 + pick(3));
    // The new job's question comes of changes not saved yet: never first.
    if (episodes.front() == Episode::NEW_JOB_ASKED) std::swap(episodes[0], episodes[1]);
    // Saves followed at once by the keys of a form: before some of the episodes that start with
    // a key (not before the question, which a saved job does not ask).
    for (Episode e : episodes) {
      const bool starts_with_key = e == Episode::CIRCLE_POCKET || e == Episode::DRILL_POINT ||
                                   e == Episode::INNER_CONTOUR;
      if (starts_with_key && pick(2) == 0) {
        s += SAVED_THEN_TYPED;
        made_.push_back({Episode::SAVED_THEN_TYPED, 0});
      }
      tool_ = 0;
      s += episode(e);
      made_.push_back({e, tool_});
      // What the screen shows after each episode: evidence of where a run went its own way.
      s += "png after-" + std::to_string(made_.size()) + "-" + episode_name(e) + "\n";
    }
    return s + PROGRAM_MADE_AND_EDITED + "png after-program-edited\n";
  }

  // The episodes the script made, in its order, each with the tool it typed (0: none).
  struct Made {
    Episode episode;
    int tool;
  };
  const std::vector<Made>& episodes() const { return made_; }

 private:
  static constexpr char FIRST_SAVE[] =
      "move 400 650\nwait 300\nkey Ctrl+S\nwait 500\ntype journey\nkey Enter\nwait 1500\n";
  static constexpr char SAVED_THEN_TYPED[] = "key Ctrl+S\nwait 1500\n";
  static constexpr char PAGE_CLOSED[] = "key Esc\nwait 500\nkey Esc\nwait 600\n";
  // The job saved, its program made and saved; then the first tool's feed (the end of row 6,
  // "M03S...F400.0") changed to 600 by Backspaces typed right after a Ctrl+S that asks nothing.
  static constexpr char PROGRAM_MADE_AND_EDITED[] =
      "key Ctrl+S\nwait 1500\nclick 650 31\nwait 3000\nkey Ctrl+S\nwait 500\ntype journey\n"
      "key Enter\nwait 1000\nkey Ctrl+G\nwait 500\ntype 6\nkey Enter\nwait 500\nkey End\n"
      "wait 300\nkey Ctrl+S\nwait 1000\nkey Backspace\nkey Backspace\nkey Backspace\n"
      "key Backspace\nkey Backspace\ntype 600\nwait 300\nkey Ctrl+S\nwait 1000\n";

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  double between(double low, double high) {
    return std::round(std::uniform_real_distribution<double>(low, high)(random_) * 10) / 10;
  }
  // The next free place on the plate.
  const double* slot() { return SLOTS[used_++ % SLOT_COUNT]; }
  // A tool of the factory list from `first` on, the episode's own.
  std::string tool(int first, int count) { return std::to_string(tool_ = first + pick(count)); }

  std::string episode(Episode e) {
    switch (e) {
      case Episode::CIRCLE_POCKET: return circle_pocket();
      case Episode::DRILL_POINT: return drill_point();
      case Episode::INNER_CONTOUR: return inner_contour();
      case Episode::LIST_TEXT: return list_text(false);
      case Episode::TRUETYPE_TEXT: return list_text(true);
      case Episode::NEW_JOB_ASKED: return new_job_asked();
      case Episode::SAVED_THEN_TYPED: break;
    }
    return "";
  }

  // The README's step 6 on a place of its own.
  std::string circle_pocket() {
    const double* p = slot();
    const double r = between(4, 9);
    return "key d\nwait 300\nkey c\nwait 500\nclick 943 150\ntype " + typed_number(p[0]) +
           "\nkey Enter\ntype " + typed_number(p[1]) + "\nkey Enter\nclick 943 210\ntype " +
           typed_number(r) + "\nkey Enter\nclick 868 110\nwait 600\nclick 948 110\nwait 600\n" +
           "move " + at(p[0] + r, p[1]) + "\nwait 500\nkey e\nwait 800\nclick 800 348\n" +
           "wait 500\nkey p\nwait 500\nclick 800 540\nwait 300\ntype " + tool(4, 3) +
           "\nkey Enter\nwait 500\nclick 800 468\nwait 300\n" +
           "type " + typed_number(between(0.5, 2)) + "\nkey Enter\nwait 500\n" + PAGE_CLOSED;
  }
  // The README's step 7 for one point.
  std::string drill_point() {
    const double* p = slot();
    return "key d\nwait 300\nkey p\nwait 500\nclick 943 150\ntype " + typed_number(p[0]) +
           "\nkey Enter\ntype " + typed_number(p[1]) + "\nkey Enter\nclick 868 110\nwait 600\n" +
           "click 948 110\nwait 600\nmove " + at(p[0], p[1]) + "\nwait 500\nkey e\nwait 800\n" +
           "click 800 636\nwait 300\ntype " + tool(10, 2) + "\nkey Enter\nwait 500\nclick 800 564\nwait 300\ntype " +
           typed_number(between(1, 4)) + "\nkey Enter\nwait 500\n" + PAGE_CLOSED;
  }
  // A rectangle about a place, cut inside it as the README's step 3 cuts the plate outside.
  std::string inner_contour() {
    const double* p = slot();
    const double h = between(10, 20), l = between(16, 28);
    return "key d\nwait 300\nkey r\nwait 500\nclick 943 190\ntype " + typed_number(p[0] - l / 2) +
           "\nkey Enter\ntype " + typed_number(p[1] + h / 2) + "\nkey Enter\nclick 943 310\n" +
           "type " + typed_number(h) + "\nkey Enter\nclick 943 350\ntype " + typed_number(l) +
           "\nkey Enter\nclick 868 110\nwait 600\nclick 948 110\nwait 600\nmove " +
           at(p[0], p[1] - h / 2) + "\nwait 500\nkey e\nwait 800\nclick 800 396\nwait 500\n" +
           "key i\nwait 500\nclick 800 588\nwait 300\ntype " + tool(4, 2) + "\nkey Enter\nwait 500\nclick 800 516\nwait 300\ntype " +
           typed_number(between(0.3, 1.5)) + "\nkey Enter\nwait 500\n" + PAGE_CLOSED;
  }
  // A text typed on the Engraving list's last line; on its page beside the list its place, height
  // and slant are clicked and typed, and for a TrueType text its font: the question of the font's
  // kind, `t`, and the face typed in the font list.
  std::string list_text(bool truetype) {
    const double* p = slot();
    static const char* const WORDS[] = {"Unit 4", "KEEP", "Rev B", "Line 2", "AXIS"};
    std::string s = "click 319 31\nwait 800\nkey End\nwait 300\ntype " +
                    std::string(WORDS[pick(5)]) + "\nkey Enter\nwait 500\nkey Up\nwait 500\n" +
                    value_typed(LIST_X_ROW, typed_number(p[0])) +
                    value_typed(LIST_Y_ROW, typed_number(p[1])) +
                    value_typed(LIST_HEIGHT_ROW, typed_number(between(4, 8))) +
                    value_typed(LIST_SLANT_ROW, std::to_string(pick(20)));
    if (truetype)
      s += "click " + std::to_string(LIST_VALUE_X) + " " + row_y(LIST_FONT_ROW) +
           "\nwait 500\nkey t\nwait 800\ntype DejaVu Sans\nkey Enter\nwait 800\n";
    return s + PAGE_CLOSED + "click 444 31\nwait 800\n";
  }
  // The question a new job asks of a changed job, seen and answered with Esc: nothing changes.
  std::string new_job_asked() {
    return "move 400 650\nwait 300\nkey Ctrl+F4\nwait 500\nexpect " + std::string(QUESTION) +
           "\nkey Esc\nwait 500\n";
  }

  // The rows of a text's page beside the Engraving list (cells of 12 x 24 pixels), and the column
  // where its values stand.
  static constexpr int LIST_X_ROW = 5, LIST_Y_ROW = 6, LIST_HEIGHT_ROW = 12, LIST_FONT_ROW = 15,
                       LIST_SLANT_ROW = 17;
  static constexpr int LIST_VALUE_X = 750;
  static std::string row_y(int row) { return std::to_string(row * 24 + 12); }
  static std::string value_typed(int row, const std::string& value) {
    return "click " + std::to_string(LIST_VALUE_X) + " " + row_y(row) + "\nwait 300\ntype " +
           value + "\nkey Enter\nwait 500\n";
  }
  // The words of the new job's question, where they stand.
  static constexpr char QUESTION[] = "13 2 The job has changes";

  std::mt19937 random_;
  int used_ = 0;   // places taken
  int tool_ = 0;   // the tool the episode being written typed
  std::vector<Made> made_;
};

inline Journey seeded_journey(uint32_t seed) {
  SeededJourney made(seed);
  return {"seeded-" + std::to_string(seed), made.script(), "journey.job", "journey.NC"};
}

// A journey by its name: "first-job" or "seeded-N"; false for another name.
inline bool journey_named(const std::string& name, Journey* journey) {
  if (name == "first-job") {
    *journey = readme_first_job();
    return true;
  }
  const std::string seeded = "seeded-";
  if (name.rfind(seeded, 0) != 0 || name.size() == seeded.size() ||
      name.find_first_not_of("0123456789", seeded.size()) != std::string::npos)
    return false;
  *journey = seeded_journey(static_cast<uint32_t>(std::stoul(name.substr(seeded.size()))));
  return true;
}

}  // namespace load_journeys

// The README's first job in the real window, as a newcomer's hand makes it: the pointer glides to
// each place a step names at a hand's pace and the key or click comes the moment it arrives; the
// rests a step takes are only the hand's own (it sees what a key did before the next). The
// program it saves is read back by the machine's interpreter and judged as the headless journey
// judges it, and the whole job takes well under the five minutes a newcomer is promised.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/shell/first_job_steps.h"
#include "tests/support/real_window.h"

namespace {

namespace fs = std::filesystem;

// A hand's glide from one place to the next.
constexpr int GLIDE_MS = 350;
// Where the pointer rests when the program starts: the middle of the drawing.
constexpr int START_X = 400, START_Y = 400;

// A key as the script names it ("Alt+f", "Ctrl+F4", "Enter", "Esc", "d") in xdotool's words.
std::string xdotool_key(const std::string& name) {
  std::string out, rest = name;
  for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
    const std::string mod = rest.substr(0, plus);
    out += (mod == "Ctrl" ? "ctrl" : mod == "Alt" ? "alt" : "shift") + std::string("+");
    rest = rest.substr(plus + 1);
  }
  if (rest == "Enter") rest = "Return";
  else if (rest == "Esc") rest = "Escape";
  // A letter with Ctrl or Alt is the letter's key, not its capital.
  else if (rest.size() == 1 && !out.empty()) rest[0] = static_cast<char>(std::tolower(rest[0]));
  return out + rest;
}

// Replays a step's script with a hand: moves and clicks glide from where the pointer is; the
// script's waits (the headless clock's rests) are not taken.
class Hand {
 public:
  explicit Hand(RealWindow& window) : window_(window) {}

  void replay(const std::string& script) {
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string command;
      words >> command;
      int x = 0, y = 0;
      // The hand goes on from where the pointer is: the program puts it somewhere of its own at
      // times (on the drawing's point after a text is typed).
      window_.pointer(&x_, &y_);
      if (command == "key") {
        window_.key(xdotool_key(line.substr(4)));
      } else if (command == "type") {
        window_.type(line.substr(5));
      } else if (command == "click" && (words >> x >> y)) {
        window_.glide_then_click(x_, y_, x, y, GLIDE_MS);
        x_ = x, y_ = y;
      } else if (command == "move" && (words >> x >> y)) {
        window_.glide(x_, y_, x, y, GLIDE_MS);
        x_ = x, y_ = y;
      } else {
        ASSERT_EQ(command, "wait") << "a script line the hand cannot make: " << line;
      }
    }
  }

 private:
  RealWindow& window_;
  int x_ = START_X, y_ = START_Y;
};

TEST(RealWindowFirstJob, TheReadmesFirstJobAtAHandsPaceGivesTheProgramItDescribes) {
  SKIP_WITHOUT_REAL_WINDOW();
  std::string why;
  if (!rs274::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  RealWindow window("first_job");
  ASSERT_TRUE(window.start(&why)) << why;
  const auto started = std::chrono::steady_clock::now();
  Hand hand(window);
  window.move(START_X, START_Y);
  for (size_t k = 0; k < std::size(FIRST_JOB_STEPS); ++k) {
    SCOPED_TRACE("step " + std::to_string(k + 1));
    hand.replay(FIRST_JOB_STEPS[k]);
    window.shot("step-" + std::to_string(k + 1));
  }
  const fs::path program = window.program_folder() / "plate7.NC";
  const fs::path job = window.folder() / "plate7.job";
  ASSERT_TRUE(window.wait_for_file(program)) << "the program was not saved where the README says";
  ASSERT_TRUE(window.wait_for_file(job)) << "the job was not saved";
  const auto spent = std::chrono::steady_clock::now() - started;
  EXPECT_LT(spent, std::chrono::minutes(5)) << "the first job took longer than a newcomer is told";
  judge_first_job(program, job, window.folder());
}

}  // namespace

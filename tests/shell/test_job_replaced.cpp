// Nothing of a job reaches the job that takes its place in the same run: after New, Open or a
// staircase made the job, Ctrl+Z on the Drawing page finds no undo step of the job before, which
// would act on the new job's items by their numbers and bring back the old job's view. The
// drawing after the Ctrl+Z (its "nothing to undo" gone) is the drawing before it, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/surface.h"
#include "tests/support/headless_script.h"
#include "tests/support/png_surface.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Window pixels of the runner's 1024 x 768 window.
constexpr char TO_DRAWING[] = "click 444 31\nwait 1000\n";
// A new inch job's rectangle (1,1)-(3,2), typed (one undo step: the rectangle added), and saved
// as plate.job; the save's notice, which a key closes, has gone.
constexpr char RECTANGLE_SAVED[] =
    "wait 300\nmove 200 500\ntype 1,1\nkey Enter\ntype 3,1\nkey Enter\ntype 3,2\nkey Enter\n"
    "type 1,2\nkey Enter\ntype c\nkey Enter\nwait 300\nkey Ctrl+S\nwait 300\ntype plate\n"
    "key Enter\nwait 1500\n";
// The Drawing page before and after its undo, long enough after it for its timed "nothing to
// undo" to go.
constexpr char UNDO_BETWEEN_PICTURES[] =
    "move 200 500\nwait 600\npng before\nkey Ctrl+Z\nwait 1500\npng after\n";
// A job without a name saved as after.job (the undo marked it changed).
constexpr char SAVE_AS_AFTER[] = "key Ctrl+S\nwait 300\ntype after\nkey Enter\nwait 1500\n";

// The drawing area of the Drawing page in the runner's window: under the page's buttons, left of
// its side panel, above the mouse strip.
constexpr int DRAWING_LEFT = 0, DRAWING_TOP = 92, DRAWING_RIGHT = 750, DRAWING_BOTTOM = 715;

// The number of drawing pixels that differ between the two pictures, or -1 when one cannot be
// read.
long differing_drawing_pixels(const fs::path& a_png, const fs::path& b_png) {
  Surface a;
  Surface b;
  if (!load_png_surface(a_png, &a) || !load_png_surface(b_png, &b) || a.width != b.width ||
      a.height != b.height || a.width < DRAWING_RIGHT || a.height < DRAWING_BOTTOM)
    return -1;
  long differing = 0;
  for (int y = DRAWING_TOP; y < DRAWING_BOTTOM; ++y)
    for (int x = DRAWING_LEFT; x < DRAWING_RIGHT; ++x) {
      const size_t at = static_cast<size_t>(y) * a.width + x;
      if (a.pixels[at] != b.pixels[at]) ++differing;
    }
  return differing;
}

struct Route {
  const char* name;
  const char* steps;  // from the Drawing page with plate.job open, to the Drawing page
  const char* save;   // the save of the job that took its place
};

const Route ROUTES[] = {
    {"New", "key Alt+f\nwait 300\nkey n\nwait 600\n", SAVE_AS_AFTER},
    {"Open", "key Alt+f\nwait 300\nkey o\nwait 500\ntype plate\nkey Enter\nwait 600\n",
     "key Ctrl+S\nwait 1500\n"},
    {"Staircase accepted",
     "click 764 31\nwait 600\nclick 262 265\nwait 600\ntype 60\nkey Enter\nwait 1000\n"
     "click 753 40\nwait 5000\n",
     SAVE_AS_AFTER},
};

class JobReplaced : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = make_test_folder("brenvik_job_replaced"); }
  void TearDown() override {
    if (!HasFailure() && std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr)
      fs::remove_all(folder_);
  }

  fs::path folder_;
};

TEST_F(JobReplaced, AnUndoFindsNoStepOfTheJobBefore) {
  for (const Route& route : ROUTES) {
    SCOPED_TRACE(route.name);
    const fs::path run = folder_ / route.name;
    fs::create_directories(run / "out");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, run / "program");
    const std::string script = std::string(RECTANGLE_SAVED) + route.steps + TO_DRAWING +
                               UNDO_BETWEEN_PICTURES + route.save + "close\n";
    const int status = run_headless_script(run, run / "program", run / "out", script);
    EXPECT_EQ(status, 0) << read_file_bytes((run / "out" / "stderr.txt").string());
    EXPECT_EQ(differing_drawing_pixels(run / "out" / "before.png", run / "out" / "after.png"), 0)
        << "the undo changed the drawing: a step of the job before acted on the one that "
           "replaced it; the pictures are in "
        << (run / "out").string();
  }
}

}  // namespace

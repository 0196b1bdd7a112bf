// The README's first job, replayed as a newcomer follows it: each numbered step's keys and clicks
// on the headless program, from factory settings to the saved NC program, which the machine's
// own interpreter then reads back. The steps here and the README's are held together: every key
// a README step names is pressed by that step's script, so neither drifts from the other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/shell/first_job_steps.h"
#include "tests/support/headless_script.h"
#include "tests/support/help_keys.h"
#include "tests/support/judge.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(FirstJob, EachReadmeStepIsTheJourneysStep) {
  const std::vector<std::string> steps = readme_first_job_steps();
  ASSERT_EQ(steps.size(), std::size(FIRST_JOB_STEPS));
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(steps[k]);
    const std::set<std::string> pressed = keys_pressed_by(FIRST_JOB_STEPS[k]);
    for (const std::string& key : named_keys(steps[k])) {
      // Ctrl+N is named to say it is not the key for a new job.
      if (key == "Ctrl+N") continue;
      EXPECT_EQ(pressed.count(key), 1u)
          << "the README names `" << key << "`, the journey does not press it";
    }
  }
}

TEST(FirstJob, TheReadmesFirstJobGivesTheProgramItDescribes) {
  std::string why;
  if (!rs274::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  const fs::path folder = make_test_folder("brenvik_first_job");
  fs::create_directories(folder / "work");
  copy_program_data_files(BRENVIK_PROGRAM_DIR, folder / "program");
  std::string script;
  for (const char* step : FIRST_JOB_STEPS) script += step;
  ASSERT_EQ(run_headless_script(folder / "work", folder / "program", folder, script + "close\n"),
            0)
      << read_file_bytes((folder / "stderr.txt").string());
  const fs::path program = folder / "program" / "plate7.NC";
  ASSERT_TRUE(fs::exists(program)) << "the program was not saved where the README says";
  ASSERT_TRUE(fs::exists(folder / "work" / "plate7.job"));
  judge_first_job(program, folder / "work" / "plate7.job", folder);
  if (!HasFailure() && std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder);
}

// A rectangle's sizes are typed in its form's "Height:" and "Length:" rows, as the README's
// plate is (100 high, 200 long); its page, opened on its bottom edge, shows each under the word
// the README quotes for the form, whichever kind of rectangle it is.
TEST(FirstJob, ARectanglesPageNamesItsSizesAsItsFormDoes) {
  struct Shape {
    const char* name;
    std::string draw;  // from the Drawing page to the rectangle, fitted to the view
  };
  std::string rounded = FIRST_JOB_STEPS[1];
  // The rounded rectangle's form is the rectangle's with a corner radius.
  rounded.replace(rounded.find("key r\n"), 6, "key o\n");
  rounded.replace(rounded.find("click 868 110"), 0, "click 943 430\ntype 5\nkey Enter\n");
  const Shape shapes[] = {{"rectangle", FIRST_JOB_STEPS[1]}, {"rounded rectangle", rounded}};
  const std::string plate_step = readme_first_job_steps().at(1);
  for (const char* label : {"\"Height:\"", "\"Length:\""})
    EXPECT_NE(plate_step.find(label), std::string::npos) << "the README does not name " << label;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const fs::path folder = make_test_folder("brenvik_rectangle_words");
    fs::create_directories(folder / "work");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder / "program");
    const std::string script = std::string(FIRST_JOB_STEPS[0]) + shape.draw +
                               "move 300 564\nwait 500\nkey e\nwait 800\ndump page\n"
                               "key Esc\nwait 300\nkey Esc\nwait 300\nclose\nwait 500\nkey d\n";
    ASSERT_TRUE(ended_by_itself(run_headless_script(folder / "work", folder / "program", folder, script)))
        << read_file_bytes((folder / "stderr.txt").string());
    const std::string page = read_file_bytes((folder / "page.txt").string());
    EXPECT_EQ(dump_value_after(page, "Height:"), "100") << page;
    EXPECT_EQ(dump_value_after(page, "Length:"), "200") << page;
    if (!HasFailure() && std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder);
  }
}

}  // namespace

// The Drawing page's Show button in the whole program (brenvik-headless, 1024 x 768): its check
// list shows every choice whole, each box as the settings stand, before the first key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// The box glyphs as a dump writes them: checked, not checked.
constexpr char CHECKED[] = "\u241b\u241c";
constexpr char UNCHECKED[] = "\u241e\u241f";

TEST(ShowMenuScript, EveryChoiceStandsWholeWithItsBoxAsTheSettingsAre) {
  const fs::path folder = make_test_folder("brenvik_show_menu");
  copy_program_data_files(BRENVIK_PROGRAM_DIR, folder / "program");
  // The Drawing tab, then the Show button.
  ASSERT_EQ(run_headless_script(folder, folder / "program", folder,
                                "move 5 400\nwait 100\nclick 445 30\nwait 300\nclick 358 70\n"
                                "wait 300\ndump show\nkey Escape\nwait 200\nclose\n"),
            0)
      << read_file_bytes((folder / "stderr.txt").string());
  const std::string show = read_file_bytes((folder / "show.txt").string());
  // A fresh program shows the items, the template and the side panel; text frames are off.
  struct Case {
    const char* label;
    const char* box;
  };
  const Case cases[] = {
      {"Text items", CHECKED},  {"Other items", CHECKED},  {"Template", CHECKED},
      {"Side panel", CHECKED},  {"Text frames", UNCHECKED}, {"Tool circles at the nodes", UNCHECKED},
  };
  for (const Case& c : cases)
    EXPECT_NE(show.find(std::string(c.box) + c.label), std::string::npos) << c.label << "\n" << show;
  if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder);
}

}  // namespace

// Each home's check that reads statements: a bypass spelled any of the ways a developer writes
// it, planted at the end of a program file of the real tree, fails the check with that file and
// the planted line; the home tests hold the tree as it stands. The homes held by what the
// compiler sees keep their plants in tests/tools/home_plants.py.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/home_checks.h"

namespace {

struct Plant {
  const char* what;
  std::string (*check)(const SourceTree&);
  const char* file;
  const char* code;  // the line the check must name carries the mark HERE
};

const Plant PLANTS[] = {
    {"pi from an arc tangent", check_home_pi, "commands/align_items.cpp",
     "double planted() {\n"
     "  return 4.0 * std::atan(1.0); /*HERE*/\n"
     "}\n"},
    {"pi from an arc sine", check_home_pi, "commands/align_items.cpp",
     "const double planted_half_turn = 2.0 * std::asin(1.0); /*HERE*/\n"},
    {"a hand's button pushed by hand", check_home_hand_buttons, "commands/align_items.cpp",
     "void planted(int button, bool down) {\n"
     "  push_input_code(mouse_button_code(button, down)); /*HERE*/\n"
     "}\n"},
    {"the caret flag by its value", check_home_number_click, "commands/align_items.cpp",
     "uint32_t planted(uint32_t flags) {\n"
     "  return flags | 0x8000; /*HERE*/\n"
     "}\n"},
    {"the system's temp folder by its macro", check_home_run_folder, "commands/align_items.cpp",
     "std::string planted() {\n"
     "  return std::string(P_tmpdir) + \"/work\"; /*HERE*/\n"
     "}\n"},
    {"the shared memory folder", check_home_run_folder, "commands/align_items.cpp",
     "const char* const PLANTED_FOLDER = \"/dev/shm/brenvik\"; /*HERE*/\n"},
    {"a main's head over two lines", check_home_program_main, "commands/align_items.cpp",
     "int\n"
     "main() { /*HERE*/\n"
     "  return 0;\n"
     "}\n"},
    {"a listed-tool home of its own", check_home_listed_tool_makers, "commands/align_items.cpp",
     "class ListedToolHome { /*HERE*/\n"
     " public:\n"
     "  static ListedToolNumber planted() { return ListedToolNumber(int16_t{7}); }\n"
     "};\n"},
    {"the tests' maker in the program", check_home_listed_tool_makers, "commands/align_items.cpp",
     "void planted(CamToolBlock* block) {\n"
     "  block->tool_number = ListedToolNumberForTests::make(7); /*HERE*/\n"
     "}\n"},
    {"a typed number passed off as stored bytes", check_home_listed_tool_makers,
     "commands/align_items.cpp",
     "void planted(CamToolBlock* block, int16_t typed) {\n"
     "  const uint8_t bytes[2] = {uint8_t(typed), uint8_t(typed >> 8)};\n"
     "  block->tool_number = read_stored_tool_number(bytes); /*HERE*/\n"
     "}\n"},
    {"a higher layer's function declared by hand", check_home_layers, "geometry/polyline_ends.cpp",
     "int16_t save_job_file(int arg, TextLine* window, int copy); /*HERE*/\n"
     "void planted() { save_job_file(0, nullptr, 0); }\n"},
};

// The tree's tables (its macros, aliases, constants and functions) and headers, with the one
// program file among them: the checks run in a moment, and the plant is all they can name there.
SourceTree planted_tree(const SourceTree& tree, const std::string& file, const std::string& text) {
  SourceTree planted = replace_source_file(tree, file, text);
  std::erase_if(planted.files, [&](const auto& f) {
    return f->path != file && f->path.compare(f->path.size() - 2, 2, ".h") != 0;
  });
  return planted;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(HomePlants, EveryPlantedBypassIsNamedWithItsFileAndLine) {
  const SourceTree& tree = program_tree();
  for (const Plant& plant : PLANTS) {
    std::string text = read_text(tree.root + "/" + plant.file);
    ASSERT_FALSE(text.empty()) << plant.file;
    if (text.back() != '\n') text += '\n';
    const std::string code = plant.code;
    const std::size_t mark = code.find("/*HERE*/");
    ASSERT_NE(mark, std::string::npos) << plant.what;
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n') +
                                          std::count(code.begin(), code.begin() + static_cast<long>(mark), '\n'));
    const std::string report = plant.check(planted_tree(tree, plant.file, text + code));
    const std::string named = std::string(plant.file) + ":" + std::to_string(line) + ":";
    EXPECT_NE(report.find(named), std::string::npos)
        << plant.what << ": " << named << " not named in:\n" << report;
  }
}

// What only looks like a bypass, planted the same way, leaves the check quiet.
TEST(HomePlants, LookAlikesOfABypassAreLeftAlone) {
  struct LookAlike {
    const char* what;
    std::string (*check)(const SourceTree&);
    const char* code;
  };
  const LookAlike cases[] = {
      {"a full turn less a hair", check_home_pi,
       "bool planted(double sweep) { return sweep > 6.2830853; }\n"},
      {"an arc tangent of a value", check_home_pi,
       "double planted(double y, double x) { return 2.0 * std::atan2(y, x); }\n"},
  };
  const SourceTree& tree = program_tree();
  const std::string file = "commands/align_items.cpp";
  const std::string text = read_text(tree.root + "/" + file);
  for (const LookAlike& c : cases) {
    const std::string report = c.check(planted_tree(tree, file, text + "\n" + c.code));
    EXPECT_EQ(report.find(file + ":"), std::string::npos) << c.what << ":\n" << report;
  }
}

}  // namespace

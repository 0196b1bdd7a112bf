// Each home's check reads statements as the compiler does: a bypass spelled any of the ways a
// developer writes it, planted at the end of a program file of the real tree, fails the check
// with that file and the planted line; the home tests hold the tree as it stands.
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
    {"fopen's mode on the next line", check_home_save, "commands/align_items.cpp",
     "void planted(const std::string& p) {\n"
     "  FILE* f = std::fopen(p.c_str(), /*HERE*/\n"
     "                       \"wb\");\n"
     "  std::fclose(f);\n"
     "}\n"},
    {"fopen with a mode variable", check_home_save, "commands/align_items.cpp",
     "void planted(const char* p) {\n"
     "  const char* mode = \"wb\";\n"
     "  FILE* f = fopen(p, mode); /*HERE*/\n"
     "}\n"},
    {"the file system's copy", check_home_save, "commands/align_items.cpp",
     "void planted(const std::string& a, const std::string& b) {\n"
     "  std::filesystem::copy_file(a, b); /*HERE*/\n"
     "}\n"},
    {"the file system's copy through an alias", check_home_save, "commands/align_items.cpp",
     "namespace files = std::filesystem;\n"
     "void planted(const files::path& a, const files::path& b) {\n"
     "  files::copy_file(a, b); /*HERE*/\n"
     "}\n"},
    {"freopen", check_home_save, "commands/align_items.cpp",
     "void planted(const char* p) { std::freopen(p, \"w\", stdout); /*HERE*/ }\n"},
    {"a shell's mv", check_home_save, "commands/align_items.cpp",
     "void planted() {\n"
     "  std::system(\"mv a b\"); /*HERE*/\n"
     "}\n"},
    {"a macro around fopen", check_home_save, "commands/align_items.cpp",
     "#define OPEN_FOR_WRITING(path) std::fopen(path, \"wb\")\n"
     "void planted(const char* p) {\n"
     "  FILE* f = OPEN_FOR_WRITING(p); /*HERE*/\n"
     "}\n"},
    {"a string stream's number", check_home_number, "commands/align_items.cpp",
     "double planted(const std::string& typed) {\n"
     "  double v = 0;\n"
     "  std::istringstream(typed) >> v; /*HERE*/\n"
     "  return v;\n"
     "}\n"},
    {"the unit factor in two literals", check_home_units, "commands/align_items.cpp",
     "double planted(double inches) {\n"
     "  return inches * 2.54 * 10.0; /*HERE*/\n"
     "}\n"},
    {"the unit factor divided out", check_home_units, "commands/align_items.cpp",
     "constexpr double PLANTED_FACTOR = 254.0 / 10.0; /*HERE*/\n"},
    {"a tool number stepped", check_home_listed_tool, "commands/align_items.cpp",
     "void planted(CamToolBlock* block) {\n"
     "  ++block->tool_number; /*HERE*/\n"
     "}\n"},
    {"a tool number added to", check_home_listed_tool, "commands/align_items.cpp",
     "void planted(CamToolBlock* block) {\n"
     "  block->tool_number += 1; /*HERE*/\n"
     "}\n"},
    {"bytes copied into a tool number", check_home_listed_tool, "commands/align_items.cpp",
     "void planted(CamToolBlock* block, int16_t n) {\n"
     "  std::memcpy(&block->tool_number, &n, sizeof n); /*HERE*/\n"
     "}\n"},
    {"a whole tool block assigned", check_home_listed_tool, "commands/align_items.cpp",
     "void planted(CamParams* params) {\n"
     "  params->finishing = CamToolBlock{1.0f, 0, 100, 0, 0, 0, 7}; /*HERE*/\n"
     "}\n"},
    {"a word letter joined to a number's text", check_home_nc_words, "commands/align_items.cpp",
     "std::string planted(double x) {\n"
     "  return \"X\" + std::to_string(x); /*HERE*/\n"
     "}\n"},
    {"a word letter handed to %c", check_home_nc_words, "commands/align_items.cpp",
     "void planted(char* b, size_t n, double x) {\n"
     "  std::snprintf(b, n, \"%c%.3f\",\n"
     "                'X', x); /*HERE*/\n"
     "}\n"},
    {"a word letter streamed", check_home_nc_words, "commands/align_items.cpp",
     "void planted(std::ostream& s, double f) {\n"
     "  s << 'F' << f; /*HERE*/\n"
     "}\n"},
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
      {"a file opened to read", check_home_save,
       "void planted(const char* p) { FILE* f = std::fopen(p,\n \"rb\"); std::fclose(f); }\n"},
      {"the algorithm remove", check_home_save,
       "void planted(std::string& t) { t.erase(std::remove(t.begin(), t.end(), 'x'), t.end()); }\n"},
      {"a member named remove or unlink", check_home_save,
       "void planted(Index* index, Run& run) { index->remove(1); run.unlink(2); }\n"},
      {"a variable named copy", check_home_save,
       "void planted(const char* text) { std::string copy(text); use(copy); }\n"},
      {"a local function named unlink", check_home_save,
       "void planted(LineList* l, TextLine* t) { auto unlink = [](LineList*, TextLine*) {}; unlink(l, t); }\n"},
      {"a descriptor opened to read", check_home_save,
       "int planted(const char* p) { return ::open(p, O_RDONLY | O_CLOEXEC); }\n"},
      {"the factor's home by name", check_home_units,
       "double planted(double inches) { return inches * MILLIMETRES_PER_INCH; }\n"},
      {"numbers near the factor", check_home_units,
       "double planted() { return 125.4 + 25.45 + 254; }\n"},
      {"a full turn less a hair", check_home_pi,
       "bool planted(double sweep) { return sweep > 6.2830853; }\n"},
      {"an arc tangent of a value", check_home_pi,
       "double planted(double y, double x) { return 2.0 * std::atan2(y, x); }\n"},
      {"a letter worked out", check_home_nc_words,
       "char planted(int drive) { return static_cast<char>('A' + drive); }\n"},
      {"a tool number cleared", check_home_listed_tool,
       "void planted(CamToolBlock* block) { block->tool_number = 0; }\n"},
      {"a tool block copied from another", check_home_listed_tool,
       "void planted(CamParams* p, const CamParams& q) { p->finishing = q.finishing; }\n"},
      {"a string stream read into a word", check_home_number,
       "void planted(const std::string& t) { std::istringstream words(t); std::string w; words >> w; }\n"},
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

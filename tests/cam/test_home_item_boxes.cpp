// The boxes of an item's links are a cache that the files do not keep: an item read from a job,
// imported or made by an engine has them only where someone worked them out. In the engines
// (the machining, the NC output, the job files, the import, the text), which run on items read
// from a file without the window in between, every reading of the stored boxes is done right
// after working them out (item_bounding_boxes on the same item, within the lines before), or
// stands in the list below with why. A reading that trusts boxes nobody made judged a pocket
// read from a file to lie at the origin, and milled raised letters away without a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/source_scan.h"

namespace {

// The folders of the engines, which reach items read from files without the window.
constexpr const char* ENGINE_FOLDERS[] = {"cam/", "nc/", "job/", "import/", "text/", "store/",
                                          "records/"};
// How far before a reading its boxes must have been worked out.
constexpr int LINES_BEFORE = 3;

bool in_engine(const std::string& file) {
  for (const char* folder : ENGINE_FOLDERS)
    if (file.rfind(folder, 0) == 0) return true;
  return false;
}

// The file's lines as the compiler reads them (comments and literals blanked).
std::vector<std::string> code_lines(const std::string& file) {
  std::ifstream in(std::string(BRENVIK_SOURCE_DIR "/") + file, std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream text(blank_comments(source, ScanText::CODE));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

TEST(HomeItemBoxes, EveryEngineReadingOfStoredBoxesWorksThemOutFirst) {
  const std::regex reads_boxes(
      R"(\b(item_extents|grow_box_by_item|grow_box_by_link|grow_box_by_spline_run|)"
      R"(working_items_extents|link_boxes_overlap)\s*\(|(\.|->)box_(min|max)\b)");
  std::vector<SourceMatch> unworked;
  int readings = 0;
  for (const SourceMatch& match : find_in_program_sources(reads_boxes)) {
    if (!in_engine(match.file)) continue;
    ++readings;
    const std::vector<std::string> lines = code_lines(match.file);
    bool worked_out = false;
    for (int k = std::max(1, match.line - LINES_BEFORE); k <= match.line; ++k)
      worked_out = worked_out || lines[static_cast<size_t>(k - 1)].find("item_bounding_boxes(") !=
                                     std::string::npos;
    if (!worked_out) unworked.push_back(match);
  }
  // The scan still finds the readings it is about.
  EXPECT_GE(readings, 3);
  const std::vector<AllowedPlace> allowed = {};
  const std::string bypasses = list_bypasses(unworked, allowed);
  EXPECT_TRUE(bypasses.empty())
      << "Stored link boxes read in an engine without working them out first:\n"
      << bypasses;
}

}  // namespace

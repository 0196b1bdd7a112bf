// The boxes of an item's links are a cache that the files do not keep: an item read from a job,
// imported or made by an engine has them only where someone worked them out. In the engines
// (the machining, the NC output, the job files, the import, the text), which run on items read
// from a file without the window in between, every reading of the stored boxes is done right
// after working them out (item_bounding_boxes on the same item, within the statements before), or
// stands in the list below with why. A reading that trusts boxes nobody made judged a pocket
// read from a file to lie at the origin, and milled raised letters away without a word.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/home_checks.h"

namespace {

// The folders of the engines, which reach items read from files without the window.
constexpr const char* ENGINE_FOLDERS[] = {"cam/", "nc/", "job/", "import/", "text/", "store/",
                                          "records/"};
// How many statements before a reading its boxes must have been worked out.
constexpr std::size_t STATEMENTS_BEFORE = 3;

bool in_engine(const std::string& file) {
  for (const char* folder : ENGINE_FOLDERS)
    if (file.rfind(folder, 0) == 0) return true;
  return false;
}

bool calls(const Statement& s, const char* name) {
  for (std::size_t k = 0; k + 1 < s.tokens.size(); ++k)
    if (s.tokens[k].text == name && s.tokens[k + 1].text == "(") return true;
  return false;
}

int g_readings = 0;  // of the last check: the check still finds the readings it is about

}  // namespace

std::string check_home_item_boxes(const SourceTree& tree) {
  const std::regex reads_boxes(
      R"(^(item_extents|grow_box_by_item|grow_box_by_link|grow_box_by_spline_run|)"
      R"(working_items_extents|link_boxes_overlap)$)");
  std::vector<SourceMatch> unworked;
  g_readings = 0;
  for (const auto& file : tree.files) {
    if (!in_engine(file->path)) continue;
    for (std::size_t i = 0; i < file->statements.size(); ++i) {
      const Statement& s = file->statements[i];
      const std::vector<Token>& t = s.tokens;
      for (std::size_t k = 0; k < t.size(); ++k) {
        const bool call = t[k].kind == TokenKind::WORD && k + 1 < t.size() && t[k + 1].text == "(" &&
                          std::regex_match(t[k].text, reads_boxes) && !is_declared_here(t, k);
        const bool field = (t[k].text == "box_min" || t[k].text == "box_max") && k > 0 &&
                           (t[k - 1].text == "." || t[k - 1].text == "->");
        if (!call && !field) continue;
        ++g_readings;
        bool worked_out = false;
        for (std::size_t back = 0; back <= STATEMENTS_BEFORE && back <= i && !worked_out; ++back) {
          const Statement& before = file->statements[i - back];
          if (before.place != s.place) break;
          worked_out = calls(before, "item_bounding_boxes");
        }
        if (!worked_out) unworked.push_back(match_at(*file, s, t[k].line));
      }
    }
  }
  return list_bypasses(unworked, {});
}

TEST(HomeItemBoxes, EveryEngineReadingOfStoredBoxesWorksThemOutFirst) {
  const std::string report = check_home_item_boxes(program_tree());
  EXPECT_GE(g_readings, 3);
  EXPECT_TRUE(report.empty()) << "Stored link boxes read in an engine without working them out first:\n"
                              << report;
}

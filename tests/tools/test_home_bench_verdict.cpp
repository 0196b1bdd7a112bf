// Every bench ends by saying whether it met its goal: report_verdict prints its one verdict line
// (met, MISSED or FAILED, with the goal) and gives the exit status a script reads. A bench's main
// that returns a status of its own making (a 0 or a 2, a choice between them, bench_status), or
// never calls report_verdict, is named with its file and line; giving up with 1 where the bench
// could not run at all is its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/home_checks.h"

namespace {

bool is_bench_program(const std::string& path) {
  return path.rfind("bench/bench_", 0) == 0 && path.ends_with(".cpp");
}

bool names(const Statement& s, const char* word) {
  for (const Token& t : s.tokens)
    if (t.text == word) return true;
  return false;
}

// A return of main that makes an exit status of its own: a bench_status or a goal's constant,
// a literal status other than the 1 of a bench that could not run, or a choice between two.
// Returns of the lambdas a main holds give their figures, never a literal status.
bool makes_own_status(const Statement& s) {
  const std::vector<Token>& t = s.tokens;
  if (t.empty() || t[0].text != "return") return false;
  for (std::size_t k = 1; k < t.size(); ++k) {
    const std::string& w = t[k].text;
    if (w == "bench_status" || w == "BENCH_MET" || w == "BENCH_MISSED") return true;
    const bool status = w == "0" || w == "2";
    if (status && (k == 1 || t[k - 1].text == "?" || t[k - 1].text == ":")) return true;
  }
  return false;
}

std::string check_bench_verdict(const SourceTree& tree) {
  std::vector<SourceMatch> found;
  for (const auto& file : tree.files) {
    if (!is_bench_program(file->path)) continue;
    for (const FunctionBody& f : file->functions) {
      if (f.qualified != "main" || f.first >= f.end) continue;
      bool verdict = false;
      for (std::size_t i = f.first; i < f.end; ++i) {
        const Statement& s = file->statements[i];
        const bool reports = names(s, "report_verdict");
        verdict = verdict || reports;
        if (!reports && makes_own_status(s)) found.push_back(match_at(*file, s, s.line));
      }
      if (!verdict) found.push_back(match_at(*file, file->statements[f.first], f.line));
    }
  }
  return list_bypasses(found, {});
}

const SourceTree& bench_tree() {
  static const SourceTree tree = read_source_tree(BRENVIK_SOURCE_DIR, {"bench"});
  return tree;
}

}  // namespace

TEST(HomeBenchVerdict, EveryBenchEndsWithItsVerdict) {
  const std::string report = check_bench_verdict(bench_tree());
  EXPECT_EQ(report, "") << report;
}

// A main that works its exit status out itself, as benches once did, and one that never says.
TEST(HomeBenchVerdict, AStatusOfItsOwnIsNamed) {
  const SourceTree planted = replace_source_file(
      bench_tree(), "bench/bench_planted.cpp",
      "#include <cstdio>\n"
      "int main() {\n"
      "  const double redraw = 3.0;\n"
      "  if (redraw < 0) return 1;\n"
      "  std::printf(\"redraw %.1f ms (goal 4 ms)\\n\", redraw);\n"
      "  return redraw < 4 ? 0 : 2;\n"
      "}\n");
  const std::string report = check_bench_verdict(planted);
  EXPECT_NE(report.find("bench/bench_planted.cpp:6"), std::string::npos) << report;
  EXPECT_EQ(report.find("bench/bench_planted.cpp:4"), std::string::npos) << report;
  EXPECT_NE(report.find("bench/bench_planted.cpp:2"), std::string::npos) << report;
  const SourceTree status_call = replace_source_file(
      bench_tree(), "bench/bench_planted.cpp",
      "int main() {\n"
      "  const bool met = true;\n"
      "  report_verdict(true, met, \"a goal\");\n"
      "  return bench_status(true,\n"
      "                      met);\n"
      "}\n");
  EXPECT_NE(check_bench_verdict(status_call).find("bench/bench_planted.cpp:4"), std::string::npos)
      << check_bench_verdict(status_call);
}

// Every working file of a run lives in the run's own folder (run_folder, platform/files.h): no
// code makes a temporary name anywhere else (tmpnam, mkstemp, a "/tmp" path, the system's temp
// folder) or reads the temp variables itself.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "tests/support/source_scan.h"

namespace {

const char* const TEMP_NAME_PATTERN =
    R"re(\b(tmpnam|tempnam|mkstemps?|mkostemps?|mkdtemp|tmpfile)\s*\(|"/(var/)?tmp\b|temp_directory_path|\btemp_folder\s*\(|getenv\s*\(\s*"(TMP|TEMP|TMPDIR)")re";

const std::vector<AllowedPlace> ALLOWED = {
    {"platform/files.cpp", "the home: the temp folder is read and the run's folder made there"},
    {"platform/files.h", "declares the temp folder the run's folder is made in"},
    {"platform/printing.cpp", "names the temp folder in the words of a run folder it could not make"},
    {"cam/toolpath_engine.cpp", "names the temp folder in the words of a run folder it could not make"},
    {"import/import_tool.cpp", "names the temp folder in the words of a run folder it could not make"},
    {"shell/startup.cpp", "keeps the temp folder's name in the start-up record the design shows"},
    {"print/email.cpp", "a saved mail is the user's own file: the temp folder stands in for a missing home"},
    {"print/page_geometry.cpp", "a PDF is the user's own file: the temp folder stands in for a missing home"},
};

TEST(HomeRunFolder, NoTemporaryNameIsMadeOutsideTheRunsFolder) {
  EXPECT_EQ(list_bypasses(find_in_program_sources(std::regex(TEMP_NAME_PATTERN),
                                                  ScanText::CODE_AND_STRINGS),
                          ALLOWED),
            "")
      << "make working files with create_run_file or run_file_path (platform/files.h), or add "
         "the place to the allow-list with its reason";
}

TEST(HomeRunFolder, ThePatternFindsEachWayOfMakingATemporaryName) {
  const std::regex pattern(TEMP_NAME_PATTERN);
  for (const char* code : {"mkstemp(name.data());", "std::tmpnam(buffer);", R"(path = "/tmp/x";)",
                           "fs::temp_directory_path();", "temp_folder() + name",
                           R"(std::getenv("TMPDIR"))"})
    EXPECT_TRUE(std::regex_search(code, pattern)) << code;
  for (const char* code : {"run_file_path(name);", "create_run_file(name, &path);",
                           "g_startup.temp_folder = x;", R"(path = "/tmpl";)"})
    EXPECT_FALSE(std::regex_search(code, pattern)) << code;
}

}  // namespace

// The program reaches the system (POSIX, SDL, FreeType, cairo, the image libraries, CUPS) through
// platform/ alone: outside it a source includes the C++ standard library and the program's own
// headers, nothing else. A source that includes another header fails here with its file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/source_scan.h"

namespace {

// The headers of the C++ standard library, the C library's among them in their <cname> form.
const std::set<std::string> STANDARD_HEADERS = {
    "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "cassert", "cctype",
    "cerrno", "cfenv", "cfloat", "charconv", "chrono", "cinttypes", "climits", "clocale", "cmath",
    "codecvt", "compare", "complex", "concepts", "condition_variable", "coroutine", "csetjmp",
    "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring", "ctime", "cuchar",
    "cwchar", "cwctype", "deque", "exception", "execution", "expected", "filesystem", "format",
    "forward_list", "fstream", "functional", "future", "initializer_list", "iomanip", "ios",
    "iosfwd", "iostream", "istream", "iterator", "latch", "limits", "list", "locale", "map",
    "memory", "memory_resource", "mutex", "new", "numbers", "numeric", "optional", "ostream",
    "queue", "random", "ranges", "ratio", "regex", "scoped_allocator", "semaphore", "set",
    "shared_mutex", "source_location", "span", "sstream", "stack", "stdexcept", "stop_token",
    "streambuf", "string", "string_view", "syncstream", "system_error", "thread", "tuple",
    "type_traits", "typeindex", "typeinfo", "unordered_map", "unordered_set", "utility",
    "valarray", "variant", "vector", "version",
};

TEST(HomeSystemHeaders, OnlyThePlatformIncludesTheSystemsHeaders) {
  // Angle brackets name a library; quotes must name a file of the program's own tree.
  const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<SourceMatch> outside;
  for (const SourceMatch& match :
       find_in_program_sources(include, ScanText::CODE_AND_STRINGS)) {
    std::smatch parts;
    if (!std::regex_search(match.text, parts, include)) continue;
    const std::string name = parts[2];
    const bool ours = parts[1] == "\"" &&
                      std::filesystem::is_regular_file(std::string(BRENVIK_SOURCE_DIR "/") + name);
    if (!ours && STANDARD_HEADERS.count(name) == 0) outside.push_back(match);
  }
  const std::vector<AllowedPlace> allowed = {
      {"platform/", "the one layer that calls the system"},
      {"print/window_image.cpp",
       "<emmintrin.h>: the processor's vector instructions that pack a band, no service of the "
       "system"},
      {"store/line_nodes.cpp",
       "<sanitizer/asan_interface.h>: the compiler's address sanitizer, told which freed line "
       "nodes to watch; no service of the system, and nothing in a plain build"},
      {"tools/make_interface_font.cpp",
       "a generator the build runs: it reads the system's bitmap fonts through FreeType into the "
       "program's font file, and is no part of the program"},
  };
  EXPECT_EQ(list_bypasses(outside, allowed), "");
}

}  // namespace

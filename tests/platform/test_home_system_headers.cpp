// The program reaches the system (POSIX, SDL, FreeType, cairo, the image libraries, CUPS) through
// platform/ alone: outside it a source includes the C++ standard library and the program's own
// headers, nothing else. A source that includes another header fails here with its file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/home_checks.h"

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

}  // namespace

// Outside functions, an include's "place" is the header it names.
std::string check_home_system_headers(const SourceTree& tree) {
  std::vector<SourceMatch> outside;
  for (const auto& file : tree.files)
    for (const Include& include : file->includes) {
      // Angle brackets name a library; quotes must name a file of the program's own tree.
      const bool ours = !include.angled && std::filesystem::is_regular_file(tree.root + "/" + include.name);
      if (ours || STANDARD_HEADERS.count(include.name)) continue;
      if (file->path.rfind("platform/", 0) == 0) continue;  // the one layer that calls the system
      Statement at;
      at.place = include.name;
      outside.push_back(match_at(*file, at, include.line));
    }
  const std::vector<AllowedPlace> allowed = {
      {"print/window_image.cpp", "emmintrin.h",
       "the processor's vector instructions that pack a band, no service of the system"},
      {"store/line_nodes.cpp", "sanitizer/asan_interface.h",
       "the compiler's address sanitizer, told which freed line nodes to watch; no service of the "
       "system, and nothing in a plain build"},
      {"tools/make_interface_font.cpp", "ft2build.h",
       "a generator the build runs: it reads the system's bitmap fonts through FreeType into the "
       "program's font file, and is no part of the program"},
      {"tools/make_interface_font.cpp", "FT_FREETYPE_H", "FreeType's own header, named by its macro"},
  };
  return list_bypasses(outside, allowed);
}

TEST(HomeSystemHeaders, OnlyThePlatformIncludesTheSystemsHeaders) {
  const std::string report = check_home_system_headers(program_tree());
  EXPECT_EQ(report, "") << report;
}

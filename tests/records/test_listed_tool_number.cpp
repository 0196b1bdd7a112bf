// A block's tool number is a type only the listed-tool home and the stored-block reader make:
// every way of writing a plain number into a block fails to compile, while reading, copying and
// clearing stay free; and a stored block reads and writes back byte for byte whatever number it
// holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "records/cam_params.h"
#include "tests/support/test_folder.h"

namespace {

// ---- the stored block --------------------------------------------------------------------------

TEST(ListedToolNumberStored, AnyStoredNumberReadsAndWritesBackByteForByte) {
  // The edges of the two bytes, and a seeded sweep of whole blocks around them: numbers no tool
  // list has (negative, beyond any list) stand as the file holds them.
  std::mt19937 random(124);
  std::vector<int> numbers = {0, 1, -1, 255, 256, 32767, -32768, 29999};
  for (int k = 0; k < 300; ++k)
    numbers.push_back(std::uniform_int_distribution<int>(-32768, 32767)(random));
  for (const int number : numbers) {
    std::array<uint8_t, CAM_TOOL_BLOCK_SIZE> stored;
    for (uint8_t& byte : stored) byte = static_cast<uint8_t>(random());
    stored[22] = static_cast<uint8_t>(number & 0xFF);
    stored[23] = static_cast<uint8_t>((number >> 8) & 0xFF);
    CamToolBlock block;
    read_cam_tool_block(stored.data(), &block);
    EXPECT_EQ(block.tool_number, number);
    std::array<uint8_t, CAM_TOOL_BLOCK_SIZE> written{};
    write_cam_tool_block(block, written.data());
    ASSERT_EQ(written, stored) << "tool number " << number;
  }
}

// ---- what compiles -----------------------------------------------------------------------------

// The program's headers a snippet needs, and what every snippet does around its spelling:
// reads, copies and clears, which must compile, so that a spelling fails by itself.
const char SNIPPET_HEAD[] =
    "#include <bit>\n#include <cstdint>\n#include <cstring>\n#include <tuple>\n#include <utility>\n"
    "#include \"records/cam_params.h\"\n";

std::string snippet_function(int k, const std::string& body) {
  return "int planted" + std::to_string(k) +
         "(CamToolBlock& block, CamToolBlock* p, const CamToolBlock& other) {\n"
         "  int read = block.tool_number;\n"
         "  if (block.tool_number == 0 || p->tool_number > other.tool_number) ++read;\n"
         "  block.tool_number = other.tool_number;\n"
         "  p->tool_number = {};\n"
         "  CamToolBlock copy = other;\n"
         "  copy = block;\n"
         "  read += copy.tool_number;\n"
         "  {\n" + body + "\n  }\n"
         "  return read;\n}\n";
}

struct Compiled {
  bool ok = false;
  std::string errors;  // the compiler's words
};

// Compiles a source as the program's own files are compiled (its warnings are errors).
Compiled compile_source(const std::filesystem::path& folder, const std::string& name,
                        const std::string& source) {
  const std::string path = (folder / name).string();
  Compiled c;
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    c.errors = "cannot write " + path;
    return c;
  }
  std::fputs(source.c_str(), file);
  std::fclose(file);
  const std::string command = std::string(BRENVIK_CXX_COMPILER) +
                              " -std=c++20 -fsyntax-only -fmax-errors=0 -Wall -Wextra -Wpedantic "
                              "-Werror -I" + BRENVIK_SOURCE_DIR + " " + path + " 2>&1";
  FILE* run = popen(command.c_str(), "r");
  if (run == nullptr) {
    c.errors = "the compiler did not start";
    return c;
  }
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, run)) > 0) c.errors.append(buffer, got);
  const int status = pclose(run);
  c.ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return c;
}

// The compiler's errors by line of `name`: "name:LINE:COLUMN: error: ...".
std::map<int, std::string> errors_by_line(const std::string& errors, const std::string& name) {
  std::map<int, std::string> lines;
  std::istringstream in(errors);
  std::string line;
  const std::string head = name + ":";
  // A spelling refused inside a standard template (std::exchange) is named at the line that
  // asked for it, "required from here", after the lines that name the type.
  std::string before;
  while (std::getline(in, line)) {
    const size_t at = line.find(head);
    const bool error = line.find(": error: ") != std::string::npos;
    const bool required = line.find("required from here") != std::string::npos;
    if (at != std::string::npos && (error || required)) {
      const int number = std::atoi(line.c_str() + at + head.size());
      if (number > 0) lines[number] += (required ? before : "") + line + "\n";
    }
    before = at == std::string::npos ? before + line + "\n" : "";
  }
  return lines;
}

struct Spelling {
  const char* what;
  const char* body;
};

// Each a way a number was, or could be, put on a block by hand.
const Spelling REFUSED[] = {
    {"a number assigned", "block.tool_number = 7;"},
    {"a short assigned", "block.tool_number = int16_t{7};"},
    {"a number in braces", "p->tool_number = {7};"},
    {"a number made into one", "block.tool_number = ListedToolNumber(7);"},
    {"a block made with a number", "CamToolBlock made{0, 0, 0, 0, 0, 0, 7};\n  block = made;"},
    {"stepped", "++block.tool_number;"},
    {"added to", "block.tool_number += 1;"},
    {"through a pointer to member",
     "auto member = &CamToolBlock::tool_number;\n  p->*member = 7;"},
    {"through a pointer to a short member",
     "int16_t CamToolBlock::*member = &CamToolBlock::tool_number;\n  p->*member = 7;"},
    {"through a reference", "int16_t& number = block.tool_number;\n  number = 7;"},
    {"through a pointer", "int16_t* number = &block.tool_number;\n  *number = 7;"},
    {"exchanged", "std::exchange(block.tool_number, int16_t{5});"},
    {"swapped", "int16_t number = 5;\n  std::swap(block.tool_number, number);"},
    {"tied", "std::tie(block.tool_number, block.size) = std::make_tuple(int16_t{5}, 1.0f);"},
    {"bytes copied into it",
     "const int16_t seven = 7;\n  std::memcpy(&block.tool_number, &seven, sizeof seven);"},
    {"bytes copied over the block",
     "uint8_t bytes[sizeof block] = {};\n  std::memcpy(p, bytes, sizeof bytes);"},
    {"the block set bytewise", "std::memset(p, 0, sizeof *p);"},
    {"bits cast into one", "block.tool_number = std::bit_cast<ListedToolNumber>(int16_t{7});"},
    {"a union", "union U { ListedToolNumber tool; int16_t number; };\n"
                "  U u;\n  u.number = 7;\n  block.tool_number = u.tool;"},
    {"a union set by its short",
     "union U { int16_t number; ListedToolNumber tool; };\n"
     "  U u{.number = 7};\n  block.tool_number = u.tool;"},
};

// Every spelling in one source, a function each, and the compiler run once: each function's
// spelling must carry an error that names the number's type or the block that holds it (and
// not a slip of the snippet), while the same functions without a spelling compile.
TEST(ListedToolNumberTyping, NoPlainNumberWriteCompiles) {
  const std::filesystem::path folder = make_test_folder("listed_tool_number");
  std::string plain = SNIPPET_HEAD, planted = SNIPPET_HEAD;
  std::vector<std::pair<int, int>> lines;  // each spelling's first and last line
  auto count_lines = [](const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  };
  for (size_t k = 0; k < std::size(REFUSED); ++k) {
    plain += snippet_function(static_cast<int>(k), "");
    const std::string function = snippet_function(static_cast<int>(k), REFUSED[k].body);
    const int first = count_lines(planted) + 1;
    planted += function;
    lines.emplace_back(first, count_lines(planted));
  }
  const Compiled without = compile_source(folder, "plain.cpp", plain);
  const Compiled with = compile_source(folder, "planted.cpp", planted);
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(without.ok) << "reading, copying and clearing must compile:\n" << without.errors;
  const std::map<int, std::string> errors = errors_by_line(with.errors, "planted.cpp");
  for (size_t k = 0; k < std::size(REFUSED); ++k) {
    std::string said;
    for (auto it = errors.lower_bound(lines[k].first);
         it != errors.end() && it->first <= lines[k].second; ++it)
      said += it->second;
    EXPECT_TRUE(said.find("ListedToolNumber") != std::string::npos ||
                said.find("CamToolBlock") != std::string::npos)
        << REFUSED[k].what << " compiles, or fails for another reason:\n"
        << REFUSED[k].body << "\n" << said;
  }
}

}  // namespace

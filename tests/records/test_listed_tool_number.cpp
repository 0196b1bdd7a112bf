// A block's tool number is a type only the listed-tool home and the stored-block reader make:
// every way of writing a plain number into a block fails to compile, while reading, copying and
// clearing stay free; and a stored block reads and writes back byte for byte whatever number it
// holds.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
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

// The snippet's body is one of the spellings; the rest reads, copies and clears, which must
// compile, so that a spelling fails by itself and not by its surroundings.
std::string snippet(const std::string& body) {
  return "#include <bit>\n#include <cstdint>\n#include <cstring>\n"
         "#include \"records/cam_params.h\"\n"
         "int planted(CamToolBlock& block, CamToolBlock* p, const CamToolBlock& other) {\n"
         "  int read = block.tool_number;\n"
         "  if (block.tool_number == 0 || p->tool_number > other.tool_number) ++read;\n"
         "  block.tool_number = other.tool_number;\n"
         "  p->tool_number = {};\n"
         "  CamToolBlock copy = other;\n"
         "  copy = block;\n"
         "  read += copy.tool_number;\n" +
         body +
         "\n  return read;\n}\n";
}

struct Compiled {
  bool ok = false;
  std::string errors;
};

// Compiles each snippet as the program's own files are compiled (its warnings are errors), all
// at once: each compile is a process of its own, started before the first is waited for.
std::vector<Compiled> compile_all(const std::vector<std::string>& sources) {
  const std::filesystem::path folder = make_test_folder("listed_tool_number");
  std::vector<FILE*> runs;
  for (size_t k = 0; k < sources.size(); ++k) {
    const std::string path = (folder / ("snippet" + std::to_string(k) + ".cpp")).string();
    FILE* file = std::fopen(path.c_str(), "w");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return {};
    std::fputs(sources[k].c_str(), file);
    std::fclose(file);
    const std::string command = std::string(BRENVIK_CXX_COMPILER) +
                                " -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I" +
                                BRENVIK_SOURCE_DIR + " " + path + " 2>&1";
    runs.push_back(popen(command.c_str(), "r"));
  }
  std::vector<Compiled> results;
  for (FILE* run : runs) {
    Compiled c;
    if (run == nullptr) {
      c.errors = "the compiler did not start";
      results.push_back(c);
      continue;
    }
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, run)) > 0) c.errors.append(buffer, got);
    const int status = pclose(run);
    c.ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    results.push_back(c);
  }
  std::filesystem::remove_all(folder);
  return results;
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

TEST(ListedToolNumberTyping, NoPlainNumberWriteCompiles) {
  std::vector<std::string> sources = {snippet("")};
  for (const Spelling& s : REFUSED) sources.push_back(snippet(s.body));
  const std::vector<Compiled> results = compile_all(sources);
  ASSERT_EQ(results.size(), sources.size());
  ASSERT_TRUE(results[0].ok) << "reading, copying and clearing must compile:\n" << results[0].errors;
  for (size_t k = 0; k < std::size(REFUSED); ++k) {
    const Compiled& c = results[k + 1];
    EXPECT_FALSE(c.ok) << REFUSED[k].what << " compiles:\n" << REFUSED[k].body;
    // Refused for the number (or the block that holds it), not for a slip of the snippet.
    EXPECT_TRUE(c.errors.find("ListedToolNumber") != std::string::npos ||
                c.errors.find("CamToolBlock") != std::string::npos)
        << REFUSED[k].what << ":\n" << c.errors;
  }
}

}  // namespace

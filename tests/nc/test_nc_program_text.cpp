// The program held as one text: whatever lengths its lines have against the block's room, and
// wherever a line is put in, it writes out as the lines in their order, and no line is cut
// between two blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nc/nc_program_text.h"

namespace {

// The blocks the text writes, in order.
std::vector<std::string> blocks_of(const NcProgramText& text) {
  std::vector<std::string> blocks;
  visit_program_text(text, [&](std::string_view bytes) {
    blocks.emplace_back(bytes);
    return true;
  });
  return blocks;
}

// True when the blocks are the lines in order, each line whole in one block (an empty line is
// whole wherever it falls).
bool blocks_hold_whole_lines(const std::vector<std::string>& blocks,
                             const std::vector<std::string>& lines) {
  size_t line = 0;
  const auto skip_empty = [&] {
    while (line < lines.size() && lines[line].empty()) ++line;
  };
  for (const std::string& block : blocks) {
    size_t at = 0;
    skip_empty();
    while (at < block.size()) {
      if (line == lines.size() || block.compare(at, lines[line].size(), lines[line]) != 0)
        return false;
      at += lines[line++].size();
      skip_empty();
    }
  }
  skip_empty();
  return line == lines.size();
}

std::string line_of(size_t length, char fill) {
  std::string line(length, fill);
  if (length > 0) line.back() = '\n';
  return line;
}

// Appends lines of these lengths, each of a letter of its own, and keeps them in `lines`.
bool append_lines_of(NcProgramText* text, const std::vector<size_t>& lengths,
                     std::vector<std::string>* lines) {
  for (size_t k = 0; k < lengths.size(); ++k) {
    lines->push_back(line_of(lengths[k], static_cast<char>('a' + k % 26)));
    if (!append_program_text_line(text, lines->back())) return false;
  }
  return true;
}

TEST(NcProgramText, LinesOfEveryLengthWriteOutWholeAndInOrder) {
  constexpr size_t ROOM = NC_TEXT_BLOCK_BYTES;
  struct Case {
    const char* name;
    std::vector<size_t> lengths;  // of the lines appended
    int insert;                   // -1 none, 0 a line put first, 1 put after the first
  };
  const Case cases[] = {
      {"nothing", {}, -1},
      {"a line into an empty text, after its first", {}, 1},
      {"a line into an empty text, first", {}, 0},
      {"short lines over several blocks", std::vector<size_t>(9000, 21), -1},
      {"short lines, one put first", std::vector<size_t>(9000, 21), 0},
      {"short lines, one put after the first", std::vector<size_t>(9000, 21), 1},
      {"a line filling a block, then more", {ROOM, 5, ROOM - 5, 1}, 1},
      {"a line longer than a block", {7, ROOM * 2 + 3, 9}, 1},
      {"the first line the whole first block", {ROOM, 4}, 1},
      {"a line that just misses the room left", {ROOM - 10, 11, 3}, 0},
      {"empty lines", {0, 0, 3, 0}, 1},
      {"one line, one after it", {2}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NcProgramText text;
    std::vector<std::string> lines;
    ASSERT_TRUE(append_lines_of(&text, c.lengths, &lines));
    if (c.insert >= 0) {
      const std::string note = "(NOTE)\n";
      ASSERT_TRUE(insert_program_text_line(&text, note, c.insert == 1));
      lines.insert(lines.begin() + (c.insert == 1 && !lines.empty() ? 1 : 0), note);
    }
    const std::vector<std::string> blocks = blocks_of(text);
    EXPECT_TRUE(blocks_hold_whole_lines(blocks, lines));
    std::string whole, expected;
    for (const std::string& b : blocks) whole += b;
    for (const std::string& l : lines) expected += l;
    EXPECT_EQ(whole.size(), expected.size());
    EXPECT_TRUE(whole == expected);
    EXPECT_EQ(text.lines, static_cast<int64_t>(lines.size()));
    EXPECT_EQ(first_program_text_line(text), lines.empty() ? std::string() : lines.front());
    clear_program_text(&text);
    EXPECT_TRUE(blocks_of(text).empty());
    EXPECT_EQ(first_program_text_line(text), "");
  }
}

// Lines taken back to a mark, wherever it falls against the blocks and however many blocks the
// lines after it filled, leave the text as it was at the mark, and what is appended next follows
// it there.
TEST(NcProgramText, LinesTakenBackLeaveTheTextAsAtTheMark) {
  constexpr size_t ROOM = NC_TEXT_BLOCK_BYTES;
  struct Case {
    const char* name;
    std::vector<size_t> kept;   // lengths of the lines before the mark
    std::vector<size_t> taken;  // lengths of the lines taken back
  };
  const Case cases[] = {
      {"everything, from an empty text", {}, std::vector<size_t>(9000, 21)},
      {"lines within the last block", {30, 40}, {5, 6}},
      {"lines over several blocks", std::vector<size_t>(5000, 21), std::vector<size_t>(9000, 33)},
      {"a line longer than a block", {7}, {ROOM * 2 + 3}},
      {"the mark at a full block", {ROOM}, {4, ROOM}},
      {"nothing", {9, 10}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NcProgramText text;
    std::vector<std::string> lines;
    ASSERT_TRUE(append_lines_of(&text, c.kept, &lines));
    const size_t blocks = text.blocks.size();
    const NcTextMark mark = mark_program_text(text);
    for (const size_t length : c.taken) ASSERT_TRUE(append_program_text_line(&text, line_of(length, '#')));
    take_program_text_back(&text, mark);
    EXPECT_EQ(text.blocks.size(), blocks);
    lines.push_back(line_of(12, '+'));
    ASSERT_TRUE(append_program_text_line(&text, lines.back()));
    std::string whole, expected;
    for (const std::string& b : blocks_of(text)) whole += b;
    for (const std::string& l : lines) expected += l;
    EXPECT_TRUE(whole == expected);
    EXPECT_EQ(text.lines, static_cast<int64_t>(lines.size()));
    EXPECT_EQ(first_program_text_line(text), lines.front());
  }
}

// A writer that fails stops the walk at once.
TEST(NcProgramText, AFailedWriteEndsTheWalk) {
  NcProgramText text;
  for (int k = 0; k < 10000; ++k) ASSERT_TRUE(append_program_text_line(&text, "G1X1Y2\n"));
  ASSERT_GT(text.blocks.size(), 1u);
  int visits = 0;
  EXPECT_FALSE(visit_program_text(text, [&](std::string_view) { return ++visits < 1; }));
  EXPECT_EQ(visits, 1);
}

}  // namespace

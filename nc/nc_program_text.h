// The lines of a new NC program kept as one text, for a host that writes the program out (the
// command-line tool) or shows it from a file (the window's NC page). A list line spends a node
// and often a heap block of its own on a line of twenty-odd bytes; here a line costs its bytes,
// so that a long program takes a quarter of the memory, and of the fresh pages, that its list
// would. The text grows in blocks: what it holds is never copied to make room. The block
// exploder keeps the drawing it writes the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// A run of whole lines, in program order.
struct NcTextBlock {
  std::unique_ptr<char[]> bytes;  // room, written up to `used`; the rest is never touched
  size_t used = 0;
  size_t room = 0;
};

struct NcProgramText {
  std::vector<NcTextBlock> blocks;  // in program order; a line never spans two blocks
  size_t first_line_bytes = 0;      // the first line's length, its line end included
  int64_t lines = 0;                // lines held
};
extern NcProgramText g_nc_program_text;

// A new block's room: a longer line gets a block of its own length.
constexpr size_t NC_TEXT_BLOCK_BYTES = 64 * 1024;

// ---- Building ---------------------------------------------------------------------------------
// Appends a line (its line end, when it has one, belongs to it). False, the text unchanged,
// when memory runs out.
bool append_program_text_line(NcProgramText* text, std::string_view line);
// Puts a line at the very start, or with `after_first` between the first line and the second.
// False, the text unchanged, when memory runs out.
bool insert_program_text_line(NcProgramText* text, std::string_view line, bool after_first);
// Empties the text and gives its memory back.
void clear_program_text(NcProgramText* text);

// How far a text has come, to be taken back to.
struct NcTextMark {
  size_t blocks = 0;           // blocks held then
  size_t last_block_used = 0;  // bytes of the last of them
  int64_t lines = 0;
};
NcTextMark mark_program_text(const NcProgramText& text);
// Drops the lines appended since the mark (none put in since), giving back the blocks made
// for them.
void take_program_text_back(NcProgramText* text, const NcTextMark& mark);

// ---- Reading ----------------------------------------------------------------------------------
// The first line ("" when there is none).
std::string_view first_program_text_line(const NcProgramText& text);
// The whole program as it would be written, block by block.
template <typename Visit>
bool visit_program_text(const NcProgramText& text, Visit visit) {
  for (const NcTextBlock& block : text.blocks)
    if (block.used != 0 && !visit(std::string_view(block.bytes.get(), block.used))) return false;
  return true;
}

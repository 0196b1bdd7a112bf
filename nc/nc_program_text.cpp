#include "nc/nc_program_text.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

NcProgramText g_nc_program_text;

namespace {

// A block with room for at least `bytes`, its room left unwritten: a page is first touched
// when a line is written into it. False when memory runs out.
bool make_block(size_t bytes, NcTextBlock* block) {
  const size_t room = std::max(bytes, NC_TEXT_BLOCK_BYTES);
  block->bytes.reset(new (std::nothrow) char[room]);
  if (block->bytes == nullptr) return false;
  block->used = 0;
  block->room = room;
  return true;
}

// A block holding just these bytes.
bool make_block_of(std::string_view bytes, NcTextBlock* block) {
  if (!make_block(bytes.size(), block)) return false;
  std::memcpy(block->bytes.get(), bytes.data(), bytes.size());
  block->used = bytes.size();
  return true;
}

}  // namespace

bool append_program_text_line(NcProgramText* text, std::string_view line) {
  try {
    if (text->blocks.empty() || text->blocks.back().room - text->blocks.back().used < line.size()) {
      NcTextBlock block;
      if (!make_block(line.size(), &block)) return false;
      text->blocks.push_back(std::move(block));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  NcTextBlock& block = text->blocks.back();
  std::memcpy(block.bytes.get() + block.used, line.data(), line.size());
  block.used += line.size();
  if (text->lines == 0) text->first_line_bytes = line.size();
  ++text->lines;
  return true;
}

bool insert_program_text_line(NcProgramText* text, std::string_view line, bool after_first) {
  if (after_first && text->lines == 0) after_first = false;
  // The first line always starts the first block: the new line goes in front of that block,
  // or between the first line and the rest of the block, which moves into a block of its own.
  std::vector<NcTextBlock> front;
  try {
    NcTextBlock made;
    if (after_first) {
      NcTextBlock& first = text->blocks.front();
      const std::string_view rest(first.bytes.get() + text->first_line_bytes,
                                  first.used - text->first_line_bytes);
      NcTextBlock moved;
      if (!make_block_of(line, &made) || !make_block_of(rest, &moved)) return false;
      front.reserve(text->blocks.size() + 2);
      front.push_back(std::move(text->blocks.front()));
      front.back().used = text->first_line_bytes;
      front.push_back(std::move(made));
      front.push_back(std::move(moved));
    } else {
      if (!make_block_of(line, &made)) return false;
      front.reserve(text->blocks.size() + 1);
      front.push_back(std::move(made));
      if (!text->blocks.empty()) front.push_back(std::move(text->blocks.front()));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Nothing below allocates: `front` has its room.
  for (size_t k = 1; k < text->blocks.size(); ++k) front.push_back(std::move(text->blocks[k]));
  text->blocks = std::move(front);
  if (!after_first) text->first_line_bytes = line.size();
  ++text->lines;
  return true;
}

void clear_program_text(NcProgramText* text) { *text = NcProgramText{}; }

NcTextMark mark_program_text(const NcProgramText& text) {
  return {text.blocks.size(), text.blocks.empty() ? 0 : text.blocks.back().used, text.lines};
}

void take_program_text_back(NcProgramText* text, const NcTextMark& mark) {
  text->blocks.resize(mark.blocks);
  if (!text->blocks.empty()) text->blocks.back().used = mark.last_block_used;
  text->lines = mark.lines;
}

std::string_view first_program_text_line(const NcProgramText& text) {
  if (text.lines == 0) return {};
  return std::string_view(text.blocks.front().bytes.get(), text.first_line_bytes);
}

// The engine's scratch block: the arrays the offset steps and the ring linking work in, taken
// from one block the engine owns instead of from the heap one by one.
//
// The steps and the linking run one after the other, and each throws its scratch away when it is
// done: on the heap each phase's arrays would be pages of their own, first touched by the first
// run (the fresh pages are most of a first run's cost on a loaded machine). From this block, the
// phase that starts when the last one's arrays are all handed back starts again at the block's
// first byte, so the linking works in the pages the steps touched. The block's pages are kept
// from run to run, so later runs touch no fresh memory either; release_engine_room gives them
// back to the system.
//
// Within a phase a handed-back piece waits for the next piece it can hold, unless it was the
// last taken from the bump point, which then moves back over it; the bump point only moves on
// when no piece waits. A small piece's size is rounded up to its size class (16 bytes apart up
// to 1 KiB, then four classes to each doubling) and waits in that class's list; a large one's to
// whole pages, and the smallest waiting large piece that holds a request serves it. So the pieces
// of a phase lie close, and the next phase's lie on the same pages.
// One thread only, as the engine itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The first block of an arena no run has sized (size_first_block). The heap on small pages
// writes each of its steps in at once, a block's room the phases never reach included, and a
// large first block is mostly such room for a small job (16 MB cost a plate job's run more
// pages than the rest of its memory).
constexpr size_t SCRATCH_FIRST_BLOCK_BYTES = size_t{1} << 20;

class ScratchArena {
 public:
  // A piece of at least `bytes` bytes, aligned for any scalar type; throws std::bad_alloc when
  // the system has no block for it.
  void* take(size_t bytes);
  // Hands back a piece take gave for the same byte count. When no piece is out any more, the
  // next phase starts at the block's first byte.
  void give_back(void* piece, size_t bytes);
  // Gives the blocks back to the system; only while no piece is out (else does nothing).
  void release();
  // The size of the first block, taken when the arena holds none: a run that knows its size
  // asks for the room its largest phase takes, so that its first phase lays everything out in
  // one block. Each later block at least doubles the last. Asked while blocks are held, it
  // counts from the next time the arena holds none.
  void size_first_block(size_t bytes);
  size_t pieces_out() const { return pieces_out_; }
  // Bytes of the blocks, touched or not.
  size_t block_bytes() const;

  ScratchArena() = default;
  ScratchArena(const ScratchArena&) = delete;
  ScratchArena& operator=(const ScratchArena&) = delete;

 private:
  // Small pieces: up to 64 KiB in size classes (size_class in the source); a larger request
  // is a large piece.
  static constexpr size_t LARGE_PIECE = (size_t{1} << 16) + 1;
  static constexpr int SMALL_CLASS_COUNT = 89;
  static constexpr size_t PAGE = 4096;
  struct Block {
    std::byte* base = nullptr;
    size_t size = 0;
  };
  struct FreePiece {
    FreePiece* next;
  };
  struct LargePiece {
    std::byte* at;
    size_t size;
  };
  void start_again();
  void* take_from_blocks(size_t size);
  // A piece that ends at the bump point moves the point back over it: the arrays a function
  // takes and hands back as it returns leave the point where it found it, so that the next
  // call's arrays lie on the same pages, where waiting in their size lists they would wait
  // for a piece of just their size.
  bool take_back_top(std::byte* piece, size_t size);

  std::vector<Block> blocks_;
  size_t first_block_bytes_ = SCRATCH_FIRST_BLOCK_BYTES;  // see size_first_block
  size_t block_at_ = 0;  // the block the bump point is in
  size_t used_ = 0;      // bytes of that block handed out
  FreePiece* waiting_[SMALL_CLASS_COUNT] = {};
  std::vector<LargePiece> waiting_large_;
  size_t pieces_out_ = 0;
  size_t phase_bytes_ = 0;  // bytes the bump point passed in this phase (what it may have touched)
};

// The engine's one block. It is never destroyed: arrays kept in static records to the program's
// end hand their pieces back to it after every other static record is gone.
ScratchArena& engine_scratch();

// A standard allocator on the engine's block: the arrays that use it are scratch of one phase.
template <typename T>
struct ScratchAllocator {
  using value_type = T;
  ScratchAllocator() = default;
  template <typename U>
  ScratchAllocator(const ScratchAllocator<U>&) {}  // NOLINT: allocators convert implicitly
  T* allocate(size_t n) { return static_cast<T*>(engine_scratch().take(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { engine_scratch().give_back(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const ScratchAllocator<U>&) const {
    return true;
  }
};

// An array of one phase's scratch (see above): handed back whole at the end of its phase.
template <typename T>
using ScratchVector = std::vector<T, ScratchAllocator<T>>;

// libFuzzer target of the job reader: any bytes must either read as a job or be refused
// cleanly, never crash or read out of bounds; and a job it takes is walked as the program walks
// a job it opened (extents, drawing, tool path), so that what the reader let through cannot
// send a later walk past an item's block.
#include <cstddef>
#include <cstdint>

#include "geometry/layers.h"
#include "job/job_file.h"
#include "store/line_list.h"
#include "tests/job/job_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    reset_layers();
    prepare_job_walk(BRENVIK_PROGRAM_DIR);
    return true;
  }();
  (void)ready;
  if (read_job_bytes(data, size, "fuzz.job", nullptr) == 0) walk_read_job();
  free_current_list();
  return 0;
}

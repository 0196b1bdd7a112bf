// The pass writer: turns the ring path of one outer outline into PathRecords at every depth
// pass, the roughing part first and then the finishing part, each framed by the codes that
// tell the reader which tool and which kind of cut follow.
#pragma once

#include <cstdint>

#include "cam/toolpath_engine.h"

// Appends every depth pass of the current ring path to the records at the engine's record
// count, spilling to FPATHS.TMP as it goes, and ends the stream with the end code. Always 1;
// a failed spill sets the engine's abort flag and stops the writing.
int32_t write_passes(PathRecordBuffer* records, ContourSettings settings);

// The passes of an outline written as its linking makes the ring path, a ring-path record at a
// time, where its rings make one part cut in one pass: the ring path is never held whole, and
// its pages, as many as the records', are not touched. The outline's buffer and settings are
// named in the engine's `streamed` while it is cut. Starts them (the markers written) when the
// outline is of that kind and its records cannot outgrow the buffer whatever its entries write,
// so that none is spilled and a refused run can take them back; `most_ring_records` and
// `entries` bound the ring path's records and its entries. False: the ring path is kept whole
// and write_passes writes the passes from it.
bool start_streamed_passes(size_t most_ring_records, size_t entries);
// Writes the passes of the ring-path records from `from` up to `to` (not included), whose next
// records the ring path holds already.
void write_streamed_records(int32_t from, int32_t to);
// The end code after the last record: the outline's passes are written.
void end_streamed_passes();
// A refused run: the records as they were before start_streamed_passes.
void drop_streamed_passes();

// One run of import_geometry: the flags, the writer of ERASE.ME every reader writes through,
// and what the readers note on the way (what was left out, DXF layer names met, the file's
// units), told to the user in one note at the end.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "import/dxf_pairs.h"
#include "import/note_nouns.h"
#include "import/temp_item_file.h"
#include "records/job_settings.h"

// Flags of import_geometry.
constexpr int IMPORT_NC = 0x1;
constexpr int IMPORT_PLOTTER = 0x2;
constexpr int IMPORT_DXF = 0x8;
constexpr int IMPORT_MATCH_LAYER_NAMES = 0x10;
constexpr int IMPORT_ABSOLUTE_CENTRES = 0x40;
constexpr int IMPORT_LAYER_NAMES_OFF = 0x100;
constexpr int IMPORT_DC2 = 0x200;

// Plotter units in the job's units: 40 to the millimetre.
constexpr double PLOTTER_UNIT_MM = 0.025;
constexpr double PLOTTER_UNIT_INCH = PLOTTER_UNIT_MM / MILLIMETRES_PER_INCH;
// Text files larger than this are refused by the NC and plotter readers.
constexpr int64_t IMPORT_MAX_TEXT_BYTES = 256LL * 1024 * 1024;

// Things of one kind left out, with what the note calls them.
struct LeftOutCount {
  const NoteNoun* noun = nullptr;
  std::string name;  // put in for the noun's '%'
  int64_t count = 0;
};

struct ImportRun {
  int flags = 0;
  std::string path;                        // the user's file, named in every message (the DXF
                                           // reader may read the exploder's copy of it)
  TempItemWriter writer;
  bool unreadable = false;                 // the user's file could not be opened or read
  double plotter_unit = PLOTTER_UNIT_INCH; // job units per plotter unit
  double tolerance = 0.002;                // splines are flattened within it: the job's tolerance,
                                           // in the file's units where its header names them
  double job_tolerance = 0.002;            // the job's tolerance, job units
  std::map<std::string, LeftOutCount> left_out;  // what was left out, keyed by its noun for
                                                 // one with the name put in
  DxfDamage dxf_damage;                    // damaged DXF entities left out, damage read past
  int64_t lines_after_end = 0;             // program lines after M2, M30 or the closing %,
                                           // never run
  int64_t stop_line = 0;                   // the line the reading of a program stopped at
                                           // (where it cannot go on); 0 when it ran to its end
  std::string stop_reason;                 // why
  int64_t lines_after_stop = 0;            // lines of the program after it, not run
  std::map<std::string, int> merged_layers;  // layers that found no job layer and went to
                                             // layer 0, with the count of their entities
  int cut_layer_names = 0;                 // layer names longer than a job keeps, cut to fit
  std::set<std::string> cut_names;         // those names, each counted once
  std::string file_units;                  // "inches", "millimetres"... when the file names them
  bool job_in_millimetres = true;          // the job's units
  int64_t compensated_cuts = 0;            // cuts of a program drawn as programmed under
                                           // cutter compensation, which the machine offsets
  int64_t unread_count = 0;                // lines of a program that could not be read
  std::vector<std::string> unread_lines;   // the first of them: "12 (why)"
  std::unordered_map<std::string, uint8_t> layers;  // DXF layer names already resolved
  std::map<int, std::string> new_layer_names;  // free job layers named by the file, given
                                               // their names only when the import succeeds
};

// The readers: 0 when the file was read, else the reason was shown (through the job host)
// naming the file and the line or offset; nothing of the file is to be imported then. The DXF
// reader gives -1 when the file has no ENTITIES section; the path it reads may be the
// exploder's copy of run->path.
int read_dxf_file(ImportRun* run, const std::string& path);
int read_nc_file(ImportRun* run, const std::string& path);
int read_hpgl_file(ImportRun* run, const std::string& path);

// Things of the noun's kind (named `name`, when it has a '%') the reader left out.
void note_left_out(ImportRun* run, const NoteNoun& noun, std::string_view name = {}, int64_t count = 1);
// A line of the file that could not be read (1-based), and why: named in the note.
void note_unread_line(ImportRun* run, int64_t line, const std::string& why);
// The reason the run's file is refused, shown through the job host. 1.
int reject_import_file(const ImportRun* run, const char* where, const std::string& why);
// The same for a file that could not be opened or read at all (marked unreadable).
int reject_unreadable_file(ImportRun* run, const std::string& why);
// Why a write of the temporary item file failed: too many items, or the file itself.
std::string write_failure_reason(const ImportRun* run);
// The note of an import: what was left out and how much, layers merged into layer 0, and
// units that differ from the job's (whose coordinates were taken as they stand). Empty when
// there is nothing to tell.
std::string import_note_text(const ImportRun* run, bool job_in_millimetres);
// Whether that note lists something of the file left out of the drawing (not only said how it
// was taken): the exit status of a command-line import says so.
bool import_left_out_something(const ImportRun* run);

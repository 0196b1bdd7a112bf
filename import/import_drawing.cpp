/*
 * Brings a drawing into the job by way of a temporary item file: the type is settled from flags,
 * extension or content, one reader writes the items out, and they are read back into an empty
 * current list. From there they are finished and appended to the job, or kept in g_import as the
 * items of a template. Callers of import_geometry depend on its order: only on IMPORT_OK does the
 * temporary file remain, and the caller then reads and deletes it. The job's own list is pushed
 * aside before the reading back and popped afterwards.
 */
#include "import/import_drawing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cam/make_nc.h"
#include "cam/reorder_items.h"
#include "geometry/layers.h"
#include "geometry/polyline_join.h"
#include "import/dxf_layer_table.h"
#include "job/job_file.h"
#include "job/job_host.h"
#include "records/job_settings.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/process.h"

// Lives across imports: the folders set for the exploder and the temporary file, the outcome of
// the last import, and the template items, which this state owns.
ImportState g_import;

namespace {

// Only a dot after the last slash counts, so "v1.2/part" has no extension, while "v1.2/part.dxf"
// gives "DXF". An empty result matches none of the extensions tested below.
std::string upper_extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Only the last extension goes: "plate.v2.dxf" gives "plate.v2". A name whose only dot comes
// first, such as ".dxf", is kept whole, so a name of that kind does not end up empty.
std::string stem_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// Can be empty when no folder is set and the run folder could not be had; import_geometry tests
// for that to choose its message.
std::string work_folder() {
  return g_import.work_folder.empty() ? run_folder() : g_import.work_folder;
}

std::string exploder_path() {
  const std::string folder =
      g_import.exploder_folder.empty() ? program_folder() : g_import.exploder_folder;
  return path_join(folder, DXF_EXPLODER_NAME);
}

// The DXF file to read: the exploder's output when it ran well, else the input.
std::string explode_dxf(ImportRun* run, const std::string& path, bool* exploded) {
  *exploded = false;
  // Without an exploder the input is read directly and nothing is said here; import_drawing shows
  // its note about that before the import starts.
  const std::string exploder = exploder_path();
  if (!file_exists(exploder)) return path;
  const std::string output = path_join(work_folder(), EXPLODED_DXF_NAME);
  const ProcessResult ran = run_process(exploder, {path, output});
  // Written without the entities the damage cost, which the reader names in the user's file.
  const bool written = ran.exit_status == EXIT_STATUS_DONE || ran.exit_status == EXIT_STATUS_PARTIAL;
  // All three are needed: a program that did not start has no meaningful exit status, and one that
  // reports success may still have left no file to read.
  if (ran.started && written && file_exists(output)) {
    *exploded = true;
    // The output now belongs to the caller, which deletes it once it is read.
    return output;
  }
  // The exploder's own words come first, without their line ends, since the reason is set into the
  // middle of a message. With no words, the reason depends on whether the program started at all.
  std::string why = ran.error_text;
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
  if (why.empty())
    why = ran.started ? "it ended without saying why"
                      : std::string("it could not be run: ") +
                            std::strerror(ran.error_number != 0 ? ran.error_number : ENOENT);
  job_show_message(("NOTE: The blocks of \v" + run->path + "\x13 were not expanded: " + why +
                    "\nThe file is read as it stands.").c_str());
  return path;
}

// The order settles mixed flags: NC wins over DXF, and what is neither goes to the plotter reader.
// A DC2 file takes that last way, as import_type_flags gives it no NC or DXF flag.
int read_drawing_file(ImportRun* run, const std::string& path, int type) {
  if ((type & IMPORT_NC) != 0) return read_nc_file(run, path);
  if ((type & IMPORT_DXF) != 0) {
    bool exploded = false;
    const std::string source = explode_dxf(run, path, &exploded);
    const int result = read_dxf_file(run, source);
    // Deleted only when exploded is true; otherwise source is the user's own drawing.
    if (exploded) file_delete(source);
    return result;
  }
  return read_hpgl_file(run, path);
}

// Makes every item of the current list an imported item: its layer, boxes and a new ID.
void finish_imported_items(int mode, const ImportOptions& options) {
  // The layer table takes precedence over a fixed layer. Either is applied before the joining
  // below, which joins only within a layer and so needs the final layers.
  if (mode == IMPORT_MODE_LAYER_TABLE) {
    apply_dxf_layer_table();
  } else if (options.fixed_layer != 0) {
    for (TextLine* item = g_lists.current.first; item != nullptr; item = item->next)
      if (GeometryBlock* block = item_block(item)) block->layer = options.fixed_layer;
  }
  // The imported pieces of each layer are joined into chains (and loops where they close).
  if (options.join != 0) batch_join(JOIN_EITHER_END | JOIN_SAME_LAYER, 0, 255);
  // Done after the joining, so the boxes and IDs are those of the joined items. The counter is
  // raised before use, so an ID is one above the last one given.
  for (TextLine* item = g_lists.current.first; item != nullptr; item = item->next) {
    item_bounding_boxes(item);
    set_item_id(item, ++g_job_settings.item_id_counter);
  }
}

// The items written could not be read back: the file and the system's reason (errno of the read).
void tell_temp_file_unread(const std::string& path) {
  // errno is taken before anything else here, as later calls could change it; callers must
  // likewise come here straight from the failed read.
  const std::string why = std::strerror(errno != 0 ? errno : EIO);
  job_show_message(("The temporary item file \v" + path + "\x13 cannot be read (" + why +
                    "); nothing was imported.").c_str());
}

}  // namespace

// The template items are freed first, because the assignment would otherwise drop the only pointer
// to them.
void reset_import_state() {
  free_list(g_import.template_items.first);
  g_import = ImportState{};
}

// Worked out anew at each call, so the work folder must stay the same between import_geometry and
// the reading back, or the two would use different files.
std::string temp_item_file_path() { return path_join(work_folder(), TEMP_ITEM_FILE_NAME); }

// A reader named in flags is final and the file name is not looked at. Otherwise the type is added
// to flags and the other bits, such as those for layer names, are kept. An extension not listed
// here, "NGC" for example, leaves the choice to the content.
int import_type_flags(const std::string& path, int flags) {
  if ((flags & (IMPORT_NC | IMPORT_PLOTTER | IMPORT_DXF)) != 0) return flags;
  const std::string ext = upper_extension(path);
  if (ext == "DXF") return flags | IMPORT_DXF;
  if (ext == "DC2") return flags | IMPORT_DC2 | IMPORT_PLOTTER;
  if (ext == "PLT") return flags | IMPORT_PLOTTER;
  if (ext == "TXT") return flags | IMPORT_NC | IMPORT_ABSOLUTE_CENTRES;
  return flags | drawing_type_of_content(path);
}

namespace {

// Two-letter commands a plotter file begins with.
bool is_plotter_command(const std::string& word) {
  // Compared in capitals, so callers raise the two letters first.
  static const char* const COMMANDS[] = {"IN", "DF", "SP", "PU", "PD", "PA", "PR", "IP", "SC", "PE",
                                         "LT", "VS", "CO", "BP", "PS", "RO", "PG", "IW", "WU", "PW"};
  for (const char* c : COMMANDS)
    if (word == c) return true;
  return false;
}

// A plot that begins with empty commands (";IN;SP1;..."): its first command and the start of
// its values. A G-code comment (";IN MM") has words after its letters.
bool begins_with_plotter_command(const std::string& line) {
  const size_t at = line.find_first_not_of(';');
  // Two letters must follow the semicolons; a line of semicolons alone, or ";I", is no command.
  if (at == std::string::npos || line.size() < at + 2) return false;
  std::string word;
  for (const char c : line.substr(at, 2)) word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!is_plotter_command(word)) return false;
  // A command that ends the line is treated as if a semicolon followed, so ";IN" passes. In ";IN
  // MM" the character after is a blank, which is not in the set, and the line stays a comment.
  const char after = at + 2 < line.size() ? line[at + 2] : ';';
  // The zero byte is ruled out first because strchr finds the string's own terminator when asked
  // for it.
  return after != '\0' && std::strchr(";,.+-0123456789", after) != nullptr;
}

// The first line of a G-code program's kind: a word of a letter that programs begin with and a
// number (or a parameter or expression), a comment, a parameter setting or the % mark.
bool looks_like_gcode_line(const std::string& line) {
  if (line.empty()) return false;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
  if (c == '%' || c == '(' || c == ';' || c == '/') return true;
  // "#100=5" and "#<depth>=2" pass; a lone "#" does not.
  if (c == '#') return line.size() > 1 && (std::isdigit(static_cast<unsigned char>(line[1])) || line[1] == '<');
  if (std::strchr("GMNOTFSXYZ", c) == nullptr || line.size() < 2) return false;
  // The second character tells a word from plain text: "G01" and "X-5" pass, "SECTION" fails at
  // its "E".
  const char n = line[1];
  return std::isdigit(static_cast<unsigned char>(n)) || n == '#' || n == '[' || n == '-' || n == '.' || n == ' ';
}

}  // namespace

// Judges by the first 4096 bytes at most, read in binary mode. A file that cannot be opened counts
// as DXF.
int drawing_type_of_content(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return IMPORT_DXF;
  char buffer[4096];
  const size_t got = std::fread(buffer, 1, sizeof buffer, file);
  std::fclose(file);
  return drawing_type_of_head(std::string(buffer, got));
}

// The order of the tests matters. A semicolon opens both a plot with empty commands and a G-code
// comment, so the plotter tests must come before looks_like_gcode_line, which accepts any line
// starting with one. What matches nothing is taken as DXF.
int drawing_type_of_head(std::string head) {
  if (head.rfind("\xEF\xBB\xBF", 0) == 0) head.erase(0, 3);
  if (head.rfind("AutoCAD Binary DXF", 0) == 0) return IMPORT_DXF;
  // The first lines without their blanks.
  std::vector<std::string> lines;
  // Gathers two lines that are not blank, skipping blank ones, so "\n  0\nSECTION" gives "0" and
  // "SECTION".
  for (size_t at = 0; at < head.size() && lines.size() < 2;) {
    // Without a further line end, find gives npos and min brings it down to the size; at then
    // passes the size and the loop ends.
    const size_t end = std::min(head.find('\n', at), head.size());
    std::string line = head.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.erase(0, 1);
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.empty()) return IMPORT_DXF;
  // DXF: pairs of a group-code line and a value, beginning "0 SECTION" or a "999" comment.
  if ((lines[0] == "0" || lines[0] == "999") && lines.size() > 1) return IMPORT_DXF;
  // HP-GL: an escape sequence or two-letter commands.
  std::string word;
  for (const char c : lines[0].substr(0, 2)) word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (lines[0][0] == '\x1b' || is_plotter_command(word)) return IMPORT_PLOTTER;
  if (lines[0][0] == ';' && begins_with_plotter_command(lines[0])) return IMPORT_PLOTTER;
  if (looks_like_gcode_line(lines[0])) return IMPORT_NC;
  return IMPORT_DXF;
}

// Goes by the name alone and never opens the file. It knows more extensions than
// import_type_flags, and an unknown one gives DXF rather than a look at the content.
uint8_t form_type_of_path(const std::string& path) {
  const std::string ext = upper_extension(path);
  if (ext == "PLT" || ext == "PRN" || ext == "HPGL" || ext == "HPG" || ext == "HGL") return IMPORT_TYPE_PLOTTER;
  if (ext == "TXT") return IMPORT_TYPE_NC_ABSOLUTE_CENTRES;
  if (ext.rfind("NC", 0) == 0 || ext == "NGC" || ext == "TAP" || ext == "CNC" || ext == "CAM" || ext == "EIA" ||
      ext == "DNC")
    return IMPORT_TYPE_NC;
  return IMPORT_TYPE_DXF;
}

// The DXF type gives 0, not IMPORT_DXF, so import_type_flags still decides by extension and
// content: a file ending in .PLT is read as a plot even then.
int form_type_flags(int file_type) {
  switch (file_type) {
    case IMPORT_TYPE_NC_ABSOLUTE_CENTRES: return IMPORT_NC | IMPORT_ABSOLUTE_CENTRES;
    case IMPORT_TYPE_NC: return IMPORT_NC;
    case IMPORT_TYPE_PLOTTER: return IMPORT_PLOTTER;
    default: return 0;
  }
}

// The result of 1 lets a reader tell the user and fail in a single return, since import_geometry
// takes a nonzero result as failure. A null where leaves out the bracketed place.
int reject_import_file(const ImportRun* run, const char* where, const std::string& why) {
  std::string text = "\v" + run->path + "\x13 was not imported";
  if (where != nullptr) text += std::string(" (") + where + ")";
  text += ": " + why + ".";
  job_show_message(text.c_str());
  return 1;
}

// The mark makes import_geometry report IMPORT_FAILURE_UNREADABLE, which it tests before any
// failure of the writer.
int reject_unreadable_file(ImportRun* run, const std::string& why) {
  run->unreadable = true;
  return reject_import_file(run, nullptr, why);
}

// The limit is tested first: passing it is a matter of the drawing, not of the disk, and
// import_geometry sets no work file failure for it.
std::string write_failure_reason(const ImportRun* run) {
  return run->writer.too_many ? "the drawing holds more than 30000 items or 9,000,000 links"
                              : temp_item_write_failure(run->writer);
}

int import_geometry(const std::string& path, int flags) {
  // Cleared at the start so that an earlier import's outcome cannot be taken for this one's.
  g_import.left_out = false;
  g_import.failure = IMPORT_FAILURE_NONE;
  ImportRun run;
  run.flags = import_type_flags(path, flags);
  run.path = path;
  run.job_in_millimetres = g_job_settings.units == JOB_UNITS_MILLIMETRE;
  run.plotter_unit = run.job_in_millimetres ? PLOTTER_UNIT_MM : PLOTTER_UNIT_INCH;
  // A job tolerance of zero or less is replaced by 0.002.
  run.tolerance = run.job_tolerance = g_job_settings.tolerance > 0 ? g_job_settings.tolerance : 0.002;
  const std::string temp_path = temp_item_file_path();
  if (!open_temp_item_writer(&run.writer, temp_path)) {
    // Without a run folder there is no path: the folder's failure names the temp folder.
    const std::string why = work_folder().empty() ? run_folder_failure()
                                                  : std::strerror(run.writer.error_number);
    job_show_message(("The temporary item file \v" + temp_path + "\x13 cannot be created (" + why +
                      "); nothing was imported.").c_str());
    g_import.failure = IMPORT_FAILURE_WORK_FILE;
    return IMPORT_NO_TEMP_FILE;
  }
  // A large drawing takes a while to read: the box, naming the file, stands meanwhile.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  job_open_progress(("Reading \v" + name + "\x13...\n\n").c_str());
  int result = read_drawing_file(&run, path, run.flags);
  job_close_progress();
  // The close stands first in the condition so that it runs even after a failed read. Its own
  // failure is told only when the read went well, so the user does not get a second message.
  if (!close_temp_item_writer(&run.writer) && result == 0)
    result = reject_import_file(&run, nullptr, write_failure_reason(&run));
  if (result != 0) {
    file_delete(temp_path);
    if (run.unreadable) g_import.failure = IMPORT_FAILURE_UNREADABLE;
    else if (run.writer.error_number != 0 && !run.writer.too_many)
      g_import.failure = IMPORT_FAILURE_WORK_FILE;
    return IMPORT_FAILED;
  }
  // Names are given to the job's layers only here, after the read and the close succeeded, so a
  // failed import renames nothing. The counter goes up once, however many names there are.
  for (const auto& [layer, name] : run.new_layer_names) set_line_text(name.c_str(), layer_line(layer));
  if (!run.new_layer_names.empty()) ++g_layers.change_counter;
  const std::string note = import_note_text(&run, g_job_settings.units == JOB_UNITS_MILLIMETRE);
  if (!note.empty()) job_show_message(note.c_str());
  g_import.left_out = import_left_out_something(&run);
  return IMPORT_OK;
}

// Returns 1 when the job was changed and 0 when it was not. The template mode only records the
// chosen path in the settings; it imports no items.
int import_drawing(int mode, ImportOptions* options, const std::string& path) {
  if (options->dxf_folder.empty()) options->dxf_folder = program_folder();
  if (options->plotter_folder.empty()) options->plotter_folder = program_folder();
  if (!file_exists(exploder_path())) job_show_message(MISSING_EXPLODER_NOTE);
  if (mode == IMPORT_MODE_TEMPLATE) {
    const std::string chosen = job_choose_file(options->dxf_folder, TEMPLATE_FILTER);
    if (chosen.empty()) return 0;
    // A path as long as the field is refused too, since one byte must remain for the ending zero.
    // The memset below supplies that zero, as memcpy copies the characters alone.
    if (chosen.size() >= JOB_TEMPLATE_PATH_SIZE) {
      job_show_message(("The path of \v" + chosen + "\x13 is too long for a template.").c_str());
      return 0;
    }
    options->dxf_folder = folder_of(chosen);
    std::memset(g_job_settings.template_path, 0, JOB_TEMPLATE_PATH_SIZE);
    std::memcpy(g_job_settings.template_path, chosen.data(), chosen.size());
    g_job_settings.template_offset[0] = g_job_settings.template_offset[1] = 0;
    g_job_settings.text_items_ready = 0;
    g_job_settings.view_fitted = 0;
    return 1;
  }
  if (path.empty()) {
    job_show_message("You must specify a file!");
    return 0;
  }
  // Outside the form the type is fixed as DXF, so extension and content play no part.
  int flags = IMPORT_DXF | IMPORT_MATCH_LAYER_NAMES;
  if (mode == IMPORT_MODE_FORM) {
    flags = form_type_flags(options->file_type);
    // Switching layer names off wins. With a fixed layer neither flag is set, as the items are put
    // on that layer afterwards.
    if (options->layer_names_off != 0) flags |= IMPORT_LAYER_NAMES_OFF;
    else if (options->fixed_layer == 0) flags |= IMPORT_MATCH_LAYER_NAMES;
  }
  const int imported = import_geometry(path, flags);
  if (imported == IMPORT_NO_TEMP_FILE) return 0;
  const std::string temp_path = temp_item_file_path();
  if (imported != IMPORT_OK) return 0;
  // A job without a path takes one beside the drawing: "/work/plate.dxf" gives "/work/plate.job".
  if (g_job_file.full_path.empty()) g_job_file.full_path = path_join(folder_of(path), stem_of(path) + ".job");
  // The items are read into the current list, so the job's own list is set aside first; finishing
  // and joining then touch the imported items only.
  push_list();
  g_lists.current = LineList{};
  const int read = read_temp_item_file(temp_path, options->cut_type);
  if (read == TEMP_READ_CANNOT_OPEN) {
    tell_temp_file_unread(temp_path);
    g_import.failure = IMPORT_FAILURE_WORK_FILE;
  }
  file_delete(temp_path);
  const bool any = read == TEMP_READ_OK && g_lists.current.first != nullptr;
  if (any) finish_imported_items(mode, *options);
  // The ends of the chain must be copied before pop_list puts the job's list back in
  // g_lists.current.
  const LineList imported_items = g_lists.current;
  pop_list();
  if (!any) {
    if (read == TEMP_READ_OK) job_show_message(("\v" + path + "\x13 holds nothing to import.").c_str());
    return 0;
  }
  // The job's list takes over the items themselves; they are not copied, so imported_items must
  // not be freed.
  append_chain(imported_items.first, imported_items.last);
  g_job_settings.view_fitted = 0;
  mark_job_changed();
  clear_tool_path();
  if (options->optimise != 0 && options->cut_type >= 1 && options->cut_type <= 5) reorder_items(0, 1);
  return 1;
}

// Returns 1 when the items were loaded, 0 when they are already held, -1 when nothing could be
// read back and -2 when the import failed.
int load_template_file(const std::string& given_path) {
  // Only the text before the first line end is the path; without one, npos makes substr take it
  // all.
  const std::string path = given_path.substr(0, given_path.find('\n'));
  if (path == g_import.template_path && g_import.template_items.first != nullptr) return 0;
  // The old template goes before the new one is read, so after a failure no items of another file
  // remain under this path.
  free_list(g_import.template_items.first);
  g_import.template_items = LineList{};
  g_import.template_path.clear();
  if (import_geometry(path, 0) != IMPORT_OK) return -2;
  // Set even if no items follow; the test at the top also asks for items, so the next call then
  // tries the file again.
  g_import.template_path = path;
  push_list();
  g_lists.current = LineList{};
  const std::string temp_path = temp_item_file_path();
  const int read = read_temp_item_file(temp_path, 0);
  if (read == TEMP_READ_CANNOT_OPEN) tell_temp_file_unread(temp_path);
  file_delete(temp_path);
  int result = -1;
  if (read == TEMP_READ_OK && g_lists.current.first != nullptr) {
    for (TextLine* item = g_lists.current.first; item != nullptr; item = item->next)
      item_bounding_boxes(item);
    // g_import takes over the chain before pop_list restores the job's list; it is freed by the
    // next load of another path or by reset_import_state.
    g_import.template_items = g_lists.current;
    result = 1;
  }
  pop_list();
  return result;
}

// The one note of an import: what the readers left out and counted on the way, put in plain
// sentences whose every count agrees with its noun.
#include <cmath>
#include <cstdio>
#include <string>

#include "geometry/layers.h"
#include "import/import_run.h"
#include "import/note_nouns.h"

namespace {

// The note names this many merged layers at most, so that it fits its box.
constexpr int NOTE_MAX_LAYER_NAMES = 12;
// And this many lines not read.
constexpr size_t NOTE_MAX_UNREAD_LINES = 5;

// The left-out things of the run as a list: "1 G73 code, 3 moves after an unknown G-code".
std::string left_out_list(const ImportRun* run) {
  std::string list;
  const auto add = [&list](const std::string& item) { list += (list.empty() ? "" : ", ") + item; };
  for (const auto& [key, what] : run->left_out) add(count_with_noun(what.count, *what.noun, what.name));
  const DxfDamage& damage = run->dxf_damage;
  if (damage.entities > 0)
    add(count_with_noun(damage.entities, NOTE_DXF_DAMAGED_ENTITY) + " (the first at line " +
        std::to_string(damage.first_entity_line) + ")");
  if (damage.beyond_range > 0)
    add(count_with_noun(damage.beyond_range, NOTE_DXF_BEYOND_RANGE) + " (the first at line " +
        std::to_string(damage.first_beyond_range_line) + ")");
  if (run->lines_after_end > 0) add(count_with_noun(run->lines_after_end, NOTE_NC_LINE_AFTER_END));
  return list;
}

std::string cut_short_text(const DxfDamage& damage) {
  const bool drawing = damage.cut_section == "ENTITIES" || damage.cut_section == "BLOCKS";
  std::string text = "\nThe file is cut short: it ends at line " + std::to_string(damage.cut_line) +
                     (damage.cut_section.empty() ? std::string(" between its sections")
                                                 : " in its " + damage.cut_section + " section");
  if (!damage.cut_entity.empty() && drawing)
    return text + ", inside the " + damage.cut_entity + " begun at line " + std::to_string(damage.cut_entity_line) +
           ", which was left out with whatever followed it.";
  return text + (drawing ? ": whatever followed was lost." : ", after the drawing's entities: nothing of the drawing was lost.");
}

// The job keeps its coordinates as 4-byte floats: beyond some size their spacing is coarser
// than the job's tolerance, and a drawing that far out is not kept as it was drawn. Half that
// spacing at the largest coordinate, in the job's units; 0 where it is within the tolerance.
double coarse_coordinate_spacing(const ImportRun* run) {
  const float largest = run->writer.largest_coordinate;
  const double half_spacing = (std::nextafter(largest, INFINITY) - largest) / 2.0;
  return std::isfinite(largest) && half_spacing > run->job_tolerance ? half_spacing : 0.0;
}

std::string merged_layers_text(const ImportRun* run) {
  int64_t entities = 0;
  int listed = 0;
  std::string names;
  for (const auto& [name, count] : run->merged_layers) {
    entities += count;
    if (listed++ < NOTE_MAX_LAYER_NAMES) names += (names.empty() ? "" : ", ") + name;
  }
  if (listed > NOTE_MAX_LAYER_NAMES) names += " and " + std::to_string(listed - NOTE_MAX_LAYER_NAMES) + " more";
  return "\nPut on layer 0, having no job layer: " + count_with_noun(entities, NOTE_ENTITY) + " " +
         noun_for_count(listed, NOTE_OF_LAYERS, names) + ".";
}

}  // namespace

std::string noun_for_count(int64_t count, const NoteNoun& noun, std::string_view name) {
  std::string text = count == 1 ? noun.one : noun.many;
  const size_t mark = text.find('%');
  if (mark != std::string::npos) text.replace(mark, 1, name);
  return text;
}

std::string count_with_noun(int64_t count, const NoteNoun& noun, std::string_view name) {
  return std::to_string(count) + " " + noun_for_count(count, noun, name);
}

void note_left_out(ImportRun* run, const NoteNoun& noun, std::string_view name, int64_t count) {
  LeftOutCount& kind = run->left_out[noun_for_count(1, noun, name)];
  kind.noun = &noun;
  kind.name = std::string(name);
  kind.count += count;
}

void note_unread_line(ImportRun* run, int64_t line, const std::string& why) {
  if (run->unread_count++ < static_cast<int64_t>(NOTE_MAX_UNREAD_LINES))
    run->unread_lines.push_back(std::to_string(line) + " (" + why + ")");
}

bool import_left_out_something(const ImportRun* run) {
  // A job drawn otherwise than the file runs (cuts the machine offsets by a radius the drawing
  // does not know, coordinates kept coarser than the tolerance) is not the whole of the file.
  return !left_out_list(run).empty() || run->stop_line > 0 || dxf_damage_loses_entities(run->dxf_damage) ||
         run->unread_count > 0 || run->compensated_cuts > 0 || coarse_coordinate_spacing(run) > 0;
}

std::string import_note_text(const ImportRun* run, bool job_in_millimetres) {
  std::string lines;
  const std::string left_out = left_out_list(run);
  if (!left_out.empty()) lines += "\nLeft out: " + left_out + ".";
  const DxfDamage& damage = run->dxf_damage;
  if (damage.elsewhere > 0) {
    const std::string where = damage.first_elsewhere_section.empty()
                                  ? std::string("between the sections")
                                  : "in the " + damage.first_elsewhere_section + " section";
    lines += "\nDamage outside the drawing's entities was read past (" + count_with_noun(damage.elsewhere, NOTE_PLACE) +
             ", the first at line " + std::to_string(damage.first_elsewhere_line) + " " + where +
             "): nothing was left out for it.";
  }
  if (run->stop_line > 0)
    lines += "\nReading stopped at line " + std::to_string(run->stop_line) + " (" + run->stop_reason +
             "): " + count_with_noun(run->lines_after_stop, NOTE_LINE_NOT_DRAWN_AFTER) + ".";
  if (damage.cut_short) lines += cut_short_text(damage);
  if (run->unread_count > 0) {
    std::string named;
    for (const std::string& line : run->unread_lines) named += (named.empty() ? "" : ", ") + line;
    const int64_t more = run->unread_count - static_cast<int64_t>(run->unread_lines.size());
    if (more > 0) named += " and " + std::to_string(more) + " more";
    lines += "\nNot read, so not drawn: " + count_with_noun(run->unread_count, NOTE_LINE) + ": " + named + ".";
  }
  if (run->compensated_cuts > 0)
    lines += "\nDrawn as programmed: " + count_with_noun(run->compensated_cuts, NOTE_COMPENSATED_CUT) +
             " under cutter compensation (G41, G42, G41.1, G42.1), which the machine runs beside the path by the tool's radius.";
  if (!run->merged_layers.empty()) lines += merged_layers_text(run);
  if (run->cut_layer_names > 0)
    lines += "\nNamed by their first " + std::to_string(LAYER_NAME_MOST_BYTES) +
             " characters, the most a job keeps: " +
             count_with_noun(run->cut_layer_names, NOTE_LAYER_NAME) + " of the file.";
  // Both in the job's units, in which the file's numbers were taken.
  const char* job_units = job_in_millimetres ? "millimetres" : "inches";
  const float largest = run->writer.largest_coordinate;
  const double half_spacing = coarse_coordinate_spacing(run);
  if (half_spacing > 0) {
    char text[240];
    std::snprintf(text, sizeof text,
                  "\nCoordinates reach %.0f: the job keeps numbers that large only to within %g, "
                  "coarser than its tolerance %g (both in %s).",
                  static_cast<double>(largest), half_spacing, run->job_tolerance, job_units);
    lines += text;
  }
  if (!run->file_units.empty() && run->file_units != job_units)
    lines += "\nThe file is in " + run->file_units + ", the job in " + job_units +
             ": its coordinates were taken as they stand, not converted.";
  if (lines.empty()) return lines;
  return "NOTE: On importing \v" + run->path + "\x13:" + lines;
}

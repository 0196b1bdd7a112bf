#include "import/dxf_pairs.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "records/job_settings.h"

namespace {

constexpr char BINARY_DXF_SENTINEL[] = "AutoCAD Binary DXF";
constexpr char UTF8_BOM[] = "\xEF\xBB\xBF";

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view trim_leading(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

bool next_line(DxfPairReader* reader, std::string_view* out) {
  const std::string_view text = reader->text;
  if (reader->pos >= text.size()) return false;
  // A line ends in LF, CR LF or CR alone: files from systems that end lines in CR are read.
  const size_t end = text.find_first_of("\r\n", reader->pos);
  const size_t stop = end == std::string_view::npos ? text.size() : end;
  *out = trim_blanks(text.substr(reader->pos, stop - reader->pos));
  size_t next = stop;
  if (next < text.size() && text[next] == '\r') ++next;
  if (next < text.size() && text[next] == '\n') ++next;
  reader->pos = next;
  ++reader->line;
  return true;
}

bool is_entity_pair(const DxfPair& pair, std::string_view type) {
  return pair.code == 0 && dxf_name_is(pair.value, type);
}

// A name as a code-0 value has it: letters, digits and underscores, at least one letter.
bool looks_like_name(std::string_view s) {
  s = trim_leading(s);
  bool letter = false;
  for (const char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) letter = true;
    else if (!std::isdigit(u) && c != '_') return false;
  }
  return letter;
}

// After damage: the first line "0" whose next line is a name starts the next entity. A value
// "0" is followed by a code line, which holds no letter, so pairs in step never match.
bool resume_after_damage(DxfPairReader* reader, DxfPair* pair) {
  std::string_view line;
  while (next_line(reader, &line)) {
    if (trim_leading(line) != "0") continue;
    const int64_t code_line = reader->line;
    const size_t after_code = reader->pos;
    std::string_view value;
    if (!next_line(reader, &value)) return false;
    if (!looks_like_name(value)) {
      // The line may itself be a "0" that starts the entity: read it again as a code line.
      reader->pos = after_code;
      reader->line = code_line;
      continue;
    }
    pair->code = 0;
    pair->value = value;
    pair->line = code_line;
    return true;
  }
  return false;
}

// Names that follow the "0" of an entity or of the end of a section: a damaged code line before
// one of them was that "0".
bool is_entity_name(std::string_view value) {
  static const char* const NAMES[] = {
      "LINE",   "ARC",       "CIRCLE",    "POINT",  "POLYLINE", "VERTEX",   "SEQEND", "LWPOLYLINE",
      "SPLINE", "SOLID",     "TRACE",     "3DFACE", "ELLIPSE",  "TEXT",     "MTEXT",  "INSERT",
      "ATTRIB", "ATTDEF",    "DIMENSION", "HATCH",  "LEADER",   "VIEWPORT", "BLOCK",  "ENDBLK",
      "ENDSEC", "SECTION",   "EOF",       "RAY",    "XLINE",    "REGION",   "IMAGE",  "MLINE"};
  for (const char* name : NAMES)
    if (dxf_name_is(value, name)) return true;
  return false;
}

bool is_section_mark(std::string_view name) {
  return name == "SECTION" || name == "ENDSEC" || name == "EOF";
}

void note_damage(DxfPairReader* reader, int64_t line) {
  if (reader->damage_pending) return;
  reader->damage_pending = true;
  reader->damage_line = line;
  reader->lost_entity.clear();
}

// Codes whose values the readers take as numbers: coordinates, distances and angles (10-59),
// flags and counts (60-79, 90-99), the extrusion direction (210-239).
bool is_numeric_code(int code) {
  return (code >= 10 && code <= 79) || (code >= 90 && code <= 99) || (code >= 210 && code <= 239);
}

}  // namespace

bool load_dxf_text(const std::string& path, std::string* bytes, std::string* error) {
  // A folder opens as a file here and its size reads as endless: it is named for what it is.
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(path, ignored);
  if (!std::filesystem::is_regular_file(status)) {
    *error = std::filesystem::exists(status) ? "it is not a file (a folder or a device)"
                                             : "the file is not there";
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = std::string("the file cannot be opened: ") + std::strerror(errno);
    return false;
  }
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (!ok) {
    *error = std::string("the file cannot be read: ") + std::strerror(errno);
    std::fclose(file);
    return false;
  }
  if (size > DXF_MAX_FILE_BYTES) {
    std::fclose(file);
    *error = "the file is too large to import";
    return false;
  }
  bytes->resize(static_cast<size_t>(size));
  const size_t got = bytes->empty() ? 0 : std::fread(bytes->data(), 1, bytes->size(), file);
  const bool failed = std::ferror(file) != 0;
  const int why = errno;
  std::fclose(file);
  if (got != bytes->size()) {
    // Fewer bytes than the file had a moment before: another program cut it short meanwhile.
    *error = failed ? std::string("the file cannot be read: ") + std::strerror(why)
                    : "the file became shorter while it was read (" + std::to_string(got) +
                          " of its " + std::to_string(size) +
                          " bytes): another program changed it";
    return false;
  }
  // Some editors write a byte-order mark before the first line.
  if (bytes->compare(0, sizeof UTF8_BOM - 1, UTF8_BOM) == 0) bytes->erase(0, sizeof UTF8_BOM - 1);
  if (bytes->compare(0, sizeof BINARY_DXF_SENTINEL - 1, BINARY_DXF_SENTINEL) == 0 ||
      std::memchr(bytes->data(), '\0', bytes->size()) != nullptr) {
    *error = "the file is binary, not an ASCII DXF file";
    return false;
  }
  return true;
}

namespace {

// The value as one number, blanks around it allowed; false when it is none. *too_large (when
// given) says whether it was one written whole, but beyond the doubles' range (1e400).
bool read_whole_number(std::string_view value, double* v, bool* too_large = nullptr) {
  value = trim_leading(value);
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), *v);
  const bool whole = !value.empty() && end == value.data() + value.size();
  if (too_large != nullptr) {
    // Out of range one way or the other: too small where its exponent is negative.
    const size_t e = value.find_first_of("eE");
    *too_large = whole && ec == std::errc::result_out_of_range && e != std::string_view::npos &&
                 e + 1 < value.size() && value[e + 1] != '-';
  }
  return whole && ec == std::errc();
}

// A number written whole, but beyond +-DXF_VALUE_LIMIT (1e12, or 1e400, too large for any
// double): out of range, not damaged.
bool is_number_beyond_range(std::string_view value) {
  double v = 0.0;
  bool too_large = false;
  if (read_whole_number(value, &v, &too_large)) return std::isfinite(v) && std::fabs(v) > DXF_VALUE_LIMIT;
  return too_large;
}

}  // namespace

bool is_dxf_number(std::string_view value) {
  double v = 0.0;
  return read_whole_number(value, &v) && std::isfinite(v) && std::fabs(v) <= DXF_VALUE_LIMIT;
}

bool next_dxf_pair(DxfPairReader* reader, DxfPair* pair) {
  std::string_view code_line;
  if (!next_line(reader, &code_line)) return false;
  const int64_t line = reader->line;
  const std::string_view code_text = trim_leading(code_line);
  int code = 0;
  const auto [end, ec] = std::from_chars(code_text.data(), code_text.data() + code_text.size(), code);
  if (ec != std::errc() || end != code_text.data() + code_text.size() || code_text.empty()) {
    // Blank lines at the very end of a file are not a damaged pair.
    if (code_text.empty() && reader->text.find_first_not_of(" \t\r\n", reader->pos) ==
                                 std::string_view::npos)
      return false;
    note_damage(reader, line);
    // In step, a damaged code line before an entity's name was the "0" that starts it: that
    // entity is the one lost, and the one before it is whole.
    const size_t after_code = reader->pos;
    const int64_t code_line = reader->line;
    std::string_view next;
    if (next_line(reader, &next) && is_entity_name(next)) {
      reader->lost_entity = trim_leading(next);
      for (char& c : reader->lost_entity) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // The start or end of a section is kept: losing it would run two sections together.
      if (is_section_mark(reader->lost_entity)) {
        pair->code = 0;
        pair->value = next;
        pair->line = line;
        return true;
      }
    } else {
      reader->pos = after_code;
      reader->line = code_line;
    }
    return resume_after_damage(reader, pair);
  }
  std::string_view value;
  if (!next_line(reader, &value)) {
    note_damage(reader, line);
    return false;
  }
  pair->code = code;
  pair->value = value;
  pair->line = line;
  return true;
}

bool dxf_name_is(std::string_view value, std::string_view name) {
  value = trim_leading(value);
  if (value.size() != name.size()) return false;
  for (size_t i = 0; i < value.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(value[i])) != std::toupper(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

namespace {

bool in_drawing_section(const DxfWalker* walker) {
  return walker->section == "ENTITIES" || walker->section == "BLOCKS";
}

void count_elsewhere(DxfWalker* walker, int64_t line) {
  DxfDamage& d = walker->damage;
  if (d.elsewhere++ == 0) {
    d.first_elsewhere_line = line;
    d.first_elsewhere_section = walker->section;
  }
}

// One damaged entity: of the drawing in the ENTITIES and BLOCKS sections, else (a table entry)
// damage elsewhere.
void count_entity(DxfWalker* walker, int64_t line) {
  if (!in_drawing_section(walker)) return count_elsewhere(walker, line);
  DxfDamage& d = walker->damage;
  if (d.entities++ == 0) d.first_entity_line = line;
}

// Damage the pair reader read past outside any entity: the entity whose start it took is
// counted, damage to the file's frame is damage elsewhere.
void take_section_damage(DxfWalker* walker) {
  DxfPairReader& p = walker->pairs;
  if (!p.damage_pending) return;
  p.damage_pending = false;
  if (!p.lost_entity.empty() && !is_section_mark(p.lost_entity)) count_entity(walker, p.damage_line);
  else count_elsewhere(walker, p.damage_line);
}

// The text ends inside the walker's section, in the entity given (null: between entities).
void note_cut_short(DxfWalker* walker, const DxfEntity* entity) {
  DxfDamage& d = walker->damage;
  if (d.cut_short) return;
  d.cut_short = true;
  d.cut_line = walker->pairs.line;
  d.cut_section = walker->section;
  if (entity != nullptr) {
    d.cut_entity = entity->type;
    d.cut_entity_line = entity->line;
  }
}

struct OwnDamage {
  bool damaged = false;
  int64_t line = 0;
  int64_t beyond_range_line = 0;  // of the first number beyond range, 0 while there is none
  void note(int64_t at) {
    if (damaged) return;
    damaged = true;
    line = at;
  }
  void note_beyond_range(int64_t at) {
    if (beyond_range_line == 0) beyond_range_line = at;
  }
};

// Damage the pair reader read past while an entity was read: a lost entity start is that
// entity's own loss (of the entity being read when it lost one of its vertices, attributes or
// its end); other damage is the entity's.
void take_entity_damage(DxfWalker* walker, bool gathering, OwnDamage* own) {
  DxfPairReader& p = walker->pairs;
  if (!p.damage_pending) return;
  p.damage_pending = false;
  const std::string& lost = p.lost_entity;
  if (lost.empty()) return own->note(p.damage_line);
  if (is_section_mark(lost)) return count_elsewhere(walker, p.damage_line);
  if (gathering && (lost == "VERTEX" || lost == "SEQEND" || lost == "ATTRIB")) return own->note(p.damage_line);
  count_entity(walker, p.damage_line);
}

}  // namespace

bool next_dxf_section(DxfWalker* walker, std::string_view* name) {
  DxfPair pair;
  walker->has_pending = false;
  take_section_damage(walker);
  walker->section.clear();
  while (next_dxf_pair(&walker->pairs, &pair)) {
    take_section_damage(walker);
    if (pair.code != 0) continue;
    if (dxf_name_is(pair.value, "EOF")) return false;
    if (!dxf_name_is(pair.value, "SECTION")) continue;
    if (!next_dxf_pair(&walker->pairs, &pair)) break;
    if (pair.code == 2) {
      walker->section = trim_leading(pair.value);
      for (char& c : walker->section) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    *name = walker->section;
    take_section_damage(walker);
    // The section's first entity begins at its first code-0 pair.
    bool more = true;
    while (pair.code != 0 && (more = next_dxf_pair(&walker->pairs, &pair))) take_section_damage(walker);
    if (!more) {
      walker->pairs.damage_pending = false;
      note_cut_short(walker, nullptr);
      break;
    }
    walker->pending = pair;
    walker->has_pending = true;
    return true;
  }
  take_section_damage(walker);
  return false;
}

namespace {

// A value that is no number where the code asks for one. In the drawing's sections a number
// beyond range is damage too (it would put the entity somewhere else without a word); the
// tables and objects hold extents of 1e20 that mean "none yet", and lose nothing by them.
bool value_is_damaged(const DxfWalker* walker, const DxfPair& pair) {
  if (!is_numeric_code(pair.code)) return false;
  if (in_drawing_section(walker)) return !is_dxf_number(pair.value);
  double v = 0.0;
  return !read_whole_number(pair.value, &v);
}

// Reads the pairs of the entity begun by walker->pending up to the next code 0, noting in *own
// the damage that falls to it: a damaged pair, or a damaged value.
void read_entity_pairs(DxfWalker* walker, DxfEntity* entity, bool gathering, OwnDamage* own) {
  entity->type = trim_leading(walker->pending.value);
  for (char& c : entity->type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  entity->line = walker->pending.line;
  entity->damaged = false;
  entity->pairs.clear();
  entity->children.clear();
  walker->has_pending = false;
  DxfPair pair;
  while (next_dxf_pair(&walker->pairs, &pair)) {
    take_entity_damage(walker, gathering, own);
    if (pair.code == 0) {
      walker->pending = pair;
      walker->has_pending = true;
      break;
    }
    entity->pairs.push_back(pair);
    if (!value_is_damaged(walker, pair)) continue;
    if (is_number_beyond_range(pair.value)) own->note_beyond_range(pair.line + 1);
    else own->note(pair.line + 1);
  }
  take_entity_damage(walker, gathering, own);
}

bool ends_section(const DxfPair& pair) {
  return is_entity_pair(pair, "ENDSEC") || is_entity_pair(pair, "EOF");
}

// The entity with its children; false at the end of the section. A damaged entity is counted
// once, whatever it holds.
bool read_entity(DxfWalker* walker, DxfEntity* entity) {
  if (!walker->has_pending) return false;
  if (ends_section(walker->pending)) {
    walker->has_pending = false;
    return false;
  }
  OwnDamage own;
  const bool may_gather = dxf_name_is(walker->pending.value, "POLYLINE") || dxf_name_is(walker->pending.value, "INSERT");
  read_entity_pairs(walker, entity, may_gather, &own);
  const bool gathers = entity->type == "POLYLINE" ||
                       (entity->type == "INSERT" && dxf_int(*entity, 66) == 1);
  while (gathers && walker->has_pending && !ends_section(walker->pending)) {
    const std::string_view child = walker->pending.value;
    const bool is_seqend = dxf_name_is(child, "SEQEND");
    if (!dxf_name_is(child, "VERTEX") && !dxf_name_is(child, "ATTRIB") && !is_seqend) break;
    DxfEntity c;
    read_entity_pairs(walker, &c, true, &own);
    entity->children.push_back(std::move(c));
    if (is_seqend) break;
  }
  // No code 0 followed it: the text ends inside the entity, which cannot be told whole.
  if (!walker->has_pending) {
    walker->pairs.damage_pending = false;
    note_cut_short(walker, entity);
    entity->damaged = true;
    return true;
  }
  entity->damaged = own.damaged || own.beyond_range_line > 0;
  if (own.damaged) {
    count_entity(walker, own.line);
  } else if (own.beyond_range_line > 0) {
    DxfDamage& d = walker->damage;
    if (d.beyond_range++ == 0) d.first_beyond_range_line = own.beyond_range_line;
  }
  return true;
}

}  // namespace

bool next_dxf_entity(DxfWalker* walker, DxfEntity* entity) {
  while (read_entity(walker, entity))
    if (!entity->damaged) return true;
  return false;
}

DxfDamage count_dxf_damage(std::string_view text) {
  DxfWalker walker;
  walker.pairs.text = text;
  std::string_view section;
  DxfEntity entity;
  while (next_dxf_section(&walker, &section))
    while (next_dxf_entity(&walker, &entity)) {}
  return walker.damage;
}

int64_t dxf_header_units(std::string_view text) {
  DxfPairReader reader;
  reader.text = text;
  DxfPair pair;
  bool in_header = false, in_units = false;
  bool after_section = false;  // the last pair was "0 SECTION"
  while (next_dxf_pair(&reader, &pair)) {
    if (pair.code == 0) {
      if (in_header) return 0;  // the header ends without the variable
      after_section = dxf_name_is(pair.value, "SECTION");
      continue;
    }
    if (after_section && pair.code == 2) in_header = dxf_name_is(pair.value, "HEADER");
    after_section = false;
    // The header holds pairs "9 $NAME", each followed by the variable's values.
    if (in_header && pair.code == 9) in_units = dxf_name_is(pair.value, "$INSUNITS");
    else if (in_units && pair.code == 70) return dxf_value_int(pair.value);
  }
  return 0;
}

namespace {

// Every value of $INSUNITS past 0 (no units): millimetres in one unit, and its name. The US
// survey units are the old foot of 1200/3937 metres and the inch, yard and mile of it.
struct DxfUnit {
  int64_t value;
  double millimetres;
  const char* name;
};
constexpr double US_SURVEY_FOOT_MM = 1200.0 / 3937.0 * 1000.0;
constexpr DxfUnit DXF_UNITS[] = {
    {DXF_UNITS_INCHES, MILLIMETRES_PER_INCH, "inches"},
    {2, 12 * MILLIMETRES_PER_INCH, "feet"},
    {3, 63360 * MILLIMETRES_PER_INCH, "miles"},
    {DXF_UNITS_MILLIMETRES, 1.0, "millimetres"},
    {5, 10.0, "centimetres"},
    {6, 1e3, "metres"},
    {7, 1e6, "kilometres"},
    {8, MILLIMETRES_PER_INCH * 1e-6, "microinches"},
    {9, MILLIMETRES_PER_INCH * 1e-3, "mils"},
    {10, 36 * MILLIMETRES_PER_INCH, "yards"},
    {11, 1e-7, "angstroms"},
    {12, 1e-6, "nanometres"},
    {13, 1e-3, "micrometres"},
    {14, 100.0, "decimetres"},
    {15, 1e4, "decametres"},
    {16, 1e5, "hectometres"},
    {17, 1e12, "gigametres"},
    {18, 149597870700.0 * 1e3, "astronomical units"},
    {19, 9460730472580800.0 * 1e3, "light years"},
    {20, 3.0856775814913673e16 * 1e3, "parsecs"},
    {21, US_SURVEY_FOOT_MM, "US survey feet"},
    {22, US_SURVEY_FOOT_MM / 12, "US survey inches"},
    {23, US_SURVEY_FOOT_MM * 3, "US survey yards"},
    {24, US_SURVEY_FOOT_MM * 5280, "US survey miles"},
};

const DxfUnit* dxf_unit(int64_t units) {
  for (const DxfUnit& unit : DXF_UNITS)
    if (unit.value == units) return &unit;
  return nullptr;
}

}  // namespace

double dxf_units_millimetres(int64_t units) {
  const DxfUnit* unit = dxf_unit(units);
  return unit != nullptr ? unit->millimetres : 0.0;
}

std::string dxf_units_name(int64_t units) {
  if (units == 0) return "";
  const DxfUnit* unit = dxf_unit(units);
  // A value no reader knows is named as it stands, so that the note still says the file gave one.
  return unit != nullptr ? unit->name : "the units of $INSUNITS " + std::to_string(units) + ", which no reader knows";
}

double dxf_value_double(std::string_view value) {
  value = trim_leading(value);
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  double v = 0.0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  if (ec != std::errc() || !std::isfinite(v) || std::fabs(v) > DXF_VALUE_LIMIT) return 0.0;
  (void)end;
  return v;
}

int64_t dxf_value_int(std::string_view value) {
  value = trim_leading(value);
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  (void)end;
  return ec == std::errc() ? v : 0;
}

double dxf_double(const DxfEntity& entity, int code, double fallback) {
  for (const DxfPair& p : entity.pairs)
    if (p.code == code) return dxf_value_double(p.value);
  return fallback;
}

int64_t dxf_int(const DxfEntity& entity, int code, int64_t fallback) {
  for (const DxfPair& p : entity.pairs)
    if (p.code == code) return dxf_value_int(p.value);
  return fallback;
}

std::string_view dxf_text(const DxfEntity& entity, int code) {
  for (const DxfPair& p : entity.pairs)
    if (p.code == code) return p.value;
  return {};
}

std::string dxf_no_entities_reason(const DxfDamage& damage) {
  if (!damage.cut_short) return "it holds no ENTITIES section";
  return "it is cut short at line " + std::to_string(damage.cut_line) + ", in its " + damage.cut_section +
         " section, before the drawing's entities";
}

bool dxf_damage_loses_entities(const DxfDamage& damage) {
  return damage.entities > 0 || damage.beyond_range > 0 ||
         (damage.cut_short && (damage.cut_section == "ENTITIES" || damage.cut_section == "BLOCKS"));
}

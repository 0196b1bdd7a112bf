#include "import/dxf_pairs.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr char BINARY_DXF_SENTINEL[] = "AutoCAD Binary DXF";
constexpr double DXF_VALUE_LIMIT = 1e10;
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
  const size_t end = text.find('\n', reader->pos);
  const size_t stop = end == std::string_view::npos ? text.size() : end;
  *out = trim_blanks(text.substr(reader->pos, stop - reader->pos));
  reader->pos = end == std::string_view::npos ? text.size() : end + 1;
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

void note_damage(DxfPairReader* reader, int64_t line) {
  if (reader->damaged++ == 0) reader->first_damaged_line = line;
}

// Codes whose values the readers take as numbers: coordinates, distances and angles (10-59),
// flags and counts (60-79, 90-99), the extrusion direction (210-239).
bool is_numeric_code(int code) {
  return (code >= 10 && code <= 79) || (code >= 90 && code <= 99) || (code >= 210 && code <= 239);
}

// The whole value is one number (blanks around it allowed).
bool is_number(std::string_view value) {
  value = trim_leading(value);
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  double v = 0.0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  // A number too large for a double is a number still: it reads as 0, as values past the limit do.
  return !value.empty() && end == value.data() + value.size() &&
         (ec == std::errc() || ec == std::errc::result_out_of_range);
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
    *error = "the file cannot be opened";
    return false;
  }
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (!ok) {
    std::fclose(file);
    *error = "the file cannot be read";
    return false;
  }
  if (size > DXF_MAX_FILE_BYTES) {
    std::fclose(file);
    *error = "the file is too large to import";
    return false;
  }
  bytes->resize(static_cast<size_t>(size));
  const size_t got = bytes->empty() ? 0 : std::fread(bytes->data(), 1, bytes->size(), file);
  std::fclose(file);
  if (got != bytes->size()) {
    *error = "the file cannot be read";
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

bool next_dxf_section(DxfWalker* walker, std::string_view* name) {
  DxfPair pair;
  walker->has_pending = false;
  walker->section.clear();
  while (next_dxf_pair(&walker->pairs, &pair)) {
    if (pair.code != 0) continue;
    if (dxf_name_is(pair.value, "EOF")) return false;
    if (!dxf_name_is(pair.value, "SECTION")) continue;
    if (!next_dxf_pair(&walker->pairs, &pair)) return false;
    if (pair.code == 2) {
      walker->section = trim_leading(pair.value);
      for (char& c : walker->section) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    *name = walker->section;
    // The section's first entity begins at its first code-0 pair.
    while (pair.code != 0 && next_dxf_pair(&walker->pairs, &pair)) {}
    if (pair.code != 0) return false;
    walker->pending = pair;
    walker->has_pending = true;
    return true;
  }
  return false;
}

namespace {

// Reads the pairs of the entity begun by walker->pending up to the next code 0. The entity is
// damaged when that code 0 was found by resuming after damage, or a number is not one.
void read_entity_pairs(DxfWalker* walker, DxfEntity* entity) {
  entity->type = trim_leading(walker->pending.value);
  for (char& c : entity->type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  entity->line = walker->pending.line;
  entity->damaged = false;
  entity->pairs.clear();
  entity->children.clear();
  walker->has_pending = false;
  DxfPair pair;
  const int64_t damaged_before = walker->pairs.damaged;
  while (next_dxf_pair(&walker->pairs, &pair)) {
    if (pair.code == 0) {
      walker->pending = pair;
      walker->has_pending = true;
      break;
    }
    entity->pairs.push_back(pair);
    // A value damaged in place would put the entity somewhere else without a word.
    if (is_numeric_code(pair.code) && !is_number(pair.value)) note_damage(&walker->pairs, pair.line + 1);
  }
  entity->damaged = walker->pairs.damaged != damaged_before;
}

bool ends_section(const DxfPair& pair) {
  return is_entity_pair(pair, "ENDSEC") || is_entity_pair(pair, "EOF");
}

// The entity with its children; false at the end of the section.
bool read_entity(DxfWalker* walker, DxfEntity* entity) {
  if (!walker->has_pending) return false;
  if (ends_section(walker->pending)) {
    walker->has_pending = false;
    return false;
  }
  read_entity_pairs(walker, entity);
  const bool gathers = entity->type == "POLYLINE" ||
                       (entity->type == "INSERT" && dxf_int(*entity, 66) == 1);
  if (!gathers) return true;
  while (walker->has_pending && !ends_section(walker->pending)) {
    const std::string_view child = walker->pending.value;
    const bool is_seqend = dxf_name_is(child, "SEQEND");
    if (!dxf_name_is(child, "VERTEX") && !dxf_name_is(child, "ATTRIB") && !is_seqend) break;
    DxfEntity c;
    read_entity_pairs(walker, &c);
    entity->damaged = entity->damaged || c.damaged;
    entity->children.push_back(std::move(c));
    if (is_seqend) break;
  }
  return true;
}

}  // namespace

bool next_dxf_entity(DxfWalker* walker, DxfEntity* entity) {
  while (read_entity(walker, entity))
    if (!entity->damaged) return true;
  return false;
}

void count_dxf_damage(std::string_view text, int64_t* damaged, int64_t* first_damaged_line) {
  DxfWalker walker;
  walker.pairs.text = text;
  std::string_view section;
  DxfEntity entity;
  while (next_dxf_section(&walker, &section))
    while (next_dxf_entity(&walker, &entity)) {}
  *damaged = walker.pairs.damaged;
  *first_damaged_line = walker.pairs.first_damaged_line;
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

const char* dxf_units_name(int64_t units) {
  switch (units) {
    case DXF_UNITS_INCHES: return "inches";
    case 2: return "feet";
    case 3: return "miles";
    case DXF_UNITS_MILLIMETRES: return "millimetres";
    case 5: return "centimetres";
    case 6: return "metres";
    case 7: return "kilometres";
    case 8: return "microinches";
    case 9: return "mils";
    case 10: return "yards";
    case 14: return "decimetres";
    default: return "";
  }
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

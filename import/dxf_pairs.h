// ASCII DXF as the import reads it: pairs of a group-code line and a value line (CR and
// trailing blanks trimmed; an empty value is a value), gathered into entities. A damaged pair
// (a code that is not a number) costs only the entity it stands in: the reader resumes at the
// next entity and counts the damage. Entity and section names are taken in any case. Both the
// DXF reader and the block exploder read through this, over the file's bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Files larger than this are refused before they are read.
constexpr int64_t DXF_MAX_FILE_BYTES = 512LL * 1024 * 1024;

struct DxfPair {
  int code = 0;
  std::string_view value;
  int64_t line = 0;  // 1-based line of the code
};

struct DxfPairReader {
  std::string_view text;
  size_t pos = 0;
  int64_t line = 0;               // lines read so far
  int64_t damaged = 0;            // damaged places read past
  int64_t first_damaged_line = 0; // 1-based line of the first, 0 while there is none
};

// Reads the whole file; false with *error set when it cannot be read, is larger than
// DXF_MAX_FILE_BYTES, or is binary (a NUL byte, or the binary DXF sentinel). A UTF-8
// byte-order mark at the start is dropped.
bool load_dxf_text(const std::string& path, std::string* bytes, std::string* error);

// The next pair; false at the end of the text. At a damaged pair (a code that is not a number,
// or a code without its value line at the end) the damage is counted and the reading resumes
// at the next line "0" followed by a name: that code-0 pair is given.
bool next_dxf_pair(DxfPairReader* reader, DxfPair* pair);

// True when the value is the name, whatever its case (leading blanks ignored).
bool dxf_name_is(std::string_view value, std::string_view name);

// One entity: its type (the value of its code-0 pair) and its pairs up to the next code 0.
// POLYLINE gathers its VERTEX entities and SEQEND as children; an INSERT with attributes its
// ATTRIB entities and SEQEND.
struct DxfEntity {
  std::string type;  // upper case
  int64_t line = 0;
  bool damaged = false;  // a damaged pair cut it short: it is not to be used
  std::vector<DxfPair> pairs;
  std::vector<DxfEntity> children;
};

// Walks a DXF file by sections and entities.
struct DxfWalker {
  DxfPairReader pairs;
  DxfPair pending;          // the code-0 pair that starts the next entity
  bool has_pending = false;
  std::string section;      // the name of the section being walked, upper case
};

// Moves to the next SECTION and gives its name (upper case); false at EOF or the end of the
// text.
bool next_dxf_section(DxfWalker* walker, std::string_view* name);
// Inside a section: the next sound entity (with its children); false at ENDSEC, EOF or the
// end. Damaged entities (a POLYLINE with a damaged vertex among them) are passed over and
// counted: those with a damaged pair, and those with a value that is not a number where the
// code asks for one.
bool next_dxf_entity(DxfWalker* walker, DxfEntity* entity);

// Walks every section and entity of the text: the damage it holds, as the readers count it.
void count_dxf_damage(std::string_view text, int64_t* damaged, int64_t* first_damaged_line);

// The drawing units of the file's header ($INSUNITS): 0 when it names none.
int64_t dxf_header_units(std::string_view text);
// Values of $INSUNITS.
constexpr int64_t DXF_UNITS_INCHES = 1;
constexpr int64_t DXF_UNITS_MILLIMETRES = 4;
// The name of a $INSUNITS value ("inches", "millimetres", ...); empty for none or unknown.
const char* dxf_units_name(int64_t units);

// ---- values of an entity's pairs ----
// The value of the first pair of the code as a number; fallback when there is none. Values
// that are not numbers, not finite or beyond +-1e10 read as 0.
double dxf_double(const DxfEntity& entity, int code, double fallback = 0.0);
int64_t dxf_int(const DxfEntity& entity, int code, int64_t fallback = 0);
// The value of the first pair of the code; empty when there is none.
std::string_view dxf_text(const DxfEntity& entity, int code);
double dxf_value_double(std::string_view value);
int64_t dxf_value_int(std::string_view value);

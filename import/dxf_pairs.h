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
  // Damage read past and not yet given to an entity or a section (next_dxf_pair sets it).
  bool damage_pending = false;
  int64_t damage_line = 0;        // 1-based line of that damage
  std::string lost_entity;        // the damaged line was the "0" starting this entity (upper
                                  // case), which is lost with it; empty when it was not
};

// What the walk found damaged: entities of the drawing (of the ENTITIES and BLOCKS sections),
// each counted once however many of its values are damaged, and damage elsewhere (the header,
// the tables), read past without loss.
struct DxfDamage {
  int64_t entities = 0;
  int64_t first_entity_line = 0;  // 1-based, 0 while there is none
  // Entities whose only fault is a number beyond +-DXF_VALUE_LIMIT: whole, but out of range.
  int64_t beyond_range = 0;
  int64_t first_beyond_range_line = 0;
  int64_t elsewhere = 0;
  int64_t first_elsewhere_line = 0;
  std::string first_elsewhere_section;  // where that was ("HEADER"; empty outside sections)
  // The text ends inside a section: the file was cut short. The entity it ends in is left out
  // with what the file lost (it cannot be told whole), and is not counted as damaged.
  bool cut_short = false;
  int64_t cut_line = 0;        // the last line of the text
  std::string cut_section;     // the section it ends in (upper case)
  std::string cut_entity;      // the entity it ends in; empty when it ends between them
  int64_t cut_entity_line = 0;
};

// Reads the whole file; false with *error set when it cannot be read, is larger than
// DXF_MAX_FILE_BYTES, or is binary (a NUL byte, or the binary DXF sentinel). A UTF-8
// byte-order mark at the start is dropped.
bool load_dxf_text(const std::string& path, std::string* bytes, std::string* error);

// The next pair; false at the end of the text. At a damaged pair (a code that is not a number,
// or a code without its value line at the end) the damage is noted in the reader and the
// reading resumes at the next line "0" followed by a name: that code-0 pair is given. When the
// damaged code line stands where the "0" of an entity would, before the name of an entity,
// that entity is the one lost: the reading resumes after it.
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
  DxfDamage damage;
  DxfPair pending;          // the code-0 pair that starts the next entity
  bool has_pending = false;
  std::string section;      // the name of the section being walked, upper case
};

// Moves to the next SECTION and gives its name (upper case); false at EOF or the end of the
// text.
bool next_dxf_section(DxfWalker* walker, std::string_view* name);
// Inside a section: the next sound entity (with its children); false at ENDSEC, EOF or the
// end (an entity the end of the text cuts is left out, and the cut noted). Damaged entities (a POLYLINE with a damaged vertex among them) are passed over and
// counted once each: those with a damaged pair, and those with a value that is not a number in
// range (finite, within +-1e10) where the code asks for one.
bool next_dxf_entity(DxfWalker* walker, DxfEntity* entity);

// Why a file whose ENTITIES section was not found gives no drawing, as "it ...": cut short
// before its entities (in the section named), or without that section.
std::string dxf_no_entities_reason(const DxfDamage& damage);

// Walks every section and entity of the text: the damage it holds, as the readers count it.
DxfDamage count_dxf_damage(std::string_view text);
// Whether the damage cost entities of the drawing: damaged ones, or those a file cut short in
// its entities or blocks lost.
bool dxf_damage_loses_entities(const DxfDamage& damage);

// The drawing units of the file's header ($INSUNITS): 0 when it names none.
int64_t dxf_header_units(std::string_view text);
// Values of $INSUNITS.
constexpr int64_t DXF_UNITS_INCHES = 1;
constexpr int64_t DXF_UNITS_MILLIMETRES = 4;
// Millimetres in one unit of a $INSUNITS value; 0 for none or unknown.
double dxf_units_millimetres(int64_t units);
// The name of a $INSUNITS value ("inches", "millimetres", ...), an unknown one's as it stands;
// empty for none.
std::string dxf_units_name(int64_t units);

// ---- values of an entity's pairs ----
// Numbers of a DXF file lie within this; a value beyond it damages its entity.
constexpr double DXF_VALUE_LIMIT = 1e10;
// True when the whole value is one finite number within +-DXF_VALUE_LIMIT (blanks around it
// allowed).
bool is_dxf_number(std::string_view value);
// The value of the first pair of the code as a number; fallback when there is none. Values
// that are not numbers, not finite or beyond +-1e10 read as 0 (the walker has left out the
// entities that hold them).
double dxf_double(const DxfEntity& entity, int code, double fallback = 0.0);
int64_t dxf_int(const DxfEntity& entity, int code, int64_t fallback = 0);
// The value of the first pair of the code; empty when there is none.
std::string_view dxf_text(const DxfEntity& entity, int code);
double dxf_value_double(std::string_view value);
int64_t dxf_value_int(std::string_view value);

/*
 * Turns a font description into a numbered face and hands out its glyph outlines, advances and
 * boxes scaled to one em size. A request first looks among the faces already open; otherwise it
 * loads the libraries, asks fontconfig for a file, reads that file into memory and opens it with
 * FreeType. The glyph functions take the resulting id, look the face up and load the glyph into
 * the face's single slot, which the next load overwrites. Library handle and faces sit in one
 * global state until they are released together. Listing the system's faces is separate: it needs
 * fontconfig's answers but opens no face.
 */
#include "platform/truetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/library_calls.h"

namespace {

// The calls of FreeType and fontconfig this file makes. The libraries are loaded when a face is
// first asked for, not linked: a program that never meets a TrueType text (most command-line
// runs of an NC program) would otherwise load them, and the libraries under them, at each start.
#define FREETYPE_CALLS(X) \
  X(FT_Init_FreeType) \
  X(FT_New_Memory_Face) \
  X(FT_Done_Face) \
  X(FT_Done_FreeType) \
  X(FT_Select_Charmap) \
  X(FT_Get_Char_Index) \
  X(FT_Load_Glyph) \
  X(FT_Load_Char) \
  X(FT_Outline_Get_CBox)
// Each name expands twice, into a member of FontCalls and into an entry to look up, so a call used
// through g_font has to be in one of these lists.
#define FONTCONFIG_CALLS(X) \
  X(FcPatternCreate) \
  X(FcPatternAddString) \
  X(FcPatternAddInteger) \
  X(FcPatternAddBool) \
  X(FcWeightFromOpenType) \
  X(FcConfigSubstitute) \
  X(FcDefaultSubstitute) \
  X(FcFontMatch) \
  X(FcPatternGetString) \
  X(FcPatternGetBool) \
  X(FcPatternGetInteger) \
  X(FcPatternGetWithBinding) \
  X(FcStrCmpIgnoreCase) \
  X(FcPatternDestroy) \
  X(FcInit) \
  X(FcObjectSetBuild) \
  X(FcFontList) \
  X(FcFontSetDestroy) \
  X(FcObjectSetDestroy)

// The pointers may be called only after load_font_calls has returned true. The glyph functions
// don't check this themselves: a valid id exists only once loading has succeeded.
struct FontCalls {
  FREETYPE_CALLS(LIBRARY_CALL_POINTER)
  FONTCONFIG_CALLS(LIBRARY_CALL_POINTER)
};
FontCalls g_font;

#define FONT_CALL_ENTRY(name) LIBRARY_CALL_ENTRY(g_font, name)

// True when every call is there, loading the libraries the first time.
bool load_font_calls() {
  // The static initialiser runs once, so a failure is remembered too and later calls don't try
  // again. Fontconfig is not attempted when FreeType fails to load.
  static const bool loaded =
      load_library_calls("libfreetype.so.6", {FREETYPE_CALLS(FONT_CALL_ENTRY)}) &&
      load_library_calls("libfontconfig.so.1", {FONTCONFIG_CALLS(FONT_CALL_ENTRY)});
  return loaded;
}

// Font units are multiplied by EM / units_per_EM: with 2048 units to the em, an advance of 1024
// becomes 5000.
constexpr double EM = 10000.0;
constexpr char FALLBACK_FAMILY[] = "Liberation Sans";

struct Face {
  std::string family;  // as asked
  int weight = 400;
  bool italic = false;
  std::string file;
  // Which face to open within the file, since one file can hold several.
  int index = 0;
  // The font file's bytes, read whole: FreeType keeps reading a face for as long as it is used,
  // and a file it mapped itself would end the program with a bus error were it cut short
  // meanwhile.
  std::vector<uint8_t> bytes;
  // Reads out of `bytes`, so that buffer must stay unchanged until FT_Done_Face.
  FT_Face face = nullptr;
};

// The most bytes a font file is read into; the largest fonts hold tens of megabytes.
constexpr int64_t FONT_FILE_MOST_BYTES = int64_t{256} << 20;

// The whole file into *bytes; false when it cannot be read whole (missing, too large, or cut
// short while it was read).
bool read_font_file(const std::string& path, std::vector<uint8_t>* bytes) {
  // The 'e' closes the descriptor in any program started by exec.
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return false;
  bool whole = std::fseek(file, 0, SEEK_END) == 0;
  const long size = whole ? std::ftell(file) : -1;
  // A failed seek or ftell leaves size at -1, so this one test refuses failures, empty files and
  // files over the limit.
  whole = size > 0 && size <= FONT_FILE_MOST_BYTES && std::fseek(file, 0, SEEK_SET) == 0;
  if (whole) {
    bytes->resize(static_cast<size_t>(size));
    whole = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  }
  std::fclose(file);
  return whole;
}

struct TrueTypeState {
  FT_Library library = nullptr;
  // Entries are only appended until the release clears them all; removing one from the middle
  // would shift the ids of those after it.
  std::vector<std::unique_ptr<Face>> faces;  // id = position + 1
};
TrueTypeState g_truetype_faces;

// True when fontconfig's substitution names `matched` as the asked family or one of its
// aliases (the strongly bound families), not as one of the weak fallbacks every family gets.
bool family_or_alias(FcPattern* substituted, const FcChar8* matched) {
  FcValue value;
  FcValueBinding binding;
  for (int k = 0;
       g_font.FcPatternGetWithBinding(substituted, FC_FAMILY, k, &value, &binding) == FcResultMatch;
       ++k) {
    // The walk ends at the first family not bound strongly, so a match further down the list does
    // not count.
    if (binding != FcValueBindingStrong) return false;
    if (value.type == FcTypeString && g_font.FcStrCmpIgnoreCase(value.u.s, matched) == 0)
      return true;
  }
  return false;
}

// Fills *file and *index only when the font found really belongs to the asked family; otherwise
// the caller can try another family.
bool match_file(const std::string& family, int weight, bool italic, std::string* file,
                int* index) {
  FcPattern* pattern = g_font.FcPatternCreate();
  g_font.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Converts an OpenType weight to fontconfig's own scale, 400 becoming 80. A weight of zero or
  // less is taken as 400.
  g_font.FcPatternAddInteger(pattern, FC_WEIGHT,
                             g_font.FcWeightFromOpenType(weight > 0 ? weight : 400));
  g_font.FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  g_font.FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Substitution adds the configured aliases to the pattern itself, and family_or_alias reads that
  // same pattern afterwards.
  g_font.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  g_font.FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = g_font.FcFontMatch(nullptr, pattern, &result);
  bool found = false;
  if (match != nullptr) {
    FcChar8* path = nullptr;
    FcChar8* matched_family = nullptr;
    FcBool scalable = FcFalse;
    // FcFontMatch gives the nearest font even when the family is absent, so its family is checked
    // before it is accepted. The path belongs to `match` and is copied before that is destroyed.
    if (g_font.FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        g_font.FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
        family_or_alias(pattern, matched_family) &&
        g_font.FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable) {
      *file = reinterpret_cast<const char*>(path);
      if (g_font.FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
      found = true;
    }
    g_font.FcPatternDestroy(match);
  }
  g_font.FcPatternDestroy(pattern);
  return found;
}

Face* face_of(uint32_t id) {
  if (id == 0 || id > g_truetype_faces.faces.size()) return nullptr;
  return g_truetype_faces.faces[id - 1].get();
}

// A character the face lacks gets glyph index 0, the font's missing-glyph shape, and can still
// load. Coordinates stay in unscaled font units.
bool load_glyph(Face* f, uint32_t code_point) {
  const FT_UInt glyph = g_font.FT_Get_Char_Index(f->face, code_point);
  return g_font.FT_Load_Glyph(f->face, glyph,
                              FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
         f->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

}  // namespace

// A failed request stores nothing, so asking again repeats the search. A fallback face is stored
// under the family asked for, so the next request finds it at once.
uint32_t truetype_face_id(const std::string& family, int weight, bool italic) {
  TrueTypeState& s = g_truetype_faces;
  for (size_t k = 0; k < s.faces.size(); ++k) {
    const Face& f = *s.faces[k];
    if (f.family == family && f.weight == weight && f.italic == italic)
      return static_cast<uint32_t>(k + 1);
  }
  if (!load_font_calls()) return 0;
  if (s.library == nullptr && g_font.FT_Init_FreeType(&s.library) != 0) return 0;
  auto face = std::make_unique<Face>();
  face->family = family;
  face->weight = weight;
  face->italic = italic;
  if (!match_file(family, weight, italic, &face->file, &face->index) &&
      !match_file(FALLBACK_FAMILY, weight, italic, &face->file, &face->index))
    return 0;
  if (!read_font_file(face->file, &face->bytes) ||
      g_font.FT_New_Memory_Face(s.library, face->bytes.data(),
                                static_cast<FT_Long>(face->bytes.size()), face->index,
                                &face->face) != 0)
    return 0;
  // The scale divides by units_per_EM, so zero is refused here. Face has no destructor that closes
  // the FreeType handle, hence the explicit FT_Done_Face.
  if (!FT_IS_SCALABLE(face->face) || face->face->units_per_EM == 0) {
    g_font.FT_Done_Face(face->face);
    return 0;
  }
  g_font.FT_Select_Charmap(face->face, FT_ENCODING_UNICODE);
  s.faces.push_back(std::move(face));
  return static_cast<uint32_t>(s.faces.size());
}

bool truetype_face_known(uint32_t id) { return face_of(id) != nullptr; }

std::string truetype_face_file(uint32_t id) {
  const Face* f = face_of(id);
  return f == nullptr ? "" : f->file;
}

// False can also come after some contours have reached the sink, when a later contour's end index
// is out of order, so the caller should drop what it collected.
bool truetype_walk_outline(uint32_t id, uint32_t code_point, TrueTypeOutlineSink* sink,
                           double* advance) {
  Face* f = face_of(id);
  if (f == nullptr || !load_glyph(f, code_point)) return false;
  const double scale = EM / f->face->units_per_EM;
  const FT_GlyphSlot slot = f->face->glyph;
  *advance = slot->advance.x * scale;
  const FT_Outline& o = slot->outline;
  int first = 0;
  for (int c = 0; c < o.n_contours; ++c) {
    const int last = o.contours[c];
    // Contour ends must rise and stay inside the point array, as the lambdas below index it
    // unchecked.
    if (last < first || last >= o.n_points) return false;
    const int n = last - first + 1;
    auto px = [&](int k) { return o.points[first + k].x * scale; };
    auto py = [&](int k) { return o.points[first + k].y * scale; };
    auto tag = [&](int k) { return FT_CURVE_TAG(o.tags[first + k]); };
    // The contour starts at an on-curve point, or at the midpoint of its last and first
    // conic controls when it has none.
    int start = -1;
    for (int k = 0; k < n && start < 0; ++k)
      if (tag(k) == FT_CURVE_TAG_ON) start = k;
    const double sx = start >= 0 ? px(start) : (px(0) + px(n - 1)) / 2;
    const double sy = start >= 0 ? py(start) : (py(0) + py(n - 1)) / 2;
    sink->move_to(sink->user, sx, sy);
    double cx = 0, cy = 0, c1x = 0, c1y = 0;
    int controls = 0;  // conic: 1 pending; cubic: the count of its controls
    bool cubic = false;
    // Holds control points back until the point that completes their curve arrives. An on-curve
    // point ends a line, conic or cubic depending on what is pending.
    auto visit = [&](double x, double y, int t) {
      if (t == FT_CURVE_TAG_ON) {
        if (controls == 0) sink->line_to(sink->user, x, y);
        else if (!cubic) sink->conic_to(sink->user, cx, cy, x, y);
        else sink->cubic_to(sink->user, c1x, c1y, cx, cy, x, y);
        controls = 0;
        cubic = false;
      } else if (t == FT_CURVE_TAG_CONIC) {
        // Two conic controls in a row imply an on-curve point midway: controls (10, 20) and (30,
        // 20) end the first curve at (20, 20), and the second control stays pending.
        if (controls == 1 && !cubic) sink->conic_to(sink->user, cx, cy, (cx + x) / 2, (cy + y) / 2);
        cx = x;
        cy = y;
        controls = 1;
      } else {
        // The first cubic control goes to c1, the second to c, matching the argument order of
        // cubic_to.
        if (controls == 0) { c1x = x; c1y = y; }
        else { cx = x; cy = y; }
        ++controls;
        cubic = true;
      }
    };
    const int from = start >= 0 ? start + 1 : 0;
    // Visits every point but the start, wrapping round: with n = 4 and start = 1, k runs 2, 3, 4
    // and i is 2, 3, 0. Without an on-curve point all n are visited.
    for (int k = from; k < from + n - (start >= 0 ? 1 : 0); ++k) {
      const int i = k % n;
      visit(px(i), py(i), tag(i));
    }
    // Returning to the start flushes pending controls as a last curve, or draws the closing line
    // when none are pending.
    visit(sx, sy, FT_CURVE_TAG_ON);
    sink->close(sink->user);
    first = last + 1;
  }
  return true;
}

double truetype_char_advance(uint32_t id, uint32_t code_point) {
  Face* f = face_of(id);
  if (f == nullptr ||
      g_font.FT_Load_Char(f->face, code_point, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
    return 0.0;
  return f->face->glyph->advance.x * (EM / f->face->units_per_EM);
}

// The box encloses the off-curve control points too, so it can be larger than the drawn shape. A
// character without points, such as a space, gives false.
bool truetype_char_box(uint32_t id, uint32_t code_point, double* x_min, double* y_min,
                       double* x_max, double* y_max) {
  Face* f = face_of(id);
  if (f == nullptr || !load_glyph(f, code_point) || f->face->glyph->outline.n_points == 0)
    return false;
  FT_BBox box;
  g_font.FT_Outline_Get_CBox(&f->face->glyph->outline, &box);
  const double scale = EM / f->face->units_per_EM;
  *x_min = box.xMin * scale;
  *y_min = box.yMin * scale;
  *x_max = box.xMax * scale;
  *y_max = box.yMax * scale;
  return true;
}

// Faces are closed before their bytes are freed and before the library goes. Earlier ids stop
// being valid, and a later request initialises FreeType again.
void release_truetype_faces() {
  TrueTypeState& s = g_truetype_faces;
  for (auto& f : s.faces)
    if (f->face != nullptr) g_font.FT_Done_Face(f->face);
  s.faces.clear();
  if (s.library != nullptr) g_font.FT_Done_FreeType(s.library);
  s.library = nullptr;
}

namespace {

// All the values of a string property, joined by ','.
std::string joined_values(FcPattern* pattern, const char* object) {
  std::string out;
  FcChar8* value = nullptr;
  // Values are numbered from 0 and the first missing index ends the loop; "A" and "B" give "A,B".
  for (int k = 0; g_font.FcPatternGetString(pattern, object, k, &value) == FcResultMatch; ++k) {
    if (k > 0) out += ',';
    out += reinterpret_cast<const char*>(value);
  }
  return out;
}

}  // namespace

std::vector<TrueTypeFaceName> list_truetype_faces() {
  std::vector<TrueTypeFaceName> faces;
  if (!load_font_calls() || g_font.FcInit() == FcFalse) return faces;
  FcPattern* pattern = g_font.FcPatternCreate();
  // Limits the listed patterns to the two properties read below; the null ends the argument list.
  FcObjectSet* objects = g_font.FcObjectSetBuild(FC_FAMILY, FC_STYLE, nullptr);
  if (pattern != nullptr && objects != nullptr) {
    g_font.FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    if (FcFontSet* set = g_font.FcFontList(nullptr, pattern, objects)) {
      for (int k = 0; k < set->nfont; ++k)
        faces.push_back({joined_values(set->fonts[k], FC_FAMILY), joined_values(set->fonts[k], FC_STYLE)});
      // The names were copied into std::string above, so the set can go.
      g_font.FcFontSetDestroy(set);
    }
  }
  if (objects != nullptr) g_font.FcObjectSetDestroy(objects);
  if (pattern != nullptr) g_font.FcPatternDestroy(pattern);
  // Sorting by family, then style, puts equal pairs side by side, which std::unique needs because
  // it drops only adjacent duplicates.
  std::sort(faces.begin(), faces.end(), [](const TrueTypeFaceName& a, const TrueTypeFaceName& b) {
    return a.family != b.family ? a.family < b.family : a.style < b.style;
  });
  faces.erase(std::unique(faces.begin(), faces.end(),
                          [](const TrueTypeFaceName& a, const TrueTypeFaceName& b) {
                            return a.family == b.family && a.style == b.style;
                          }),
              faces.end());
  return faces;
}

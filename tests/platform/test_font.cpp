// The interface font: the generated Q5_FONT.FON reads back with its seven faces and our
// marks, and the reader refuses damaged or foreign files with a message, never a crash.

#include "platform/font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// The macro has to expand to a string literal, because the path is joined to it at compile time.
// The fixture and both damage tests read this file, so the font must be generated before they run.
const std::string FONT_PATH = BRENVIK_PROGRAM_DIR "/Q5_FONT.FON";

using ByteList = std::vector<uint8_t>;

// A file that cannot be opened gives an empty list rather than an error, so callers check the size
// before they use any offset in it.
ByteList read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteList(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Low byte first, as in the file: the bytes 0x34 0x12 give 0x1234. Neither the readers nor the
// writers check bounds, so the caller must know that the whole value lies inside the list.
unsigned get_u16(const ByteList& b, size_t at) { return b[at] | (b[at + 1] << 8); }
// Both halves come back unsigned, so a high half of 0x8000 or more shifts up without touching a
// sign bit.
uint32_t get_u32(const ByteList& b, size_t at) { return get_u16(b, at) | (get_u16(b, at + 2) << 16); }
void set_u16(ByteList* b, size_t at, unsigned v) {
  (*b)[at] = v & 0xFF;
  (*b)[at + 1] = (v >> 8) & 0xFF;
}
void set_u32(ByteList* b, size_t at, uint32_t v) {
  set_u16(b, at, v & 0xFFFF);
  set_u16(b, at + 2, v >> 16);
}

// Where the parts of a well-formed font file lie, found by walking it.
struct Layout {
  // All five are byte offsets from the start of the file, not from the structure that holds them,
  // so they index the bytes directly.
  size_t ne = 0;               // NE header
  size_t table = 0;            // resource table
  size_t font_type = 0;        // the RT_FONT type entry
  size_t font_entry = 0;       // its first resource entry
  size_t font = 0;             // the first font's data
};

// Follows the file's own offsets without any bounds check, so it may only be given an undamaged
// font file. The damage tests call it once on the good bytes and reuse the result for each damaged
// copy.
Layout layout_of(const ByteList& b) {
  Layout layout;
  layout.ne = get_u32(b, 0x3C);
  // The offset stored in the NE header counts from that header, not from the start of the file.
  layout.table = layout.ne + get_u16(b, layout.ne + 0x24);
  const unsigned shift = get_u16(b, layout.table);
  // Type entries start after the two-byte alignment shift. Each is 8 bytes plus 12 for each
  // resource it lists, so a type with 3 resources is stepped over by 44 bytes. A type of 0 ends
  // the table and also stops the walk.
  size_t at = layout.table + 2;
  while (get_u16(b, at) != 0 && get_u16(b, at) != 0x8008) at += 8 + 12 * get_u16(b, at + 2);
  layout.font_type = at;
  layout.font_entry = at + 8;
  // Resource offsets are stored in units of 1 << shift bytes: with a shift of 4, a stored 10 means
  // byte 160. Widening comes first so that the shift is done in size_t.
  layout.font = static_cast<size_t>(get_u16(b, layout.font_entry)) << shift;
  return layout;
}

// Looks only at pixels inside the cell, so padding bits at the end of a row do not count.
bool glyph_blank(const FontFace& face, uint8_t code) {
  for (int y = 0; y < face.cell_height; ++y)
    for (int x = 0; x < face.cell_width; ++x)
      if (font_glyph_pixel(face, code, x, y)) return false;
  return true;
}

bool glyphs_equal(const FontFace& face, uint8_t a, uint8_t b) {
  for (int y = 0; y < face.cell_height; ++y)
    for (int x = 0; x < face.cell_width; ++x)
      if (font_glyph_pixel(face, a, x, y) != font_glyph_pixel(face, b, x, y)) return false;
  return true;
}

// Every pixel of `inner` is also set in `outer`.
bool glyph_within(const FontFace& face, uint8_t inner, uint8_t outer) {
  // The test runs one way only: an empty `inner` passes, and so do two equal glyphs. Callers that
  // need a visible difference have to check for it separately.
  for (int y = 0; y < face.cell_height; ++y)
    for (int x = 0; x < face.cell_width; ++x)
      if (font_glyph_pixel(face, inner, x, y) && !font_glyph_pixel(face, outer, x, y))
        return false;
  return true;
}

// The columns set in one row of a glyph.
std::vector<int> row_columns(const FontFace& face, uint8_t code, int y) {
  // Columns are collected from left to right, so two results can be compared directly, and an
  // empty list means that the row has no pixel set.
  std::vector<int> columns;
  for (int x = 0; x < face.cell_width; ++x)
    if (font_glyph_pixel(face, code, x, y)) columns.push_back(x);
  return columns;
}

// The font is loaded afresh for each test. A failed load is a fatal failure in SetUp, so the test
// body does not run on an empty font.
class GeneratedFont : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(font_load(FONT_PATH, &font_, &error)) << error;
  }
  BitmapFont font_;
};

TEST_F(GeneratedFont, HoldsTheSevenFacesAtTheirCellSizes) {
  struct Case { const char* name; int width; int height; };
  const Case cases[] = {{"qx6x10", 6, 10},  {"qx6x12", 6, 12},   {"qx8x14", 8, 14},
                        {"qx8x16", 8, 16},  {"qx10x20", 10, 20}, {"qx12x24", 12, 24},
                        {"qx14x28", 14, 28}};
  // Together with the lookups by name below, the count proves that the file holds no face beyond
  // those listed.
  EXPECT_EQ(font_.faces.size(), std::size(cases));
  for (const Case& c : cases) {
    const FontFace* face = font_find_face(font_, c.name);
    // Fatal, because the checks after it read through the pointer.
    ASSERT_NE(face, nullptr) << c.name;
    EXPECT_EQ(face->cell_width, c.width) << c.name;
    EXPECT_EQ(face->cell_height, c.height) << c.name;
    // Rows are padded to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes. The 10 x 20 face
    // therefore needs 256 * 20 * 2 = 10240 bytes for its glyphs.
    EXPECT_EQ(face->bytes_per_row, (c.width + 7) / 8) << c.name;
    EXPECT_EQ(face->bits.size(), 256u * c.height * face->bytes_per_row) << c.name;
  }
  // A name that is not in the file, or an empty one, must give null and not some other face.
  EXPECT_EQ(font_find_face(font_, "qx9x18"), nullptr);
  EXPECT_EQ(font_find_face(font_, ""), nullptr);
}

TEST_F(GeneratedFont, EveryCodeButTheBlanksShowsSomething) {
  for (const FontFace& face : font_.faces) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    // Code 0 is left out of the check.
    for (int code = 1; code < 256; ++code) {
      const bool blank = code == ' ' || code == 0xA0;  // space and no-break space
      EXPECT_EQ(glyph_blank(face, code), blank) << face.name << " code " << code;
    }
    // A font that drew one and the same box for every code would pass the blank check, so a few
    // pairs must also differ.
    EXPECT_FALSE(glyphs_equal(face, 'A', 'B')) << face.name;
    EXPECT_FALSE(glyphs_equal(face, 'l', '1')) << face.name;
    EXPECT_FALSE(glyphs_equal(face, 0xC4, 'A')) << face.name;  // A with diaeresis
  }
}

TEST_F(GeneratedFont, MarksThatTogglePairUp) {
  struct Case { uint8_t off; uint8_t on; const char* what; };
  const Case cases[] = {{30, 27, "check box, left cell"},
                        {31, 28, "check box, right cell"},
                        {0x81, 0x7F, "folder collapse and expand"}};
  for (const FontFace& face : font_.faces) {
    for (const Case& c : cases) {
      // The mark is added to the same frame, so toggling does not make the frame jump.
      EXPECT_TRUE(glyph_within(face, c.off, c.on)) << face.name << " " << c.what;
    }
    // Equal glyphs would pass the check above, so the two states must also be told apart. The
    // check box spans two cells, and a change in either one is enough.
    EXPECT_FALSE(glyphs_equal(face, 27, 30) && glyphs_equal(face, 28, 31)) << face.name;
    EXPECT_FALSE(glyphs_equal(face, 0x7F, 0x81)) << face.name;
    EXPECT_FALSE(glyphs_equal(face, 24, 25)) << face.name;  // up and down arrows
  }
}

// The rows set in one column of a glyph.
std::vector<int> column_rows(const FontFace& face, uint8_t code, int x) {
  // The counterpart of row_columns for the sides of a cell: rows come from top to bottom, and an
  // empty list means that nothing touches that column.
  std::vector<int> rows;
  for (int y = 0; y < face.cell_height; ++y)
    if (font_glyph_pixel(face, code, x, y)) rows.push_back(y);
  return rows;
}

TEST_F(GeneratedFont, LineGlyphsJoinFromRowToRow) {
  // Stacked in a column of cells, these glyphs must meet at the cell edges.
  struct Case { uint8_t code; bool joins_above; bool joins_below; const char* what; };
  const Case cases[] = {{0x90, true, true, "tree: level continues"},
                        {0x8D, true, true, "tree: branch"},
                        {0x8F, true, false, "tree: last branch"},
                        {18, true, true, "list position: inner line"},
                        {21, false, true, "list position: first line"},
                        {23, true, false, "list position: last line"}};
  for (const FontFace& face : font_.faces) {
    // The top row of the continuing line sets the columns that the other tree glyphs are held to.
    // It must not be empty, or there would be no line to compare with.
    const std::vector<int> spine = row_columns(face, 0x90, 0);
    ASSERT_FALSE(spine.empty()) << face.name;
    for (const Case& c : cases) {
      const std::vector<int> top = row_columns(face, c.code, 0);
      const std::vector<int> bottom = row_columns(face, c.code, face.cell_height - 1);
      // Checked in both directions: an end that should join needs pixels in its edge row, and an
      // end that should not must leave that row empty. The last branch, 0x8F, thus reaches the top
      // edge but not the bottom one.
      EXPECT_EQ(!top.empty(), c.joins_above) << face.name << " " << c.what;
      EXPECT_EQ(!bottom.empty(), c.joins_below) << face.name << " " << c.what;
      if (c.joins_above && c.joins_below) {
        // The bottom row of one cell lies directly on the top row of the next, so differing
        // columns would show as a step when the glyph is stacked on itself.
        EXPECT_EQ(top, bottom) << face.name << " " << c.what;
      }
      // Codes 18, 21 and 23 are not held to this spine, so the list position line may run in other
      // columns.
      if (c.code >= 0x80) {  // the tree connectors share one spine
        EXPECT_EQ(c.joins_above ? top : bottom, spine) << face.name << " " << c.what;
      }
    }
  }
}

TEST_F(GeneratedFont, TreeBranchesMeetTheRuleBesideThem) {
  // A folder line reads branch, rule, rule: 0x8D or 0x8F, then two em dashes (0x97).
  for (const FontFace& face : font_.faces) {
    const int right = face.cell_width - 1;
    const std::vector<int> rule_left = column_rows(face, 0x97, 0);
    // Without this check, glyphs that all stop short of the cell edge would give equal empty lists
    // and pass.
    ASSERT_FALSE(rule_left.empty()) << face.name;
    // The rightmost column of one cell touches column 0 of the next, so both must have the same
    // rows set, in position and in thickness.
    EXPECT_EQ(column_rows(face, 0x97, right), rule_left) << face.name << " rule to rule";
    EXPECT_EQ(column_rows(face, 0x8D, right), rule_left) << face.name << " branch";
    EXPECT_EQ(column_rows(face, 0x8F, right), rule_left) << face.name << " last branch";
  }
}

// ---------------------------------------------------------------------------------------------
// A small font file built here, independently of the generator: one face, cell 10 x 3 (two
// bitmap columns per glyph), characters 'A' and 'B' only, 'B' the default character. The
// resource table lists that one font `entries` times.

ByteList make_small_fnt(unsigned version) {
  // The two versions differ in header length and in the width of the glyph offsets: an entry is a
  // two-byte width followed by a four-byte offset in version 0x0300 and a two-byte one in 0x0200.
  const size_t header = version == 0x0300 ? 148 : 118;
  const size_t entry = version == 0x0300 ? 6 : 4;
  // Two characters take three table entries, the last being a closing one with offset 0. For
  // version 0x0200 the table ends at 118 + 12 = 130, so 'A' lies at 130, 'B' at 136 and the name
  // at 142, 148 bytes in all.
  ByteList fnt(header + 3 * entry, 0);
  set_u16(&fnt, 0, version);
  set_u16(&fnt, 86, 10);       // pixel width
  set_u16(&fnt, 88, 3);        // pixel height
  fnt[95] = 'A';               // first character
  fnt[96] = 'B';               // last character
  // Counted from the first character, not a character code: 'A' + 1 is 'B'.
  fnt[97] = 1;                 // default character: 'B'
  // 'A': a top row across all ten pixels; 'B': a single pixel at (9, 2), in the second column.
  const uint8_t glyph_a[] = {0xFF, 0x00, 0x00, 0xC0, 0x00, 0x00};
  // Bytes run down the first eight-pixel column and then down the second, with the leftmost pixel
  // in the top bit. The last byte is therefore row 2 of the second column, and 0x40 is its second
  // pixel, x = 8 + 1 = 9.
  const uint8_t glyph_b[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40};
  for (int i = 0; i < 3; ++i) {
    const size_t at = header + i * entry;
    set_u16(&fnt, at, 10);
    // The glyphs are appended only after this loop, so the size is still the end of the table,
    // where 'A' will start. 'B' follows its 6 bytes.
    const uint32_t offset = static_cast<uint32_t>(fnt.size() + (i == 1 ? 6 : 0));
    if (version == 0x0300) set_u32(&fnt, at + 2, i < 2 ? offset : 0);
    else set_u16(&fnt, at + 2, i < 2 ? offset : 0);
  }
  fnt.insert(fnt.end(), glyph_a, glyph_a + 6);
  fnt.insert(fnt.end(), glyph_b, glyph_b + 6);
  // Has to be taken before the name is appended, since the current end is where the name will
  // begin.
  set_u32(&fnt, 105, static_cast<uint32_t>(fnt.size()));
  for (char c : std::string("small")) fnt.push_back(c);
  fnt.push_back(0);
  // Set last, when the name and its closing zero are in, so that it covers the whole font.
  set_u32(&fnt, 2, static_cast<uint32_t>(fnt.size()));
  return fnt;
}

ByteList make_small_font_file(unsigned version, unsigned entries = 1) {
  const ByteList fnt = make_small_fnt(version);
  ByteList file(0x80, 0);
  file[0] = 'M';
  file[1] = 'Z';
  set_u32(&file, 0x3C, 0x40);
  file[0x40] = 'N';
  file[0x41] = 'E';
  set_u16(&file, 0x40 + 0x24, 0x40);  // resource table right after the NE header
  const size_t table = file.size();
  // The table takes 2 bytes for the shift, 8 for the type, 12 for each entry and 2 for the end
  // mark, rounded up because offsets count in 16-byte units. One entry ends at 128 + 24 = 152, so
  // the font starts at 160. The end mark is never written: it is the zero left by the resize.
  const size_t font_at = (table + 2 + 8 + 12 * entries + 2 + 15) / 16 * 16;
  file.resize(font_at, 0);
  set_u16(&file, table, 4);           // 16-byte units
  set_u16(&file, table + 2, 0x8008);  // fonts
  set_u16(&file, table + 4, entries);
  for (unsigned i = 0; i < entries; ++i) {
    const size_t at = table + 10 + 12 * i;
    // Each entry points to the same data and only the identifiers differ, so the number of faces
    // can grow without the font data growing.
    set_u16(&file, at, static_cast<unsigned>(font_at / 16));
    set_u16(&file, at + 2, static_cast<unsigned>((fnt.size() + 15) / 16));
    set_u16(&file, at + 6, 0x8001 + i);
  }
  file.insert(file.end(), fnt.begin(), fnt.end());
  // The length in the table is rounded up to whole units, so the file is padded to match. The 148
  // bytes of a version 0x0200 font are listed as 160, and without the padding the resource would
  // reach past the end of the file.
  file.resize((file.size() + 15) / 16 * 16, 0);
  return file;
}

TEST(FontLoad, ReadsBothFontVersionsAndFillsMissingCodes) {
  for (unsigned version : {0x0200u, 0x0300u}) {
    BitmapFont font;
    std::string error;
    ASSERT_TRUE(font_load_bytes(make_small_font_file(version), "small", &font, &error))
        << "version " << version << ": " << error;
    // Fatal, because the next line takes the first face.
    ASSERT_EQ(font.faces.size(), 1u);
    const FontFace& face = font.faces[0];
    EXPECT_EQ(face.name, "small");
    EXPECT_EQ(face.cell_width, 10);
    EXPECT_EQ(face.cell_height, 3);
    EXPECT_EQ(row_columns(face, 'A', 0), std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(row_columns(face, 'A', 1).empty());
    EXPECT_EQ(row_columns(face, 'B', 2), std::vector<int>({9}));
    EXPECT_TRUE(row_columns(face, 'B', 0).empty());
    // Codes outside 'A'..'B' show the default character, as a font user would see them.
    EXPECT_TRUE(glyphs_equal(face, 'C', 'B'));
    // Code 0 lies below the first character and 'C' above the last, so both sides of the range are
    // covered.
    EXPECT_TRUE(glyphs_equal(face, 0, 'B'));
  }
}

TEST(FontLoad, LimitsTheFacesOneFileCanAskFor) {
  // Many entries may share one font's data; the faces they ask for must stay bounded.
  BitmapFont font;
  std::string error;
  // 32 is the largest number accepted and 33 the first refused, so the limit is tested on both
  // sides.
  EXPECT_TRUE(font_load_bytes(make_small_font_file(0x0200, 32), "shared", &font, &error))
      << error;
  EXPECT_EQ(font.faces.size(), 32u);
  EXPECT_FALSE(font_load_bytes(make_small_font_file(0x0200, 33), "shared", &font, &error));
  EXPECT_NE(error.find("more than 32 fonts"), std::string::npos) << error;
}

TEST(FontLoad, MissingFileIsRefused) {
  BitmapFont font;
  std::string error;
  EXPECT_FALSE(font_load(BRENVIK_PROGRAM_DIR "/no-such-font.fon", &font, &error));
  EXPECT_NE(error.find("no-such-font.fon"), std::string::npos) << error;
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------------------------
// Damaged files

struct Damage {
  const char* what;
  // Gets a fresh copy of the good file and the offsets found in it before the damage.
  std::function<void(ByteList*, const Layout&)> apply;
  const char* message;  // part of the reason given
};

// Only ever shortens: a plain resize to a larger size would append zeros instead.
void truncate_to(ByteList* b, size_t size) { b->resize(std::min(size, b->size())); }

// Small numbers added to l.font are offsets within the font header. 118 + 4 * 65 is entry 65 of a
// table of four-byte entries behind a 118-byte header, so those cases need the first font to be
// version 0x0200. Each message names the check that should refuse the file, so a refusal for
// another reason fails as well.
const Damage DAMAGES[] = {
    {"empty file", [](ByteList* b, const Layout&) { b->clear(); }, "no MZ header"},
    {"cut inside the DOS header", [](ByteList* b, const Layout&) { truncate_to(b, 40); },
     "no MZ header"},
    {"cut inside the NE header", [](ByteList* b, const Layout& l) { truncate_to(b, l.ne + 20); },
     "NE header"},
    {"cut inside the resource table",
     [](ByteList* b, const Layout& l) { truncate_to(b, l.font_entry + 6); }, "resource table"},
    {"cut inside the first font header",
     [](ByteList* b, const Layout& l) { truncate_to(b, l.font + 50); }, "past the end"},
    {"cut one byte short", [](ByteList* b, const Layout&) { b->pop_back(); }, "past the end"},
    {"bad MZ signature", [](ByteList* b, const Layout&) { (*b)[1] = 'X'; }, "no MZ header"},
    {"NE offset past the end",
     [](ByteList* b, const Layout&) { set_u32(b, 0x3C, static_cast<uint32_t>(b->size())); },
     "NE header"},
    {"NE offset near 4 GiB", [](ByteList* b, const Layout&) { set_u32(b, 0x3C, 0xFFFFFFF0u); },
     "NE header"},
    {"NE offset into the DOS header", [](ByteList* b, const Layout&) { set_u32(b, 0x3C, 2); },
     "NE header"},
    {"bad NE signature", [](ByteList* b, const Layout& l) { (*b)[l.ne] = 'P'; }, "no NE header"},
    {"resource table past the end",
     [](ByteList* b, const Layout& l) {
       // Cut to 0x400 bytes from the NE header, the file has a single byte left at offset 0x3FF,
       // too little for the two-byte shift that opens the table.
       truncate_to(b, l.ne + 0x400);
       set_u16(b, l.ne + 0x24, 0x3FF);
     },
     "resource table offset"},
    {"absurd alignment shift", [](ByteList* b, const Layout& l) { set_u16(b, l.table, 40); },
     "alignment shift"},
    {"absurd resource count",
     [](ByteList* b, const Layout& l) { set_u16(b, l.font_type + 2, 0xFFFF); }, "resource table"},
    {"font resource offset past the end",
     [](ByteList* b, const Layout& l) { set_u16(b, l.font_entry, 0xFFFF); }, "past the end"},
    {"font resource length past the end",
     [](ByteList* b, const Layout& l) { set_u16(b, l.font_entry + 2, 0xFFFF); }, "past the end"},
    {"no font resources",
     [](ByteList* b, const Layout& l) { set_u16(b, l.font_type, 0x8009); }, "holds no fonts"},
    {"unknown font version", [](ByteList* b, const Layout& l) { set_u16(b, l.font, 0x0100); },
     "font version"},
    {"font size beyond its resource",
     [](ByteList* b, const Layout& l) { set_u32(b, l.font + 2, 0x7FFFFFFF); }, "size"},
    {"vector font", [](ByteList* b, const Layout& l) { (*b)[l.font + 66] |= 1; }, "vector"},
    {"proportional font", [](ByteList* b, const Layout& l) { set_u16(b, l.font + 86, 0); },
     "proportional"},
    {"absurd cell width", [](ByteList* b, const Layout& l) { set_u16(b, l.font + 86, 60000); },
     "absurd cell size"},
    {"absurd cell height", [](ByteList* b, const Layout& l) { set_u16(b, l.font + 88, 40000); },
     "absurd cell size"},
    {"taller cell than the bitmaps hold",
     [](ByteList* b, const Layout& l) { set_u16(b, l.font + 88, 100); }, "outside the font"},
    {"first character after the last",
     [](ByteList* b, const Layout& l) {
       (*b)[l.font + 95] = 200;
       (*b)[l.font + 96] = 100;
     },
     "first character"},
    {"glyph wider than the cell",
     [](ByteList* b, const Layout& l) { set_u16(b, l.font + 118 + 4 * 65, 7); },
     "not fixed-pitch"},
    {"glyph bitmap past the end of the font",
     [](ByteList* b, const Layout& l) { set_u16(b, l.font + 118 + 4 * 65 + 2, 0xFFFF); },
     "outside the font"},
    {"face name past the end",
     [](ByteList* b, const Layout& l) { set_u32(b, l.font + 105, 0xFFFFFFFFu); }, "face name"},
    {"face name without its end",
     [](ByteList* b, const Layout& l) {
       // The size is read from the font itself to find its last byte, where the name's closing
       // zero stands if the name comes last, as in make_small_fnt.
       const uint32_t size = get_u32(*b, l.font + 2);
       (*b)[l.font + size - 1] = 'x';
     },
     "face name"},
};

TEST(FontLoad, RefusesDamagedFilesAndSaysWhy) {
  const ByteList good = read_bytes(FONT_PATH);
  // Stops here if the generated file is absent or a stub, before layout_of follows offsets into
  // it.
  ASSERT_GT(good.size(), 1024u);
  const Layout layout = layout_of(good);
  // layout_of also stops at the end of the table, so this confirms that it found the fonts before
  // the offsets are used.
  ASSERT_EQ(get_u16(good, layout.font_type), 0x8008u);
  for (const Damage& damage : DAMAGES) {
    // A new copy for each case keeps one damage from hiding the next.
    ByteList bytes = good;
    damage.apply(&bytes, layout);
    BitmapFont font;
    // A marker face, so that a load which clears or fills the font before it fails is noticed.
    font.faces.resize(1);
    font.faces[0].name = "kept";
    std::string error;
    EXPECT_FALSE(font_load_bytes(bytes, "damaged.fon", &font, &error)) << damage.what;
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the message begins with the name passed in.
    EXPECT_EQ(error.rfind("damaged.fon: ", 0), 0u) << damage.what << ": " << error;
    EXPECT_NE(error.find(damage.message), std::string::npos) << damage.what << ": " << error;
    // A refused file leaves the caller's font as it was.
    ASSERT_EQ(font.faces.size(), 1u) << damage.what;
    EXPECT_EQ(font.faces[0].name, "kept") << damage.what;
  }
}

TEST(FontLoad, SurvivesRandomDamage) {
  const ByteList good = read_bytes(FONT_PATH);
  ASSERT_GT(good.size(), 1024u);
  const Layout layout = layout_of(good);
  // A fixed seed repeats the same damage on each run with the same standard library, so a failing
  // round can be reproduced from its number.
  std::mt19937 random(20240611);
  for (int round = 0; round < 400; ++round) {
    ByteList bytes = good;
    // Most damage goes where the structure is: the headers, tables and first font header.
    std::uniform_int_distribution<size_t> structure(0, layout.font + 1400);
    std::uniform_int_distribution<size_t> anywhere(0, bytes.size() - 1);
    const int changes = 1 + round % 8;
    for (int i = 0; i < changes; ++i) {
      // Every fourth round spreads its changes over the whole file. The others stay below
      // layout.font + 1400, which must lie inside the file because the index is not checked.
      const size_t at = round % 4 == 3 ? anywhere(random) : structure(random);
      bytes[at] = static_cast<uint8_t>(random());
    }
    // Every fifth round also cuts the file, possibly to nothing. This comes after the changes,
    // whose positions were drawn for the full length.
    if (round % 5 == 4) bytes.resize(anywhere(random));
    BitmapFont font;
    std::string error;
    // Either outcome is accepted, since a changed pixel, for instance, can leave a valid font. A
    // loaded face must have bitmaps that fit its cell size, and a refusal must give a reason.
    if (font_load_bytes(bytes, "random.fon", &font, &error)) {
      for (const FontFace& face : font.faces)
        ASSERT_EQ(face.bits.size(),
                  256u * face.cell_height * ((face.cell_width + 7) / 8)) << "round " << round;
    } else {
      EXPECT_FALSE(error.empty()) << "round " << round;
    }
  }
}

}  // namespace

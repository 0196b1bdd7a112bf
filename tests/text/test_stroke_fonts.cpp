// Stroke fonts: the sources made from the Hershey fonts, the compiler, the reader of compiled
// fonts and the registry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "tests/text/font_fixture.h"

using namespace text_test;

namespace {

// These tests follow stroke fonts from source text to registered font: shipped sources are checked
// against Hershey records, sources are compiled and decoded again, compiled bytes are damaged and
// must be refused, and whole folders are registered. The first helpers rebuild the expected source
// lines on their own, so the shipped font is not compared with itself. Compiler and reader tests
// work on byte vectors in memory and must give both sides the same font number, since the number
// chooses the table layout. Registry tests share the global font registry, message log and list
// store; resetting the registry between two registrations stands for a new program start.
constexpr char HERSHEY_ROWMANS[] = "/usr/share/hershey-fonts/rowmans.jhf";

// The lines between a glyph's header and the next header in a source.
std::vector<std::string> source_glyph_lines(const std::string& source, int code) {
  // The header is compared as text, so a glyph is found only where its header is a star and the
  // decimal code alone, such as "*65" for code 65. A code that is absent gives an empty list.
  std::istringstream in(source);
  std::string line;
  std::vector<std::string> lines;
  bool inside = false;
  while (std::getline(in, line)) {
    // The sources end their lines with CR LF and getline takes away only the LF; a CR left behind
    // would make the header comparison fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '*') {
      // The header after the wanted glyph ends the search, so a later glyph of the same code is
      // not added to the lines.
      if (inside) break;
      inside = line == "*" + std::to_string(code);
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

// The Hershey record of a glyph (0 = the space), the line ends taken out.
std::string hershey_record_text(int index) {
  // Records may be wrapped over several lines, so the line ends go first; after that the point
  // counts alone tell where the next record starts.
  std::string text = read_file(HERSHEY_ROWMANS), joined;
  for (char c : text)
    if (c != '\n' && c != '\r') joined += c;
  size_t at = 0;
  // The loop has no bound of its own: an index past the last record, or an empty font file, ends
  // in an exception from substr or stoi.
  for (int k = 0;; ++k) {
    const int count = std::stoi(joined.substr(at + 5, 3));
    // Eight header characters come before the pairs, and the count includes the pair of left and
    // right extents. A count of 9 gives 8 + 18 = 26 characters: the extents and eight pairs of
    // strokes.
    const size_t length = 8 + 2 * static_cast<size_t>(count);
    if (k == index) return joined.substr(at, length);
    at += length;
  }
}

// The lines of a glyph by the rule: x from the left extent, y up from row 9, 21 Hershey units
// to the unit, six decimals, each value the difference of the rounded absolute positions.
std::vector<std::string> lines_by_rule(const std::string& record) {
  // Hershey coordinates are letters counted from 'R': 'M' is -5, 'R' is 0 and 'W' is 5.
  const int left = record[8] - 'R', right = record[9] - 'R';
  // Whole millionths keep the later subtraction exact: 21 Hershey units give 1000000, one unit
  // gives 47619.
  auto micro = [](int h) { return static_cast<long>(std::lround(h * 1e6 / 21.0)); };
  auto text = [](long v) {
    char s[32];
    // The sign is written apart because the whole part of a small negative value is 0 and would
    // lose it: -47619 becomes "-0.047619".
    std::snprintf(s, sizeof s, "%s%ld.%06ld", v < 0 ? "-" : "", std::labs(v) / 1000000,
                  std::labs(v) % 1000000);
    return std::string(s);
  };
  std::vector<std::string> lines;
  long px = 0, py = 0;
  bool pen_up = true;
  // The strokes start at character 10, after the eight header characters and the two extents.
  for (size_t k = 10; k + 1 < record.size(); k += 2) {
    // The pair " R" is no point but a pen lift: the next point is reached with G0, and so is the
    // first point of the glyph.
    if (record[k] == ' ' && record[k + 1] == 'R') {
      pen_up = true;
      continue;
    }
    // Hershey rows grow downwards, so y is turned over: row 9 becomes 0 and row -12 becomes 21
    // units, one full unit of height.
    const long x = micro(record[k] - 'R' - left), y = micro(9 - (record[k + 1] - 'R'));
    // Subtracting rounded positions keeps rounding errors from adding up. Units 10 and 11 lie at
    // 476190 and 523810, so that step is written as 0.047620 where most are 0.047619, and 21 unit
    // steps still add up to exactly 1.
    lines.push_back(std::string(pen_up ? "G0" : "G1") + " X" + text(x - px) + " Y" + text(y - py));
    px = x;
    py = y;
    pen_up = false;
  }
  // The closing move takes the pen to the right extent on the baseline, which makes the sum of all
  // X the glyph's advance and the sum of all Y zero. A record without strokes, such as the space,
  // gives this line alone.
  lines.push_back("G0 X" + text(micro(right - left) - px) + " Y" + text(-py));
  return lines;
}

}  // namespace

TEST(StrokeFontSources, FontZeroHoldsTheHersheyGlyphsByTheRule) {
  const std::string source = read_file(fs::path(BRENVIK_PROGRAM_DIR) / "0.Q2F");
  ASSERT_FALSE(source.empty());
  // The 15 characters are the title with its CR LF, so the line end is checked as well.
  EXPECT_EQ(source.substr(0, 15), "Roman Simplex\r\n");
  // '!' (two strokes), 'A' (three strokes), 'o' (one closed stroke).
  for (int code : {33, 65, 111}) {
    EXPECT_EQ(source_glyph_lines(source, code), lines_by_rule(hershey_record_text(code - 32)))
        << "glyph " << code;
  }
}

// Checks that the moves of a glyph end where the next glyph must start: at its advance in X and
// back on the baseline in Y.
TEST(StrokeFontSources, EveryShippedFontCompilesAndItsGlyphsAddUpToTheirAdvance) {
  int fonts = 0;
  for (const auto& entry : fs::directory_iterator(BRENVIK_PROGRAM_DIR)) {
    // The extension test also passes over compiled .Q2_ files that may lie in the same folder.
    if (entry.path().extension() != ".Q2F") continue;
    ++fonts;
    const int number = font_number_of(entry.path().stem().string());
    const std::vector<uint8_t> bytes =
        compile(read_file(entry.path()), number);
    StrokeFontTable table;
    std::vector<uint8_t> stream;
    ASSERT_EQ(read_stroke_font(bytes.data(), bytes.size(), number, &table, &stream),
              FONT_FILE_OK)
        << entry.path();
    int glyphs = 0;
    for (int code = FONT_FIRST_GLYPH_CODE; code <= FONT_LAST_CODE; ++code) {
      // Offset 0 means that the code has no glyph.
      if (table.offset[code - FONT_FIRST_CODE] == 0) continue;
      ++glyphs;
      double x = 0, y = 0;
      for (const Element& e : glyph_elements(bytes, code, number)) {
        const bool has_x = (e.flags & GLYPH_HAS_X) != 0, has_y = (e.flags & GLYPH_HAS_Y) != 0;
        if (has_x) x += e.values[0];
        // An element stores only the coordinates it has, so Y is the second value after an X but
        // the first when X is absent.
        if (has_y) y += e.values[has_x ? 1 : 0];
      }
      EXPECT_NEAR(x, table.advance[code - FONT_FIRST_CODE], 2e-5) << entry.path() << " " << code;
      EXPECT_NEAR(y, 0.0, 2e-5) << entry.path() << " " << code;
    }
    // A font that compiled to nearly nothing would pass the sums above without a single check;
    // this count and the number of fonts below rule that out. Adding or removing a shipped font
    // means changing the 32.
    EXPECT_GT(glyphs, 20) << entry.path();
  }
  EXPECT_EQ(fonts, 32);
}

// ---- the compiler ----

TEST(StrokeFontCompiler, HeaderAndElementLinesCompileAsTheFormatSays) {
  // One source and what its glyph must decode to: one flag byte per element, and the values of all
  // elements in a row.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int code;
    std::string glyph_name;
    // The low four bits give the motion (1 for G0, 2 for G1, 4 for G2), 0x10 says that X is stored
    // and 0x20 that Y is, so "G1 X2 Y1" is 0x32. A zero X or Y is left out, as in "g1 x.5 y0",
    // which gives 0x12. With 0x80 set the low bits count the points of a spline run instead: 0x82
    // has two.
    std::vector<uint8_t> flags;
    std::vector<float> values;
    float advance;
  };
  const Case cases[] = {
      {"star A on line 2", {"T", "*A", "G1 X1"}, 'A', "A", {0x12}, {1}, 1},
      {"star 7 is the digit", {"T", "1", "*7", "G1 X1"}, '7', "7", {0x12}, {1}, 1},
      {"star 55 is the digit too", {"T", "1", "*55", "G1 X1"}, '7', "7", {0x12}, {1}, 1},
      {"a named glyph", {"T", "1", "*B  Bold B", "G1 X1"}, 'B', "Bold B", {0x12}, {1}, 1},
      {"lower case, no Y", {"T", "1", "*A", "g1 x.5 y0"}, 'A', "A", {0x12}, {0.5f}, 0.5f},
      {"an arc keeps J 0", {"T", "1", "*A", "G2 X1 Y0 I.5 J0"}, 'A', "A", {0x14}, {1, 0.5f, 0}, 1},
      {"advance sums X", {"T", "1", "*A", "G0 X1", "G1 X2 Y1", "G1 X-1"}, 'A', "A",
       {0x11, 0x32, 0x12}, {1, 2, 1, -1}, 2},
      {"a spline run", {"T", "1", "*A", "S X1 Y1", "X1 Y-1"}, 'A', "A", {0x82}, {1, 1, 1, -1}, 2},
      {"continuation repeats the motion", {"T", "1", "*A", "G1 X1", "Y1"}, 'A', "A",
       {0x12, 0x22}, {1, 1}, 1},
      {"comments are skipped", {"T", "1", "*A", "; X1", "G4 X1", "G1 X1"}, 'A', "A", {0x12}, {1}, 1},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = compile(source_of(c.lines));
    std::string name;
    const std::vector<Element> elements = glyph_elements(bytes, c.code, 1000, &name);
    EXPECT_EQ(name, c.glyph_name) << c.name;
    std::vector<uint8_t> flags;
    std::vector<float> values;
    for (const Element& e : elements) {
      flags.push_back(e.flags);
      values.insert(values.end(), e.values.begin(), e.values.end());
    }
    EXPECT_EQ(flags, c.flags) << c.name;
    EXPECT_EQ(values, c.values) << c.name;
    StrokeFontTable table;
    // Without a stream argument only the table is filled, which is enough for the advance.
    read_stroke_font(bytes.data(), bytes.size(), 1000, &table, nullptr);
    EXPECT_FLOAT_EQ(table.advance[c.code - 32], c.advance) << c.name;
  }
}

// Covers sources whose glyph list is cut short, defines a glyph twice or has a glyph without
// strokes.
TEST(StrokeFontCompiler, GlyphListEndsAndRepeatsAsTheFormatSays) {
  // Star 0 7 is code 7: the glyph list ends there.
  std::vector<uint8_t> bytes = compile(source_of({"T", "1", "*A", "G1 X1", "*07", "G1 X1", "*B", "G1 X1"}));
  StrokeFontTable table;
  ASSERT_EQ(read_stroke_font(bytes.data(), bytes.size(), 1000, &table, nullptr), FONT_FILE_OK);
  EXPECT_NE(table.offset['A' - 32], 0);
  EXPECT_EQ(table.offset['B' - 32], 0);
  // A second definition: the first is kept and the stream holds only its bytes.
  bytes = compile(source_of({"T", "1", "*A", "G1 X1", "*A", "G1 X2 Y2"}));
  read_stroke_font(bytes.data(), bytes.size(), 1000, &table, nullptr);
  EXPECT_EQ(glyph_elements(bytes, 'A')[0].values, std::vector<float>{1});
  // One byte outside the records, two bytes before the first element, five for the element (flags
  // and one float) and two to close the record: 10. The second definition, with its two floats,
  // would have added 2 + 9 + 2 = 13 more.
  EXPECT_EQ(table.stream_length, 1 + 2 + 5 + 2);
  // A glyph of comments only has no glyph.
  bytes = compile(source_of({"T", "1", "*A", "just words", "*B", "G1 X1"}));
  read_stroke_font(bytes.data(), bytes.size(), 1000, &table, nullptr);
  EXPECT_EQ(table.offset['A' - 32], 0);
  EXPECT_NE(table.offset['B' - 32], 0);
}

TEST(StrokeFontCompiler, KerningRowsFillTheirNibbles) {
  // A, then 0 0 0 0 1: the pair A-E is 1, the low nibble of byte 2 of row 0. A row that does
  // not start with a letter is skipped.
  const std::vector<uint8_t> bytes =
      compile(source_of({"T", "0.5", "kerning", "A00001", "7999", "b:", "*A", "G1 X1"}));
  StrokeFontTable table;
  ASSERT_EQ(read_stroke_font(bytes.data(), bytes.size(), 1000, &table, nullptr), FONT_FILE_OK);
  // The second source line is the advance of the space, which is code 32 and so entry 0 of the
  // table.
  EXPECT_FLOAT_EQ(table.advance[0], 0.5f);
  EXPECT_TRUE(table.has_kerning);
  // Two columns share a byte, the even one in the low nibble: E is column 4, so it falls in the
  // low nibble of byte 4 / 2 = 2.
  EXPECT_EQ(table.kerning[2], 0x01);
  // A row takes 26 bytes for 52 letters, capitals first, so b is row 26 + 1 = 27. Digits above 9
  // go on through the character set: ':' follows '9' and counts as 10.
  EXPECT_EQ(table.kerning[27 * 26 + 0], 10);  // row b, column A: ':' is 10
  int set = 0;
  for (uint8_t b : table.kerning) set += b != 0;
  // Just the two bytes checked above are set, so the row "7999" left no trace.
  EXPECT_EQ(set, 2);
}

TEST(StrokeFontCompiler, BadHeaderLinesWriteNoFont) {
  std::vector<uint8_t> out;
  const std::string long_line(90, '1');
  EXPECT_EQ(compile_stroke_font_source(source_of({"T", long_line, "*A", "G1 X1"}), 1000, "t", &out),
            FONT_FILE_BAD_HEADER);
  EXPECT_EQ(compile_stroke_font_source(source_of({"T", "1", "k", "A" + long_line}), 1000, "t", &out),
            FONT_FILE_BAD_HEADER);
  // An empty source and one that ends after its title give different results: the first counts as
  // no source, the second as a bad header.
  EXPECT_EQ(compile_stroke_font_source("", 1000, "t", &out), FONT_FILE_NO_SOURCE);
  EXPECT_EQ(compile_stroke_font_source("Title only\r\n", 1000, "t", &out), FONT_FILE_BAD_HEADER);
}

TEST(StrokeFontCompiler, SymbolFontsHaveTheShortTable) {
  const std::vector<uint8_t> bytes = compile(source_of({"T", "1", "*A", "G1 X1"}), 3000);
  // A title of 22 bytes, a table of 1424, then the same 10 stream bytes that this glyph takes in a
  // plain font.
  ASSERT_EQ(bytes.size(), 22u + 1424u + 1 + 2 + 5 + 2);
  EXPECT_EQ(bytes[22 + 1420], 0xFF);
  EXPECT_EQ(bytes[22 + 1421], 0xFF);
}

// Mixes elements that can be packed with a spline run and a large move that cannot, to show that
// the choice is made for each element.
TEST(StrokeFontCompiler, ALargeFontIsPackedAndStaysCloseToItsSource) {
  std::vector<std::string> lines = {"Packed", "1"};
  for (int code = 33; code <= 120; ++code) {
    lines.push_back("*" + std::to_string(code));
    for (int k = 0; k < 20; ++k) lines.push_back("G1 X0.12345 Y-1.23456");
    lines.push_back("S X1 Y1");
    lines.push_back("X0.333333 Y0.5");
    lines.push_back("G0 X7.5");  // beyond the i16 range: stays f32
  }
  const std::string source = source_of(lines);
  const std::vector<uint8_t> loose = compile(source, 1000);
  // The third argument is a size that the loose font exceeds, which sets off the packing. It is no
  // promise about the result: an element with X and Y shrinks from 9 bytes to 5, more than half,
  // so the test only asks for fewer bytes than before.
  const std::vector<uint8_t> packed = compile(source, 1000, loose.size() / 2);
  EXPECT_LT(packed.size(), loose.size());
  const std::vector<Element> elements = glyph_elements(packed, 'A');
  // Twenty lines, one spline run of two points and the last move make 22 elements.
  ASSERT_EQ(elements.size(), 22u);
  // 0x40 marks a packed element, here added to the 0x32 of a G1 with X and Y.
  EXPECT_EQ(elements[0].flags, 0x72);
  // Packing rounds to ten-thousandths, so a value may be off by half of one, 0.00005.
  EXPECT_NEAR(elements[0].values[0], 0.12345f, 0.00005f);
  EXPECT_NEAR(elements[0].values[1], -1.23456f, 0.00005f);
  EXPECT_EQ(elements[20].flags, 0x82);  // spline runs keep their floats
  EXPECT_EQ(elements[20].values[2], 0.333333f);
  // 7.5 would need a count of 75000, while 16 signed bits end at 32767.
  EXPECT_EQ(elements[21].flags, 0x11);
  EXPECT_EQ(elements[21].values[0], 7.5f);
}

// The packed form holds a coordinate as a 16-bit count of ten-thousandths: 3.2 is held as
// 32000 and read back as 3.2, 3.276 (32760) is the largest it holds either way round, and an
// element with a value past it keeps all its values as floats.
TEST(StrokeFontCompiler, PackedCoordinatesReachTheirLimitAndNoFurther) {
  std::vector<std::string> lines = {"Packed", "1", "*A", "G1 X3.2 Y-3.2", "G1 X3.276 Y-3.276",
                                    "G1 X3.2761 Y1"};
  // These glyphs are filler that makes the font large; the elements under test are all in glyph A.
  for (int code = 66; code <= 120; ++code) {
    lines.push_back("*" + std::to_string(code));
    for (int k = 0; k < 40; ++k) lines.push_back("G1 X0.5 Y0.25");
  }
  const std::string source = source_of(lines);
  const std::vector<uint8_t> loose = compile(source, 1000);
  const std::vector<Element> elements = glyph_elements(compile(source, 1000, loose.size() / 2), 'A');
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].flags, 0x72);
  EXPECT_NEAR(elements[0].values[0], 3.2f, 1e-6f);
  EXPECT_NEAR(elements[0].values[1], -3.2f, 1e-6f);
  EXPECT_EQ(elements[1].flags, 0x72);
  EXPECT_NEAR(elements[1].values[0], 3.276f, 1e-6f);
  EXPECT_NEAR(elements[1].values[1], -3.276f, 1e-6f);
  EXPECT_EQ(elements[2].flags, 0x32);
  // An unpacked element is compared exactly, since its floats were never rounded to
  // ten-thousandths.
  EXPECT_EQ(elements[2].values[0], 3.2761f);
  EXPECT_EQ(elements[2].values[1], 1.0f);
}

TEST(StrokeFontCompiler, ALongSplineRunGoesOnAsANewRun) {
  std::vector<std::string> lines = {"T", "1", "*A", "S X0 Y0"};
  for (int k = 0; k < 200; ++k) lines.push_back("X0.01 Y0.001");
  const std::vector<Element> elements = glyph_elements(compile(source_of(lines)), 'A');
  ASSERT_EQ(elements.size(), 2u);
  // The point count has the seven low bits of the flag byte, so a run ends at 127 points. The S
  // line and 200 more lines make 201 points, which leaves 74 for the second run.
  EXPECT_EQ(elements[0].flags, 0x80 | 127);
  EXPECT_EQ(elements[1].flags, 0x80 | (201 - 127));
}

// ---- the reader ----

TEST(StrokeFontReader, DamagedFilesAreRefused) {
  // Starts from one good font and spoils a single thing in each case, so a refusal can be traced
  // to that damage.
  const std::vector<uint8_t> good = compile(source_of({"T", "1", "*A", "G1 X1 Y1", "*B", "G2 X1 I.5 J0"}));
  StrokeFontTable table;
  std::vector<uint8_t> stream;
  ASSERT_EQ(read_stroke_font(good.data(), good.size(), 1000, &table, &stream), FONT_FILE_OK);
  const size_t t = FONT_TITLE_SIZE;
  const size_t s = t + FONT_TABLE_SIZE;
  // Offsets count from the start of the stream, at s in the file. The first element's flag byte
  // lies two bytes into the record and its first float three. The value is copied here because the
  // reads in the loop are given the same table.
  const int32_t offset_a = table.offset['A' - 32];
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>*)> damage;
    int result;
  };
  // Damage to a length or an offset tests the bounds, damage inside the record tests its contents.
  // The flag 0x80 | 100 claims 100 spline points, 800 bytes of floats, in a stream far shorter
  // than that; 0x13 carries a motion number, 3, that stands for no motion.
  const Case cases[] = {
      {"cut inside the title", [](auto* b) { b->resize(10); }, FONT_FILE_SHORT},
      {"cut inside the table", [&](auto* b) { b->resize(t + 100); }, FONT_FILE_SHORT},
      {"stream longer than the file",
       [&](auto* b) { put_i32_le(b->data() + t + FONT_TABLE_STREAM_LENGTH, 1 << 20); },
       FONT_FILE_SHORT},
      {"no stream", [&](auto* b) { put_i32_le(b->data() + t + FONT_TABLE_STREAM_LENGTH, 0); },
       FONT_FILE_BAD_STREAM},
      {"glyph offset past the stream",
       [&](auto* b) { put_i32_le(b->data() + t + FONT_TABLE_OFFSETS + 4 * ('A' - 32), 5000); },
       FONT_FILE_BAD_STREAM},
      {"negative glyph offset",
       [&](auto* b) { put_i32_le(b->data() + t + FONT_TABLE_OFFSETS + 4 * ('A' - 32), -4); },
       FONT_FILE_BAD_STREAM},
      {"an element runs past the stream",
       [&](auto* b) { (*b)[s + offset_a + 2] = 0x80 | 100; }, FONT_FILE_BAD_STREAM},
      {"an unknown motion", [&](auto* b) { (*b)[s + offset_a + 2] = 0x13; }, FONT_FILE_BAD_STREAM},
      {"a value that is no number",
       [&](auto* b) { put_f32_le(b->data() + s + offset_a + 3, std::nanf("")); },
       FONT_FILE_BAD_STREAM},
      {"an advance that is no number",
       [&](auto* b) { put_f32_le(b->data() + t + FONT_TABLE_ADVANCES + 4, INFINITY); },
       FONT_FILE_BAD_STREAM},
      {"the record's end cut off", [&](auto* b) {
         // The stored length shrinks together with the file, so the two still agree and the
         // refusal must come from the unfinished record, not from a short file.
         put_i32_le(b->data() + t + FONT_TABLE_STREAM_LENGTH,
                    get_i32_le(b->data() + t + FONT_TABLE_STREAM_LENGTH) - 1);
         b->pop_back();
       }, FONT_FILE_BAD_STREAM},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(&bytes);
    EXPECT_EQ(read_stroke_font(bytes.data(), bytes.size(), 1000, &table, &stream), c.result)
        << c.name;
  }
}

// ---- the registry ----

class FontRegistryTest : public FontFolderTest {};

// Walks a font through its states: registered, table read, stream read, unloaded, and registered
// again after a restart.
TEST_F(FontRegistryTest, FontsRegisterOnceAndUnloadAsTheirNumberSays) {
  write_file(folder_ / "0.Q2F", source_of({"Zero", "1", "*A", "G1 X1"}));
  write_file(folder_ / "1000.Q2F", source_of({"Thousand", "1", "*A", "G1 X1"}));
  write_file(folder_ / "3001.Q2F", source_of({"Symbols", "1", "*A", "G1 X1"}));
  EXPECT_EQ(register_folder_fonts(folder_.string()), 3);
  EXPECT_EQ(load_stroke_font(folder_.string(), "1000"), 0);  // registered already
  EXPECT_EQ(g_fonts.fonts.size(), 3u);
  StrokeFont* zero = find_font(0);
  StrokeFont* thousand = find_font(1000);
  ASSERT_NE(zero, nullptr);
  ASSERT_NE(thousand, nullptr);
  EXPECT_EQ(zero->state, FONT_STREAM_NOT_LOADED);
  // Font 0 has its table from registration on; another font starts with neither table nor stream,
  // and both flags must be cleared before it is complete.
  EXPECT_EQ(thousand->state, FONT_STREAM_NOT_LOADED | FONT_TABLE_NOT_LOADED);
  EXPECT_EQ(find_font(1234), zero);  // an unknown number gives font 0
  ASSERT_NE(font_with_table(1000), nullptr);
  ASSERT_TRUE(load_font_stream(thousand));
  ASSERT_TRUE(load_font_stream(zero));
  EXPECT_EQ(thousand->state, 0);
  // Unloading drops the streams, and the tables too except that of font 0. The font objects stay
  // where they are: the pointers taken above are used again below.
  unload_fonts();
  EXPECT_EQ(zero->state, FONT_STREAM_NOT_LOADED);
  EXPECT_EQ(thousand->state, FONT_STREAM_NOT_LOADED | FONT_TABLE_NOT_LOADED);
  EXPECT_TRUE(zero->stream.empty());
  // The compiled files were written beside the sources, and a second start registers them.
  EXPECT_TRUE(fs::exists(folder_ / "1000.Q2_"));
  reset_font_registry();
  // The folder now holds sources and compiled files side by side, and the two files of one number
  // still count as one font.
  EXPECT_EQ(register_folder_fonts(folder_.string()), 3);
  EXPECT_TRUE(g_text_host_log.messages.empty());
  // The symbol menu's lines: the symbol font only.
  reset_list_store();
  EXPECT_EQ(append_symbol_font_lines(), 1);
  ASSERT_NE(g_lists.current.first, nullptr);
  EXPECT_EQ(g_lists.current.first->text, "Symbols");
  // A menu line carries the font's number as its id.
  EXPECT_EQ(g_lists.current.first->id, 3001);
  EXPECT_EQ(g_lists.current.first->next, nullptr);
  free_current_list();
}

TEST_F(FontRegistryTest, AFontThatCannotBeUsedIsNamedOnce) {
  write_file(folder_ / "0.Q2F", source_of({"Zero", "1", "*A", "G1 X1"}));
  // Font 1000 fails while its source is compiled; font 1001 has no source, only a compiled file
  // that is too short to read.
  write_file(folder_ / "1000.Q2F", source_of({"Bad", std::string(90, '1')}));
  write_file(folder_ / "1001.Q2_", "damaged");
  EXPECT_EQ(register_folder_fonts(folder_.string()), 1);
  report_font_problems();
  // The second call must add nothing: both fonts are named in the one message of the first.
  report_font_problems();
  ASSERT_EQ(g_text_host_log.messages.size(), 1u);
  const std::string& text = g_text_host_log.messages[0];
  EXPECT_NE(text.find("font 1000"), std::string::npos) << text;
  EXPECT_NE(text.find("font 1001"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(folder_ / "1000.Q2_"));
}

TEST_F(FontRegistryTest, ANewerSourceIsCompiledAgain) {
  write_file(folder_ / "1000.Q2F", source_of({"Old", "1", "*A", "G1 X1"}));
  ASSERT_EQ(register_folder_fonts(folder_.string()), 1);
  // Without the reset, 1000 would count as registered already and the new source would not be
  // looked at.
  reset_font_registry();
  write_file(folder_ / "1000.Q2F", source_of({"New", "1", "*A", "G1 X1"}));
  // The time is set from the compiled file's own time, because two writes in quick succession may
  // get the same time stamp.
  fs::last_write_time(folder_ / "1000.Q2F",
                      fs::last_write_time(folder_ / "1000.Q2_") + std::chrono::seconds(5));
  ASSERT_EQ(register_folder_fonts(folder_.string()), 1);
  EXPECT_EQ(find_font(1000)->title, "New");
}

// The compiled file is current unless its source is newer: one of the same time (a compile that
// wrote it in the tick its source was saved in) is used as it stands.
TEST_F(FontRegistryTest, OnlyASourceNewerThanItsCompiledFileIsCompiledAgain) {
  struct Case {
    const char* name;
    int source_seconds;  // the source's time against the compiled file's
    const char* title;   // the title of the font registered
  };
  const Case cases[] = {
      {"older source", -5, "Old"},
      {"the same time", 0, "Old"},
      {"newer source", 5, "New"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_font_registry();
    // The compiled file of the case before must go, or its time and title would decide what the
    // first registration of this case finds. In the first case there is none, and remove then does
    // nothing.
    fs::remove(folder_ / "1000.Q2_");
    write_file(folder_ / "1000.Q2F", source_of({"Old", "1", "*A", "G1 X1"}));
    ASSERT_EQ(register_folder_fonts(folder_.string()), 1);
    reset_font_registry();
    write_file(folder_ / "1000.Q2F", source_of({"New", "1", "*A", "G1 X1"}));
    fs::last_write_time(folder_ / "1000.Q2F", fs::last_write_time(folder_ / "1000.Q2_") +
                                                  std::chrono::seconds(c.source_seconds));
    ASSERT_EQ(register_folder_fonts(folder_.string()), 1);
    EXPECT_EQ(find_font(1000)->title, c.title);
  }
}

// A source only touched (copied, unpacked) compiles to the bytes its compiled file holds: the
// file is kept as it is, only marked as new as its source, so the next start compiles nothing.
TEST_F(FontRegistryTest, ATouchedSourceLeavesItsCompiledFileInPlace) {
  write_file(folder_ / "1000.Q2F", source_of({"Same", "1", "*A", "G1 X1"}));
  ASSERT_EQ(register_folder_fonts(folder_.string()), 1);
  // The inode number tells whether the same file is still there, which equal bytes could not show.
  struct stat before {};
  ASSERT_EQ(::stat((folder_ / "1000.Q2_").c_str(), &before), 0);
  const auto source_time = fs::last_write_time(folder_ / "1000.Q2_") + std::chrono::seconds(5);
  fs::last_write_time(folder_ / "1000.Q2F", source_time);
  reset_font_registry();
  ASSERT_EQ(register_folder_fonts(folder_.string()), 1);
  EXPECT_EQ(find_font(1000)->title, "Same");
  struct stat after {};
  ASSERT_EQ(::stat((folder_ / "1000.Q2_").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the compiled file was written again";
  // The compiled file must have taken on at least the source's time; otherwise the source would
  // look newer at the next start and be compiled once more.
  EXPECT_GE(fs::last_write_time(folder_ / "1000.Q2_"), source_time);
  EXPECT_TRUE(g_text_host_log.messages.empty());
}

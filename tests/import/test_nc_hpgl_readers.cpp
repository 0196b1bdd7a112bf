// The NC and plotter readers: lines of G-code and HP-GL commands into items, their edge cases as
// tables, and damaged files refused.
#include <gtest/gtest.h>

#include <cmath>

#include "import/import_nc.h"
#include "import/nc_words.h"
#include "tests/import/import_fixture.h"
#include "tests/import/pe_encoding.h"

namespace {

constexpr float READER_EPS = 1e-4f;

class NcReader : public ImportFixture {
 protected:
  int read_program(const std::string& text, int flags = IMPORT_NC) {
    return import_file(write_file("p.nc", text), flags);
  }
};

TEST(CleanNcLine, CommentsStarsApostrophesAndCommas) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"G1 X1 (X5) Y2", "G1 X1      Y2"},
      {"G1 X1 *X5", "G1 X1 "},
      {"G1 X1 'comment X9", "G1 X1 "},
      {"G1 X1,5", "G1 X1.5"},
      {"(unclosed X5", "            "},
      {"G1 X1 ; G1 X77 Y77", "G1 X1 "},
      {"(a;b) X1 ;", "      X1 "},
      {"G1 X[2*3] *Y9", "G1 X[2*3] "},
  };
  for (const Case& c : cases) {
    std::string line = c.in;
    clean_nc_line(&line);
    EXPECT_EQ(line, c.out) << c.in;
  }
}

// Values as the machine's interpreter evaluates them (each checked against it), and the reasons
// a line is not read.
TEST(NcWords, ValuesAsTheInterpreterEvaluatesThem) {
  NcParameters parameters;
  parameters.numbered = {{1, 5}, {2, 1}, {5399, 4}};
  parameters.named = {{"abc", 2}};
  parameters.global_named = {{"_all", 8}};
  parameters.system = {{5420, 3}};
  parameters.system_named = {{"_x", 3}};
  struct Case {
    std::string line;
    double x;           // the X word's value
    const char* error;  // or why the line is not read
  } cases[] = {
      {"G1 X[2**3**2]", 64, ""},        {"X[-7 MOD 3]", 2, ""},        {"X[ROUND[-2.5]]", -3, ""},
      {"X[FIX[-2.5]]", -3, ""},         {"X[FUP[2.1]]", 3, ""},         {"X[ATAN[1]/[1]]", 45, ""},
      {"X[1 EQ 1.00001]", 1, ""},       {"X[2-3-4]", -5, ""},           {"X[8/2/2]", 2, ""},
      {"X-#1", -5, ""},                 {"X[1+2*3]", 7, ""},            {"X[1 LT 2 AND 3]", 1, ""},
      {"X#[1+1]", 1, ""},               {"X##2", 5, ""},                {"x [ 1 + 2 ] ", 3, ""},
      {"X[EXISTS[#<abc>]]", 1, ""},     {"X[EXISTS[#<zz>]]", 0, ""},    {"X#<a b c>", 2, ""},
      {"X[SIN[30]*COS[60]*4]", 1, ""},  {"X[SQRT[16]+ABS[-1]]", 5, ""}, {"N10 G1 X.5", 0.5, ""},
      {"/G1 X-[1]", -1, ""},            {"#1=7 X#1", 5, ""},
      {"X[1/0]", 0, "a division by zero"},
      {"X#<zz>", 0, "the parameter #<zz> was never set"},
      {"X##3", 0, "a parameter number out of range"},
      {"X#6000", 0, "a parameter number out of range"},
      {"X[1+2", 0, "a bracket is left open"},
      {"X[FOO[1]]", 0, "an unknown function in an expression"},
      {"X" + std::string(300, '-') + "1", 0, "values nested too deep"},
      {"X[" + std::string(300, '[') + "1", 0, "values nested too deep"},
      {"G1 X5 O100", 0, "an O-word inside a line"},
      // The program's own parameters read 0 until set; the machine's are read where the reader
      // follows them (the position) or the program set them, and named otherwise.
      {"X#4999", 0, ""},                {"X#5420", 3, ""},               {"X#5399", 4, ""},
      {"X#5221", 0, "#5221 is the machine's, and the drawing does not know it"},
      // Names that begin with '_' are the program's, the others the running call's.
      {"X#<_all>", 8, ""},              {"X#<_abc>", 0, "the parameter #<_abc> was never set"},
      // The machine keeps some names itself: the position in the system in force reads as by
      // number where the reader follows it; the rest are named, and none can be set.
      {"X#<_X>", 3, ""},                {"X[EXISTS[#<_a>]]", 1, ""},
      {"X#<_y>", 0, "#<_y> is the machine's, and the drawing does not know it"},
      {"X#<_abs_x>", 0, "#<_abs_x> is the machine's, and the drawing does not know it"},
      {"X#<_metric>", 0, "#<_metric> is the machine's, and the drawing does not know it"},
      {"#<_x>=1 X1", 0, "#<_x> is the machine's, and a program cannot set it"},
      {"G1 X", 0, "a value is missing at the end"},
  };
  for (const Case& c : cases) {
    NcLineWords words;
    const bool read = read_nc_words(c.line, parameters, &words);
    EXPECT_EQ(words.error, c.error) << c.line;
    if (!read) continue;
    double x = 0;
    ASSERT_TRUE(nc_word_value(words, 'X', &x)) << c.line;
    EXPECT_NEAR(x, c.x, 1e-9) << c.line;
  }
  // A setting takes effect after its line.
  NcLineWords words;
  ASSERT_TRUE(read_nc_words("#1=7 #<new>=[#1+1] #<_new>=2", parameters, &words));
  apply_nc_settings(words, &parameters);
  EXPECT_EQ(parameters.numbered[1], 7);
  EXPECT_EQ(parameters.named["new"], 6);
  EXPECT_EQ(parameters.global_named["_new"], 2);
  EXPECT_EQ(parameters.named.count("_new"), 0u);
}

TEST_F(NcReader, HalfCircleArcClockwiseFromOrigin) {
  ASSERT_EQ(read_program("G1 X0 Y0\nG2 X1 Y0 I0.5 J0\n"), TEMP_READ_OK) << messages();
  const auto all = items();
  ASSERT_EQ(all.size(), 1u);
  const LinkRecord* r = item_nodes(all[0]);
  EXPECT_NEAR(r->code, 0.5f, READER_EPS);
  EXPECT_NE(r->link_flags & LINK_CLOCKWISE, 0);
  EXPECT_NEAR(r->sweep, M_PI, 1e-5);
  EXPECT_NEAR(r->centre.x, 0.5f, READER_EPS);
  EXPECT_NEAR(r[1].point.x, 1.0f, READER_EPS);
}

// An end off the circle within the interpreter's tolerance (0.02 mm by 0.1 % of the radius, at
// most 2.8 mm) is an arc through both ends; beyond it the line is named and nothing is drawn,
// never the chord.
TEST_F(NcReader, ArcsWhoseEndsLieOffTheirCircle) {
  struct Case {
    const char* program;
    bool arc;  // drawn as an arc; else named, not drawn
  } cases[] = {
      {"G21 G2 X1.02 Y0 I0.5 J0\n", true},        {"G21 G2 X1.05 Y0 I0.5 J0\n", false},
      {"G21 G2 X200.1 Y0 I100 J0\n", true},       {"G21 G2 X200.3 Y0 I100 J0\n", false},
      {"G21 G2 X20002.9 Y0 I10000 J0\n", false},  {"G20 G2 X1.002 Y0 I0.5 J0\n", true},
      {"G20 G2 X1.004 Y0 I0.5 J0\n", false},      {"G21 G2 X0.002 Y0 I0.001 J0\n", false},
      {"G21 G2 X10 Y0 R4.999\n", true},           {"G21 G2 X10 Y0 R4.99\n", false},
      {"G21 G2 X10 Y0 I5 J0 P0\n", false},        {"G21 G2 X10 Y0 I5 J0 P1.5\n", false},
  };
  for (const Case& c : cases) {
    free_list(g_lists.current.first);
    reset_list_store();
    g_job_host_log.messages.clear();
    ASSERT_EQ(read_program(c.program), TEMP_READ_OK) << c.program;
    const auto all = items();
    ASSERT_EQ(all.size(), c.arc ? 1u : 0u) << c.program;
    if (c.arc) {
      const LinkRecord* r = item_nodes(all[0]);
      EXPECT_TRUE(code_is_arc(r->code)) << c.program;
      // Both ends lie on the arc drawn.
      EXPECT_NEAR(std::hypot(r[1].point.x - r->centre.x, r[1].point.y - r->centre.y), r->code, 1e-3) << c.program;
      EXPECT_NEAR(std::hypot(r->point.x - r->centre.x, r->point.y - r->centre.y), r->code, 1e-3) << c.program;
    } else {
      EXPECT_NE(messages().find("Not read, so not drawn: 1 line: 1 ("), std::string::npos) << c.program << messages();
    }
  }
}

// Each case: a program and the end points of its cuts.
TEST_F(NcReader, MovesOfProgramLines) {
  struct Case {
    const char* label;
    const char* program;
    std::vector<PointF> ends;
  } cases[] = {
      {"comment and star do not move", "G1 X1 Y1\n(X5) Y2\nX3 *Y9\n", {{1, 1}, {1, 2}, {3, 2}}},
      {"G91 X1 moves by 1, no Y no motion", "G1 X2 Y2\nG91 X1\nY-1\n", {{2, 2}, {3, 2}, {3, 1}}},
      {"blank lines are read past", "G1 X1\n\n\nX2\n", {{1, 0}, {2, 0}}},
      {"rapids cut nothing", "G0 X5 Y5\nG1 X6\n", {{6, 5}}},
      {"X# is no coordinate", "G1 X#1 Y3\n", {{0, 3}}},
      {"lower case and CR line ends", "g1 x1 y1\r\nx2\r\n", {{1, 1}, {2, 1}}},
  };
  for (const Case& c : cases) {
    free_list(g_lists.current.first);
    reset_list_store();
    ASSERT_EQ(read_program(c.program), TEMP_READ_OK) << c.label;
    const auto all = items();
    ASSERT_EQ(all.size(), c.ends.size()) << c.label;
    for (size_t i = 0; i < all.size(); ++i) {
      EXPECT_NEAR(item_closing_record(all[i])->point.x, c.ends[i].x, READER_EPS) << c.label;
      EXPECT_NEAR(item_closing_record(all[i])->point.y, c.ends[i].y, READER_EPS) << c.label;
    }
  }
}

TEST_F(NcReader, EveryImportStartsAtTheOrigin) {
  ASSERT_EQ(read_program("G1 X5 Y5\n"), TEMP_READ_OK);
  free_list(g_lists.current.first);
  reset_list_store();
  ASSERT_EQ(read_program("G1 X1\n"), TEMP_READ_OK);
  EXPECT_NEAR(item_nodes(items()[0])->point.x, 0.0f, READER_EPS);
  EXPECT_NEAR(item_nodes(items()[0])->point.y, 0.0f, READER_EPS);
}

TEST_F(NcReader, RadiusWordsWholeCirclesAndAbsoluteCentres) {
  // R 1 from (0,0) to (2,0) clockwise: centre (1,0); R -1.5: more than half a circle.
  ASSERT_EQ(read_program("G2 X2 Y0 R1\nG0 X0 Y0\nG3 X2 Y0 R-1.5\nG0 X0 Y0\nG2 I1 J0\n"), TEMP_READ_OK)
      << messages();
  const auto all = items();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_NEAR(item_nodes(all[0])->centre.x, 1.0f, READER_EPS);
  EXPECT_NEAR(item_nodes(all[0])->centre.y, 0.0f, READER_EPS);
  EXPECT_GT(item_nodes(all[1])->sweep, M_PI);
  EXPECT_NEAR(item_nodes(all[1])->code, 1.5f, READER_EPS);
  EXPECT_NEAR(item_nodes(all[2])->sweep, 2 * M_PI, 1e-4);
  free_list(g_lists.current.first);
  reset_list_store();
  ASSERT_EQ(read_program("G1 X1 Y0\nG3 X3 Y0 I2 J0\n", IMPORT_NC | IMPORT_ABSOLUTE_CENTRES), TEMP_READ_OK);
  EXPECT_NEAR(item_nodes(items()[1])->centre.x, 2.0f, READER_EPS);
}

TEST_F(NcReader, TextFilesReadAsNcWithAbsoluteCentres) {
  EXPECT_EQ(import_type_flags("a/B.TXT", 0), IMPORT_NC | IMPORT_ABSOLUTE_CENTRES);
  EXPECT_EQ(import_type_flags("a/b.plt", 0), IMPORT_PLOTTER);
  EXPECT_EQ(import_type_flags("a/b.dc2", 0), IMPORT_PLOTTER | IMPORT_DC2);
  EXPECT_EQ(import_type_flags("a.b/c", 0), IMPORT_DXF);
  EXPECT_EQ(import_type_flags("x.plt", IMPORT_DXF | IMPORT_MATCH_LAYER_NAMES), IMPORT_DXF | IMPORT_MATCH_LAYER_NAMES);
}

// Where the name does not say, the file's first lines do.
TEST_F(NcReader, AFileIsKnownByItsContentWhereItsNameDoesNotSay) {
  struct Case {
    const char* name;
    std::string text;
    int type;
  } cases[] = {
      {"a.hpgl", "IN;SP1;PU0,0;PD10,10;", IMPORT_PLOTTER},
      {"a.hpg", "\x1b.(;\x1b%-1BIN;PD;", IMPORT_PLOTTER},
      {"a.gcode", "; made elsewhere\nG21\nG1 X1\n", IMPORT_NC},
      {"a.gcode", "\n\n  (header)\nG0 X0\n", IMPORT_NC},
      {"a.out", "%\nO1000\nG90\n", IMPORT_NC},
      {"a.ngc", "#1=5\nG1 X#1\n", IMPORT_NC},
      {"drawing", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n", IMPORT_DXF},
      {"drawing.cad", "999\nmade by hand\n0\nSECTION\n", IMPORT_DXF},
      // Named, the name decides.
      {"a.dxf", "IN;SP1;", IMPORT_DXF},
      {"a.plt", "G1 X1\n", IMPORT_PLOTTER},
      // Nothing a reader knows: the DXF reader names what is wrong.
      {"notes.md", "# a title\n", IMPORT_DXF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(import_type_flags(write_file(c.name, c.text), 0), c.type) << c.name << ": " << c.text;
}

// ---- plotter files ----

class HpglReaderTest : public ImportFixture {
 protected:
  int read_plot(const std::string& text) { return import_file(write_file("p.plt", text)); }
};

// base 64 / 32 digits of the numbers, least significant first; the sign in the lowest bit.
TEST(DecodePeNumber, Cases) {
  struct Case {
    std::vector<unsigned char> bytes;
    int base;
    long value;
  } cases[] = {
      {{193}, 64, 1},          {{194}, 64, -1},   {{64, 192}, 64, -32},
      {{191}, 64, 0},          {{96}, 32, 0},     {{97}, 32, 1},
      {{100}, 32, -2},         {{63, 63}, 64, HPGL_PE_END},
  };
  for (const Case& c : cases) {
    HpglReader r;
    r.data = c.bytes.data();
    r.size = c.bytes.size();
    const long v = decode_pe_number(&r, c.base, 0);
    EXPECT_EQ(v, c.value) << "first byte " << int(c.bytes[0]);
  }
}

TEST_F(HpglReaderTest, PlotterUnitsOfAMillimetreJob) {
  ASSERT_EQ(read_plot("IN;SP1;PU0,0;PD1016,0;PU;"), TEMP_READ_OK) << messages();
  const auto all = items();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_NEAR(item_closing_record(all[0])->point.x, 25.4f, 1e-3f);
  EXPECT_EQ(item_layer(all[0]), 1);
}

TEST_F(HpglReaderTest, UnitsPositionsAndScaling) {
  struct Case {
    const char* label;
    std::string plot;
    float end_x, end_y;
  } cases[] = {
      {"decimal coordinates", "PU0,0;PD10.5,20.25;", 10.5f * 0.025f, 20.25f * 0.025f},
      {"past 32767, no wrap", "PU40000,0;PD50000,0;", 50000 * 0.025f, 0},
      {"relative pairs", "PU100,100;PR;PD10,0,0,10;", 110 * 0.025f, 110 * 0.025f},
      {"SC without IP scales to the sheet's P1 and P2", "SC0,10,0,10;PU0,0;PD100,0;", 336000 * 0.025f, 0},
      {"IP and SC scale", "IP0,0,4000,4000;SC0,100,0,100;PU0,0;PD50,0;", 2000 * 0.025f, 0},
      // A scale past anything a float holds: the far point is left out, the rest drawn.
  };
  for (const Case& c : cases) {
    free_list(g_lists.current.first);
    reset_list_store();
    ASSERT_EQ(read_plot(c.plot), TEMP_READ_OK) << c.label;
    const auto all = items();
    ASSERT_EQ(all.size(), 1u) << c.label;
    EXPECT_NEAR(item_closing_record(all[0])->point.x, c.end_x, 1e-3f) << c.label;
    EXPECT_NEAR(item_closing_record(all[0])->point.y, c.end_y, 1e-3f) << c.label;
  }
}

// A scale past anything the items' floats hold: the far point is left out and named, with the
// lines to and from it (drawn from a guess they would be lines the plot lacks); the drawing
// goes on from the next point given.
TEST_F(HpglReaderTest, APointScaledBeyondRangeIsLeftOutAndNamed) {
  ASSERT_EQ(read_plot("IP0,0,1000000,1000000;SC0,0." + std::string(39, '0') + "1,0,1;PU0,0;PD1,0;SC;PD40,0,80,0;"),
            TEMP_READ_OK);
  const auto all = items();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(item_link_count(all[0]), 1);
  EXPECT_NEAR(item_nodes(all[0])->point.x, 1.0f, 1e-4f);
  EXPECT_NEAR(item_closing_record(all[0])->point.x, 2.0f, 1e-4f);
  EXPECT_NE(messages().find("1 HPGL position beyond range"), std::string::npos) << messages();
}

TEST_F(HpglReaderTest, EveryPolylineEncodedPairIsAPoint) {
  // From (0,0): up to (1000,0) absolute, then relative pen-down pairs.
  const std::string pe = "PE<=" + pe_number(1000) + pe_number(0) + pe_number(500) + pe_number(0) +
                         pe_number(0) + pe_number(40000) + ";";
  ASSERT_EQ(read_plot(pe), TEMP_READ_OK) << messages();
  const auto all = items();
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(item_link_count(all[0]), 2);
  const LinkRecord* r = item_nodes(all[0]);
  EXPECT_NEAR(r[0].point.x, 1000 * 0.025f, 1e-3f);
  EXPECT_NEAR(r[1].point.x, 1500 * 0.025f, 1e-3f);
  EXPECT_NEAR(r[2].point.y, 40000 * 0.025f, 1e-2f);
}

TEST_F(HpglReaderTest, APenDownRunOf400PointsBecomesThreeConnectedPolylines) {
  std::string plot = "PU0,0;PD";
  for (int i = 1; i < 400; ++i) plot += (i > 1 ? "," : "") + std::to_string(i * 10) + "," + std::to_string(i % 2);
  plot += ";";
  ASSERT_EQ(read_plot(plot), TEMP_READ_OK);
  const auto all = items();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(item_closing_record(all[0])->point.x, item_nodes(all[1])->point.x);
  EXPECT_EQ(item_closing_record(all[1])->point.x, item_nodes(all[2])->point.x);
  int links = 0;
  for (DrawingItem* item : all) links += item_link_count(item);
  EXPECT_EQ(links, 399);
}

TEST_F(HpglReaderTest, LabelsEscapesAndUnknownCommandsAreSkipped) {
  ASSERT_EQ(read_plot("\x1b%-1BIN;LBPD99,99\x03;ZZ5;PU0,0;PD10,0;"), TEMP_READ_OK);
  ASSERT_EQ(items().size(), 1u);
}

// ---- damaged files ----

TEST_F(NcReader, BinaryAndMissingFilesAreRefusedAndChangeNothing) {
  const std::string binary = write_file("b.nc", std::string("G1 X1\n\0\x01\x02", 9));
  EXPECT_EQ(import_geometry(binary, IMPORT_NC), IMPORT_FAILED);
  EXPECT_NE(messages().find("line 2"), std::string::npos) << messages();
  EXPECT_FALSE(file_exists(temp_item_file_path()));
  EXPECT_EQ(import_geometry(write_file("b.plt", std::string("PU0,0;\0PD1,1;", 13)), IMPORT_PLOTTER),
            IMPORT_FAILED);
  EXPECT_EQ(import_geometry((folder_ / "missing.nc").string(), IMPORT_NC), IMPORT_FAILED);
  EXPECT_EQ(g_lists.current.first, nullptr);
}

TEST_F(NcReader, EscEndsTheImport) {
  g_job_host_log.escape_after_polls = 0;
  EXPECT_EQ(import_geometry(write_file("e.nc", "G1 X1\n"), IMPORT_NC), IMPORT_FAILED);
}

}  // namespace

// HP-GL by its grammar, not its list of commands: every form a number may take (separated by a
// comma, a space, a sign or nothing; ended by ';', by the next command or by nothing), PE with
// its five flags and both encodings, scaling points moved while SC is on, and the dot of a pen
// lowered in place. Cases stated here where hp2xx departs from the format's own documents; a seeded sweep
// of generated plots judged by hp2xx for the rest.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "import/import_run.h"
#include "tests/import/hp2xx_judge.h"
#include "tests/import/import_fixture.h"
#include "tests/import/judge_geometry.h"
#include "tests/import/pe_encoding.h"
#include "tests/support/judge.h"

namespace {

// Millimetres of plotter units.
JudgePoint at_units(double x, double y) { return {x * PLOTTER_UNIT_MM, y * PLOTTER_UNIT_MM}; }

// A square of the side from (x, y), as relative PE pairs with the pen down.
std::string encoded_square(double side, int base = 64, int fraction_bits = 0) {
  std::string s;
  for (const auto& [dx, dy] : {std::pair{side, 0.0}, {0.0, side}, {-side, 0.0}, {0.0, -side}})
    s += pe_number(dx, base, fraction_bits) + pe_number(dy, base, fraction_bits);
  return s;
}

JudgeShape square_at(double x, double y, double side) {
  return {at_units(x, y), at_units(x + side, y), at_units(x + side, y + side), at_units(x, y + side), at_units(x, y)};
}

class HpglGrammar : public ImportFixture {
 protected:
  // Imports the plot: true when it came in.
  bool import_plot(const std::string& plot, const std::string& label) {
    free_list(g_lists.current.first);
    reset_list_store();
    reset_layers();
    g_job_host_log.messages.clear();
    const int read = import_file(write_file("grammar.plt", plot), IMPORT_PLOTTER);
    EXPECT_EQ(read, TEMP_READ_OK) << label << "\n" << messages();
    return read == TEMP_READ_OK;
  }
};

struct StatedPlot {
  const char* label;
  std::string plot;
  std::vector<JudgeShape> lines;  // plotter units turned to millimetres; a point alone is a dot
};

// Numbers run together by their sign, or apart by blanks, and ended by the next command: each
// a number of its own, as HP-GL's syntax has a sign or a space stand for the comma.
TEST_F(HpglGrammar, ASignOrABlankSeparatesNumbers) {
  const StatedPlot cases[] = {
      {"signs for commas", "IN;SP1;PA;PU0,0;PD1000-500,2000+0;PU;PD0,1000;PU;SP0;",
       {{at_units(0, 0), at_units(1000, -500), at_units(2000, 0), at_units(0, 1000)}}},
      {"blanks for commas, the next command for ';'", "IN;SP1;PU 0 0 PD 100-200 300 , 400PU SP0",
       {{at_units(0, 0), at_units(100, -200), at_units(300, 400)}}},
      {"signed numbers and points", "IN;SP1;PU0,0;PD+100+200.5-.5-3.;PU;SP0;",
       {{at_units(0, 0), at_units(100, 200.5), at_units(-0.5, -3)}}},
      {"a sign that signs nothing separates", "IN;SP1;PU0,0;PD100+-200;PU;SP0;",
       {{at_units(0, 0), at_units(100, -200)}}},
  };
  for (const StatedPlot& c : cases) {
    if (!import_plot(c.plot, c.label)) continue;
    expect_agreement(items(), c.lines, 1e-3, c.label);
    EXPECT_EQ(messages().find("Left out"), std::string::npos) << c.label << "\n" << messages();
  }
}

// PE by its five flags: ':' selects a pen, '<' lifts it for the next pair, '>' gives the
// fraction bits of the numbers after it, '=' makes the next pair absolute, '7' turns to base 32.
// None drops the command or what follows it.
TEST_F(HpglGrammar, PolylineEncodingByAllItsFlags) {
  const std::string line_after = "PU;PA0,0;PD2000,0;SP0;";
  const JudgeShape line = {at_units(0, 0), at_units(2000, 0)};
  const StatedPlot cases[] = {
      {"pen select", "IN;SP1;PU0,0;PE:" + pe_number(2) + "<" + pe_number(400) + pe_number(400) +
                         encoded_square(1200) + ";" + line_after,
       {square_at(400, 400, 1200), line}},
      {"fraction bits", "IN;SP1;PU0,0;PE>" + pe_number(3) + "<" + pe_number(400, 64, 3) + pe_number(400, 64, 3) +
                            encoded_square(1200.125, 64, 3) + ";" + line_after,
       {square_at(400, 400, 1200.125), line}},
      {"fraction bits given after a pair apply from there on",
       "IN;SP1;PU0,0;PE" + pe_number(400) + pe_number(0) + ">" + pe_number(1) + pe_number(801) + pe_number(0) + ";" +
           line_after,
       {{at_units(0, 0), at_units(400, 0), at_units(800.5, 0)}, line}},
      {"seven-bit numbers", "IN;SP1;PU0,0;PE7<" + pe_number(400, 32) + pe_number(400, 32) + encoded_square(1200, 32) +
                                ";" + line_after,
       {square_at(400, 400, 1200), line}},
      {"an absolute pair among relative ones",
       "IN;SP1;PU0,0;PE<=" + pe_number(400) + pe_number(400) + "=" + pe_number(1000) + pe_number(400) + pe_number(0) +
           pe_number(500) + ";" + line_after,
       {{at_units(400, 400), at_units(1000, 400), at_units(1000, 900)}, line}},
      {"a flag whose number is cut short by ';'", "IN;SP1;PU0,0;PE" + pe_number(400) + pe_number(0) + ":;" + line_after,
       {{at_units(0, 0), at_units(400, 0)}, line}},
  };
  for (const StatedPlot& c : cases) {
    if (!import_plot(c.plot, c.label)) continue;
    expect_agreement(items(), c.lines, 1e-3, c.label);
    EXPECT_EQ(messages().find("Left out"), std::string::npos) << c.label << "\n" << messages();
  }
  // The pen PE selects is the layer of what it draws, until the next pen.
  ASSERT_TRUE(import_plot(cases[0].plot, cases[0].label));
  const std::vector<DrawingItem*> all = items();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(item_layer(all[0]), 2);
  EXPECT_EQ(item_layer(all[1]), 2);
}

// IP and IR while SC is on: the user units follow the new P1 and P2, as HP-GL's description of
// scaling says (the same user rectangle on the new points); SC's type is kept. IR gives the
// points in per cent of the sheet (the hard-clip limits), as HP-GL's IR says.
TEST_F(HpglGrammar, ScalingPointsMovedUnderScFollowTheUserUnits) {
  const std::string first = "SP1;PU0,0;PD100,0;";
  const std::string second = "PU0,10;PD100,10;PU;SP0;";
  const JudgeShape first_line = {at_units(0, 0), at_units(4000, 0)};
  const StatedPlot cases[] = {
      {"IP", "IN;IP0,0,4000,4000;SC0,100,0,100;" + first + "IP0,0,800,800;" + second,
       {first_line, {at_units(0, 80), at_units(800, 80)}}},
      {"IP of P1 alone: P2 keeps its distance", "IN;IP0,0,4000,4000;SC0,100,0,100;" + first + "IP1000,1000;" + second,
       {first_line, {at_units(1000, 1400), at_units(5000, 1400)}}},
      {"IP without values: the sheet's points", "IN;IP0,0,4000,4000;SC0,100,0,100;" + first + "IP;" + second,
       {first_line, {at_units(0, 4752), at_units(33600, 4752)}}},
      {"IR", "IN;IP0,0,4000,4000;SC0,100,0,100;" + first + "IR0,0,20,20;" + second,
       {first_line, {at_units(0, 950.4), at_units(6720, 950.4)}}},
      {"isotropic SC keeps its shape on the new points",
       "IN;IP0,0,4000,4000;SC0,100,0,100,1;" + first + "IP0,0,1600,800;" + second,
       {first_line, {at_units(400, 80), at_units(1200, 80)}}},
      {"SC of factors keeps its factors from the new P1",
       "IN;IP0,0,4000,4000;SC0,40,0,40,2;" + first + "IP1000,1000,2000,2000;" + second,
       {first_line, {at_units(1000, 1400), at_units(5000, 1400)}}},
  };
  for (const StatedPlot& c : cases) {
    if (!import_plot(c.plot, c.label)) continue;
    expect_agreement(items(), c.lines, 1e-3, c.label);
  }
}

// Where hp2xx departs from HP-GL's own documents the import keeps the documents' rule, judged
// by hp2xx drawing the same plot written so that it reads it as the documents say:
// - the HP-GL/2 reference's SC: P1 and P2 moved while scaling is on (IP, IR) keep the user
//   rectangle on the new points; hp2xx ends the scaling at IP;
// - its IR: the points in per cent of the hard-clip limits; hp2xx takes per cents of the
//   P1-P2 in force;
// - its PE: a number with n fraction bits is its whole value divided by 2^n; hp2xx multiplies.
// Each plot is also drawn by hp2xx as it stands, to show the departure is still there: should a
// later hp2xx follow the documents, the twin is no longer needed.
TEST_F(HpglGrammar, DocumentsRuleWhereHp2xxDeparts) {
  if (!hp2xx_available()) SKIP_WITHOUT_JUDGE("hp2xx", "hp2xx is not installed: run tools/install-deps.sh");
  const std::string line = "SP1;PU0,0;PD100,100;PU;";
  struct Departure {
    const char* label;
    std::string plot, as_documented;
  } cases[] = {
      {"IP under SC", "IN;IP0,0,4000,4000;SC0,100,0,100;" + line + "IP0,0,8000,8000;PU0,200;PD100,300;PU;",
       "IN;IP0,0,4000,4000;SC0,100,0,100;" + line + "IP0,0,8000,8000;SC0,100,0,100;PU0,200;PD100,300;PU;"},
      {"IR after IP", "IN;IP1000,1000,5000,5000;IR10,10,20,20;SC0,100,0,100;" + line,
       "IN;IP3360,4752,6720,9504;SC0,100,0,100;" + line},
      {"PE with fraction bits", "IN;SP1;PU0,0;PE>" + pe_number(2) + pe_number(10.25, 64, 2) + pe_number(0.5, 64, 2) +
                                    pe_number(100, 64, 2) + pe_number(0) + ";PU;",
       "IN;SP1;PU0,0;PD10.25,0.5,110.25,0.5;PU;"},
  };
  const std::string out = (folder_ / "hp2xx.hpgl").string();
  for (const Departure& c : cases) {
    if (!import_plot(c.plot, c.label)) continue;
    const std::vector<JudgeShape> documented = hp2xx_shapes(write_file("documented.plt", c.as_documented), out);
    expect_agreement(items(), documented, 1e-3, c.label);
    const std::vector<JudgeShape> as_hp2xx_draws = hp2xx_shapes(write_file("as_it_stands.plt", c.plot), out);
    ASSERT_FALSE(as_hp2xx_draws.empty()) << c.label;
    EXPECT_GT(distance_to_shapes(as_hp2xx_draws.back().back().x, as_hp2xx_draws.back().back().y, documented), 1)
        << c.label << ": hp2xx now draws it as the documents say";
  }
}

// A pen lowered where it stands (PD without pairs) marks a dot, whatever follows: an arc of no
// radius about the pen draws nothing more.
TEST_F(HpglGrammar, APenLoweredInPlaceLeavesADot) {
  const JudgeShape after = {at_units(500, 500), at_units(600, 500)};
  const StatedPlot cases[] = {
      {"a dot", "IN;SP1;PU0,0;PD;PU500,500;PD600,500;PU;SP0;", {{at_units(0, 0)}, after}},
      {"before AA of no radius", "IN;SP1;PU0,0;PD;AA0,0,90;PU500,500;PD600,500;PU;SP0;", {{at_units(0, 0)}, after}},
      {"before AR of no radius", "IN;SP1;PU100,0;PD;AR0,0,45;PU500,500;PD600,500;PU;SP0;",
       {{at_units(100, 0)}, after}},
      {"lowered twice, one dot", "IN;SP1;PU0,0;PD;PD;PU500,500;PD600,500;PU;SP0;", {{at_units(0, 0)}, after}},
      // A turn of RO leaves the pen where it is on the sheet, as the lines after a turn are drawn
      // from there (hp2xx lowers it at its place turned).
      {"after a turn", "IN;SP1;PU100,0;RO90;PD;PU;PA;PU500,500;RO;PD600,500;PU;SP0;",
       {{at_units(100, 0)}, {at_units(-500, 500), at_units(600, 500)}}},
  };
  for (const StatedPlot& c : cases) {
    if (!import_plot(c.plot, c.label)) continue;
    expect_agreement(items(), c.lines, 1e-3, c.label);
    EXPECT_EQ(items().size(), 2u) << c.label;
  }
  // A line from where the pen went down is that line alone, no dot beside it; a move to where
  // the pen stands makes none, as hp2xx draws none.
  for (const char* plot : {"IN;SP1;PU0,0;PD;PD500,0;PU;SP0;", "IN;SP1;PU0,0;PD0,0;PU;PD500,0;PU;SP0;"}) {
    if (!import_plot(plot, plot)) continue;
    ASSERT_EQ(items().size(), 1u) << plot;
    EXPECT_EQ(item_link_count(items()[0]), 1) << plot;
  }
}

}  // namespace

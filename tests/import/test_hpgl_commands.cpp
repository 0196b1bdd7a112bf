// Every command of HP-GL and HP-GL/2, judged by hp2xx: a plot draws a line, gives the command,
// and draws on from where the pen stands. What the import draws lies on what hp2xx draws, so
// that no command is silently turned into a line or a move; where the note does not name the
// command, the import draws all hp2xx draws; and the line after the command is drawn from where
// hp2xx starts it, or named as drawn from where the command left the pen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/import/hp2xx_judge.h"
#include "tests/import/import_fixture.h"
#include "tests/import/judge_geometry.h"
#include "tests/support/judge.h"

namespace {

struct Command {
  const char* name;      // as the note names it
  std::string text;      // the command, with its values
  // hp2xx leaves the pen elsewhere than HP-GL does (at the end of a fill's hatching): the line
  // after it is not judged.
  bool hp2xx_pen_differs = false;
};

// Each command with values as plot files give them: the drawing ones, polygons, labels, the
// modes and attributes that draw nothing, the output and device commands.
std::vector<Command> commands() {
  std::vector<Command> all = {
      {"AA", "AA1000,1000,90"}, {"AA", "AA1000,1000,-47,10"}, {"AR", "AR-200,0,90"},
      {"AT", "AT1300,1100,1200,1200"}, {"RT", "RT100,100,0,200"},
      {"BZ", "BZ1300,1000,1300,1200,1200,1200"}, {"BR", "BR100,0,100,200,0,200"}, {"CI", "CI100"},
      {"CI", "CI-150,10"}, {"CT", "CT1;AA1000,1000,90,2"}, {"EA", "EA1500,1500"}, {"ER", "ER500,-300"},
      {"EW", "EW300,0,90"}, {"EW", "EW-200,45,120,15"}, {"RA", "RA1500,1500"}, {"RR", "RR500,500"},
      {"WG", "WG300,0,90", true}, {"EP", "PM0;PD1300,1000,1300,1300;PM2;EP"},
      {"FP", "PM0;PD1300,1000,1300,1300;PM2;FP", true}, {"PM", "PM0;PR;PD100,0,0,300;PM2"},
      {"LB", "LBAB\x03"}, {"LB", "DT#;LBAB#"}, {"LB", "DT#,0;LBAB#"}, {"LB", "DT@,1;LB@"}, {"PB", "BLAB\x03;PB"},
      {"BL", "BLAB\x03"}, {"CP", "CP2,1"}, {"UC", "UC2,4,99,2,0"}, {"SM", "SM*"}, {"XT", "XT"}, {"YT", "YT"},
      {"XT", "TL5;XT"}, {"CO", "CO\"PD5000,5000\""}, {"BP", "BP1,\"PD5000\""}, {"WD", "WDPD5000,5000\x03"},
      {"MG", "MGPU0,0\x03"}, {"RO", "RO90"}, {"RO", "RO180;PR;PD100,0"}, {"IR", "IR10,10,50,50"},
      {"PS", "PS10000,10000"}, {"IW", "IW0,0,5000,5000"}, {"LT", "LT2,4"}, {"PG", "PG"}, {"AF", "AF"},
      {"AH", "AH"},
  };
  // Commands that set attributes, modes, fonts, the device or its answers: they draw nothing
  // and leave the pen.
  for (const char* quiet : {"AC", "AD1,1", "AP", "AS", "BF", "CA5", "CC", "CF", "CM", "CR", "CS0", "CV", "DC", "DI0,1",
                            "DL", "DP", "DR0,1", "DS", "DV1", "EC", "ES1", "FI", "FN", "FR", "FS", "FT3,50", "GC",
                            "GM", "IM", "IV", "KY", "LA1,1", "LO5", "MC", "MT", "NP8", "NR", "OA", "OC", "OD", "OE",
                            "OF", "OG", "OH", "OI", "OK", "OL", "OO", "OP", "OS", "OT", "OW", "PC1,255,0,0", "PP",
                            "PT", "PW0.5", "QL", "RF", "RP", "SA", "SB", "SD1,21", "SI0.5,1", "SL1", "SR1,2", "SS",
                            "ST", "SV", "TD", "TR", "UF", "UL", "VS10", "WU", "DF", "IN", "SP2", "PU", "PD", "PA", "PR"})
    all.push_back({"", quiet});
  return all;
}

class HpglCommands : public ImportFixture {
 protected:
  void judge(const Command& c, bool pen_up) {
    const std::string plot = std::string("IN;SP1;PU1000,1000;PD1200,1000;") + (pen_up ? "PU;" : "") + c.text +
                             ";PA;PD1400,1400;PU;SP0;";
    const std::string label = std::string(c.text) + (pen_up ? " (pen up)" : "");
    free_list(g_lists.current.first);
    reset_list_store();
    g_job_host_log.messages.clear();
    const std::string path = write_file("command.plt", plot);
    ASSERT_EQ(import_file(path, IMPORT_PLOTTER), TEMP_READ_OK) << label << messages();
    const std::vector<JudgeShape> drawn = hp2xx_shapes(path, (folder_ / "hp2xx.hpgl").string());
    std::vector<DrawingItem*> imported = items();
    const std::string name = c.name;
    const bool named = !name.empty() && (messages().find("HPGL " + name + " command") != std::string::npos ||
                                         messages().find("where " + name + " left the pen") != std::string::npos);
    if (!name.empty() && !named) {
      EXPECT_EQ(messages().find("HPGL"), std::string::npos) << label << ": another command named\n" << messages();
    }
    if (c.hp2xx_pen_differs) {
      ASSERT_FALSE(imported.empty()) << label;
      imported.pop_back();  // the line after the command
    }
    const double tolerance = g_job_settings.tolerance + 0.002;
    // Nothing is drawn that hp2xx does not draw.
    expect_agreement(imported, drawn, tolerance, label + ": drawn by the import, not by hp2xx", 64, true);
    if (!named && !c.hp2xx_pen_differs) expect_agreement(imported, drawn, tolerance, label, 64);
    if (c.hp2xx_pen_differs) return;
    // The line after the command: drawn from where hp2xx starts it, or named as drawn from
    // where the command left the pen. It ends at (1400,1400), turned where RO turned the plot;
    // a symbol of SM may be drawn after it.
    JudgePoint from{0, 0}, to{0, 0};
    bool found = false;
    for (auto s = drawn.rbegin(); s != drawn.rend() && !found; ++s) {
      to = s->back();
      found = std::fabs(std::fabs(to.x) - 35) < 1e-6 && std::fabs(std::fabs(to.y) - 35) < 1e-6;
      if (found) from = (*s)[s->size() - 2];
    }
    ASSERT_TRUE(found) << label << ": hp2xx drew no line after the command";
    const LinkRecord* closing = imported.empty() ? nullptr : item_closing_record(imported.back());
    if (closing == nullptr || std::hypot(closing->point.x - to.x, closing->point.y - to.y) > tolerance) {
      EXPECT_NE(messages().find("where " + name + " left the pen"), std::string::npos)
          << label << ": the line after it is neither drawn nor named\n" << messages();
      return;
    }
    EXPECT_NEAR((closing - 1)->point.x, from.x, tolerance) << label;
    EXPECT_NEAR((closing - 1)->point.y, from.y, tolerance) << label;
  }
};

TEST_F(HpglCommands, EveryCommandIsDrawnAsHp2xxDrawsItOrNamed) {
  if (!hp2xx_available()) SKIP_WITHOUT_JUDGE("hp2xx", "hp2xx is not installed: run tools/install-deps.sh");
  for (const Command& c : commands())
    for (const bool pen_up : {false, true}) judge(c, pen_up);
}

// The cases that were read wrong: a label whose terminator DT set ran on to the file's end, a
// label after another lost the lines after it, and RR drew a line and moved the pen.
TEST_F(HpglCommands, LabelsEndWhereDtSaysAndFillsLeaveThePen) {
  struct Case {
    const char* plot;
    std::vector<JudgeShape> lines;  // millimetres
    const char* note;
  } cases[] = {
      {"IN;SP1;DT#;LBAB#;PU0,0;PD1000,0;SP0;", {{{0, 0}, {25, 0}}}, "Left out: 1 HPGL LB command."},
      {"IN;SP1;PD1000,0;LBHELLO\x03;DT#;LBWORLD#;PU0,500;PD1000,500;SP0;", {{{0, 0}, {25, 0}}, {{0, 12.5}, {25, 12.5}}},
       "Left out: 2 HPGL LB commands."},
      {"IN;SP1;DT#,0;LBAB#PU0,0;PD1000,0;SP0;", {{{0, 0}, {25, 0}}}, "Left out: 1 HPGL LB command."},
      {"IN;SP1;PU1000,1000;RR500,500;PR;PD1000,0;PU;SP0;", {{{25, 25}, {50, 25}}}, "Left out: 1 HPGL RR command."},
      // Three points on one line: a line to the last.
      {"IN;SP1;PU0,0;AT400,0,800,0;PD;AT1200,0,2000,0;PU;SP0;", {{{20, 0}, {50, 0}}}, ""},
      // A relative line after a label starts where only the plotter knows: named, not drawn.
      {"IN;SP1;PU0,0;LBAB\x03PR;PD1000,0;PA;PU0,500;PD1000,500;SP0;", {{{0, 12.5}, {25, 12.5}}},
       "1 HPGL LB command, 1 HPGL line from where LB left the pen."},
  };
  for (const Case& c : cases) {
    free_list(g_lists.current.first);
    reset_list_store();
    g_job_host_log.messages.clear();
    ASSERT_EQ(import_file(write_file("label.plt", c.plot), IMPORT_PLOTTER), TEMP_READ_OK) << c.plot << messages();
    expect_agreement(items(), c.lines, 1e-3, c.plot);
    EXPECT_NE(messages().find(c.note), std::string::npos) << c.plot << "\n" << messages();
  }
}

// Points along the arc about (cx, cy) of the radius from a0 to a1 (degrees), millimetres.
JudgeShape arc_of(double cx, double cy, double r, double a0, double a1) {
  JudgeShape s;
  for (int k = 0; k <= 90; ++k) {
    const double a = (a0 + (a1 - a0) * k / 90) * M_PI / 180;
    s.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return s;
}

// Shapes hp2xx draws otherwise than HP-GL says (a line for an arc through three points that
// turns clockwise, nothing of a wedge that does, a subpolygon left open), drawn as HP-GL says:
// through the middle point of AT, from the start angle turned back 180 degrees by EW's
// negative radius, each subpolygon of EP closed.
TEST_F(HpglCommands, ShapesHp2xxDrawsOtherwiseAreDrawnAsHpglSays) {
  struct Case {
    const char* plot;
    std::vector<JudgeShape> lines;  // millimetres
  } cases[] = {
      {"IN;SP1;PU0,0;PD;AT400,400,800,0;PU;SP0;", {arc_of(10, 0, 10, 180, 0)}},
      {"IN;SP1;PU0,0;PD;AT400,-400,800,0;PU;SP0;", {arc_of(10, 0, 10, 180, 360)}},
      // PM1 closes a subpolygon, and EP edges each, closed (hp2xx leaves the first open).
      {"IN;SP1;PU0,0;PM0;PD400,0,400,400;PM1;PU800,0;PD1200,0,1200,400;PM2;EP;PU;SP0;",
       {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, {{20, 0}, {30, 0}, {30, 10}, {20, 0}}}},
      {"IN;SP1;PU0,0;EW-400,45,-120,1;PU;SP0;",
       {{{0, 0}, {-10 * M_SQRT1_2, -10 * M_SQRT1_2}}, arc_of(0, 0, 10, 225, 105),
        {{10 * std::cos(105 * M_PI / 180), 10 * std::sin(105 * M_PI / 180)}, {0, 0}}}},
  };
  for (const Case& c : cases) {
    free_list(g_lists.current.first);
    reset_list_store();
    g_job_host_log.messages.clear();
    ASSERT_EQ(import_file(write_file("arcs.plt", c.plot), IMPORT_PLOTTER), TEMP_READ_OK) << c.plot << messages();
    // Chords of 5 degrees (1 for the wedge) depart from the arc by at most 0.038 mm.
    expect_agreement(items(), c.lines, 0.04, c.plot);
    EXPECT_EQ(messages().find("Left out"), std::string::npos) << c.plot << messages();
  }
}

}  // namespace

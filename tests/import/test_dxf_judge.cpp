// The DXF import judged by an outside reader: ezdxf (run by Debian's Python) writes R12 and
// R2000 files and their geometry as it sees them; the imported items and that geometry must
// agree both ways within the tolerance, arcs must come in as arcs, and through brenvik-import
// and brenvik-nc the cuts read back by the outside G-code reader must lie on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cam/tools.h"
#include "tests/cam/gcode_reading.h"
#include "tests/import/import_fixture.h"
#include "tests/import/judge_geometry.h"
#include "tests/support/gcode_reader.h"
#include "tests/support/job_builder.h"

namespace {

constexpr char PYTHON[] = "/usr/bin/python3";

class DxfJudge : public ImportFixture {
 protected:
  // ezdxf writes the judge's files and their geometry, for the tests that read them.
  bool made() {
    const std::string command = std::string(PYTHON) + " '" + JUDGE_SCRIPT + "' '" + folder_.string() +
                                "' > '" + (folder_ / "python.log").string() + "' 2>&1";
    return std::system(command.c_str()) == 0;
  }
  // The exploder of the built program folder.
  void use_exploder() { g_import.exploder_folder = BRENVIK_PROGRAM_DIR; }
};

TEST_F(DxfJudge, ImportedItemsAndTheJudgeAgreeBothWays) {
  ASSERT_TRUE(made()) << read_file_bytes((folder_ / "python.log").string());
  use_exploder();
  for (const std::string name : {"r12", "r2000"}) {
    free_list(g_lists.current.first);
    reset_list_store();
    ASSERT_EQ(import_file((folder_ / (name + ".dxf")).string(), IMPORT_MATCH_LAYER_NAMES), TEMP_READ_OK)
        << messages();
    const auto all = items();
    ASSERT_FALSE(all.empty());
    const double tolerance = g_job_settings.tolerance + 0.002;
    expect_agreement(all, read_judge_shapes((folder_ / (name + ".json")).string()), tolerance, name);
    int arcs = 0, circles = 0;
    for (DrawingItem* item : all) {
      if (item->kind == ITEM_CIRCLE) ++circles;
      for (int i = 0; i < item_link_count(item); ++i) arcs += code_is_arc(item_nodes(item)[i].code);
    }
    EXPECT_GE(circles, 3) << name;
    EXPECT_GE(arcs, 10) << name;
  }
  // The named layers took free job layers; "7" is layer 7.
  EXPECT_EQ(layer_line(1)->text, "cut");
}

TEST_F(DxfJudge, WithoutTheExploderTheInsertsAreLeftOutAndNamed) {
  ASSERT_TRUE(made());
  ASSERT_EQ(import_file((folder_ / "r12.dxf").string()), TEMP_READ_OK);
  EXPECT_NE(messages().find("INSERT"), std::string::npos) << messages();
}

// ---- through the command-line tools and the outside G-code reader ----

struct CutMove {
  double x1, y1, z1, x2, y2, z2, cx = 0, cy = 0;
  bool arc = false, clockwise = false;
};

std::vector<CutMove> read_cuts(const std::string& program, const std::string& log) {
  std::string error;
  EXPECT_TRUE(gcode_reader::run_reader(program, "0,0,0", log, &error)) << error;
  std::vector<CutMove> cuts;
  std::istringstream lines(read_file_bytes(log));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, motion;
    words >> kind >> motion;
    if (kind != "move" || motion == "G0") continue;
    CutMove m;
    words >> m.x1 >> m.y1 >> m.z1 >> m.x2 >> m.y2 >> m.z2;
    double cz;
    if (words >> m.cx >> m.cy >> cz) m.arc = true;
    m.clockwise = motion == "G2";
    if (m.z1 < -1e-6 && std::fabs(m.z1 - m.z2) < 1e-6) cuts.push_back(m);
  }
  return cuts;
}

// Points along a cut, close enough that its chords stay within a micrometre of its arc.
std::vector<JudgePoint> cut_samples(const CutMove& m) {
  std::vector<JudgePoint> out;
  const int n = m.arc ? 512 : 16;
  if (!m.arc) {
    for (int k = 0; k <= n; ++k) out.push_back({m.x1 + (m.x2 - m.x1) * k / n, m.y1 + (m.y2 - m.y1) * k / n});
    return out;
  }
  const double r = std::hypot(m.x1 - m.cx, m.y1 - m.cy);
  const double a1 = std::atan2(m.y1 - m.cy, m.x1 - m.cx), a2 = std::atan2(m.y2 - m.cy, m.x2 - m.cx);
  double sweep = m.clockwise ? a1 - a2 : a2 - a1;
  while (sweep <= 1e-9) sweep += 2 * M_PI;
  for (int k = 0; k <= n; ++k) {
    const double a = a1 + (m.clockwise ? -1 : 1) * sweep * k / n;
    out.push_back({m.cx + r * std::cos(a), m.cy + r * std::sin(a)});
  }
  return out;
}

TEST_F(DxfJudge, CutsOfTheImportedJobLieOnTheDrawing) {
  REQUIRE_GCODE_READER();
  ASSERT_TRUE(made());
  for (const std::string name : {"r12", "r2000"}) {
    const std::string dxf = (folder_ / (name + ".dxf")).string();
    const std::string job = (folder_ / (name + ".job")).string();
    const std::string nc = (folder_ / (name + ".nc")).string();
    const std::string log = (folder_ / "tool.log").string();
    const std::string import = "'" BRENVIK_PROGRAM_DIR "/brenvik-import' --cut-type 1 '" + dxf + "' '" +
                               job + "' > '" + log + "' 2>&1";
    ASSERT_EQ(std::system(import.c_str()), 0) << read_file_bytes(log);
    const std::string make = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' '" + job + "' '" + nc + "' > '" + log +
                             "' 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << read_file_bytes(log);
    const std::vector<CutMove> cuts = read_cuts(nc, (folder_ / "read.log").string());
    ASSERT_FALSE(cuts.empty()) << name;
    const std::vector<JudgeShape> shapes = read_judge_shapes((folder_ / (name + ".json")).string());
    int off = 0;
    for (const CutMove& m : cuts)
      for (const JudgePoint& p : cut_samples(m))
        if (distance_to_shapes(p.x, p.y, shapes) > g_job_settings.tolerance + 0.003 && off++ < 5)
          ADD_FAILURE() << name << ": a cut at " << p.x << "," << p.y << " is off the drawing";
  }
}

// Runs brenvik-import and brenvik-nc on the drawing and reads the program back; the cuts.
std::vector<CutMove> cuts_of_drawing(const std::filesystem::path& folder, const std::string& drawing) {
  const std::string job = (folder / "road.job").string(), nc = (folder / "road.nc").string();
  const std::string log = (folder / "road.log").string();
  const std::string import = "'" BRENVIK_PROGRAM_DIR "/brenvik-import' --cut-type 1 '" + drawing + "' '" + job +
                             "' > '" + log + "' 2>&1";
  EXPECT_EQ(std::system(import.c_str()), 0) << read_file_bytes(log);
  const std::string make = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' '" + job + "' '" + nc + "' > '" + log + "' 2>&1";
  EXPECT_EQ(std::system(make.c_str()), 0) << read_file_bytes(log);
  return read_cuts(nc, (folder / "road.read").string());
}

JudgeShape arc_shape(double cx, double cy, double r, double from, double to) {
  JudgeShape s;
  for (int k = 0; k <= 64; ++k) {
    const double a = from + (to - from) * k / 64;
    s.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return s;
}

// The cuts lie on the shapes, and every point of the shapes is cut.
void expect_cuts_on(const std::vector<CutMove>& cuts, const std::vector<JudgeShape>& shapes, double tolerance) {
  ASSERT_FALSE(cuts.empty());
  std::vector<JudgeShape> cut_shapes;
  int off = 0;
  for (const CutMove& m : cuts) {
    cut_shapes.push_back(cut_samples(m));
    for (const JudgePoint& p : cut_shapes.back())
      if (distance_to_shapes(p.x, p.y, shapes) > tolerance && off++ < 5)
        ADD_FAILURE() << "a cut at " << p.x << "," << p.y << " is off the drawing";
  }
  for (const JudgeShape& s : shapes)
    for (const JudgePoint& p : s)
      if (distance_to_shapes(p.x, p.y, cut_shapes) > tolerance && off++ < 10)
        ADD_FAILURE() << "the drawing at " << p.x << "," << p.y << " is not cut";
}

TEST_F(DxfJudge, GCodeArcsInAbsoluteAndIncrementalModeComeThroughTheRoad) {
  REQUIRE_GCODE_READER();
  const std::string program = write_file("plate.ngc",
      "%\n(plate: absolute, then incremental)\n\nG90 G0 X0 Y0\nG1 X10 Y0 (X99)\n\n"
      "G2 X20 Y0 I5 J0\nG91 G3 X10 Y0 I5 J0\nG90\nG1 X30 Y10\nM30\n");
  const std::vector<JudgeShape> shapes = {{{0, 0}, {10, 0}},
                                          arc_shape(15, 0, 5, M_PI, 0),
                                          arc_shape(25, 0, 5, M_PI, 2 * M_PI),
                                          {{30, 0}, {30, 10}}};
  const std::vector<CutMove> cuts = cuts_of_drawing(folder_, program);
  expect_cuts_on(cuts, shapes, 0.003);
  int arcs = 0;
  for (const CutMove& m : cuts) arcs += m.arc;
  EXPECT_GE(arcs, 2);
}

TEST_F(DxfJudge, APlotWithPolylineEncodingDecimalsAndFarPositionsComesThroughTheRoad) {
  REQUIRE_GCODE_READER();
  auto pe = [](long v) {
    unsigned long u = v < 0 ? static_cast<unsigned long>(-v) * 2 + 1 : static_cast<unsigned long>(v) * 2;
    std::string s;
    for (; u >= 64; u /= 64) s += static_cast<char>(63 + u % 64);
    return s + static_cast<char>(191 + u);
  };
  const std::string plot = write_file("plate.plt", "IN;SP1;PU0,0;PD1000.5,0;PU;PE<=" + pe(40000) + pe(0) +
                                                       pe(0) + pe(2000) + pe(-1000) + pe(0) + ";");
  const std::vector<JudgeShape> shapes = {{{0, 0}, {25.0125, 0}}, {{1000, 0}, {1000, 50}, {975, 50}}};
  expect_cuts_on(cuts_of_drawing(folder_, plot), shapes, 0.003);
}

// A drawing imported by brenvik-import is cut with the first tool of the program's tool list of
// the job's units as the list holds it: read back by the outside reader, the program changes to
// that tool, cuts at its feed and turns the spindle at its speed, in either unit. (A tool number
// alone, with data of another tool, would cut at another speed and offset another tip.)
TEST_F(DxfJudge, AnImportedDrawingIsCutWithTheListedToolsData) {
  REQUIRE_GCODE_READER();
  const std::string drawing = write_file("square.dxf", dxf_of("0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n"
                                                             "10\n20\n20\n0\n10\n20\n20\n10\n10\n0\n20\n10\n"));
  const std::string log = (folder_ / "tool.log").string();
  for (const bool metric : {true, false}) {
    SCOPED_TRACE(metric ? "millimetres" : "inches");
    ASSERT_EQ(load_tool_list(BRENVIK_PROGRAM_DIR, metric), 0);
    ToolRecord listed;
    const bool read = line_tool_record(g_lists.slots[LIST_SLOT_TOOLS].first, &listed);
    free_tool_list();
    ASSERT_TRUE(read);
    const std::string job = (folder_ / "square.job").string(), nc = (folder_ / "square.nc").string();
    const std::string import = "'" BRENVIK_PROGRAM_DIR "/brenvik-import' " + std::string(metric ? "" : "--inch ") +
                               "--cut-type 1 '" + drawing + "' '" + job + "' > '" + log + "' 2>&1";
    ASSERT_EQ(std::system(import.c_str()), 0) << read_file_bytes(log);
    const std::string run = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' '" + job + "' '" + nc + "' > '" + log + "' 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << read_file_bytes(log);
    Reading reading;
    std::string error;
    ASSERT_TRUE(read_program(nc, "0,0,50", &reading, &error)) << error;
    EXPECT_EQ(reading.tools, std::vector<int>{listed.tool_number});
    int sideways = 0;
    for (const ReadMove& m : reading.moves) {
      if (m.motion == "G0" || (m.x1 == m.x2 && m.y1 == m.y2)) continue;
      ++sideways;
      EXPECT_NEAR(m.feed, listed.feed, 1e-6) << "line " << m.line;
    }
    EXPECT_GT(sideways, 0);
    const std::string speed = "S" + std::to_string(listed.rpm);
    bool spindle = false;
    for (const std::string& line : program_lines(nc)) spindle |= line.find("M03") != std::string::npos &&
                                                                 line.find(speed) != std::string::npos;
    EXPECT_TRUE(spindle) << speed << "\n" << read_file_bytes(nc);
  }
}

// ---- the DXF export of the tool path ----

struct ExportedEntity {
  std::string kind;
  std::vector<double> v;  // as tests/nc/read_dxf.py prints them
};

std::vector<ExportedEntity> read_exported_dxf(const std::string& file, const std::string& log) {
  const std::string command =
      std::string(PYTHON) + " '" READ_DXF_SCRIPT "' '" + file + "' > '" + log + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << read_file_bytes(log);
  std::vector<ExportedEntity> out;
  std::istringstream lines(read_file_bytes(log));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    ExportedEntity e;
    words >> e.kind;
    for (double v; words >> v;) e.v.push_back(v);
    if (e.kind != "audit") out.push_back(e);
  }
  return out;
}

// A job imported as users do, its cut an inside contour of a tool of some width: brenvik-nc
// --dxf writes its tool path, the same cuts as its NC program (offset from the drawing, at the
// cut's depth), not the drawn outline; with the outlines option the outline comes too, at Z 0,
// so that the file's only depths are the path's.
TEST_F(DxfJudge, TheDxfExportOfANewJobIsItsToolPath) {
  REQUIRE_GCODE_READER();
  const std::string drawing = write_file("square.dxf", dxf_of("0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n"
                                                             "10\n20\n20\n0\n10\n20\n20\n10\n10\n0\n20\n10\n"));
  const std::string job = (folder_ / "square.job").string(), log = (folder_ / "tool.log").string();
  const std::string import = "'" BRENVIK_PROGRAM_DIR "/brenvik-import' --cut-type 2 '" + drawing + "' '" + job +
                             "' > '" + log + "' 2>&1";
  ASSERT_EQ(std::system(import.c_str()), 0) << read_file_bytes(log);
  auto run_nc = [&](const std::string& arguments) {
    const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' " + arguments + " > '" + log + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_file_bytes(log);
  };
  const std::string nc = (folder_ / "square.nc").string(), dxf = (folder_ / "square_path.dxf").string();
  run_nc("'" + job + "' '" + nc + "'");
  run_nc("--dxf '" + job + "' '" + dxf + "'");
  const std::vector<CutMove> cuts = read_cuts(nc, (folder_ / "read.log").string());
  ASSERT_FALSE(cuts.empty());
  const double nc_step = 0.006;  // the NC program's numbers have two decimals
  // The listed tool cuts in steps down: each line of the file lies at the depth of a step the
  // program cuts at, and the deepest step is drawn.
  std::vector<double> depths;
  for (const CutMove& m : cuts)
    if (m.z1 == m.z2 && (m.x1 != m.x2 || m.y1 != m.y2)) depths.push_back(m.z1);
  ASSERT_FALSE(depths.empty());
  const double deepest = *std::min_element(depths.begin(), depths.end());
  auto cut_depth = [&](double z) {
    return std::any_of(depths.begin(), depths.end(), [&](double d) { return std::fabs(z - d) <= nc_step; });
  };
  const std::vector<ExportedEntity> entities = read_exported_dxf(dxf, (folder_ / "dxf.log").string());
  ASSERT_FALSE(entities.empty());
  std::vector<JudgeShape> dxf_shapes;
  bool deepest_drawn = false;
  for (const ExportedEntity& e : entities) {
    ASSERT_EQ(e.kind, "LINE") << "the inside contour of a square is straight";
    EXPECT_TRUE(cut_depth(e.v[2])) << e.v[2];
    EXPECT_EQ(e.v[2], e.v[5]);
    deepest_drawn |= std::fabs(e.v[2] - deepest) <= nc_step;
    dxf_shapes.push_back({{e.v[0], e.v[1]}, {e.v[3], e.v[4]}});
  }
  EXPECT_TRUE(deepest_drawn);
  // The cuts and the file's lines lie on one another.
  expect_cuts_on(cuts, dxf_shapes, nc_step);

  // The outlines option adds the drawn square, at Z 0.
  ASSERT_EQ(read_job_file(job, "%s"), 0);
  g_job_settings.output_options |= 4;
  ASSERT_EQ(write_job_to_path(job), 0);
  run_nc("--dxf '" + job + "' '" + dxf + "'");
  int outline = 0, path = 0;
  for (const ExportedEntity& e : read_exported_dxf(dxf, (folder_ / "dxf.log").string())) {
    ASSERT_EQ(e.kind, "LINE");
    const bool on_square = std::fabs(e.v[1] - e.v[4]) < 1e-6 ? std::fabs(e.v[1]) < 1e-4 || std::fabs(e.v[1] - 10) < 1e-4
                                                            : std::fabs(e.v[0]) < 1e-4 || std::fabs(e.v[0] - 20) < 1e-4;
    if (on_square) {
      ++outline;
      EXPECT_EQ(e.v[2], 0.0);
      EXPECT_EQ(e.v[5], 0.0);
    } else {
      ++path;
      EXPECT_TRUE(cut_depth(e.v[2])) << e.v[2];
    }
  }
  EXPECT_EQ(outline, 4);
  EXPECT_EQ(path, static_cast<int>(dxf_shapes.size()));
}

}  // namespace

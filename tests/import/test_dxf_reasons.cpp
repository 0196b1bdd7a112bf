// A DXF file is read, or refused, for the right reason, and the note says which: every unit
// the header may name, every way a line may end, a file cut short before its entities, a
// number out of range, and an insert the exploder cannot expand beside ordinary ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "import/dxf_pairs.h"
#include "tests/import/import_fixture.h"
#include "tests/support/judge.h"

namespace {

constexpr char REASONS_PYTHON[] = "/usr/bin/python3";

std::string header_units(int units) {
  return "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n" + std::to_string(units) + "\n0\nENDSEC\n";
}

std::string line_entity(double x0, double y0, double x1, double y1) {
  std::ostringstream text;
  text.precision(17);
  text << "0\nLINE\n8\n0\n10\n" << x0 << "\n20\n" << y0 << "\n11\n" << x1 << "\n21\n" << y1 << "\n";
  return text.str();
}

std::string block(const std::string& name, const std::string& entities) {
  return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n" + entities + "0\nENDBLK\n8\n0\n";
}

std::string insert(const std::string& name, double x, double y, int columns = 1, int rows = 1) {
  std::string text = "0\nINSERT\n8\n0\n2\n" + name + "\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n";
  if (columns > 1 || rows > 1)
    text += "70\n" + std::to_string(columns) + "\n71\n" + std::to_string(rows) + "\n44\n1\n45\n1\n";
  return text;
}

class DxfReasons : public ImportFixture {
 protected:
  // Imports the text; the items' ends, "x0,y0-x1,y1" each.
  std::string import_text(const std::string& text, int* read = nullptr) {
    free_list(g_lists.current.first);
    reset_list_store();
    reset_import_state();
    g_import.exploder_folder = use_exploder_ ? BRENVIK_PROGRAM_DIR : folder_.string();
    g_job_host_log.messages.clear();
    const int result = import_file(write_file("drawing.dxf", text));
    if (read != nullptr) *read = result;
    std::string ends;
    for (DrawingItem* item : items()) {
      const std::vector<PointF> s = item_samples(item, 1);
      char one[96];
      std::snprintf(one, sizeof one, "%.3f,%.3f-%.3f,%.3f;", s.front().x, s.front().y, s.back().x, s.back().y);
      ends += one;
    }
    return ends;
  }
  bool use_exploder_ = false;
};

// ezdxf's factors to millimetres of the units it converts, printed "units factor" a line.
std::map<int, double> ezdxf_factors(const std::string& log) {
  const std::string command = std::string(REASONS_PYTHON) +
                              " -c 'from ezdxf import units\n"
                              "for n in range(1, 25):\n"
                              "    try: print(n, units.conversion_factor(n, units.MM))\n"
                              "    except Exception: pass' > '" + log + "' 2>&1";
  std::map<int, double> factors;
  if (std::system(command.c_str()) != 0) return factors;
  std::istringstream lines(read_file_bytes(log));
  int n = 0;
  double f = 0;
  while (lines >> n >> f) factors[n] = f;
  return factors;
}

TEST_F(DxfReasons, EveryUnitTheHeaderMayNameIsNamedInTheNoteAndScaledAsEzdxfScalesIt) {
  const std::map<int, double> ezdxf = ezdxf_factors((folder_ / "python.log").string());
  if (ezdxf.empty()) SKIP_WITHOUT_JUDGE("ezdxf", read_file_bytes((folder_ / "python.log").string()));
  // The units ezdxf does not convert, by their definitions: the microinch and the mil, and the
  // US survey foot of 1200/3937 metres with its inch, yard and mile.
  std::map<int, double> expected = ezdxf;
  const double survey_foot = 1200.0 / 3937.0 * 1000.0;
  for (const auto& [n, f] : std::map<int, double>{{8, 25.4e-6}, {9, 0.0254}, {21, survey_foot},
                                                  {22, survey_foot / 12}, {23, survey_foot * 3},
                                                  {24, survey_foot * 5280}})
    if (expected.count(n) == 0) expected[n] = f;
  std::set<std::string> names;
  for (int units = -1; units <= 26; ++units) {
    const std::string label = "$INSUNITS " + std::to_string(units);
    import_text(header_units(units) + dxf_of(line_entity(0, 0, 9, 0)));
    const std::string note = messages();
    const size_t said = note.find("The file is in ");
    // No units, or the job's own: nothing to say.
    if (units == 0 || units == DXF_UNITS_MILLIMETRES) {
      EXPECT_EQ(said, std::string::npos) << label << "\n" << note;
      continue;
    }
    EXPECT_NE(said, std::string::npos) << label << ": the units passed in silence\n" << note;
    if (said == std::string::npos) continue;
    names.insert(note.substr(said, note.find(',', said) - said));
    if (expected.count(units) == 0) {
      EXPECT_NE(note.find("which no reader knows"), std::string::npos) << label << "\n" << note;
      continue;
    }
    // ezdxf rounds the light year and the parsec to three figures.
    EXPECT_NEAR(dxf_units_millimetres(units) / expected[units], 1.0, 2e-3) << label;
  }
  // Every value is told apart from every other.
  EXPECT_EQ(names.size(), 26u);
}

// A line ends in LF, CR LF or CR alone; each reads the same drawing, without a word.
TEST_F(DxfReasons, EveryLineEndReadsTheSameDrawing) {
  const std::string text = dxf_of(line_entity(0, 0, 9, 0) + "0\nCIRCLE\n8\n0\n10\n20\n20\n5\n40\n2\n");
  const std::string drawn = import_text(text);
  ASSERT_FALSE(drawn.empty());
  for (const char* end : {"\r\n", "\r"}) {
    std::string other;
    for (const char c : text) other += c == '\n' ? std::string(end) : std::string(1, c);
    int read = 0;
    EXPECT_EQ(import_text(other, &read), drawn) << (end[1] == 0 ? "CR" : "CR LF") << messages();
    EXPECT_EQ(read, TEMP_READ_OK);
    EXPECT_EQ(messages().find("NOTE"), std::string::npos) << messages();
  }
}

// A file cut short before its entities is refused as cut short there, not as one without them.
TEST_F(DxfReasons, AFileCutShortBeforeItsEntitiesIsSaidToBe) {
  const std::string tables = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\ncut\n70\n0\n62\n1\n6\n"
                             "CONTINUOUS\n0\nENDTAB\n0\nENDSEC\n";
  const std::string blocks = "0\nSECTION\n2\nBLOCKS\n" + block("B", line_entity(0, 0, 1, 1)) + "0\nENDSEC\n";
  const std::string whole = header_units(4) + tables + blocks + dxf_of(line_entity(0, 0, 9, 0));
  struct Cut {
    const char* section;
    std::string at;  // the file ends just before this text
  } cuts[] = {{"TABLES", "62\n1\n"}, {"BLOCKS", "0\nENDBLK\n"}};
  for (const bool with_exploder : {false, true}) {
    use_exploder_ = with_exploder;
    for (const Cut& c : cuts) {
      const std::string text = whole.substr(0, whole.find(c.at));
      int read = 0;
      import_text(text, &read);
      const std::string label = std::string(c.section) + (with_exploder ? " (with the exploder)" : "") + "\n" + messages();
      EXPECT_NE(read, TEMP_READ_OK) << label;
      EXPECT_NE(messages().find(std::string("cut short at line ") +
                                std::to_string(std::count(text.begin(), text.end(), '\n')) + ", in its " + c.section +
                                " section"),
                std::string::npos)
          << label;
      EXPECT_EQ(messages().find("no ENTITIES section"), std::string::npos) << label;
    }
  }
}

// A number out of range is said as such, not as damage; the entities beside it are kept.
TEST_F(DxfReasons, ANumberOutOfRangeIsSaidToBe) {
  const std::string drawn = import_text(dxf_of(line_entity(0, 0, 9, 0) + line_entity(1e12, 0, 9, 5)));
  EXPECT_EQ(drawn, "0.000,0.000-9.000,0.000;");
  EXPECT_NE(messages().find("Left out: 1 entity with a number beyond 1e10 (the first at line 22)"), std::string::npos)
      << messages();
  EXPECT_EQ(messages().find("damaged"), std::string::npos) << messages();
  EXPECT_TRUE(g_import.left_out);
}

// An insert the exploder cannot expand is left out alone and named; the ordinary insert and the
// line beside it are drawn.
TEST_F(DxfReasons, AnInsertThatCannotBeExpandedIsLeftOutAlone) {
  use_exploder_ = true;
  std::string chain = block("C0", line_entity(0, 0, 1, 0));
  for (int k = 1; k <= 17; ++k) chain += block("C" + std::to_string(k), insert("C" + std::to_string(k - 1), 0, 0));
  const std::string blocks = "0\nSECTION\n2\nBLOCKS\n" + block("B", line_entity(0, 0, 2, 0)) + chain +
                             block("SELF", line_entity(0, 0, 1, 1) + insert("SELF", 1, 1)) + "0\nENDSEC\n";
  struct Odd {
    const char* label;
    std::string insert;
    const char* named;
  } odds[] = {
      {"a grid of 120,000 copies", insert("B", 50, 50, 400, 300), "1 INSERT grid of more than 100,000 copies"},
      {"a chain 18 blocks deep", insert("C17", 50, 50), "1 INSERT entity nested deeper than 16 levels"},
      {"a block that inserts itself", insert("SELF", 50, 50), "1 INSERT entity of a block that inserts itself"},
      {"a missing block", insert("NONE", 50, 50), "1 INSERT entity of a missing block"},
  };
  for (const Odd& odd : odds) {
    const std::string drawn =
        import_text(blocks + dxf_of(insert("B", 10, 20) + odd.insert + line_entity(0, 0, 9, 0) + insert("B", 30, 20, 2, 1)));
    EXPECT_EQ(drawn, "10.000,20.000-12.000,20.000;0.000,0.000-9.000,0.000;30.000,20.000-32.000,20.000;"
                     "31.000,20.000-33.000,20.000;")
        << odd.label << "\n" << messages();
    EXPECT_NE(messages().find(std::string("Left out: ") + odd.named + "."), std::string::npos) << odd.label << "\n"
                                                                                            << messages();
    EXPECT_TRUE(g_import.left_out) << odd.label;
  }
}

}  // namespace

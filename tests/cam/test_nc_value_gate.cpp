// One gate before output: a feed, spindle speed, depth, rapid height, tool size or coordinate
// that no NC program can carry (not a number, infinite, past the largest value the format
// writes, or meaningless such as a feed of 0) stops the run naming the item, the field and the
// value; a value the format can carry is written exactly. Swept over every factory post
// processor; no program anywhere holds nan, inf or a wrapped number, and every G & M program
// made is read back by the outside reader.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cam/dxf_export.h"
#include "nc/dxf_path.h"
#include "nc/nc_value_gate.h"
#include "nc/post_gm.h"
#include "nc/post_processor.h"
#include "nc/proof_file.h"
#include "tests/cam/engraver_walk.h"
#include "tests/cam/gcode_reading.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/cam/nc_tool_fixture.h"
#include "tests/support/rs274_run.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// The largest length a millimetre program writes is 99999.999; the largest the job's floats
// hold below it is 99999.9921875, written as 99999.992. The next float is 100000.
const double MOST = std::nextafter(100000.0f, 0.0f);
const double MOST_WRITTEN = 99999.992;
constexpr double PAST = 100000.0;

// A field of the job and how a value gets there.
struct Field {
  const char* name;   // as the refusal names it
  std::function<void(CamParams*, std::vector<CamNode>*, double)> set;
  std::function<bool(double)> writable;  // the values a program carries
  double most;  // the largest value the format writes
  double past;  // one step past it
};

// A spindle speed is a whole number in the job: what a value becomes there.
int32_t p_rpm(double v) {
  if (std::isnan(v)) return INT32_MIN;
  if (std::fabs(v) >= 2.0e9) return v > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<int32_t>(v);
}

bool finite_in(double v, double low, double high) { return std::isfinite(v) && v > low && v <= high; }

const std::vector<Field>& fields() {
  static const std::vector<Field> all = {
      {"feed", [](CamParams* p, std::vector<CamNode>*, double v) { p->finishing.feed = static_cast<float>(v); },
       [](double v) { return finite_in(v, 0.0, NC_MOST_FEED); }, NC_MOST_FEED, NC_MOST_FEED + 1},
      {"spindle speed",
       [](CamParams* p, std::vector<CamNode>*, double v) { p->finishing.rpm = p_rpm(v); },
       // Every factory format writes the speed: 0 would have the spindle stand still in the cut.
       [](double v) { return finite_in(v, 0.0, NC_MOST_SPEED); }, NC_MOST_SPEED, NC_MOST_SPEED + 1},
      {"depth", [](CamParams* p, std::vector<CamNode>*, double v) { p->finishing.cut_depth = static_cast<float>(v); },
       [](double v) { return finite_in(v, 0.0, MOST); }, MOST, PAST},
      {"rapid height", [](CamParams* p, std::vector<CamNode>*, double v) { p->rapid_height = static_cast<float>(v); },
       [](double v) { return finite_in(v, 0.0, MOST); }, MOST, PAST},
      {"tool size", [](CamParams* p, std::vector<CamNode>*, double v) { p->finishing.size = static_cast<float>(v); },
       [](double v) { return finite_in(v, 0.0, MOST); }, MOST, PAST},
      {"X coordinate",
       [](CamParams*, std::vector<CamNode>* nodes, double v) {
         (*nodes)[1].x = static_cast<float>(v);
         (*nodes)[2].x = static_cast<float>(v);
       },
       [](double v) { return std::isfinite(v) && std::fabs(v) <= MOST; }, MOST, PAST},
  };
  return all;
}

// Besides each field's largest value and the one past it.
const double EXTREMES[] = {NaN, INF, -INF, 1e30, 0.0, -1.0};

class NcValueGate : public MakeNcFixture {
 protected:
  void SetUp() override {
    MakeNcFixture::SetUp();
    folder_ = make_test_folder("brenvik_nc_value_gate");
    ASSERT_EQ(read_post_processors(BRENVIK_PROGRAM_DIR, true), PP_READ_OK);
  }
  void TearDown() override {
    free_post_processors();
    MakeNcFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // One centerline square in a millimetre job, with the value put into the field; the result
  // of the run.
  int run(const TextLine* format, const Field& field, double value,
          void (*more)(CamParams*, std::vector<CamNode>*) = nullptr) {
    make_job(format, field, value, more);
    return make_nc_program();
  }

  void make_job(const TextLine* format, const Field& field, double value,
                void (*more)(CamParams*, std::vector<CamNode>*) = nullptr) {
    free_current_list();
    for (int slot : {LIST_SLOT_NC_PROGRAM, LIST_SLOT_TOOL_PATHS}) {
      free_list(g_lists.slots[slot].first);
      g_lists.slots[slot] = LineList{};
    }
    reset_make_nc();
    reset_cam_host();
    g_job_settings = JobSettings{};
    g_job_settings.units = JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = 0.01f;
    g_job_settings.post_processor = const_cast<TextLine*>(format);
    g_job_settings.post_processor_number = format->id;
    CamParams p = centerline_cut(2.0f, 0.0f, 1, 1);
    p.rapid_height = 5.0f;
    p.finishing.size = 1.0f;
    p.finishing.cut_width = 1.0f;
    p.finishing.feed = 600.0f;
    std::vector<CamNode> nodes = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    field.set(&p, &nodes, value);
    if (more != nullptr) more(&p, &nodes);
    make_item(ITEM_POLYLINE, nodes, p);
  }

  // A format of the user's own, made from a factory one: its definition as `change` leaves it,
  // its code lines as `edit` leaves each; appended to the list. Null when the list refused it.
  static const TextLine* add_own_format(const TextLine* from, const char* name, int16_t number,
                                        const std::function<void(PostProcessorDef*)>& change,
                                        const std::function<void(std::string*)>& edit) {
    PostProcessorDef def = *post_processor_def(from);
    change(&def);
    for (int slot = 0; slot < PP_SECTION_COUNT; ++slot) {
      std::vector<std::string> lines;
      for (const TextLine* l = post_processor_section(from, slot); l != nullptr; l = l->next) {
        lines.push_back(l->text.substr(0, l->text.find('\n')));
        edit(&lines.back());
      }
      std::vector<const char*> texts;
      for (const std::string& line : lines) texts.push_back(line.c_str());
      def.sections[slot] = make_code_section(texts.data(), static_cast<int>(texts.size()));
    }
    push_list();
    g_lists.current = g_post_processors.list;
    const TextLine* made = append_post_processor(name, number, def);
    g_post_processors.list = g_lists.current;
    clear_current_list();
    pop_list();
    return made;
  }

  // The job with every field at its largest.
  int run_at_most(const TextLine* format) {
    const Field* first = &fields().front();
    return run(format, *first, first->most, [](CamParams* p, std::vector<CamNode>* nodes) {
      for (const Field& f : fields()) f.set(p, nodes, f.most);
    });
  }

  std::string program_text() const {
    std::string text;
    for (const TextLine* l = g_lists.slots[LIST_SLOT_NC_PROGRAM].first; l != nullptr; l = l->next)
      text += l->text + "\n";
    return text;
  }

  // Everything the run said: its failure, its left-out list and its messages.
  std::string told() const {
    std::string text = g_make_nc.failure + "\n";
    for (const std::string& line : g_make_nc.left_out) text += line + "\n";
    for (const std::string& m : g_cam_host_log.messages) text += m + "\n";
    return text;
  }

  fs::path folder_;
};

TEST_F(NcValueGate, EveryFactoryFormatRefusesOrWritesExactlyEveryExtreme) {
  REQUIRE_GCODE_READER();
  int formats = 0;
  for (const TextLine* format = g_post_processors.list.first; format != nullptr;
       format = format->next) {
    ++formats;
    const PostProcessorDef* def = post_processor_def(format);
    const bool gm = def->output_kind == PP_OUTPUT_GM_CODES;
    // A format of Z increments writes the way from the rapid height down to the depth: at the
    // largest depth or height that way is longer than a word carries, and its Z word is refused.
    const bool z_increments = def->coordinate_mode == PP_COORDS_INCREMENTAL_XYZ;
    for (const Field& field : fields()) {
      std::vector<double> values(std::begin(EXTREMES), std::end(EXTREMES));
      values.push_back(field.most);
      values.push_back(field.past);
      for (const double value : values) {
        const std::string label = format->text + " / " + field.name + " = " + nc_value_text(value);
        SCOPED_TRACE(label);
        const int result = run(format, field, value);
        const std::string program = program_text();
        for (const char* never : {"nan", "NAN", "inf", "INF", "922337", "214748"})
          EXPECT_EQ(program.find(never), std::string::npos) << never << "\n" << program;
        const std::string name = field.name;
        if (z_increments && value == field.most && (name == "depth" || name == "rapid height")) {
          EXPECT_NE(result, 1) << program;
          EXPECT_NE(told().find("its Z word of -1000"), std::string::npos) << told();
          continue;
        }
        if (!field.writable(value)) {
          EXPECT_NE(result, 1) << program;
          EXPECT_NE(told().find(field.name), std::string::npos) << told();
          // The refusal names the value the job held (a float, or the speed's whole number),
          // with its sign as the program would have it; a depth of 0 or less is left out by
          // name instead.
          const double held = field.name == std::string("spindle speed")
                                  ? static_cast<double>(p_rpm(value))
                                  : static_cast<double>(static_cast<float>(value));
          const bool named = told().find(nc_value_text(held)) != std::string::npos ||
                             told().find(nc_value_text(-held)) != std::string::npos ||
                             told().find("0 or less") != std::string::npos;
          EXPECT_TRUE(named) << told();
          continue;
        }
        ASSERT_EQ(result, 1) << told();
      }
    }
    if (!gm || z_increments) continue;
    // Every field at its largest at once: what the machine gets, read back by the outside
    // reader, is what the job holds.
    SCOPED_TRACE(format->text + " / every field at its largest");
    ASSERT_EQ(run_at_most(format), 1) << told();
    const std::string program = program_text();
    const fs::path path = folder_ / "program.nc";
    std::ofstream(path, std::ios::binary) << program;
    Reading reading;
    std::string error;
    ASSERT_TRUE(read_program(path, "0,0,100000", &reading, &error)) << error << "\n" << program;
    ASSERT_FALSE(reading.moves.empty());
    double low_z = 1e300, high_z = -1e300, high_x = -1e300, feed = -1;
    for (const ReadMove& m : reading.moves) {
      low_z = std::min(low_z, m.z2);
      high_z = std::max(high_z, m.z2);
      high_x = std::max(high_x, m.x2);
      if (m.motion != "G0") feed = m.feed;
    }
    EXPECT_NE(program.find("S99999"), std::string::npos) << program;
    EXPECT_EQ(feed, NC_MOST_FEED);
    EXPECT_NEAR(low_z, -MOST_WRITTEN, 1e-6);
    EXPECT_NEAR(high_z, MOST_WRITTEN, 1e-6);
    EXPECT_NEAR(high_x, MOST_WRITTEN, 1e-6);
  }
  EXPECT_GE(formats, 5);
}

// What a DXF file of the tool path carries: no feed and no speed (whatever they hold, the file
// is written without them); depths and heights as drawn, 0 and below too, within the digits.
bool dxf_writable(const Field& field, double v) {
  const std::string name = field.name;
  if (name == "feed" || name == "spindle speed") return true;
  if (name == "depth" || name == "rapid height") return std::isfinite(v) && std::fabs(v) <= MOST;
  return field.writable(v);
}

// The DXF export of the tool path passes the same gate: each extreme of each field it carries
// is refused with the field named and no file written, or the file is written and holds no nan,
// inf or wrapped number.
TEST_F(NcValueGate, TheDxfExportRefusesOrWritesEveryExtreme) {
  const fs::path dxf = folder_ / "path.dxf";
  for (const Field& field : fields()) {
    std::vector<double> values(std::begin(EXTREMES), std::end(EXTREMES));
    values.push_back(field.most);
    values.push_back(field.past);
    for (const double value : values) {
      SCOPED_TRACE(std::string("DXF / ") + field.name + " = " + nc_value_text(value));
      fs::remove(dxf);
      make_job(g_post_processors.list.first, field, value);
      const bool written = run_dxf_export(dxf.string());
      const std::string text = read_file_bytes(dxf.string());
      const bool writable = dxf_writable(field, value);
      for (const char* never : {"nan", "NAN", "inf", "INF", "922337", "214748", "e+"})
        EXPECT_EQ(text.find(never), std::string::npos) << never;
      if (writable) {
        EXPECT_TRUE(written) << told();
        EXPECT_NE(text.find("LINE"), std::string::npos);
        continue;
      }
      EXPECT_FALSE(written);
      EXPECT_FALSE(fs::exists(dxf));
      const std::string said = told() + g_dxf_export.failure;
      EXPECT_TRUE(said.find(field.name) != std::string::npos || said.find("0 or less") != std::string::npos)
          << said;
    }
  }
}

// A format of the user's own without the speed word (a machine whose spindle is set by hand):
// a block's speed of 0 means nothing there, and the program is made, without an S word, as with
// any speed. The same job in the format it was copied from is refused, the speed named.
TEST_F(NcValueGate, AFormatWithoutASpeedWordTakesASpeedOf0) {
  REQUIRE_GCODE_READER();
  const TextLine* factory = find_post_processor(2);
  ASSERT_NE(factory, nullptr);
  const TextLine* own = add_own_format(
      factory, "No speed word", 900, [](PostProcessorDef*) {},
      [](std::string* line) {
        for (size_t at = line->find("S#"); at != std::string::npos; at = line->find("S#"))
          line->erase(at, line->compare(at, 3, "S# ") == 0 ? 3 : 2);
      });
  ASSERT_NE(own, nullptr);
  const Field& speed = fields()[1];
  ASSERT_EQ(speed.name, std::string("spindle speed"));
  for (const double rpm : {0.0, 12000.0}) {
    SCOPED_TRACE(rpm);
    ASSERT_EQ(run(own, speed, rpm), 1) << told();
    const std::string program = program_text();
    bool s_word = false;
    for (size_t at = program.find('S'); at != std::string::npos; at = program.find('S', at + 1))
      s_word |= at + 1 < program.size() && std::isdigit(static_cast<unsigned char>(program[at + 1]));
    EXPECT_FALSE(s_word) << program;
    const fs::path path = folder_ / "program.nc";
    std::ofstream(path, std::ios::binary) << program;
    Reading reading;
    std::string error;
    EXPECT_TRUE(read_program(path, "0,0,50", &reading, &error)) << error << "\n" << program;
    EXPECT_FALSE(reading.moves.empty());
  }
  EXPECT_NE(run(factory, speed, 0.0), 1);
  EXPECT_EQ(g_make_nc.failure.rfind("item ", 0), 0u) << told();
  EXPECT_NE(told().find(": its spindle speed of 0 is 0 or less: the spindle would not turn"),
            std::string::npos)
      << told();
  EXPECT_TRUE(program_text().empty()) << program_text();
  // Each run decides for its own format whether the program writes the speed: the format
  // without the word takes 0 again after the one with it, and the 3-D view's run of the factory
  // format, which writes no program, takes it too.
  EXPECT_EQ(run(own, speed, 0.0), 1) << told();
  g_proof.run_level = 1;
  EXPECT_EQ(run(factory, speed, 0.0), POST_PROOF_DONE) << told();
  g_proof.run_level = 0;
  proof_delete_file();
  EXPECT_NE(run(factory, speed, 0.0), 1);
}

// A value above 0 that the format writes as 0 is 0 to the machine: a rapid height of 0.0004 mm
// rapids at the surface (Z0), a feed of 0.09 at 0 feed decimals stops the tool (F0), a depth or a
// tool of 0.0004 mm cuts nothing. Each is refused by the run, naming the field; one step up it is
// written and the machine's interpreter runs the program to its end. Both units, the factory
// format and the user's own with 0 and 2 feed decimals, and engraver commands.
TEST_F(NcValueGate, AValueTheFormatWritesAs0IsRefusedAndOneStepUpIsMade) {
  std::string why;
  if (!rs274_run::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  const TextLine* factory = find_post_processor(2);
  const TextLine* engraver = find_post_processor(5);
  ASSERT_NE(factory, nullptr);
  ASSERT_NE(engraver, nullptr);
  ASSERT_EQ(post_processor_def(engraver)->output_kind, PP_OUTPUT_VELKOR);
  // The factory format with other feed decimals, as a user may set them.
  const auto own_format = [&](const char* name, int16_t number, uint8_t decimals) {
    return add_own_format(
        factory, name, number, [decimals](PostProcessorDef* def) { def->feed_decimals = decimals; },
        [](std::string*) {});
  };
  const TextLine* tenths = own_format("Feed in tenths", 901, 0);
  const TextLine* hundredths = own_format("Feed in hundredths", 902, 2);
  ASSERT_NE(tenths, nullptr);
  ASSERT_NE(hundredths, nullptr);

  const Field* feed = &fields()[0];
  const Field* depth = &fields()[2];
  const Field* rapid = &fields()[3];
  const Field* size = &fields()[4];
  struct Case {
    const TextLine* format;
    bool inch;
    const Field* field;
    double value;
    bool made;
    const char* named;  // the field as the refusal names it
  };
  const Case cases[] = {
      {factory, false, rapid, 0.0004, false, "rapid height"},
      {factory, false, rapid, 0.0005, true, nullptr},
      {factory, true, rapid, 0.00004, false, "rapid height"},
      // 0.00005 is held as a float a hair below it, which rounds to 0 as it is written.
      {factory, true, rapid, 0.00005, false, "rapid height"},
      {factory, true, rapid, 0.00006, true, nullptr},
      {factory, false, depth, 0.0004, false, "cutting depth"},
      {factory, false, depth, 0.0005, true, nullptr},
      {factory, true, depth, 0.00004, false, "cutting depth"},
      {factory, false, size, 0.0004, false, "tool size"},
      {factory, false, size, 0.0005, true, nullptr},
      {factory, true, size, 0.00004, false, "tool size"},
      {factory, false, feed, 0.04, false, "feed"},
      {factory, false, feed, 0.06, true, nullptr},
      {factory, true, feed, 0.04, false, "feed"},
      {tenths, false, feed, 0.09, false, "feed"},
      {tenths, false, feed, 0.2, true, nullptr},
      {hundredths, false, feed, 0.004, false, "feed"},
      {hundredths, false, feed, 0.006, true, nullptr},
      {engraver, false, feed, 0.01, false, "feed"},
      {engraver, false, depth, 0.0004, false, "cutting depth"},
  };
  for (const Case& c : cases) {
    const std::string label = c.format->text + (c.inch ? " / inch / " : " / mm / ") +
                              c.field->name + " = " + nc_value_text(c.value);
    SCOPED_TRACE(label);
    make_job(c.format, *c.field, c.value, [](CamParams* p, std::vector<CamNode>*) {
      // A flat end mill, so that its size is a length; the plunge at the whole feed, so that
      // the feed alone is judged.
      p->finishing.shape = TOOL_SHAPE_FLAT;
      p->finishing.plunge_percent = 100;
    });
    if (c.inch) g_job_settings.units = JOB_UNITS_INCH;
    const int result = make_nc_program();
    if (!c.made) {
      EXPECT_NE(result, 1) << program_text();
      EXPECT_NE(told().find(c.named), std::string::npos) << told();
      EXPECT_NE(told().find("written as 0"), std::string::npos) << told();
      EXPECT_TRUE(program_text().empty()) << program_text();
      continue;
    }
    ASSERT_EQ(result, 1) << told();
    if (post_processor_def(c.format)->output_kind != PP_OUTPUT_GM_CODES) continue;
    const fs::path path = folder_ / "program.nc";
    std::ofstream(path, std::ios::binary) << program_text();
    std::string said;
    EXPECT_TRUE(rs274_run::runs_to_the_end(path, &said)) << said << "\n" << program_text();
  }
  // The plunge feed is a part of the feed: 40 % of 0.1 writes as 0 at one decimal.
  make_job(factory, *feed, 0.1, [](CamParams* p, std::vector<CamNode>*) {
    p->finishing.plunge_percent = 40;
  });
  EXPECT_NE(make_nc_program(), 1);
  EXPECT_NE(told().find("plunge feed of 0.0399"), std::string::npos) << told();
  EXPECT_NE(told().find("written as 0"), std::string::npos) << told();
}

// Through the tool: a job file holding a number that is no number is refused where it is read,
// with the item and field named; a finite value no program can carry is refused by the gate,
// also named, and no program is written.
class NcValueFiles : public NcToolFixture {};

TEST_F(NcValueFiles, JobFilesWithNumbersNoProgramCanCarryMakeNoProgram) {
  struct Case {
    const char* label;
    void (*damage)(CamParams*);
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"a feed of nan", [](CamParams* p) { p->finishing.feed = std::nanf(""); }, 3,
       "item 1: its finishing feed is nan"},
      {"an infinite rapid height", [](CamParams* p) { p->rapid_height = INFINITY; }, 3,
       "item 1: its rapid height is inf"},
      {"a depth of 1e30", [](CamParams* p) { p->finishing.cut_depth = 1e30f; }, 1,
       "item 1 at X 0 Y 0: its cutting depth of 1.000000015e+30 is above 99999.999"},
      {"a feed of 1e30", [](CamParams* p) { p->finishing.feed = 1e30f; }, 1,
       "item 1 at X 0 Y 0: its feed of 1.000000015e+30 is above 99999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    last_id_ = 0;
    g_job_settings.units = JOB_UNITS_MILLIMETRE;
    g_job_settings.post_processor_number = 2;
    CamParams p = centerline_cut(2.0f, 0.0f, 4, 1);
    p.rapid_height = 5.0f;
    p.finishing.size = 1.0f;
    p.finishing.cut_width = 1.0f;
    c.damage(&p);
    make_item(ITEM_POLYLINE, {{0, 0}, {10, 0}, {10, 10}}, p);
    const fs::path job = save_job();
    const fs::path program = folder_ / "out.nc";
    EXPECT_EQ(run_tool(quoted(job) + " " + quoted(program)) >> 8, c.status) << tool_log();
    EXPECT_NE(tool_log().find(c.said), std::string::npos) << tool_log();
    EXPECT_FALSE(fs::exists(program));
    TearDown();
  }
}

// Where a refusal names an item: "item N at X x Y y". The place read back from the message, in
// the job's unit; false when the message names no such item.
bool named_place(const std::string& said, int32_t id, double* x, double* y) {
  const std::string head = "item " + std::to_string(id) + " at X ";
  const size_t at = said.find(head);
  if (at == std::string::npos) return false;
  return std::sscanf(said.c_str() + at + head.size(), "%lf Y %lf", x, y) == 2;
}

// A peck drill whose peck distance the program's format writes as 0 ("Q0", which the machine
// refuses, or endless engraver pecks that go nowhere) is refused naming the drill point, its
// place and its peck distance; one least step up the program is made and the machine's
// interpreter runs it to its end. Exactly 0 is plain drilling, as the point's form shows it; a
// negative peck is refused. Every factory format (0 is the first one's), both units; the
// drill point stands at a random place away from the origin, after a cut of another item.
TEST_F(NcValueFiles, APeckDistanceIsJudgedAsTheFormatWritesIt) {
  std::string why;
  if (!rs274_run::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  std::mt19937 draw(93);
  struct Peck {
    double steps;  // the peck in least steps of the format
    bool made;
  };
  const Peck pecks[] = {{0.4, false}, {1.0, true}, {0.0, true}, {-1.0, false}};
  for (int16_t post = 0; post <= 5; ++post) {
    for (const bool inch : {false, true}) {
      const bool engraver = post == 5;
      const float u = inch ? 1.0f / 25.4f : 1.0f;
      // Engraver commands count thousandths of the unit; G & M codes 3 decimals of a
      // millimetre, 4 of an inch.
      const double step = engraver || !inch ? 0.001 : 0.0001;
      for (const Peck& peck : pecks) {
        const float x = static_cast<float>(40 + draw() % 260) * u;
        const float y = static_cast<float>(25 + draw() % 180) * u;
        const float value = static_cast<float>(peck.steps * step);
        const std::string label = "post " + std::to_string(post) + (inch ? " inch" : " mm") +
                                  " peck " + nc_value_text(value);
        SCOPED_TRACE(label);
        SetUp();
        last_id_ = 0;
        g_job_settings.units = inch ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
        g_job_settings.post_processor_number = post;
        // One tool for both: engraver commands have no tool change.
        CamParams line = centerline_cut(0.5f * u, 0.0f, 10, 1);
        line.rapid_height = 5.0f * u;
        line.finishing.shape = TOOL_SHAPE_FLAT;
        line.finishing.size = line.finishing.cut_width = 3.0f * u;
        line.finishing.feed = 150.0f * u;
        make_item(ITEM_POLYLINE, {{x + 30 * u, y}, {x + 50 * u, y + 10 * u}}, line);
        CamParams drill = centerline_cut(2.0f * u, 0.0f, 10, 2);
        drill.operation = CAM_OP_CONTOUR_INSIDE;  // a point's peck drill
        drill.peck_distance = value;
        drill.rapid_height = 5.0f * u;
        drill.finishing.shape = TOOL_SHAPE_FLAT;
        drill.finishing.size = drill.finishing.cut_width = 3.0f * u;
        drill.finishing.feed = 150.0f * u;
        drill.finishing.rpm = 3000;
        make_drill_pattern(x, y, 0, 0, 0, 0, drill);
        const fs::path job = save_job();
        const fs::path out = folder_ / "out.nc";
        const int status = run_tool(quoted(job) + " " + quoted(out)) >> 8;
        const std::string said = tool_log();
        if (!peck.made) {
          EXPECT_EQ(status, 1) << said;
          EXPECT_FALSE(fs::exists(out)) << file_text(out);
          double nx = 0, ny = 0;
          EXPECT_TRUE(named_place(said, 2, &nx, &ny)) << said;
          EXPECT_NEAR(nx, x, 0.001) << said;
          EXPECT_NEAR(ny, y, 0.001) << said;
          EXPECT_NE(said.find("its peck distance of " + nc_value_text(value)), std::string::npos)
              << said;
          EXPECT_NE(said.find(peck.steps > 0 ? "written as 0" : "0 or less"), std::string::npos)
              << said;
          TearDown();
          continue;
        }
        ASSERT_EQ(status, 0) << said;
        const std::string program = file_text(out);
        if (engraver) {
          const Engraver e = run_engraver(program);
          EXPECT_TRUE(e.unknown.empty()) << program;
          // Each peck goes one peck deeper: as many as the depth holds, or one plain hole.
          const double pecks = peck.steps > 0 ? 2.0 * u / value : 1.0;
          EXPECT_GE(e.holes, std::floor(pecks)) << program.substr(0, 2000);
          EXPECT_LE(e.holes, std::ceil(pecks) + 1) << program.substr(0, 2000);
        } else {
          std::string read;
          EXPECT_TRUE(rs274_run::runs_to_the_end(out, &read)) << read << "\n" << program;
          EXPECT_EQ(program.find("Q0 "), std::string::npos) << program;
          EXPECT_EQ(program.find("G83") != std::string::npos, peck.steps > 0) << program;
          EXPECT_EQ(program.find("G81") != std::string::npos, peck.steps == 0) << program;
        }
        TearDown();
      }
    }
  }
}

}  // namespace

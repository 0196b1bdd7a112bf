// What a line the NC import leaves out still sets, as the machine ran it: the tool it selects
// when its T word is not read is one only the machine knows, also for an M6 on the same line;
// a drill cycle's unread depth is the hole's, never a place the tool is left at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/import/import_fixture.h"

namespace {

struct FollowCase {
  const char* label;
  const char* program;
  PointF from, to;    // a cut between these places
  bool drawn;         // the import draws it
};

bool draws_cut(const std::vector<DrawingItem*>& items, PointF from, PointF to) {
  for (DrawingItem* item : items) {
    const std::vector<PointF> s = item_samples(item);
    if (std::hypot(s.front().x - from.x, s.front().y - from.y) < 1e-3f &&
        std::hypot(s.back().x - to.x, s.back().y - to.y) < 1e-3f)
      return true;
  }
  return false;
}

class NcFollowRule : public ImportFixture {};

TEST_F(NcFollowRule, AnUnreadLineSetsOnlyWhatTheMachineWouldHaveSet) {
  // #5400 is the number of the tool in the spindle; #<width> is never set, so a line using it
  // is not read.
  const FollowCase cases[] = {
      {"a tool read and taken: its number places the cut",
       "G21 G90 G17 F200\nT1 M6\nG0 X0 Y0 Z5\nG1 Z-1\nT2\nM6\nG1 X#5400 Y50\nM2\n", {0, 0}, {2, 50}, true},
      {"a T word not read, M6 on the next line: the spindle's tool is not known",
       "G21 G90 G17 F200\nT1 M6\nG0 X0 Y0 Z5\nG1 Z-1\nT#<width>\nM6\nG1 X#5400 Y50\nM2\n", {0, 0}, {1, 50},
       false},
      {"a T word not read with M6 on its line: the spindle's tool is not known",
       "G21 G90 G17 F200\nT1 M6\nG0 X0 Y0 Z5\nG1 Z-1\nT#<width> M6\nG1 X#5400 Y50\nM2\n", {0, 0}, {1, 50},
       false},
      // The cycle goes back to where it started (5, above its R plane); the arc after it in
      // the XZ plane starts there.
      {"a drill cycle read: the arc after it is drawn",
       "G21 G90 G17 F200\nG0 X0 Y0 Z5\nG98 G81 X10 Y0 Z-2 R1\nG80\nG18 G2 X20 Z5 I5 K0\nM2\n", {10, 0}, {20, 0},
       true},
      {"a drill cycle whose depth is not read: the arc after it is drawn all the same",
       "G21 G90 G17 F200\nG0 X0 Y0 Z5\nG98 G81 X10 Y0 Z#<width> R1\nG80\nG18 G2 X20 Z5 I5 K0\nM2\n", {10, 0},
       {20, 0}, true},
  };
  for (const FollowCase& c : cases) {
    free_list(g_lists.current.first);
    reset_list_store();
    reset_import_state();
    g_job_host_log.messages.clear();
    ASSERT_EQ(import_file(write_file("follow.ngc", c.program), IMPORT_NC), TEMP_READ_OK) << c.label << messages();
    const std::vector<DrawingItem*> drawn = items();
    std::string shapes;
    for (DrawingItem* item : drawn) {
      const std::vector<PointF> s = item_samples(item);
      shapes += " (" + std::to_string(s.front().x) + "," + std::to_string(s.front().y) + ")-(" +
                std::to_string(s.back().x) + "," + std::to_string(s.back().y) + ")";
    }
    EXPECT_EQ(draws_cut(drawn, c.from, c.to), c.drawn) << c.label << "\n" << c.program << "drawn:" << shapes
                                                       << "\n" << messages();
  }
}

}  // namespace

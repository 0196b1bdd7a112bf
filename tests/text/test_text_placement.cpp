// Where a text stands and what it measures: the strokes of a straight text fill its frame, so a
// text centred on an X stands centred there; and its values come back unchanged however often
// the frame is read back into the layout and the layout fitted again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cam/item_walkers.h"
#include "records/cam_params.h"
#include "store/line_list.h"
#include "tests/text/font_fixture.h"
#include "text/text_items.h"
#include "text/text_layout.h"
#include "text/truetype_faces.h"

using namespace text_test;

namespace {

// The X extent of the pen's centre while it cuts.
struct InkExtent {
  double low = 1e30, high = -1e30;
};
InkExtent g_ink;

void grow_ink_extent() {
  PenMove& m = g_pen_move;
  const double x0 = m.x;
  if (m.code != 'A') {
    m.x += m.dx;
    m.y += m.dy;
  }
  if (m.code == '1' || m.code == '2' || m.code == '3') {
    g_ink.low = std::min({g_ink.low, x0, static_cast<double>(m.x)});
    g_ink.high = std::max({g_ink.high, x0, static_cast<double>(m.x)});
  }
  m.dx = m.dy = 0.0f;
}

class TextPlacement : public FontFolderTest {
 protected:
  void SetUp() override {
    FontFolderTest::SetUp();
    reset_list_store();
    // Font 0: A is a stroke along its whole advance of 0.6 (no bearings), the space is 0.4.
    write_file(folder_ / "0.Q2F", source_of({"Test", "0.4", "*A", "G1 X0.6"}));
    ASSERT_EQ(register_folder_fonts(folder_.string()), 1);
  }
  void TearDown() override {
    free_current_list();
    FontFolderTest::TearDown();
  }

  // A centerline text cut `pen` wide, laid out from its height alone.
  static DrawingItem* text_item(const std::string& text, const TextLayout& layout, float pen) {
    set_line_text(text.c_str(), new_text_item());
    DrawingItem* item = g_lists.current.last;
    GeometryBlock* block = item_block(item);
    CamParams params;
    params.operation = CAM_OP_CENTERLINE;
    write_cam_params(params, block_cam_params(block));
    set_text_item_cut_width(block, pen);
    write_text_layout(layout, block_text_layout(block));
    layout_text_item(item);
    return item;
  }
  static TextLayout layout_of(DrawingItem* item) {
    TextLayout l;
    read_text_layout(block_text_layout(item_block(item)), &l);
    return l;
  }
};

}  // namespace

TEST_F(TextPlacement, AStraightTextFillsItsFrameWhateverItsBlanks) {
  struct Case {
    const char* text;
    float pen;
    uint8_t justify;
  };
  const Case cases[] = {
      {"AAAA", 0.5f, JUSTIFY_CENTRE}, {"AA AA", 0.5f, JUSTIFY_CENTRE},
      {"A A A", 0.635f, JUSTIFY_CENTRE}, {"AA  AA", 0.5f, JUSTIFY_CENTRE},
      {"A A", 0.0f, JUSTIFY_CENTRE}, {"AA AA", 0.5f, JUSTIFY_START},
      {"AA AA", 0.5f, JUSTIFY_END},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\", pen " + std::to_string(c.pen) + ", justify " +
                 std::to_string(c.justify));
    TextLayout l;
    l.height = l.entered_height = 10;
    l.width_factor = 1;
    l.spacing = 0.15f;
    l.anchor = PointF{100, 50};
    l.h_justify = c.justify;
    DrawingItem* item = text_item(c.text, l, c.pen);
    const TextLayout laid = layout_of(item);
    reset_item_walkers();
    g_pen_move = PenMove{};
    g_ink = InkExtent{};
    ASSERT_GT(text_to_strokes(item, grow_ink_extent), 0);
    // The cut reaches half a pen beyond the pen's centre on either side.
    const double left = g_ink.low - c.pen / 2, right = g_ink.high + c.pen / 2;
    EXPECT_NEAR(left, laid.corners[0].x, 1e-3);
    EXPECT_NEAR(right, laid.corners[1].x, 1e-3);
    const double given = c.justify == JUSTIFY_START ? left
                         : c.justify == JUSTIFY_END ? right
                                                    : (left + right) / 2;
    EXPECT_NEAR(given, 100.0, 1e-3);
  }
}

TEST_F(TextPlacement, ItsValuesStayPutThroughTheFrameAndAFreshFit) {
  struct Case {
    const char* name;
    bool truetype;
    bool vertical;
    float pen;
  };
  const Case cases[] = {
      {"stroke, straight", false, false, 0.635f}, {"stroke, vertical", false, true, 0.635f},
      {"TrueType, straight", true, false, 0.635f}, {"TrueType, vertical", true, true, 0.635f},
      {"TrueType, straight, no pen", true, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLayout l;
    l.height = l.entered_height = 10;
    l.width_factor = 1;
    l.anchor = PointF{100, 50};
    l.h_justify = JUSTIFY_CENTRE;
    l.v_justify = JUSTIFY_MIDDLE;
    if (c.vertical) l.flags = TEXT_FLAG_VERTICAL;
    if (c.truetype) {
      l.font_number = -1;
      set_truetype_description(l.log_font, "Liberation Sans", 400, false);
    }
    DrawingItem* item = text_item("AA AA", l, c.pen);
    const TextLayout first = layout_of(item);
    ASSERT_GT(first.length, 0.0f);
    // Each round does what a visit does: an edit of the drawing reads the frame back, the NC
    // program fits the text again from its height.
    for (int round = 1; round <= 5; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      text_layout_from_frame(item);
      TextLayout now = layout_of(item);
      EXPECT_NEAR(now.length, first.length, 1e-3);
      EXPECT_NEAR(now.height, first.height, 1e-3);
      if (!c.vertical) {
        now.length = 0.0f;
        write_text_layout(now, block_text_layout(item_block(item)));
        layout_text_item(item);
        now = layout_of(item);
        EXPECT_NEAR(now.length, first.length, 1e-3);
      }
      EXPECT_NEAR(now.anchor.x, 100.0f, 1e-3);
      EXPECT_NEAR(now.anchor.y, 50.0f, 1e-3);
    }
  }
}

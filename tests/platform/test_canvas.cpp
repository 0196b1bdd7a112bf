// The software canvas, checked pixel by pixel: XOR drawn twice leaves nothing, lines leave out
// their end pixel, clipping never changes what is drawn inside the clip, and text, sprites,
// save-unders and DIB rows put exactly the expected colours where they belong.
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Colours are 0xRRGGBB with the top byte clear. A blank surface is all zeros, so with any of these
// a drawn pixel can be told from an untouched one by not being 0, which many tests below rely on.
// The usual course is the same throughout: make a surface, put a canvas on it, set pen, brush or
// face, draw, then compare with a formula, a second drawing or the surface as it was.
constexpr uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;

// A linear congruential step in 64 bits, whose overflow simply wraps for unsigned numbers. The low
// bits of such a generator repeat after short periods, so the top 31 are returned. The sequence
// depends on the seed alone, so a failure comes back the same on each run.
uint32_t next_random(uint64_t* state) {
  *state = *state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<uint32_t>(*state >> 33);
}

// The seed is taken by value, so two calls with the same size and seed give equal surfaces. Noise
// rather than one flat colour makes a pixel that was moved, or restored from the wrong place, show
// up.
Surface noise_surface(int width, int height, uint64_t seed = 7) {
  Surface surface;
  surface_resize(&surface, width, height);
  for (uint32_t& pixel : surface.pixels) pixel = next_random(&seed) & 0xFFFFFF;
  return surface;
}

Surface blank_surface(int width, int height) {
  Surface surface;
  surface_resize(&surface, width, height);
  return surface;
}

// The canvas keeps a pointer to the surface, so the surface has to outlive it. A null or empty
// surface may be passed too; the last test does so.
Canvas canvas_on(Surface* surface) {
  Canvas canvas;
  canvas_init(&canvas, surface);
  return canvas;
}

// Does no range check: callers keep x and y within the surface.
uint32_t pixel(const Surface& surface, int x, int y) {
  return surface.pixels[static_cast<size_t>(y) * surface.width + x];
}

// The surfaces must be of one size, as pixels are paired by their index.
int count_changed(const Surface& a, const Surface& b) {
  int changed = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) changed += a.pixels[i] != b.pixels[i];
  return changed;
}

// A face of pseudo-random glyphs; bytes_per_row may exceed what the width needs.
FontFace make_face(int width, int height, int bytes_per_row, uint64_t seed) {
  FontFace face;
  face.name = "test";
  face.cell_width = width;
  face.cell_height = height;
  face.bytes_per_row = bytes_per_row;
  // 256 glyphs, each of height rows of bytes_per_row bytes. All the bits are random, the unused
  // ones at the end of a row included, so drawing code that read beyond the cell's width would put
  // down visible dots.
  face.bits.resize(256 * static_cast<size_t>(height) * bytes_per_row);
  for (uint8_t& byte : face.bits) byte = static_cast<uint8_t>(next_random(&seed));
  return face;
}

// A canvas holds its face by pointer, so the face the drawing cases share has to live as long as
// the program, not just for one call.
const FontFace& shared_face() {
  static const FontFace face = make_face(7, 11, 1, 99);
  return face;
}

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_canvas_work(); }
};

// One drawing call, set up on a fresh canvas by the case itself (pen, brush, face...).
struct DrawCase {
  const char* name;
  // Called twice on one canvas by the XOR and NOT tests, so it must set everything it depends on
  // each time. That includes the pen's phase, or the dashes of the second pass could fall
  // elsewhere and leave pixels behind.
  std::function<void(Canvas*)> draw;
};

const CanvasPoint CONCAVE[] = {{5, 5}, {60, 8}, {30, 25}, {62, 50}, {4, 44}, {20, 26}};
const CanvasPoint STAR[] = {{35, 2}, {50, 60}, {5, 20}, {66, 20}, {18, 60}};
const CanvasPoint ZIGZAG[] = {{3, 3}, {80, 10}, {10, 40}, {70, 70}};            // sharp turns
// The last segment runs up column 70 and crosses the first near row 9 and the second near row 14.
// With XOR, a crossing painted once for each segment would come out as a hole.
const CanvasPoint CROSSING[] = {{3, 3}, {80, 10}, {10, 40}, {70, 70}, {70, 5}};  // crosses itself

// Shapes in their own colours on a brush of another colour, over many kinds of pixels.
std::vector<DrawCase> draw_cases() {
  // Pen, brush, pattern and text colours are all different from 0, so on a black surface a covered
  // pixel cannot be mistaken for an untouched one.
  auto pen = [](Canvas* c, int width, CanvasPenStyle style) {
    c->pen = {0x3C5A96, width, style, 0};
  };
  auto solid = [](Canvas* c) { c->brush = {CANVAS_BRUSH_SOLID, 0x81C3E7, 0, {}}; };
  auto hollow = [](Canvas* c) { c->brush.kind = CANVAS_BRUSH_HOLLOW; };
  auto pattern = [](Canvas* c) {
    c->brush = {CANVAS_BRUSH_PATTERN, 0x123456, 0x654321, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}};
  };
  auto text = [](Canvas* c, bool opaque) {
    c->face = &shared_face();
    c->text_colour = 0x00C0FF;
    c->text_background = 0x402010;
    c->text_opaque = opaque;
  };
  // The helpers are captured by value, since the cases outlive this function. Several cases are
  // extreme on purpose: a fill with its corners swapped, a rectangle one pixel wide, text that
  // starts left of the surface, and boxes from -2000000000 to 2000000000, whose width of
  // 4000000000 does not fit a 32-bit int.
  return {
      {"shallow line", [=](Canvas* c) { pen(c, 1, CANVAS_PEN_SOLID); canvas_draw_line(c, 2, 3, 90, 30); }},
      {"steep line backwards", [=](Canvas* c) { pen(c, 1, CANVAS_PEN_SOLID); canvas_draw_line(c, 40, 79, 31, 1); }},
      {"far line", [=](Canvas* c) { pen(c, 1, CANVAS_PEN_SOLID); canvas_draw_line(c, -1000000000, 5, 1000000000, 70); }},
      {"dotted polyline", [=](Canvas* c) { pen(c, 1, CANVAS_PEN_DOT); canvas_draw_polyline(c, ZIGZAG); }},
      {"solid polyline", [=](Canvas* c) { pen(c, 1, CANVAS_PEN_SOLID); canvas_draw_polyline(c, ZIGZAG); }},
      {"solid crossing polyline", [=](Canvas* c) { pen(c, 1, CANVAS_PEN_SOLID); canvas_draw_polyline(c, CROSSING); }},
      {"width 2 crossing polyline", [=](Canvas* c) { pen(c, 2, CANVAS_PEN_SOLID); canvas_draw_polyline(c, CROSSING); }},
      {"width 9 crossing polyline", [=](Canvas* c) { pen(c, 9, CANVAS_PEN_SOLID); canvas_draw_polyline(c, CROSSING); }},
      {"fill rect pattern", [=](Canvas* c) { pattern(c); canvas_fill_rect(c, {70, 60, 3, 5}); }},
      {"rect solid", [=](Canvas* c) { pen(c, 1, CANVAS_PEN_SOLID); solid(c); canvas_draw_rect(c, {4, 6, 50, 41}); }},
      {"rect dashed hollow", [=](Canvas* c) { pen(c, 1, CANVAS_PEN_DASH); hollow(c); canvas_draw_rect(c, {4, 6, 90, 71}); }},
      {"rect width 3 pattern", [=](Canvas* c) { pen(c, 3, CANVAS_PEN_SOLID); pattern(c); canvas_draw_rect(c, {4, 6, 50, 41}); }},
      {"rect no pen", [=](Canvas* c) { pen(c, 1, CANVAS_PEN_NONE); solid(c); canvas_draw_rect(c, {4, 6, 50, 41}); }},
      {"one pixel wide rect", [=](Canvas* c) { pen(c, 1, CANVAS_PEN_DOT); solid(c); canvas_draw_rect(c, {9, 2, 10, 60}); }},
      {"round rect", [=](Canvas* c) { pen(c, 1, CANVAS_PEN_SOLID); solid(c); canvas_draw_round_rect(c, {3, 4, 80, 50}, 17, 12); }},
      {"ellipse filled", [=](Canvas* c) { pen(c, 1, CANVAS_PEN_SOLID); solid(c); canvas_draw_ellipse(c, {5, 7, 77, 60}); }},
      {"ellipse width 2 hollow", [=](Canvas* c) { pen(c, 2, CANVAS_PEN_SOLID); hollow(c); canvas_draw_ellipse(c, {5, 7, 77, 60}); }},
      {"huge ellipse", [=](Canvas* c) { pen(c, 3, CANVAS_PEN_SOLID); solid(c); canvas_draw_ellipse(c, {-2000000000, 30, 2000000000, 2000000000}); }},
      {"arc", [=](Canvas* c) { pen(c, 1, CANVAS_PEN_SOLID); canvas_draw_arc(c, {2, 2, 70, 60}, {70, 10}, {2, 50}); }},
      {"polygon concave", [=](Canvas* c) { pen(c, 1, CANVAS_PEN_SOLID); solid(c); canvas_draw_polygon(c, CONCAVE); }},
      {"star wide outline", [=](Canvas* c) { pen(c, 4, CANVAS_PEN_SOLID); pattern(c); canvas_draw_polygon(c, STAR); }},
      {"text opaque", [=](Canvas* c) { text(c, true); canvas_draw_text(c, -3, 20, "Text \x01\x7f\xff drawn"); }},
      {"text transparent", [=](Canvas* c) { text(c, false); canvas_draw_text(c, 5, 61, "over the edge"); }},
  };
}

TEST_F(CanvasTest, XorDrawnTwiceRestoresEveryPixel) {
  for (const bool clipped : {false, true}) {
    for (const DrawCase& test : draw_cases()) {
      SCOPED_TRACE(std::string(test.name) + (clipped ? ", clipped" : ""));
      // Made anew for each case, so a pixel left over from one drawing cannot be blamed on the
      // next.
      const Surface original = noise_surface(83, 67);
      Surface surface = original;
      Canvas canvas = canvas_on(&surface);
      if (clipped) canvas.clip = {11, 9, 60, 50};
      canvas.mix = CANVAS_MIX_XOR;
      test.draw(&canvas);
      // Without this check a call that drew nothing at all would pass, as drawing nothing twice
      // also restores the surface.
      if (!clipped) {  // some lie wholly outside the clip
        EXPECT_GT(count_changed(surface, original), 0);
      }
      test.draw(&canvas);
      EXPECT_EQ(count_changed(surface, original), 0);
    }
  }
}

// NOT inverts the pixel and takes no account of the colour, so a second pass restores it just when
// both passes cover the same pixels the same number of times.
TEST_F(CanvasTest, NotDrawnTwiceRestoresEveryPixel) {
  for (const DrawCase& test : draw_cases()) {
    SCOPED_TRACE(test.name);
    const Surface original = noise_surface(83, 67);
    Surface surface = original;
    Canvas canvas = canvas_on(&surface);
    canvas.mix = CANVAS_MIX_NOT;
    test.draw(&canvas);
    test.draw(&canvas);
    EXPECT_EQ(count_changed(surface, original), 0);
  }
}

// Painting a pixel twice within one shape would punch a hole into an XOR drawing: XOR must
// change exactly the pixels that the copy mix covers.
TEST_F(CanvasTest, XorTouchesExactlyWhatCopyCovers) {
  for (const DrawCase& test : draw_cases()) {
    SCOPED_TRACE(test.name);
    // Both start black. A pixel covered once by XOR then holds the drawing colour, and one covered
    // twice is back at 0, where the copy still shows colour. That difference is what the
    // comparison finds.
    Surface copied = blank_surface(83, 67), xored = blank_surface(83, 67);
    Canvas copy = canvas_on(&copied), exclusive = canvas_on(&xored);
    exclusive.mix = CANVAS_MIX_XOR;
    test.draw(&copy);
    test.draw(&exclusive);
    for (size_t i = 0; i < copied.pixels.size(); ++i) {
      ASSERT_EQ(copied.pixels[i] != 0, xored.pixels[i] != 0) << "pixel " << i % 83 << "," << i / 83;
    }
  }
}

// Every drawing call, clipped, equals the unclipped drawing inside the clip and leaves the rest.
TEST_F(CanvasTest, ClippingChangesNothingInsideTheClip) {
  std::vector<DrawCase> cases = draw_cases();
  CanvasSprite sprite;
  for (int i = 0; i < 32; ++i) {
    // The mask shifts by a bit from row to row, and the image's green follows the row and its blue
    // the column. A sprite cut at the wrong row or column therefore differs from the whole one.
    sprite.and_mask[i] = 0xF0F0F0F0u >> (i % 4);
    for (int x = 0; x < 32; ++x) sprite.xor_image[i * 32 + x] = (i * 8) << 8 | x * 8;
  }
  Surface offscreen = noise_surface(40, 30, 3);
  // Three rows of eight two-bit pixels: two bytes of data, then two of padding to reach a multiple
  // of four. 0x1B is 00 01 10 11, the four palette entries in order, and 0xE4 is the same
  // backwards.
  static const uint8_t dib_bits[] = {0x1B, 0xE4, 0, 0, 0x6C, 0x93, 0, 0, 0xFF, 0x00, 0, 0};
  static const uint32_t dib_palette[] = {RED, GREEN, BLUE, WHITE};
  cases.push_back({"sprite", [&](Canvas* c) { canvas_draw_sprite(c, 40, 30, sprite); }});
  cases.push_back({"sprite off the corner", [&](Canvas* c) { canvas_draw_sprite(c, -20, -9, sprite); }});
  cases.push_back({"blit", [&](Canvas* c) { canvas_blit(c, -10, 20, offscreen, {2, 3, 40, 29}); }});
  cases.push_back({"stretched dib", [&](Canvas* c) {
    canvas_stretch_dib(c, {-4, 2, 79, 66}, {8, 3, 2, dib_bits, dib_palette});
  }});
  // The place is chosen for the clips below. Column 11 is the last one inside the left-edge clip
  // and the first inside the inner one; row 9 is likewise the last of the top-edge clip and the
  // first of the inner one.
  cases.push_back({"pixel", [&](Canvas* c) { canvas_set_pixel(c, 11, 9, RED); }});
  const CanvasRect clips[] = {
      {0, 0, 12, 67},      // left edge
      {70, 0, 83, 67},     // right edge
      {0, 0, 83, 10},      // top edge
      {0, 55, 83, 67},     // bottom edge
      {11, 9, 60, 50},     // inside
      {-50, -50, 500, 500},  // more than the surface
      {60, 50, 11, 9},     // inverted: nothing
      {30, 30, 30, 40},    // empty
  };
  for (const CanvasRect& clip : clips) {
    for (const DrawCase& test : cases) {
      SCOPED_TRACE(std::string(test.name) + " clip " + std::to_string(clip.left) + "," +
                   std::to_string(clip.top) + "," + std::to_string(clip.right) + "," +
                   std::to_string(clip.bottom));
      const Surface original = noise_surface(83, 67);
      Surface whole = original, cut = original;
      // Both canvases start from equal noise and make the same call, one with a clip and one
      // without. The unclipped result serves as the expected one, so this test needs no knowledge
      // of what each shape looks like.
      Canvas unclipped = canvas_on(&whole), clipped = canvas_on(&cut);
      clipped.clip = clip;
      test.draw(&unclipped);
      test.draw(&clipped);
      for (int y = 0; y < 67; ++y) {
        for (int x = 0; x < 83; ++x) {
          // Left and top belong to the clip, right and bottom do not. For the inverted and the
          // empty clip no pixel meets these conditions, so the surface must stay wholly as it was.
          const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
          ASSERT_EQ(pixel(cut, x, y), inside ? pixel(whole, x, y) : pixel(original, x, y))
              << "at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(CanvasTest, MixesCombinePenAndPixelAsNumbered) {
  struct Case {
    CanvasMix mix;
    // Worked through for the low byte, 0x33 beneath 0x0F: XOR gives 0x3C, MASK (and) 0x03, MERGE
    // (or) 0x3F. NOT gives 0xCC from the pixel alone, and MERGE_PEN_NOT puts the pen over that,
    // 0xCF. A number that names no mix acts as COPY.
    uint32_t expected;  // colour 0x0F0F0F over pixel 0x00FF33
  } cases[] = {
      {CANVAS_MIX_COPY, 0x0F0F0F},           {CANVAS_MIX_XOR, 0x0FF03C},
      {CANVAS_MIX_NOT, 0xFF00CC},            {CANVAS_MIX_MASK, 0x000F03},
      {CANVAS_MIX_MERGE_PEN_NOT, 0xFF0FCF},  {CANVAS_MIX_MERGE, 0x0FFF3F},
      {CANVAS_MIX_BLACK, 0x000000},          {CANVAS_MIX_WHITE, 0xFFFFFF},
      {CANVAS_MIX_NOP, 0x00FF33},            {static_cast<CanvasMix>(99), 0x0F0F0F},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(static_cast<int>(test.mix));
    Surface surface = blank_surface(3, 1);
    surface.pixels = {0x00FF33, 0x00FF33, 0x00FF33};
    Canvas canvas = canvas_on(&surface);
    canvas.mix = test.mix;
    canvas.pen.colour = 0x0F0F0F;
    canvas.brush.colour = 0x0F0F0F;
    // The line covers pixel 0 alone, as its end is left out, and the fill covers pixel 1 alone.
    // Pen and brush are thus tested side by side under one mix, while pixel 2 shows that neither
    // runs over.
    canvas_draw_line(&canvas, 0, 0, 1, 0);  // pen
    canvas_fill_rect(&canvas, {1, 0, 2, 1});  // brush
    EXPECT_EQ(surface.pixels[0], test.expected);
    EXPECT_EQ(surface.pixels[1], test.expected);
    EXPECT_EQ(surface.pixels[2], 0x00FF33u);
  }
}

// Lines

TEST_F(CanvasTest, LineLeavesOutItsEndPixel) {
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {
      {3, 4, 20, 4}, {20, 4, 3, 4}, {5, 2, 5, 30}, {5, 30, 5, 2}, {0, 0, 25, 25},
      {25, 25, 0, 0}, {2, 3, 30, 11}, {30, 11, 2, 3}, {7, 1, 12, 29}, {12, 29, 7, 1},
      {31, 0, 0, 31}, {6, 6, 7, 6},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.x1) + "," + std::to_string(test.y1) + " to " +
                 std::to_string(test.x2) + "," + std::to_string(test.y2));
    Surface surface = blank_surface(32, 32);
    Canvas canvas = canvas_on(&surface);
    canvas.pen.colour = WHITE;
    canvas_draw_line(&canvas, test.x1, test.y1, test.x2, test.y2);
    EXPECT_EQ(pixel(surface, test.x1, test.y1), WHITE);
    EXPECT_EQ(pixel(surface, test.x2, test.y2), 0u);
    // A line takes one pixel for each step along its longer axis. From (2, 3) to (30, 11) that is
    // 28 steps across against 8 down, so 28 pixels, the start counted and the end not. Each
    // direction is tried both ways, since the pixel left out changes with it.
    EXPECT_EQ(count_changed(surface, blank_surface(32, 32)),
              std::max(std::abs(test.x2 - test.x1), std::abs(test.y2 - test.y1)));
  }
}

TEST_F(CanvasTest, PolylineDrawsEachJointOnceAndLeavesOutTheLastPoint) {
  Surface surface = blank_surface(40, 40);
  Canvas canvas = canvas_on(&surface);
  canvas.pen.colour = WHITE;
  // XOR makes a joint painted by both of its segments disappear. Each segment leaves out its own
  // end, and the next one paints that point as its start.
  canvas.mix = CANVAS_MIX_XOR;
  const CanvasPoint points[] = {{2, 2}, {30, 2}, {30, 20}, {10, 35}};
  canvas_draw_polyline(&canvas, points);
  EXPECT_EQ(pixel(surface, 30, 2), WHITE);   // joints survive the XOR
  EXPECT_EQ(pixel(surface, 30, 20), WHITE);
  EXPECT_EQ(pixel(surface, 10, 35), 0u);
  // The longer sides of the three segments: 28 across, 18 down, and 20 for the last, which goes 20
  // across and 15 down.
  EXPECT_EQ(count_changed(surface, blank_surface(40, 40)), 28 + 18 + 20);
}

// Follows from leaving out the end: a line with no length has no pixel but its end.
TEST_F(CanvasTest, LineToItsOwnStartDrawsNothing) {
  Surface surface = blank_surface(8, 8);
  Canvas canvas = canvas_on(&surface);
  canvas.pen.colour = WHITE;
  canvas_draw_line(&canvas, 4, 4, 4, 4);
  EXPECT_EQ(count_changed(surface, blank_surface(8, 8)), 0);
}

TEST_F(CanvasTest, PenStylesRepeatFromTheirPhase) {
  struct Case {
    CanvasPenStyle style;
    // Where in the repeating pattern the line's first pixel falls. DASH is 18 on and 6 off, so
    // from phase 20 there are 4 off pixels left before the next dash. A negative phase counts back
    // from the start: -4 and 20 are the same place in a period of 24.
    int phase;
    const char* expected;  // the first 30 pixels of a line drawn rightwards
  } cases[] = {
      {CANVAS_PEN_SOLID, 5, "111111111111111111111111111111"},
      {CANVAS_PEN_DOT, 0, "111000111000111000111000111000"},
      {CANVAS_PEN_DOT, 1, "110001110001110001110001110001"},
      {CANVAS_PEN_DASH, 0, "111111111111111111000000111111"},
      {CANVAS_PEN_DASH, 20, "000011111111111111111100000011"},
      {CANVAS_PEN_DASH, -4, "000011111111111111111100000011"},
      {CANVAS_PEN_DASH_DOT, 0, "111111111000000111000000111111"},
      {CANVAS_PEN_DASH_DOT_DOT, 0, "111111111000111000111000111111"},
      {CANVAS_PEN_NONE, 0, "000000000000000000000000000000"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.style) + " phase " + std::to_string(test.phase));
    Surface surface = blank_surface(40, 3);
    Canvas canvas = canvas_on(&surface);
    canvas.pen = {WHITE, 1, test.style, test.phase};
    canvas_draw_line(&canvas, 0, 1, 40, 1);
    std::string drawn;
    for (int x = 0; x < 30; ++x) drawn += pixel(surface, x, 1) ? '1' : '0';
    EXPECT_EQ(drawn, test.expected);
  }
}

TEST_F(CanvasTest, PenStyleRunsOnAcrossPolylineCorners) {
  Surface surface = blank_surface(12, 12);
  Canvas canvas = canvas_on(&surface);
  canvas.pen = {WHITE, 1, CANVAS_PEN_DOT, 0};
  const CanvasPoint points[] = {{0, 0}, {4, 0}, {4, 10}};
  canvas_draw_polyline(&canvas, points);
  std::string drawn;  // the pixels in drawing order: row 0 rightwards, then column 4 downwards
  for (int x = 0; x < 4; ++x) drawn += pixel(surface, x, 0) ? '1' : '0';
  for (int y = 0; y < 10; ++y) drawn += pixel(surface, 4, y) ? '1' : '0';
  // Three on and three off, with no new start at the corner. The first segment uses up 1110, and
  // the second goes on with the two off pixels that remain. Had the pattern begun again, the
  // column would start with 111.
  EXPECT_EQ(drawn, "11100011100011");
}

TEST_F(CanvasTest, WidePensCoverTheirWidthWithRoundCaps) {
  Surface surface = blank_surface(60, 40);
  Canvas canvas = canvas_on(&surface);
  // An even width has no middle row. At row 10 the two rows are 9 and 10, so the extra one lies
  // above the line's own.
  canvas.pen = {WHITE, 2, CANVAS_PEN_SOLID, 0};
  canvas_draw_line(&canvas, 5, 10, 20, 10);
  for (int y = 7; y <= 12; ++y) {
    EXPECT_EQ(pixel(surface, 12, y) != 0, y == 9 || y == 10) << "row " << y;
  }
  // Nine rows centre on row 25, from 21 to 29. The caps reach four pixels beyond both ends, to
  // column 26 on the left and 49 on the right, but their corners stay empty. A wide line so passes
  // its end point, unlike a line one pixel wide.
  canvas.pen.width = 9;
  canvas_draw_line(&canvas, 30, 25, 45, 25);
  for (int y = 21; y <= 29; ++y) EXPECT_EQ(pixel(surface, 38, y), WHITE) << "row " << y;
  EXPECT_EQ(pixel(surface, 38, 20), 0u);
  EXPECT_EQ(pixel(surface, 49, 25), WHITE);  // the cap reaches half the width past the end
  EXPECT_EQ(pixel(surface, 49, 21), 0u);     // but is round
  EXPECT_EQ(pixel(surface, 26, 25), WHITE);
  EXPECT_EQ(pixel(surface, 26, 29), 0u);
}

TEST_F(CanvasTest, LineFromFarOffDrawsTheVisibleSpan) {
  Surface surface = blank_surface(640, 20);
  Canvas canvas = canvas_on(&surface);
  canvas.pen.colour = WHITE;
  // The line falls by 2 rows over 2000000000 columns, and the surface lies near its middle. What
  // is asked is one pixel in each column, with rows that never go back up: a step lost or repeated
  // where the line was cut would break one or the other.
  canvas_draw_line(&canvas, -1000000000, 5, 1000000000, 7);
  int previous_row = 0;
  for (int x = 0; x < 640; ++x) {
    int row = -1, hits = 0;
    for (int y = 0; y < 20; ++y) {
      if (pixel(surface, x, y)) {
        row = y;
        ++hits;
      }
    }
    ASSERT_EQ(hits, 1) << "column " << x;
    ASSERT_GE(row, std::max(previous_row, 5)) << "column " << x;
    ASSERT_LE(row, 7);
    previous_row = row;
  }
}

// The distances here do not fit an int: from INT_MIN to INT_MAX is 4294967295. An overflow in the
// slope or in the cutting would throw the visible part off its course or lose it.
TEST_F(CanvasTest, LinesBetweenExtremeCoordinatesStayOnTheirCourse) {
  struct Case {
    int x1, y1, x2, y2;
    int width;
    // The conditions follow from the end points. In the second case x + y is 49 at both ends, so
    // the visible part is the diagonal from (49, 0) to (0, 49). A width of 5 round row 10 gives
    // rows 8 to 12.
    std::function<bool(int x, int y)> on_line;  // where the visible part must lie
  } cases[] = {
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, [](int x, int y) { return x == y; }},
      {1000000049, -1000000000, -999999951, 1000000000, 1, [](int x, int y) { return x + y == 49; }},
      {7, -2000000000, 7, 2000000000, 1, [](int x, int) { return x == 7; }},
      {-1000000000, 10, 1000000000, 10, 5, [](int, int y) { return y >= 8 && y <= 12; }},
      {3, INT_MIN, 3, INT_MAX, 3, [](int x, int) { return x >= 2 && x <= 4; }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.x1) + "," + std::to_string(test.y1) + " to " +
                 std::to_string(test.x2) + "," + std::to_string(test.y2));
    Surface surface = blank_surface(50, 50);
    Canvas canvas = canvas_on(&surface);
    canvas.pen = {WHITE, test.width, CANVAS_PEN_SOLID, 0};
    canvas_draw_line(&canvas, test.x1, test.y1, test.x2, test.y2);
    int drawn = 0;
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 50; ++x) {
        if (pixel(surface, x, y)) {
          ++drawn;
          ASSERT_TRUE(test.on_line(x, y)) << x << "," << y;
        }
      }
    }
    // Each line crosses the whole surface of 50 pixels. Without this a line that drew nothing
    // would pass, since no pixel would be there to be judged.
    EXPECT_GE(drawn, 50);
  }
}

// A line cut by the surface starts on exactly the pixel the whole line has there: drawn on a
// surface large enough to hold it whole, then shifted, it must agree pixel for pixel.
TEST_F(CanvasTest, ClippedLineKeepsThePixelsOfTheWholeLine) {
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {
      {-700, -300, 800, 400}, {900, -30, -500, 70},  {-40, 900, 70, -800}, {10, -999, 33, 999},
      {-999, 47, 999, 0},     {-613, -613, 640, 640}, {63, -700, -20, 900}, {-1, -1, 64, 48},
  };
  // The end points lie between -999 and 999, so adding 1000 brings them all within the large
  // surface, where the line needs no cutting. Cutting a line and then working out its slope afresh
  // from the cut point would round differently and show up as pixels one row off.
  const int shift = 1000;
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.x1) + "," + std::to_string(test.y1) + " to " +
                 std::to_string(test.x2) + "," + std::to_string(test.y2));
    Surface small = blank_surface(64, 48), large = blank_surface(2100, 2100);
    Canvas cut = canvas_on(&small), whole = canvas_on(&large);
    cut.pen.colour = whole.pen.colour = WHITE;
    canvas_draw_line(&cut, test.x1, test.y1, test.x2, test.y2);
    canvas_draw_line(&whole, test.x1 + shift, test.y1 + shift, test.x2 + shift, test.y2 + shift);
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        ASSERT_EQ(pixel(small, x, y), pixel(large, x + shift, y + shift)) << x << "," << y;
      }
    }
  }
}

// Shapes

TEST_F(CanvasTest, RectangleLeavesOutRightAndBottom) {
  struct Case {
    // The first three are the same rectangle with its corners given in different orders, and all
    // have to draw alike.
    CanvasRect rect;
    int pen_width;
  } cases[] = {
      {{2, 3, 9, 8}, 1}, {{9, 8, 2, 3}, 1}, {{2, 8, 9, 3}, 1}, {{2, 3, 9, 8}, 2}, {{2, 3, 9, 8}, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.rect.left) + "," + std::to_string(test.rect.top) + " pen " +
                 std::to_string(test.pen_width));
    Surface surface = blank_surface(12, 12);
    Canvas canvas = canvas_on(&surface);
    canvas.pen = {RED, test.pen_width, test.pen_width ? CANVAS_PEN_SOLID : CANVAS_PEN_NONE, 0};
    canvas.brush.colour = GREEN;
    canvas_draw_rect(&canvas, test.rect);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) {
        const bool inside = x >= 2 && x < 9 && y >= 3 && y < 8;
        const int w = test.pen_width;
        // The outline grows inwards from the edge, never beyond the rectangle. At width 2 the 7 by
        // 5 pixels leave an interior of 3 by 1, columns 4 to 6 of row 5. With no pen the ring is
        // empty and the brush takes the edge pixels too.
        const bool ring = inside && (x < 2 + w || x >= 9 - w || y < 3 + w || y >= 8 - w);
        ASSERT_EQ(pixel(surface, x, y), !inside ? 0u : ring ? RED : GREEN) << x << "," << y;
      }
    }
  }
}

// A solid fill of every width up to a few steps of its eight-pixel stores, from an odd edge:
// each pixel of the run takes the colour, and not one beside it changes.
TEST_F(CanvasTest, SolidFillOfAnyWidthCoversItsRunAndNothingBeside) {
  for (int width = 0; width <= 25; ++width) {
    SCOPED_TRACE(width);
    const Surface original = noise_surface(40, 3);
    Surface surface = original;
    Canvas canvas = canvas_on(&surface);
    canvas.brush = {CANVAS_BRUSH_SOLID, RED, 0, {}};
    // Starting at column 3 keeps the run off an eight-pixel boundary. A width of 25 is three full
    // steps and one pixel over, and a width of 0 must write nothing. The rows above and below, and
    // the pixels at both sides, are compared as well.
    canvas_fill_rect(&canvas, {3, 1, 3 + width, 2});
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 40; ++x) {
        const bool inside = y == 1 && x >= 3 && x < 3 + width;
        ASSERT_EQ(pixel(surface, x, y), inside ? RED : pixel(original, x, y)) << x << "," << y;
      }
    }
  }
}

TEST_F(CanvasTest, PatternBrushIsAlignedToTheSurface) {
  const CanvasBrush brush = {CANVAS_BRUSH_PATTERN, RED, BLUE, {0x80, 0x41, 0x22, 0x14, 0x08, 0xFF, 0x00, 0x3C}};
  Surface surface = blank_surface(40, 30);
  Canvas canvas = canvas_on(&surface);
  canvas.brush = brush;
  canvas_fill_rect(&canvas, {3, 5, 37, 26});
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 3 && x < 37 && y >= 5 && y < 26;
      // The high bit is the leftmost pixel, and both indexes count from the surface's corner, not
      // from that of the rectangle. Pixel (8, 8) thus takes the high bit of row 0, which is set in
      // 0x80, although the fill begins at (3, 5). Fills that touch therefore join without a seam.
      const bool set = (brush.pattern[y % 8] >> (7 - x % 8)) & 1;
      ASSERT_EQ(pixel(surface, x, y), !inside ? 0u : set ? RED : BLUE) << x << "," << y;
    }
  }
}

// Shading: black pattern bits darken what lies beneath, white ones leave it.
TEST_F(CanvasTest, PatternWithMaskMixShadesThePixelsBeneath) {
  const Surface original = noise_surface(16, 16);
  Surface surface = original;
  Canvas canvas = canvas_on(&surface);
  canvas.brush = {CANVAS_BRUSH_PATTERN, 0x000000, WHITE, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  canvas.mix = CANVAS_MIX_MASK;
  canvas_fill_rect(&canvas, {0, 0, 16, 16});
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // 0xAA has its high bit set, so (0, 0) takes the black pattern colour, and anything masked
      // with black is black. At (1, 0) the bit is clear, and masking with white changes nothing.
      ASSERT_EQ(pixel(surface, x, y), (x + y) % 2 == 0 ? 0u : pixel(original, x, y)) << x << "," << y;
    }
  }
}

TEST_F(CanvasTest, EllipseFitsItsBoxAndIsSymmetric) {
  // The last ones are the awkward sizes: 3 wide, 2 high and a single pixel. There the outline has
  // hardly any curve, but it still has to stay within the box and touch all four of its sides.
  const CanvasRect boxes[] = {{10, 10, 41, 31}, {4, 4, 44, 44}, {20, 5, 23, 40}, {3, 20, 47, 22}, {7, 7, 8, 8}};
  for (const CanvasRect& box : boxes) {
    SCOPED_TRACE(std::to_string(box.right - box.left) + "x" + std::to_string(box.bottom - box.top));
    Surface surface = blank_surface(50, 50);
    Canvas canvas = canvas_on(&surface);
    canvas.pen.colour = RED;
    canvas.brush.colour = GREEN;
    canvas_draw_ellipse(&canvas, box);
    bool touches_left = false, touches_right = false, touches_top = false, touches_bottom = false;
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 50; ++x) {
        const uint32_t colour = pixel(surface, x, y);
        if (!colour) continue;
        ASSERT_TRUE(x >= box.left && x < box.right && y >= box.top && y < box.bottom) << x << "," << y;
        // The mirror of x within the box: for columns 10 to 40, column 10 answers to 40 and 12 to
        // 38. Comparing the colours, not merely whether a pixel is set, holds outline and interior
        // to the same symmetry.
        ASSERT_EQ(colour, pixel(surface, box.left + box.right - 1 - x, y)) << x << "," << y;
        ASSERT_EQ(colour, pixel(surface, x, box.top + box.bottom - 1 - y)) << x << "," << y;
        touches_left |= x == box.left;
        touches_right |= x == box.right - 1;
        touches_top |= y == box.top;
        touches_bottom |= y == box.bottom - 1;
      }
    }
    EXPECT_TRUE(touches_left && touches_right && touches_top && touches_bottom);
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    // In smaller boxes the outline may take up the middle, so no brush colour can be asked for
    // there.
    if (box.right - box.left > 4 && box.bottom - box.top > 4) {
      EXPECT_EQ(pixel(surface, cx, cy), GREEN);
    }
  }
}

TEST_F(CanvasTest, HollowEllipseOutlineIsAClosedThinRing) {
  Surface surface = blank_surface(60, 50);
  Canvas canvas = canvas_on(&surface);
  canvas.pen.colour = WHITE;
  canvas.brush.kind = CANVAS_BRUSH_HOLLOW;
  canvas_draw_ellipse(&canvas, {5, 5, 56, 38});
  // A flood from the centre through 4-neighbours must not escape a closed ring.
  std::vector<int> stack = {21 * 60 + 30};
  // Flooding in four directions cannot slip between two pixels that touch at a corner, so an
  // outline whose steps are diagonal counts as closed.
  std::vector<bool> seen(60 * 50);
  while (!stack.empty()) {
    const int at = stack.back();
    stack.pop_back();
    const int x = at % 60, y = at / 60;
    // Comes before the neighbours are pushed. It keeps their indexes within the surface, as a
    // pixel in the border rows or columns has neighbours outside it.
    ASSERT_TRUE(x > 0 && x < 59 && y > 0 && y < 49) << "escaped at " << x << "," << y;
    if (seen[at] || surface.pixels[at]) continue;
    seen[at] = true;
    stack.insert(stack.end(), {at - 1, at + 1, at - 60, at + 60});
  }
  // Thin: no ring pixel has ring pixels both right and below and below-right (no 2x2 block).
  for (int y = 0; y < 49; ++y) {
    for (int x = 0; x < 59; ++x) {
      ASSERT_FALSE(pixel(surface, x, y) && pixel(surface, x + 1, y) && pixel(surface, x, y + 1) &&
                   pixel(surface, x + 1, y + 1))
          << x << "," << y;
    }
  }
}

TEST_F(CanvasTest, RoundRectCutsOnlyItsCorners) {
  Surface surface = blank_surface(50, 40);
  Canvas canvas = canvas_on(&surface);
  canvas.pen.colour = RED;
  canvas.brush.colour = GREEN;
  canvas_draw_round_rect(&canvas, {5, 5, 45, 35}, 12, 10);
  // Right and bottom are left out as for a plain rectangle, so the far corner pixel is (44, 34),
  // and (25, 35) below it is already outside.
  EXPECT_EQ(pixel(surface, 5, 5), 0u);    // corners cut
  EXPECT_EQ(pixel(surface, 44, 34), 0u);
  EXPECT_EQ(pixel(surface, 25, 5), RED);  // straight edges kept
  EXPECT_EQ(pixel(surface, 5, 20), RED);
  EXPECT_EQ(pixel(surface, 44, 20), RED);
  EXPECT_EQ(pixel(surface, 25, 34), RED);
  EXPECT_EQ(pixel(surface, 25, 20), GREEN);
  EXPECT_EQ(pixel(surface, 25, 35), 0u);
  // Corners of size 0 give the plain rectangle.
  Surface round = blank_surface(50, 40), plain = blank_surface(50, 40);
  Canvas a = canvas_on(&round), b = canvas_on(&plain);
  a.pen.colour = b.pen.colour = RED;
  canvas_draw_round_rect(&a, {5, 5, 45, 35}, 0, 0);
  canvas_draw_rect(&b, {5, 5, 45, 35});
  EXPECT_EQ(count_changed(round, plain), 0);
}

TEST_F(CanvasTest, ArcRunsCounterClockwiseBetweenItsRays) {
  const CanvasRect box = {0, 0, 41, 41};
  // These points give directions from the centre of the box, (20, 20), and need not lie on the
  // ellipse or even inside its box.
  const CanvasPoint right = {45, 20}, top = {20, -5}, left = {-9, 20};
  struct Case {
    CanvasPoint start, end;
    // Counter-clockwise is as seen on the screen, where y grows downwards: from right to top is
    // the upper right quarter. The third case names the same two rays in the other order and gets
    // the remaining three quarters.
    std::function<bool(int x, int y)> allowed;
    CanvasPoint must[2];
  } cases[] = {
      {right, top, [](int x, int y) { return x >= 20 && y <= 20; }, {{40, 19}, {21, 0}}},
      {top, left, [](int x, int y) { return x <= 20 && y <= 20; }, {{19, 0}, {0, 19}}},
      {top, right, [](int x, int y) { return x <= 20 || y >= 20; }, {{0, 20}, {20, 40}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.start.x) + "," + std::to_string(test.start.y));
    Surface surface = blank_surface(41, 41);
    Canvas canvas = canvas_on(&surface);
    canvas.pen.colour = WHITE;
    canvas_draw_arc(&canvas, box, test.start, test.end);
    for (int y = 0; y < 41; ++y) {
      for (int x = 0; x < 41; ++x) {
        if (pixel(surface, x, y)) {
          ASSERT_TRUE(test.allowed(x, y)) << x << "," << y;
        }
      }
    }
    // The condition on the drawn pixels would also hold for an arc that stopped early, so points
    // close to both ends have to be set.
    for (const CanvasPoint& p : test.must) EXPECT_EQ(pixel(surface, p.x, p.y), WHITE) << p.x << "," << p.y;
  }
  // Equal rays: the whole outline of the ellipse.
  Surface arc = blank_surface(41, 41), ellipse = blank_surface(41, 41);
  Canvas a = canvas_on(&arc), e = canvas_on(&ellipse);
  a.pen.colour = e.pen.colour = WHITE;
  e.brush.kind = CANVAS_BRUSH_HOLLOW;
  canvas_draw_arc(&a, box, right, right);
  canvas_draw_ellipse(&e, box);
  EXPECT_EQ(count_changed(arc, ellipse), 0);
}

TEST_F(CanvasTest, ConcavePolygonFillsOnlyItsInside) {
  // A U: the notch between the arms stays empty.
  const CanvasPoint u[] = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
  Surface surface = blank_surface(34, 34);
  Canvas canvas = canvas_on(&surface);
  // With no outline the brush alone decides, so the edges of the fill itself can be checked:
  // columns and rows 0 to 29 for a polygon drawn to 30.
  canvas.pen.style = CANVAS_PEN_NONE;
  canvas.brush.colour = GREEN;
  canvas_draw_polygon(&canvas, u);
  for (int y = 0; y < 34; ++y) {
    for (int x = 0; x < 34; ++x) {
      // The bar across the top is rows 0 to 9. Below it just the arms remain, columns 0 to 9 and
      // 20 to 29, with the notch from 10 to 19 open to the bottom.
      const bool inside = x < 30 && y < 30 && (y < 10 || x < 10 || x >= 20);
      ASSERT_EQ(pixel(surface, x, y), inside ? GREEN : 0u) << x << "," << y;
    }
  }
}

TEST_F(CanvasTest, SelfCrossingPolygonFillsByTheEvenOddRule) {
  Surface surface = blank_surface(70, 64);
  Canvas canvas = canvas_on(&surface);
  canvas.pen.colour = RED;
  canvas.brush.colour = GREEN;
  canvas_draw_polygon(&canvas, STAR);
  // Along row 30 the star's edges lie near columns 16, 27, 42 and 54. Two of them are left of
  // column 35, an even number, so the centre is outside. At row 10 one edge near column 33 is left
  // of it, and the point of the star is inside.
  EXPECT_EQ(pixel(surface, 35, 30), 0u);     // the centre pentagon is crossed twice
  EXPECT_EQ(pixel(surface, 35, 10), GREEN);  // a point of the star
  EXPECT_EQ(pixel(surface, 35, 2), RED);     // its tip lies on the outline
  EXPECT_EQ(pixel(surface, 2, 2), 0u);
}

TEST_F(CanvasTest, ShapesFarLargerThanTheSurfaceDrawTheirVisiblePart) {
  const CanvasPoint far_triangle[] = {{-2000000000, -2000000000}, {2000000000, -10}, {-10, 2000000000}};
  struct Case {
    const char* name;
    std::function<void(Canvas*)> draw;
    // For the filled shapes the outline is far off the surface and both corners must show the
    // brush. The arc has nothing but an outline: its box begins at row 0 and is centred on column
    // 0, so it passes through (0, 0), and the other corner is not asked about.
    uint32_t corner;  // expected at (0, 0) and (29, 19)
  } cases[] = {
      {"ellipse", [](Canvas* c) { canvas_draw_ellipse(c, {-1000000000, -1000000000, 1000000000, 1000000000}); }, GREEN},
      {"rect", [](Canvas* c) { canvas_draw_rect(c, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}); }, GREEN},
      {"round rect", [](Canvas* c) { canvas_draw_round_rect(c, {-2000000000, -5, 2000000000, 2000000000}, 2000000, 2000000); }, GREEN},
      {"polygon", [&](Canvas* c) { canvas_draw_polygon(c, far_triangle); }, GREEN},
      {"arc", [](Canvas* c) { canvas_draw_arc(c, {-2000000000, 0, 2000000000, 40}, {0, 0}, {0, 0}); }, RED},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Surface surface = blank_surface(30, 20);
    Canvas canvas = canvas_on(&surface);
    canvas.pen = {RED, 1, CANVAS_PEN_SOLID, 0};
    canvas.brush.colour = GREEN;
    test.draw(&canvas);
    EXPECT_EQ(pixel(surface, 0, 0), test.corner);
    if (test.corner == GREEN) {
      EXPECT_EQ(pixel(surface, 29, 19), GREEN);
    }
  }
}

// Text

TEST_F(CanvasTest, TextDrawsTheFaceGlyphsOpaqueOrTransparent) {
  struct Case {
    // The wider faces need two bytes for their ten pixels. The last has three a row, so a reader
    // that worked out the row length from the width instead of using bytes_per_row would go astray
    // from the second row on.
    FontFace face;
    bool opaque;
    int x, y;
  } cases[] = {
      {make_face(6, 9, 1, 1), true, 5, 3},
      {make_face(6, 9, 1, 1), false, 5, 3},
      {make_face(10, 13, 2, 2), true, -7, -4},   // cut by the left and top edges
      {make_face(10, 13, 3, 3), false, 60, 30},  // padded rows; cut by the right and bottom
  };
  // Seven characters, among them control codes, bytes from 0x80 up and a NUL. The string is put
  // together with explicit lengths, because the NUL would end it otherwise; it has a glyph like
  // any other.
  const std::string text = std::string("Az\x01\xff\x80 ", 6) + std::string(1, '\0');
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.face.cell_width) + (test.opaque ? " opaque" : " transparent"));
    const Surface original = noise_surface(80, 40);
    Surface surface = original;
    Canvas canvas = canvas_on(&surface);
    canvas.face = &test.face;
    canvas.text_colour = 0x10E0F0;
    canvas.text_background = 0x302010;
    canvas.text_opaque = test.opaque;
    const int after = canvas_draw_text(&canvas, test.x, test.y, text);
    const int cw = test.face.cell_width, ch = test.face.cell_height;
    // The returned position is where the next character would go, whether or not the text was
    // visible: from -7, seven cells of ten end at 63.
    EXPECT_EQ(after, test.x + 7 * cw);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 80; ++x) {
        const int gx = x - test.x, gy = y - test.y;
        uint32_t expected = pixel(original, x, y);
        if (gx >= 0 && gx < 7 * cw && gy >= 0 && gy < ch) {
          // The cast matters where char is signed: 0xFF would be -1 and point before the first
          // glyph.
          const uint8_t code = static_cast<uint8_t>(text[gx / cw]);
          if (font_glyph_pixel(test.face, code, gx % cw, gy)) {
            expected = 0x10E0F0;
          } else if (test.opaque) {
            expected = 0x302010;
          }
        }
        ASSERT_EQ(pixel(surface, x, y), expected) << x << "," << y;
      }
    }
  }
}

// Glyphs are recognised by their bits: a face changed or reloaded in place is drawn as it is now.
TEST_F(CanvasTest, TextFollowsAFaceReloadedInPlace) {
  FontFace face = make_face(8, 8, 1, 5);
  Surface surface = blank_surface(8, 8);
  Canvas canvas = canvas_on(&surface);
  canvas.face = &face;
  canvas.text_colour = WHITE;
  canvas.text_background = 0;
  // Drawn once before the change, so that anything kept from the first drawing has its chance to
  // be used again. The face's address stays the same and does not tell the two apart.
  canvas_draw_text(&canvas, 0, 0, "A");
  std::fill(face.bits.begin(), face.bits.end(), 0xFF);
  canvas_draw_text(&canvas, 0, 0, "A");
  for (uint32_t p : surface.pixels) ASSERT_EQ(p, WHITE);
}

TEST_F(CanvasTest, MalformedFaceDrawsNothing) {
  FontFace faces[4] = {make_face(8, 8, 1, 1), make_face(8, 8, 1, 1), make_face(9, 8, 1, 1), make_face(0, 8, 1, 1)};
  // One byte short hits the last row of glyph 0xFF, which is the first character drawn below. A
  // check that looked at the face's sizes and not at its data would read past the end.
  faces[1].bits.resize(faces[1].bits.size() - 1);  // last glyph row missing
  faces[2].bytes_per_row = 1;                       // 9 pixels need 2 bytes
  for (const FontFace& face : {faces[1], faces[2], faces[3]}) {
    const Surface original = noise_surface(30, 10);
    Surface surface = original;
    Canvas canvas = canvas_on(&surface);
    canvas.face = &face;
    // The start position comes back unchanged, so a face that cannot be drawn takes up no room in
    // the line. The sound face gives 2 + 2 * 8 = 18.
    EXPECT_EQ(canvas_draw_text(&canvas, 2, 1, "\xff\xfe"), 2);
    EXPECT_EQ(count_changed(surface, original), 0);
  }
  Surface surface = blank_surface(30, 10);
  Canvas canvas = canvas_on(&surface);
  canvas.face = &faces[0];
  canvas.text_background = WHITE;
  EXPECT_EQ(canvas_draw_text(&canvas, 2, 1, "\xff\xfe"), 18);  // the sound one draws
  EXPECT_GT(count_changed(surface, blank_surface(30, 10)), 0);
}

// Bitmaps

TEST_F(CanvasTest, SaveUnderRestoresExactlyWhatWasThere) {
  // One rectangle inside the surface, two cut by its edges and one wholly outside. What lies off
  // the surface cannot be saved, and restoring has to put the rest back in its right place.
  const CanvasRect rects[] = {{10, 8, 42, 40}, {-12, -5, 20, 27}, {70, 50, 102, 82}, {500, 500, 532, 532}};
  for (const CanvasRect& rect : rects) {
    SCOPED_TRACE(std::to_string(rect.left) + "," + std::to_string(rect.top));
    const Surface original = noise_surface(80, 60);
    Surface surface = original;
    Canvas canvas = canvas_on(&surface);
    CanvasSaveUnder save;
    // Must come before the fill, as it copies the pixels as they are at this moment.
    canvas_save_under(canvas, rect, &save);
    canvas.brush.colour = RED;
    canvas_fill_rect(&canvas, rect);
    canvas.clip = {0, 0, 15, 15};  // restoring is not limited by the clip of the moment
    canvas_restore_under(&canvas, save);
    EXPECT_EQ(count_changed(surface, original), 0);
  }
}

TEST_F(CanvasTest, BlitCopiesBetweenSurfacesAndWithinOne) {
  const Surface source = noise_surface(20, 16, 11);
  Surface surface = blank_surface(30, 30);
  Canvas canvas = canvas_on(&surface);
  canvas_blit(&canvas, -3, 25, source, {2, 1, 12, 11});
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      // The source rectangle's corner (2, 1) goes to (-3, 25), so three columns are lost at the
      // left and column 0 shows source column 5. The source must be cut along with the target, or
      // the picture would slide.
      const int sx = x + 3 + 2, sy = y - 25 + 1;
      const bool inside = sx >= 2 && sx < 12 && sy >= 1 && sy < 11;
      ASSERT_EQ(pixel(surface, x, y), inside ? pixel(source, sx, sy) : 0u) << x << "," << y;
    }
  }
  // Scrolling within one surface, both ways, reads each row before it is overwritten.
  for (const int dy : {7, -7}) {
    const Surface before = noise_surface(30, 30, 5);
    Surface scrolled = before;
    Canvas on = canvas_on(&scrolled);
    // Source and target share rows: going down by 7, rows 10 to 19 move to 17 to 26. Copied from
    // the top, rows 17 to 19 would be overwritten before they were read, so moving down needs the
    // bottom row first, and moving up the top one.
    canvas_blit(&on, 2, 10 + dy, scrolled, {0, 10, 28, 20});
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 30; ++x) {
        const bool moved = x >= 2 && y >= 10 + dy && y < 20 + dy;
        ASSERT_EQ(pixel(scrolled, x, y), moved ? pixel(before, x - 2, y - dy) : pixel(before, x, y))
            << "dy " << dy << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(CanvasTest, SpriteMaskKeepsClearsAndInverts) {
  struct Row {
    bool keep;      // AND mask bit
    uint32_t image;  // XOR colour
    const char* effect;
  } rows[] = {
      {false, RED, "opaque colour"},
      {true, 0, "transparent"},
      {true, WHITE, "inverted"},
      {false, 0, "black"},
      {true, BLUE, "tinted"},
  };
  CanvasSprite sprite;
  for (int y = 0; y < CANVAS_SPRITE_SIZE; ++y) {
    // The rows take the five effects in turn, so one drawing tests them all, and a row displaced
    // by the cut at the top shows another effect than the one expected.
    const Row& row = rows[y % 5];
    sprite.and_mask[y] = row.keep ? 0xFFFFFFFFu : 0;
    for (int x = 0; x < CANVAS_SPRITE_SIZE; ++x) sprite.xor_image[y * 32 + x] = row.image;
  }
  const Surface original = noise_surface(40, 40);
  Surface surface = original;
  Canvas canvas = canvas_on(&surface);
  canvas_draw_sprite(&canvas, 20, -3, sprite);  // cut by the top and right edges
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const int sy = y + 3;
      const uint32_t below = pixel(original, x, y);
      uint32_t expected = below;
      if (x >= 20 && sy < 32) {
        const Row& row = rows[sy % 5];
        // The mask acts first and the image second: a kept pixel is XORed with the image, a
        // cleared one becomes the image. White over a kept pixel inverts it. The last mask drops
        // the top byte, which is no part of the colour.
        expected = ((row.keep ? below : 0) ^ row.image) & 0xFFFFFF;
      }
      ASSERT_EQ(pixel(surface, x, y), expected) << rows[sy % 5].effect << " at " << x << "," << y;
    }
  }
}

TEST_F(CanvasTest, SpriteMaskBitsRunFromTheLeft) {
  CanvasSprite sprite;
  // The high bit belongs to the leftmost column. Were the order reversed, column 31 would be
  // cleared instead, which is why that column is looked at too.
  for (uint32_t& mask : sprite.and_mask) mask = 0x7FFFFFFF;  // only the leftmost column is cleared
  Surface surface = noise_surface(32, 32);
  const Surface original = surface;
  Canvas canvas = canvas_on(&surface);
  canvas_draw_sprite(&canvas, 0, 0, sprite);
  EXPECT_EQ(pixel(surface, 0, 5), 0u);
  EXPECT_EQ(pixel(surface, 1, 5), pixel(original, 1, 5));
  EXPECT_EQ(pixel(surface, 31, 5), pixel(original, 31, 5));
}

TEST_F(CanvasTest, DibRowsOfEveryDepthDrawThroughThePalette) {
  const uint32_t palette[] = {RED, GREEN, BLUE, WHITE, 0x111111, 0x222222, 0x333333};
  struct Case {
    const char* name;
    int bpp, height;
    // Each row is padded to a multiple of four bytes. The row stored first is the bottom one for a
    // positive height and the top one for a negative. 0xA0 begins with the bits 1 0 1, green, red,
    // green with this palette, and so ends up below in the first case and above in the second.
    std::vector<uint8_t> bits;
    // How many entries of the palette the picture is given. Indexes from there on draw black: 4, 5
    // and 6 in the short palette, and 200 in the case with 8 bits. 24-bit pixels use no palette
    // and are stored blue first, so the bytes 1, 2, 3 are 0x030201.
    int palette_size;
    uint32_t expected[2][3];  // top row first
  } cases[] = {
      {"1 bit bottom-up", 1, 2, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}, 2, {{RED, GREEN, RED}, {GREEN, RED, GREEN}}},
      {"1 bit top-down", 1, -2, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}, 2, {{GREEN, RED, GREEN}, {RED, GREEN, RED}}},
      {"4 bit", 4, -2, {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0}, 7, {{GREEN, BLUE, WHITE}, {0x111111, 0x222222, 0x333333}}},
      {"4 bit past the palette", 4, -2, {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0}, 4, {{GREEN, BLUE, WHITE}, {0, 0, 0}}},
      {"8 bit bottom-up", 8, 2, {6, 5, 4, 0, 0, 1, 200, 0}, 7, {{RED, GREEN, 0}, {0x333333, 0x222222, 0x111111}}},
      {"24 bit", 24, -2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0},
       0, {{0x030201, 0x060504, 0x090807}, {BLUE, GREEN, RED}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Surface original = noise_surface(8, 6);
    Surface surface = original;
    Canvas canvas = canvas_on(&surface);
    const CanvasDib dib = {3, test.height, test.bpp, test.bits,
                           std::span<const uint32_t>(palette, test.palette_size)};
    // Returns the number of rows, without the sign that the height has for top-down pictures.
    EXPECT_EQ(canvas_draw_dib(&canvas, 2, 1, dib), 2);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
        ASSERT_EQ(pixel(surface, x, y), inside ? test.expected[y - 1][x - 2] : pixel(original, x, y))
            << x << "," << y;
      }
    }
  }
}

TEST_F(CanvasTest, StretchedDibRepeatsEachSourcePixel) {
  const uint8_t bits[] = {0x40, 0, 0, 0, 0x80, 0, 0, 0};  // 2 x 2, bottom-up: top row 1 0, bottom 0 1
  const uint32_t palette[] = {RED, BLUE};
  Surface surface = blank_surface(8, 6);
  Canvas canvas = canvas_on(&surface);
  EXPECT_EQ(canvas_stretch_dib(&canvas, {1, 1, 7, 5}, {2, 2, 1, bits, palette}), 2);
  for (int y = 1; y < 5; ++y) {
    for (int x = 1; x < 7; ++x) {
      // The target is 6 by 4, so each source pixel covers 3 by 2. Index 1 is blue and stands at
      // the top left and bottom right, the two quarters where top and left are equal.
      const bool top = y < 3, left = x < 4;
      ASSERT_EQ(pixel(surface, x, y), top == left ? BLUE : RED) << x << "," << y;
    }
  }
  EXPECT_EQ(pixel(surface, 0, 0), 0u);
  EXPECT_EQ(pixel(surface, 7, 5), 0u);
}

// Part of a picture stretched, as a window onto it: source pixel (x, y) of a 5 x 3 picture of
// 24-bit pixels is the colour x * 16 + y, and columns 1..3, rows 1..2 fill 6 x 2 pixels.
TEST_F(CanvasTest, StretchedDibPartShowsOnlyItsSourcePixels) {
  std::vector<uint8_t> bits(3 * 16, 0);  // rows of 15 bytes padded to 16, bottom-up
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) bits[(2 - y) * 16 + 3 * x] = static_cast<uint8_t>(x * 16 + y);
  Surface surface = blank_surface(10, 4);
  Canvas canvas = canvas_on(&surface);
  // The result is 3, the rows of the whole picture, although only two of them are shown. The last
  // call of this test returns 0, as its source rectangle has no column in common with the picture.
  EXPECT_EQ(canvas_stretch_dib(&canvas, {2, 1, 8, 3}, {5, 3, 24, bits, {}}, {1, 1, 4, 3}), 3);
  for (int x = 2; x < 8; ++x) {
    for (int y = 1; y < 3; ++y) {
      // Two target columns share one source column, beginning with 1. At (7, 2) that is column 3
      // of row 2: 3 * 16 + 2 = 50. The rows are not stretched, and target row and source row
      // happen to have the same number.
      EXPECT_EQ(pixel(surface, x, y), static_cast<uint32_t>((1 + (x - 2) / 2) * 16 + y)) << x << "," << y;
    }
  }
  EXPECT_EQ(pixel(surface, 1, 1), 0u);
  EXPECT_EQ(pixel(surface, 8, 2), 0u);
  // A source rectangle past the picture is cut to it.
  EXPECT_EQ(canvas_stretch_dib(&canvas, {0, 0, 10, 4}, {5, 3, 24, bits, {}}, {7, 0, 9, 3}), 0);
}

TEST_F(CanvasTest, MalformedDibIsRefusedUndrawn) {
  // Sixteen bytes for all the cases. Three pixels of 8 bits take 4 bytes a row with padding, so
  // five rows would need 20.
  const std::vector<uint8_t> bits(16, 0xFF);
  const uint32_t palette[] = {RED, BLUE};
  struct Case {
    const char* name;
    CanvasDib dib;
  } cases[] = {
      {"rows longer than the data", {3, 5, 8, bits, palette}},
      {"16 bits per pixel", {2, 2, 16, bits, palette}},
      {"no width", {0, 2, 8, bits, palette}},
      {"no height", {3, 0, 8, bits, palette}},
      {"most negative height", {3, INT_MIN, 8, bits, palette}},
      {"width beyond any data", {INT_MAX, 1, 24, bits, palette}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Surface original = noise_surface(8, 8);
    Surface surface = original;
    Canvas canvas = canvas_on(&surface);
    // -1 marks a refusal, apart from the 0 given when there is merely nothing to show. INT_MIN has
    // no positive counterpart in an int, and INT_MAX pixels of 24 bits overflow one, so both have
    // to be caught before the row arithmetic goes wrong.
    EXPECT_EQ(canvas_draw_dib(&canvas, 0, 0, test.dib), -1);
    EXPECT_EQ(canvas_stretch_dib(&canvas, {0, 0, 8, 8}, test.dib), -1);
    EXPECT_EQ(count_changed(surface, original), 0);
  }
}

// Pixels and degenerate targets

TEST_F(CanvasTest, PixelsAreSetInsideTheClipAndReadOnTheSurface) {
  Surface surface = blank_surface(10, 10);
  Canvas canvas = canvas_on(&surface);
  canvas.clip = {2, 2, 8, 8};
  canvas.mix = CANVAS_MIX_XOR;  // not used for single pixels
  canvas_set_pixel(&canvas, 3, 4, RED);
  // Setting the same pixel again would clear it if the mix were applied.
  canvas_set_pixel(&canvas, 3, 4, RED);
  canvas_set_pixel(&canvas, 1, 1, RED);
  EXPECT_EQ(canvas_get_pixel(canvas, 3, 4), RED);
  // The clip limits writing, not reading: (1, 1) lies outside it and gives its real colour, black,
  // because the write before was refused. CANVAS_NO_PIXEL is kept for places off the surface.
  EXPECT_EQ(canvas_get_pixel(canvas, 1, 1), 0u);
  EXPECT_EQ(canvas_get_pixel(canvas, -1, 0), CANVAS_NO_PIXEL);
  EXPECT_EQ(canvas_get_pixel(canvas, 0, 10), CANVAS_NO_PIXEL);
}

// Every pixel a drawing changed lies in a run of its row that the surface's ink map marks: a
// reader that passes over the unmarked runs (the printer's bands) loses nothing.
void expect_changes_marked(const Surface& before, const Surface& after, const InkMap& ink) {
  for (int y = 0; y < after.height; ++y) {
    for (int x = 0; x < after.width; ++x) {
      // The test goes one way. A pixel may be painted in the colour it already had, and a run may
      // be marked without a change, but no change may go unmarked.
      if (pixel(before, x, y) == pixel(after, x, y)) continue;
      // A failed assertion leaves this function alone and not the calling test, so a caller that
      // should stop has to ask for it.
      ASSERT_TRUE(ink_marked(ink, y, static_cast<size_t>(x) >> INK_RUN_SHIFT))
          << "changed, unmarked at " << x << "," << y;
    }
  }
}

TEST_F(CanvasTest, EveryDrawingMarksThePixelsItChanges) {
  std::vector<DrawCase> cases = draw_cases();
  CanvasSprite sprite;
  for (int i = 0; i < 32; ++i) {
    sprite.and_mask[i] = 0xF0F0F0F0u >> (i % 4);
    for (int x = 0; x < 32; ++x) sprite.xor_image[i * 32 + x] = (i * 8) << 8 | x * 8;
  }
  Surface offscreen = noise_surface(40, 30, 3);
  static const uint8_t dib_bits[] = {0x1B, 0xE4, 0, 0, 0x6C, 0x93, 0, 0, 0xFF, 0x00, 0, 0};
  static const uint32_t dib_palette[] = {RED, GREEN, BLUE, WHITE};
  CanvasSaveUnder saved;
  {
    Surface source = noise_surface(200, 70, 11);
    // The source is gone when this block ends, so the later restore can work only if the saved
    // pixels are a copy. The noise has another seed than the surface drawn on, so restoring does
    // change pixels.
    canvas_save_under(canvas_on(&source), {130, 20, 170, 60}, &saved);
  }
  // The added shapes are placed far to the right on a surface 200 wide. A marker that always took
  // the first run of a row would pass with shapes near the left edge.
  cases.push_back({"sprite", [&](Canvas* c) { canvas_draw_sprite(c, 150, 30, sprite); }});
  cases.push_back({"blit", [&](Canvas* c) { canvas_blit(c, 140, 20, offscreen, {2, 3, 40, 29}); }});
  cases.push_back({"dib", [&](Canvas* c) { canvas_draw_dib(c, 170, 5, {8, 3, 2, dib_bits, dib_palette}); }});
  cases.push_back({"stretched dib", [&](Canvas* c) {
    canvas_stretch_dib(c, {120, 2, 199, 66}, {8, 3, 2, dib_bits, dib_palette});
  }});
  cases.push_back({"pixel", [&](Canvas* c) { canvas_set_pixel(c, 190, 9, RED); }});
  cases.push_back({"restored save-under", [&](Canvas* c) { canvas_restore_under(c, saved); }});
  cases.push_back({"far text", [&](Canvas* c) {
    c->face = &shared_face();
    canvas_draw_text(c, 150, 40, "ab");
  }});
  const CanvasMix mixes[] = {CANVAS_MIX_COPY, CANVAS_MIX_XOR, CANVAS_MIX_NOT};
  for (const CanvasMix mix : mixes) {
    for (const DrawCase& test : cases) {
      SCOPED_TRACE(std::string(test.name) + " mix " + std::to_string(mix));
      const Surface before = noise_surface(200, 70);
      Surface after = before;
      InkMap ink;
      // The map is sized for the surface and emptied before it is attached, so the marks found
      // afterwards come from this one drawing.
      clear_ink_map(&ink, after.width, after.height);
      after.ink = &ink;
      Canvas canvas = canvas_on(&after);
      canvas.mix = mix;
      test.draw(&canvas);
      expect_changes_marked(before, after, ink);
    }
  }
}

// Seeded shapes of every kind, pen and mix, cut by seeded clips, over a surface many runs wide.
TEST_F(CanvasTest, SeededDrawingsMarkThePixelsTheyChange) {
  // A fixed seed makes the rounds repeatable, and the round in the trace tells which one failed.
  // All the choices draw on this one sequence, so adding or removing a draw changes the shapes of
  // all later rounds.
  uint64_t seed = 2027;
  const auto below = [&](int n) { return static_cast<int>(next_random(&seed) % static_cast<uint32_t>(n)); };
  const CanvasPenStyle styles[] = {CANVAS_PEN_SOLID, CANVAS_PEN_DASH, CANVAS_PEN_DOT};
  const CanvasMix mixes[] = {CANVAS_MIX_COPY, CANVAS_MIX_XOR, CANVAS_MIX_NOT, CANVAS_MIX_MASK};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Surface before = noise_surface(330, 90, static_cast<uint64_t>(round) + 1);
    Surface after = before;
    InkMap ink;
    clear_ink_map(&ink, after.width, after.height);
    after.ink = &ink;
    Canvas canvas = canvas_on(&after);
    canvas.mix = mixes[below(4)];
    // Widths go from 0 to 4 and phases from 0 to 23. Numbers in a braced list are drawn from left
    // to right, as the language lays down.
    canvas.pen = {next_random(&seed) & 0xFFFFFF, below(5), styles[below(3)], below(24)};
    canvas.brush = {below(2) == 0 ? CANVAS_BRUSH_SOLID : CANVAS_BRUSH_HOLLOW,
                    next_random(&seed) & 0xFFFFFF, 0, {}};
    // One round in three has a clip. Its right or bottom may come out smaller than its left or
    // top, and then nothing may be drawn.
    if (below(3) == 0) canvas.clip = {below(330), below(90), below(400), below(120)};
    // Points reach from -45 to 374 across and from -30 to 119 down, beyond the surface of 330 by
    // 90 on all sides, so many shapes are cut by its edges.
    const auto point = [&] { return CanvasPoint{below(420) - 45, below(150) - 30}; };
    const auto box = [&] {
      const CanvasPoint a = point();
      // The sizes can be 0, which gives empty boxes, and are never negative.
      return CanvasRect{a.x, a.y, a.x + below(120), a.y + below(60)};
    };
    const int points = 2 + below(5);
    std::vector<CanvasPoint> path;
    for (int k = 0; k < points; ++k) path.push_back(point());
    switch (below(7)) {
      case 0: canvas_draw_polyline(&canvas, path); break;
      case 1: canvas_draw_polygon(&canvas, path); break;
      case 2: canvas_draw_rect(&canvas, box()); break;
      case 3: canvas_fill_rect(&canvas, box()); break;
      case 4: canvas_draw_ellipse(&canvas, box()); break;
      case 5: canvas_draw_round_rect(&canvas, box(), below(30), below(30)); break;
      default: canvas_draw_arc(&canvas, box(), point(), point()); break;
    }
    expect_changes_marked(before, after, ink);
    // Stops at the first round that fails, as the assertion within the helper does not end this
    // loop.
    if (HasFatalFailure()) return;
  }
}

// A short line marks the runs it crosses and no other: the reader is spared the rest.
TEST_F(CanvasTest, ALineMarksOnlyTheRunsItCrosses) {
  Surface surface = blank_surface(300, 20);
  InkMap ink;
  clear_ink_map(&ink, surface.width, surface.height);
  surface.ink = &ink;
  Canvas canvas = canvas_on(&surface);
  canvas.pen = {RED, 1, CANVAS_PEN_SOLID, 0};
  canvas_draw_line(&canvas, 140, 5, 150, 8);
  for (int y = 0; y < surface.height; ++y) {
    for (size_t run = 0; run * INK_RUN_PIXELS < 300; ++run) {
      // Columns 140 to 149 all lie in run 2, and the line passes through rows 5 to 8. Here the
      // marks have to match exactly in both directions, where the tests above would accept a map
      // marked all over.
      EXPECT_EQ(ink_marked(ink, y, run), run == 2 && y >= 5 && y <= 8) << run << "," << y;
    }
  }
}

TEST_F(CanvasTest, NothingIsDrawnWithoutASurface) {
  Surface empty;
  Surface unsized;
  unsized.width = 50;  // pixels never allocated
  unsized.height = 50;
  // Three ways to have nothing to draw on: no surface, one of no size, and one whose size is set
  // without any pixels behind it. The last would pass a check of the width alone. The cast gives
  // the list one element type.
  for (Surface* target : {static_cast<Surface*>(nullptr), &empty, &unsized}) {
    Canvas canvas = canvas_on(target);
    canvas.face = &shared_face();
    for (const DrawCase& test : draw_cases()) test.draw(&canvas);
    canvas_set_pixel(&canvas, 0, 0, RED);
    EXPECT_EQ(canvas_get_pixel(canvas, 0, 0), CANVAS_NO_PIXEL);
    CanvasSaveUnder save;
    canvas_save_under(canvas, {0, 0, 10, 10}, &save);
    canvas_restore_under(&canvas, save);
    // Saving from nothing leaves an empty picture, and restoring that has to be harmless too.
    EXPECT_EQ(save.pixels.width, 0);
  }
  EXPECT_TRUE(unsized.pixels.empty());
}

}  // namespace

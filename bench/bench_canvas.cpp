// Times the canvas where the program leans on it hardest: a full 1920 x 1080 screen of text in
// the 10 x 20 face (192 x 54 cells), drawn as whole rows and as short colour runs (goal: within
// a frame, 16 ms, each way, for the whole screen is drawn again at a page's redraw), and 10,000
// XOR line segments such as rubber bands and grids produce, against cairo (the library the
// program prints with) drawing the same segments on a surface of the same size, one pixel wide
// without smoothing, each mixed into the picture by difference (goal: ours at or under cairo's
// time). Each figure is the median of its runs; exits 2 when a goal is missed.
// Usage: bench_canvas [font file]; without one, the built interface font is used when present,
// else a face of pseudo-random glyphs of the same size.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <cairo.h>

#include "bench/bench_goal.h"
#include "platform/canvas.h"
#include "platform/font.h"

namespace {

constexpr int SCREEN_WIDTH = 1920;
constexpr int SCREEN_HEIGHT = 1080;

uint32_t next_random(uint64_t* state) {
  *state = *state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<uint32_t>(*state >> 33);
}

FontFace synthetic_face() {
  FontFace face;
  face.name = "synthetic10x20";
  face.cell_width = 10;
  face.cell_height = 20;
  face.bytes_per_row = 2;
  face.bits.resize(256 * 20 * 2);
  uint64_t seed = 1;
  for (uint8_t& byte : face.bits) byte = static_cast<uint8_t>(next_random(&seed));
  return face;
}

// The 10 x 20 face of the font file, or a synthetic one; says which.
FontFace choose_face(const std::string& path) {
  if (std::filesystem::exists(path)) {
    BitmapFont font;
    std::string error;
    if (font_load(path, &font, &error)) {
      if (const FontFace* face = font_find_face(font, "qx10x20")) {
        std::printf("face: qx10x20 from %s\n", path.c_str());
        return *face;
      }
      std::printf("%s has no qx10x20\n", path.c_str());
    } else {
      std::printf("%s: %s\n", path.c_str(), error.c_str());
    }
  }
  std::printf("face: synthetic 10x20\n");
  return synthetic_face();
}

constexpr double FRAME_MS = 16.0;

template <class Draw>
double milliseconds_per_call(int repeats, Draw&& draw) {
  draw();  // warm caches and the glyph expansion
  return median_ms(repeats, draw);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path =
      argc > 1 ? argv[1] : std::string(BRENVIK_PROGRAM_DIR) + "/Q5_FONT.FON";
  const FontFace face = choose_face(path);
  Surface screen;
  surface_resize(&screen, SCREEN_WIDTH, SCREEN_HEIGHT);
  Canvas canvas;
  canvas_init(&canvas, &screen);
  canvas.face = &face;

  const int columns = SCREEN_WIDTH / face.cell_width;
  const int rows = SCREEN_HEIGHT / face.cell_height;
  std::vector<std::string> lines(rows);
  uint64_t seed = 2;
  for (std::string& line : lines) {
    for (int c = 0; c < columns; ++c) line += static_cast<char>(32 + next_random(&seed) % 224);
  }
  const uint32_t colours[4] = {0x000000, 0x0000C0, 0xC00000, 0x008000};

  auto whole_rows = [&] {
    for (int r = 0; r < rows; ++r) {
      canvas.text_colour = colours[r & 3];
      canvas_draw_text(&canvas, 0, r * face.cell_height, lines[r]);
    }
  };
  auto colour_runs = [&] {  // runs of 8 cells, as coloured menus and forms are drawn
    for (int r = 0; r < rows; ++r) {
      const std::string_view line = lines[r];
      for (int c = 0; c < columns; c += 8) {
        canvas.text_colour = colours[(c / 8) & 3];
        canvas_draw_text(&canvas, c * face.cell_width, r * face.cell_height, line.substr(c, 8));
      }
    }
  };
  std::printf("screen %dx%d, %d x %d cells of %dx%d\n", SCREEN_WIDTH, SCREEN_HEIGHT, columns, rows,
              face.cell_width, face.cell_height);
  bool met = true;
  const auto text_goal = [&met](const char* what, double ms) {
    met = met && ms < FRAME_MS;
    std::printf("%s %.3f ms per screen (goal %.0f ms)\n", what, ms, FRAME_MS);
  };
  canvas.text_opaque = true;
  text_goal("text opaque, whole rows:     ", milliseconds_per_call(200, whole_rows));
  text_goal("text opaque, 8-cell runs:    ", milliseconds_per_call(200, colour_runs));
  canvas.text_opaque = false;
  text_goal("text transparent, whole rows:", milliseconds_per_call(200, whole_rows));

  struct Segment {
    int x1, y1, x2, y2;
  };
  std::vector<Segment> segments(10000);
  for (Segment& s : segments) {
    s = {static_cast<int>(next_random(&seed) % SCREEN_WIDTH), static_cast<int>(next_random(&seed) % SCREEN_HEIGHT),
         static_cast<int>(next_random(&seed) % SCREEN_WIDTH), static_cast<int>(next_random(&seed) % SCREEN_HEIGHT)};
  }
  double pixels = 0;
  for (const Segment& s : segments) pixels += std::max(std::abs(s.x2 - s.x1), std::abs(s.y2 - s.y1));
  canvas.mix = CANVAS_MIX_XOR;
  canvas.pen = {0xFF0000, 1, CANVAS_PEN_SOLID, 0};
  auto xor_lines = [&] {
    for (const Segment& s : segments) canvas_draw_line(&canvas, s.x1, s.y1, s.x2, s.y2);
  };
  // Cairo on a surface of the same size: each segment mixed in by difference as it is drawn.
  cairo_surface_t* peer_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, SCREEN_WIDTH, SCREEN_HEIGHT);
  cairo_t* peer = cairo_create(peer_surface);
  cairo_set_antialias(peer, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(peer, 1.0);
  cairo_set_operator(peer, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(peer, 1.0, 0.0, 0.0);
  auto peer_lines = [&] {
    for (const Segment& s : segments) {
      cairo_move_to(peer, s.x1 + 0.5, s.y1 + 0.5);
      cairo_line_to(peer, s.x2 + 0.5, s.y2 + 0.5);
      cairo_stroke(peer);
    }
    cairo_surface_flush(peer_surface);
  };
  xor_lines();
  peer_lines();
  const PairTimes drawn = time_pair(9, xor_lines, peer_lines);
  cairo_destroy(peer);
  cairo_surface_destroy(peer_surface);
  met = met && drawn.ratio <= 1.0;
  std::printf("10000 XOR lines (%.0f pixels): %.3f ms; cairo %.3f ms; ratio %.2f (goal <= 1)\n",
              pixels, drawn.ours_ms, drawn.peer_ms, drawn.ratio);
  canvas.pen.style = CANVAS_PEN_DOT;
  std::printf("10000 dotted XOR lines:        %.3f ms\n", milliseconds_per_call(20, xor_lines));
  return report_verdict(true, met,
                        "a screen of text under %.0f ms each way, the XOR lines at most cairo's "
                        "time",
                        FRAME_MS);
}

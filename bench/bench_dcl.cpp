// Times the imploded-data decoder on picture-like data: a 640 x 480 8-bit picture (larger than
// any interface picture) and a 128 x 96 utility button, decoded from memory and drawn on a
// screen surface, against Debian's dynamite library decoding the same streams from memory in
// this process (loaded at run time, so that the bench builds without it), the two taking turns,
// each judged by this thread's CPU time. Then every picture of
// the shipped picture file, drawn as the program draws it (read from the file, decoded, drawn),
// against the library on the same pixel streams, and the largest picture's time alone (goal:
// under 2 ms). Goal beside it: ours, decoding and drawing, at or under the library's time for
// its decoding alone, on each stream and on all the pictures. Exits 2 when a goal is missed, 1
// when the library is missing or refused a stream.
// Usage: bench_dcl
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_goal.h"
#include "platform/canvas.h"
#include "screen/display_mode.h"
#include "screen/picture_file.h"
#include "screen/text_output.h"
#include "store/dcl_explode.h"
#include "store/dcl_implode.h"

namespace {

// Turns of each side on a stream; a figure is the median turn.
constexpr int TURNS = 5;

std::vector<uint8_t> picture_rows(int width, int height) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int dx = x - width / 2;
      const int dy = y - height / 2;
      const bool inside = dx * dx + dy * dy < width * height / 6;
      rows.push_back(static_cast<uint8_t>(inside ? 120 + (x / 5 + y / 7) % 9 : (x / 32) % 4));
    }
  }
  return rows;
}

// The library's one entry point, as its header declares it: it pulls the packed bytes through
// the reader and pushes the unpacked ones through the writer; 0 is success.
using DynamiteReader = size_t (*)(void* buffer, size_t size, void* cookie);
using DynamiteWriter = size_t (*)(void* buffer, size_t size, void* cookie);
using DynamiteExplode = int (*)(DynamiteReader reader, DynamiteWriter writer, void* cookie);

DynamiteExplode dynamite_explode_entry() {
  static DynamiteExplode entry = [] {
    void* library = dlopen("libdynamite.so.0", RTLD_NOW);
    return library == nullptr
               ? nullptr
               : reinterpret_cast<DynamiteExplode>(dlsym(library, "dynamite_explode"));
  }();
  return entry;
}

struct DynamiteStreams {
  const std::vector<uint8_t>* in = nullptr;
  size_t at = 0;
  std::vector<uint8_t> out;
};

size_t dynamite_read(void* buffer, size_t size, void* cookie) {
  auto* s = static_cast<DynamiteStreams*>(cookie);
  const size_t n = std::min(size, s->in->size() - s->at);
  std::memcpy(buffer, s->in->data() + s->at, n);
  s->at += n;
  return n;
}

size_t dynamite_write(void* buffer, size_t size, void* cookie) {
  auto* s = static_cast<DynamiteStreams*>(cookie);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  s->out.insert(s->out.end(), bytes, bytes + size);
  return size;
}

// Ours (`ours_once`, one decode as the program does it) against the library unpacking `packed`
// from memory into memory, taking turns of `runs` calls each: the medians of the CPU time a call
// of this thread (a wait on a loaded machine is mostly other work's turns). The library's side is
// negative when it is missing or refused the stream.
PairTimes time_against_library(int runs, const std::function<void()>& ours_once,
                               const std::vector<uint8_t>& packed) {
  const DynamiteExplode explode = dynamite_explode_entry();
  bool refused = explode == nullptr;
  DynamiteStreams streams;
  streams.in = &packed;
  streams.out.reserve(size_t{1} << 20);
  PairTimes t = cpu_time_pair(
      TURNS,
      [&] {
        for (int i = 0; i < runs; ++i) ours_once();
      },
      [&] {
        for (int i = 0; i < runs && !refused; ++i) {
          streams.at = 0;
          streams.out.clear();
          refused = explode(dynamite_read, dynamite_write, &streams) != 0;
        }
      });
  t.ours_ms /= runs;
  t.peer_ms = refused ? -1.0 : t.peer_ms / runs;
  t.ratio = t.peer_ms > 0.0 ? t.ours_ms / t.peer_ms : 0.0;
  return t;
}

// The imploded pixel stream of picture n of the open picture file; empty when it has none.
std::vector<uint8_t> pixel_stream(int n) {
  const PictureFile& file = g_picture_file;
  const uint32_t start = file.offsets[static_cast<size_t>(n)];
  const uint32_t end = file.offsets[static_cast<size_t>(n) + 1];
  std::vector<uint8_t> bytes(end - start);
  std::ifstream in(file.path, std::ios::binary);
  in.seekg(start);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  PictureEntry entry;
  if (!in || check_picture_entry(bytes.data(), bytes.size(), bytes.size(), &entry) != PICTURE_ENTRY_OK) {
    return {};
  }
  return std::vector<uint8_t>(bytes.begin() + static_cast<long>(entry.data_offset), bytes.end());
}

// False when the pictures could not be timed; *met false when a goal was missed.
bool shipped_pictures(bool* met) {
  if (!open_picture_file(BRENVIK_PROGRAM_DIR "/KR_IMAGE.KR5")) {
    std::printf("no picture file in %s\n", BRENVIK_PROGRAM_DIR);
    return false;
  }
  Surface screen;
  surface_resize(&screen, 1920, 1080);
  set_screen_canvas(&screen);
  g_display.screen_width = 1919;
  g_display.screen_height = 1079;
  double ours = 0;
  double theirs = 0;
  double largest_ms = 0;
  int largest = -1;
  int largest_area = 0;
  int pictures = 0;
  for (int n = 0; n <= g_picture_file.count; ++n) {
    int height = 0;
    int width = 0;
    if (picture_size(n, &height, &width) != 0) continue;
    constexpr int RUNS = 50;
    const PairTimes t =
        time_against_library(RUNS, [n] { draw_picture(-n, 0, 0); }, pixel_stream(n));
    const double ms = t.ours_ms, dynamite = t.peer_ms;
    if (dynamite < 0) {
      std::printf("the dynamite library is not installed or refused picture %d\n", n);
      return false;
    }
    ours += ms;
    theirs += dynamite;
    ++pictures;
    if (width * height > largest_area) {
      largest_area = width * height;
      largest = n;
      largest_ms = ms;
    }
  }
  std::printf("%d shipped pictures: read, decoded and drawn %.3f ms in all; the dynamite library "
              "%.3f ms (decoding only); "
              "ratio %.3f\n", pictures, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
  constexpr int WAIT_RUNS = 50;
  const double largest_wait_ms =
      largest < 0 ? 0.0
                  : median_ms(TURNS, [&] {
                      for (int i = 0; i < WAIT_RUNS; ++i) draw_picture(-largest, 0, 0);
                    }) / WAIT_RUNS;
  std::printf("the largest, picture %d (%d pixels): %.3f ms CPU (goal: under 2 ms), wait %.3f ms\n",
              largest, largest_area, largest_ms, largest_wait_ms);
  set_screen_canvas(nullptr);
  open_picture_file(nullptr);
  if (largest < 0) return false;
  *met = *met && largest_ms < 2.0 && ours <= theirs;
  return true;
}

}  // namespace

int main() {
  struct Case {
    const char* name;
    int width;
    int height;
  };
  bool ran = true, met = true;
  for (const Case c : {Case{"640 x 480", 640, 480}, Case{"128 x 96", 128, 96}}) {
    const std::vector<uint8_t> rows = picture_rows(c.width, c.height);
    const std::vector<uint8_t> packed = dcl_implode(rows, 0, 6);
    auto work = make_dcl_work_area();
    Surface surface;
    surface_resize(&surface, 1920, 1080);
    Canvas canvas;
    canvas_init(&canvas, &surface);
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
    std::vector<uint8_t> out;
    const PairTimes t = time_against_library(
        40,
        [&] {
          dcl_expand_bytes(packed.data(), packed.size(), out, size_t{1} << 26, *work);
          CanvasDib dib;
          dib.width = c.width;
          dib.height = c.height;
          dib.bits_per_pixel = 8;
          dib.bits = out;
          dib.palette = palette;
          canvas_draw_dib(&canvas, 10, 10, dib);
        },
        packed);
    const double ours = t.ours_ms, theirs = t.peer_ms;
    std::printf("%-10s %7zu -> %6zu bytes: decoded and drawn %.3f ms; the dynamite library %.3f "
                "ms (decoding only, from memory); ratio %.3f (CPU)\n",
                c.name, rows.size(), packed.size(), ours, theirs,
                theirs > 0 ? ours / theirs : 0.0);
    ran = ran && theirs > 0;
    met = met && ours <= theirs;
  }
  ran = shipped_pictures(&met) && ran;
  return report_verdict(ran, met,
                        "ours at or under the library's time on every stream, the largest "
                        "picture under 2 ms");
}

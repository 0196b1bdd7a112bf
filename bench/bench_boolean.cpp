// Times the contour boolean engine against an outside polygon clipper on the same job: 200
// overlapping circles of radius 1 along a spiral, unioned into one contour by one call per
// circle (the result of each call is the next call's first contour). The engine gets the
// circles as circles and keeps arcs; the clipper gets them flattened to chords, used as its
// users use it: at a sagitta of 0.01 mm (as the pocket and ring benches give it) and at 0.001,
// where its area comes as near ours as the engine's own tolerance; and both ways, one call per
// circle and one call for all 200. Prints the times, the ratios (ours / the clipper's) and the
// areas and sizes of the results as a check that both did the same work, and each area's error
// against the exact union, worked out here on its own from the circles (the arcs of each circle
// that no other circle covers). The goal: ours at or under the clipper's time on the same work
// done the same way (one call per circle, flattened as the CAM benches give it, 0.01 mm), with an
// area no further from the exact one than the clipper's; the other ways are printed beside it.
// Exits 1 when a call of ours failed, 2 when the goal is missed.
// Usage: bench_boolean [rounds]; the median of the rounds (default 5) is reported, the two sides
// taking turns.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <polyclipping/clipper.hpp>
#include <utility>
#include <vector>

#include "bench/bench_goal.h"
#include "geometry/contour_boolean.h"
#include "geometry/contour_kernel.h"
#include "geometry/contour_network.h"

namespace {

constexpr int BENCH_CIRCLES = 200;
constexpr double BENCH_RADIUS = 1.0;
constexpr double SAGITTA_AS_USED = 0.01;    // the clipper's flattening as the CAM benches give it
constexpr double SAGITTA_AS_EXACT = 0.001;  // its flattening whose area comes near ours
constexpr double BENCH_SCALE = 1e6;      // clipper integer units per unit

struct Circle {
  double x, y;
};

// Centres 0.8 apart along an Archimedean spiral whose turns lie 2.5 apart: every circle
// overlaps the one before it, the turns never touch, so the union stays one contour.
std::vector<Circle> spiral_circles() {
  std::vector<Circle> circles;
  const double start = 3.0, growth = 2.5 / (2.0 * std::numbers::pi);
  double angle = 0.0;
  for (int k = 0; k < BENCH_CIRCLES; ++k) {
    const double r = start + growth * angle;
    circles.push_back({r * std::cos(angle), r * std::sin(angle)});
    angle += 0.8 / r;
  }
  return circles;
}

// The exact area of the union of the circles, by the boundary integral of x dy - y dx over
// the arcs of each circle that lie inside no other circle (each run counter-clockwise about its
// own centre, which is the union's boundary run with the union on its left, holes included).
double exact_union_area(const std::vector<Circle>& circles) {
  const double r = BENCH_RADIUS, two_pi = 2.0 * std::numbers::pi;
  double twice_area = 0.0;
  for (size_t k = 0; k < circles.size(); ++k) {
    // The covered bearings, as intervals in [0, 2pi) (one that wraps is split in two).
    std::vector<std::pair<double, double>> covered;
    for (size_t j = 0; j < circles.size(); ++j) {
      const double dx = circles[j].x - circles[k].x, dy = circles[j].y - circles[k].y;
      const double d = std::hypot(dx, dy);
      if (j == k || !(d < 2.0 * r)) continue;
      const double middle = std::atan2(dy, dx), half = std::acos(d / (2.0 * r));
      double low = std::fmod(middle - half + 2.0 * two_pi, two_pi), high = low + 2.0 * half;
      if (high <= two_pi) {
        covered.emplace_back(low, high);
      } else {
        covered.emplace_back(low, two_pi);
        covered.emplace_back(0.0, high - two_pi);
      }
    }
    std::sort(covered.begin(), covered.end());
    const auto add_arc = [&](double from, double to) {
      if (!(to > from)) return;
      twice_area += r * r * (to - from) + circles[k].x * r * (std::sin(to) - std::sin(from)) -
                    circles[k].y * r * (std::cos(to) - std::cos(from));
    };
    double open = 0.0;  // bearings below this are covered or counted
    for (const auto& [low, high] : covered) {
      add_arc(open, low);
      open = std::max(open, high);
    }
    add_arc(open, two_pi);
  }
  return 0.5 * twice_area;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- ours ----

struct OurResult {
  double seconds;
  double area;
  size_t links;
  int failures;
};

double loop_area(const ContourNetwork& net, int32_t first, int32_t last) {
  double area = 0.0;
  for (int32_t k = first; k <= last; ++k) {
    const ContourLink& l = net.links[k];
    const ContourNode& s = net.nodes[l.start_node];
    const ContourNode& e = net.nodes[l.end_node];
    area += 0.5 * (s.x * e.y - e.x * s.y);
    if (l.kind != SEGMENT_ARC) continue;
    const ContourNode& c = net.nodes[l.centre_node];
    double sweep = std::atan2(e.y - c.y, e.x - c.x) - std::atan2(s.y - c.y, s.x - c.x);
    if (l.direction == CONTOUR_CLOCKWISE) {
      while (sweep > 0.0) sweep -= 2.0 * std::numbers::pi;
    } else {
      while (sweep < 0.0) sweep += 2.0 * std::numbers::pi;
    }
    area += 0.5 * l.radius * l.radius * (sweep - std::sin(sweep));
  }
  return area;
}

OurResult run_ours(const std::vector<Circle>& circles) {
  OurResult result{0.0, 0.0, 0, 0};
  const auto start = std::chrono::steady_clock::now();
  // The input arrays: the union so far as contour A, the next circle as contour B.
  std::vector<ContourLink> links;
  std::vector<ContourNode> nodes;
  ContourNetwork sum, out;
  for (size_t k = 0; k < circles.size(); ++k) {
    const int32_t first_b = k == 0 ? 0 : sum.lasts[0] - sum.firsts[0] + 1;
    links.assign(sum.links.begin() + (k == 0 ? 0 : sum.firsts[0]),
                 sum.links.begin() + (k == 0 ? 0 : sum.lasts[0] + 1));
    nodes.assign(sum.nodes.begin(), sum.nodes.end());
    ContourLink circle;
    circle.kind = SEGMENT_CIRCLE;
    circle.radius = BENCH_RADIUS;
    circle.centre_node = circle.start_node = circle.end_node = static_cast<int32_t>(nodes.size());
    nodes.push_back({circles[k].x, circles[k].y});
    links.push_back(circle);
    if (k == 0) {
      const int32_t zero = 0;
      build_contour_network(links.data(), nodes.data(), &zero, &zero, 1, &sum, CONTOUR_CLOCKWISE,
                            1);
      continue;
    }
    const int32_t loops = combine_contours(links.data(), nodes.data(), 0, first_b - 1, first_b,
                                           first_b, &out, BOOLEAN_UNION, 1);
    if (loops != 1) {
      ++result.failures;
      continue;
    }
    std::swap(sum, out);
  }
  result.seconds = seconds_since(start);
  result.area = std::fabs(loop_area(sum, sum.firsts[0], sum.lasts[0]));
  result.links = static_cast<size_t>(sum.lasts[0] - sum.firsts[0] + 1);
  return result;
}

// ---- the clipper's ----

struct ClipperResult {
  double seconds;
  double area;
  size_t points;
  size_t paths;
};

ClipperLib::Path flattened_circle(const Circle& c, double sagitta) {
  const double step = 2.0 * std::acos(1.0 - sagitta / BENCH_RADIUS);
  const int n = static_cast<int>(std::ceil(2.0 * std::numbers::pi / step));
  ClipperLib::Path path;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    path.emplace_back(std::llround((c.x + BENCH_RADIUS * std::cos(a)) * BENCH_SCALE),
                      std::llround((c.y + BENCH_RADIUS * std::sin(a)) * BENCH_SCALE));
  }
  return path;
}

// One call per circle, as ours, or one call for all of them.
ClipperResult run_clipper(const std::vector<Circle>& circles, double sagitta, bool one_call) {
  std::vector<ClipperLib::Path> flat;
  for (const Circle& c : circles) flat.push_back(flattened_circle(c, sagitta));
  ClipperResult result{0.0, 0.0, 0, 0};
  const auto start = std::chrono::steady_clock::now();
  ClipperLib::Paths sum = {flat[0]};
  if (one_call) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(flat, ClipperLib::ptSubject, true);
    clipper.Execute(ClipperLib::ctUnion, sum, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  }
  for (size_t k = 1; !one_call && k < flat.size(); ++k) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(sum, ClipperLib::ptSubject, true);
    clipper.AddPath(flat[k], ClipperLib::ptClip, true);
    ClipperLib::Paths next;
    clipper.Execute(ClipperLib::ctUnion, next, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    sum.swap(next);
  }
  result.seconds = seconds_since(start);
  for (const ClipperLib::Path& p : sum) {
    result.area += ClipperLib::Area(p);
    result.points += p.size();
  }
  result.area = std::fabs(result.area) / (BENCH_SCALE * BENCH_SCALE);
  result.paths = sum.size();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::vector<Circle> circles = spiral_circles();
  struct Peer {
    double sagitta;
    bool one_call;
    ClipperResult best;
  };
  Peer peers[4] = {{SAGITTA_AS_USED, false, {}}, {SAGITTA_AS_EXACT, false, {}},
                   {SAGITTA_AS_USED, true, {}}, {SAGITTA_AS_EXACT, true, {}}};
  OurResult ours = run_ours(circles);
  std::vector<double> our_seconds;
  std::vector<std::vector<double>> peer_seconds(4);
  for (int round = 0; round < rounds; ++round) {
    ours = run_ours(circles);
    our_seconds.push_back(ours.seconds);
    for (size_t k = 0; k < 4; ++k) {
      peers[k].best = run_clipper(circles, peers[k].sagitta, peers[k].one_call);
      peer_seconds[k].push_back(peers[k].best.seconds);
    }
  }
  ours.seconds = median_of(our_seconds);
  for (size_t k = 0; k < 4; ++k) peers[k].best.seconds = median_of(peer_seconds[k]);
  const double exact = exact_union_area(circles);
  const auto error = [exact](double area) { return (area / exact - 1.0) * 100.0; };
  std::printf("union of %d circles, median of %d rounds; exact area %.6f\n", BENCH_CIRCLES, rounds,
              exact);
  std::printf("  boolean engine, one call per circle: %9.3f ms  area %.6f (%+.1e %% of exact)  "
              "%zu links (arcs)  %d failed calls\n",
              ours.seconds * 1e3, ours.area, error(ours.area), ours.links, ours.failures);
  for (const Peer& p : peers) {
    std::printf("  polygon clipper, %s, sagitta %.3f: %9.3f ms  area %.6f (%+.5f %% of exact)  "
                "%zu points in %zu paths; ratio ours / clipper %.2f\n",
                p.one_call ? "one call for all " : "one call per circle", p.sagitta,
                p.best.seconds * 1e3, p.best.area, error(p.best.area), p.best.points, p.best.paths,
                ours.seconds / p.best.seconds);
  }
  const double ratio = ours.seconds / peers[0].best.seconds;
  const bool as_near = std::fabs(ours.area - exact) <= std::fabs(peers[0].best.area - exact);
  const bool met = ratio <= 1.0 && as_near;
  return report_verdict(ours.failures == 0, met,
                        "ours at or under the clipper's time, one call per circle at sagitta "
                        "%.3f, with an area as near the exact one; ratio %.2f, area error %.1e %% "
                        "against %.1e %%",
                        SAGITTA_AS_USED, ratio, std::fabs(error(ours.area)),
                        std::fabs(error(peers[0].best.area)));
}

// The import benches' drawing: a DXF file of about 20 MB, 30,000 entities (item ids are 16-bit),
// a third each LINE, ARC and LWPOLYLINE of 50 vertices, in a grid of 200 across.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

constexpr int BENCH_DXF_ENTITIES = 30000;
constexpr int BENCH_DXF_POLYLINE_VERTICES = 50;

// Writes the drawing to `path`; false when it could not be written whole.
inline bool write_bench_dxf_drawing(const std::string& path) {
  std::ofstream out(path);
  out << "0\nSECTION\n2\nENTITIES\n";
  char text[160];
  for (int k = 0; k < BENCH_DXF_ENTITIES; ++k) {
    const double x = (k % 200) * 5.123456, y = (k / 200) * 5.654321;
    if (k % 3 == 0) {
      std::snprintf(text, sizeof text, "0\nLINE\n8\ncut\n10\n%.6f\n20\n%.6f\n11\n%.6f\n21\n%.6f\n", x, y,
                    x + 3.3, y + 1.1);
      out << text;
    } else if (k % 3 == 1) {
      std::snprintf(text, sizeof text, "0\nARC\n8\ncut\n10\n%.6f\n20\n%.6f\n40\n1.75\n50\n15.5\n51\n290.25\n",
                    x, y);
      out << text;
    } else {
      out << "0\nLWPOLYLINE\n8\npocket\n90\n" << BENCH_DXF_POLYLINE_VERTICES << "\n70\n1\n";
      for (int v = 0; v < BENCH_DXF_POLYLINE_VERTICES; ++v) {
        std::snprintf(text, sizeof text, "10\n%.6f\n20\n%.6f\n42\n%.6f\n", x + v * 0.05123, y + (v % 2) * 0.7311,
                      v % 5 == 0 ? 0.25 : 0.0);
        out << text;
      }
    }
  }
  out << "0\nENDSEC\n0\nEOF\n";
  out.close();
  return static_cast<bool>(out);
}

// What the tests of the command-line tools share: a path quoted for bash, a built tool's command,
// an output as it is compared, and the inputs the tools read (a drawing, a text, a picture and a
// staircase design), written into a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "print/stairs_params.h"
#include "records/cam_params.h"
#include "tests/support/staircase_tools.h"
#include "tests/support/test_folder.h"

// `path` in single quotes for bash.
inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The command of a built tool, quoted.
inline std::string tool(const char* name) {
  return quoted(std::filesystem::path(BRENVIK_PROGRAM_DIR) / name);
}

// An output as it is compared: a PDF without the moment it was made.
inline std::string comparable(const std::string& bytes) {
  std::string out;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    end = end == std::string::npos ? bytes.size() : end + 1;
    const std::string line = bytes.substr(at, end - at);
    if (line.find("/CreationDate") == std::string::npos &&
        line.find("/ModDate") == std::string::npos)
      out += line;
    at = end;
  }
  return out;
}

// A 2 x 2 picture, 24 bits, 100 pixels per inch stated.
inline std::string small_bmp() {
  std::string b = "BM";
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
  };
  auto u16 = [&b](uint16_t v) {
    b += static_cast<char>(v);
    b += static_cast<char>(v >> 8);
  };
  u32(54 + 16);
  u32(0);
  u32(54);
  u32(40);
  u32(2);
  u32(2);
  u16(1);
  u16(24);
  u32(0);
  u32(16);
  u32(3937);
  u32(3937);
  u32(0);
  u32(0);
  for (int row = 0; row < 2; ++row) b += std::string("\x10\x20\x30\xF0\xE0\xD0\0\0", 8);
  return b;
}

// Writes into `in` the inputs the tools read: drawing.dxf (a line and a circle), notes.txt (a
// short NC program), picture.bmp and stairs.str (a housed metric staircase of eight treads).
inline void write_tool_inputs(const std::filesystem::path& in) {
  write_file_bytes((in / "drawing.dxf").string(),
                   "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n10\n"
                   "0\nCIRCLE\n8\n0\n10\n5\n20\n5\n40\n2\n0\nENDSEC\n0\nEOF\n");
  write_file_bytes((in / "notes.txt").string(), "G0 X1 Y1\nG1 Z-0.1 F100\nM30\n");
  write_file_bytes((in / "picture.bmp").string(), small_bmp());
  StairsParams p;
  set_builtin_stairs_defaults(STAIRS_KIND_HOUSED | STAIRS_METRIC, &p);
  number_staircase_tools_as_the_table(&p);
  p.total_rise = 1400;
  p.tread_count = 8;
  p.rise = static_cast<float>(1400.0 / 9);
  p.run = static_cast<float>(p.rise / std::tan(static_cast<double>(p.pitch_angle)));
  p.housing_cam.operation = CAM_OP_SPIRAL_POCKET;
  p.housing_cam.machining_group = 10;
  p.outline_cam.operation = CAM_OP_CONTOUR_OUTSIDE;
  p.outline_cam.machining_group = 20;
  reset_stairs_state();
  g_stairs.params = p;
  g_stairs.left_flags = g_stairs.right_flags = STAIRS_BOX_CHECKED;
  ASSERT_TRUE(stairs_write_file((in / "stairs.str").string()));
}

// A tool in one output mode: its command line for an output, and the input it reads.
struct ToolMode {
  const char* name;
  const char* extension;  // of its outputs
  std::function<std::string(const std::string& out)> line;
  std::filesystem::path input;  // an input of the run, offered as its output
};

// Every tool and output mode that writes a file, reading the inputs write_tool_inputs wrote
// into `in` and the job and program made of them there (job.job, program.nc).
inline std::vector<ToolMode> tool_modes(const std::filesystem::path& in) {
  const std::string job = quoted(in / "job.job");
  return {
      {"brenvik-nc", "nc",
       [=](const std::string& out) { return tool("brenvik-nc") + " " + job + " " + out; },
       in / "job.job"},
      {"brenvik-nc --dxf", "dxf",
       [=](const std::string& out) { return tool("brenvik-nc") + " --dxf " + job + " " + out; },
       in / "job.job"},
      {"brenvik-nc --proof", "v3d",
       [=](const std::string& out) {
         return tool("brenvik-nc") + " --proof " + job + " " + quoted(in / "program.nc") + " " +
                out;
       },
       in / "program.nc"},
      {"brenvik-import", "job",
       [=](const std::string& out) {
         return tool("brenvik-import") + " " + quoted(in / "drawing.dxf") + " " + out;
       },
       in / "drawing.dxf"},
      {"brenvik-stairs", "job",
       [=](const std::string& out) {
         return tool("brenvik-stairs") + " " + quoted(in / "stairs.str") + " " + out;
       },
       in / "stairs.str"},
      {"brenvik-image", "bmp",
       [=](const std::string& out) {
         return tool("brenvik-image") + " " + quoted(in / "picture.bmp") + " " + out;
       },
       in / "picture.bmp"},
      // A TIFF is made in memory and written whole: a stream takes it as a file does.
      {"brenvik-image tif", "tif",
       [=](const std::string& out) {
         return tool("brenvik-image") + " " + quoted(in / "picture.bmp") + " " + out;
       },
       in / "picture.bmp"},
      {"brenvik-image pcx", "pcx",
       [=](const std::string& out) {
         return tool("brenvik-image") + " " + quoted(in / "picture.bmp") + " " + out;
       },
       in / "picture.bmp"},
      {"brenvik-print --text", "pdf",
       [=](const std::string& out) {
         return tool("brenvik-print") + " --text " + quoted(in / "notes.txt") + " " + out;
       },
       in / "notes.txt"},
      {"brenvik-print --drawing", "pdf",
       [=](const std::string& out) {
         return tool("brenvik-print") + " --drawing " + job + " " + out;
       },
       in / "job.job"},
      {"block exploder", "dxf",
       [=](const std::string& out) {
         return tool("KR_X_DXF.EXE") + " " + quoted(in / "drawing.dxf") + " " + out;
       },
       in / "drawing.dxf"},
  };
}

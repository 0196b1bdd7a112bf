// Cairo and CUPS, with the forty-odd libraries under them, are loaded when a run first prints,
// not at its start: a process that never prints (most runs of the program, every tool, nearly
// every test) maps neither, and a print still makes its whole PDF once they are loaded. Each
// test runs in a process of its own under CTest; this one must start in a process that has not
// printed yet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/printing.h"
#include "tests/support/test_folder.h"

namespace {

// Whether a shared library whose file name begins with `soname` is mapped into this process.
bool library_mapped(const std::string& soname) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.rfind('/');
    if (slash != std::string::npos && line.compare(slash + 1, soname.size(), soname) == 0)
      return true;
  }
  return false;
}

TEST(PrintingLibraries, AreLoadedWhenARunFirstPrintsAndThePdfIsWhole) {
  // The reader itself, on a library every test program links.
  ASSERT_TRUE(library_mapped("libstdc++.so"));
  EXPECT_FALSE(library_mapped("libcairo.so")) << "cairo was loaded before anything printed";
  EXPECT_FALSE(library_mapped("libcups.so")) << "CUPS was loaded before anything printed";

  // Listing the destinations asks CUPS, and only CUPS; the PDF file is always among them.
  const std::vector<PrintDestination> destinations = print_destinations();
  ASSERT_FALSE(destinations.empty());
  EXPECT_TRUE(destinations.front().is_file);
  EXPECT_TRUE(library_mapped("libcups.so"));
  EXPECT_FALSE(library_mapped("libcairo.so")) << "listing the queues loaded cairo";

  const std::filesystem::path folder = make_test_folder("printing_libraries");
  PrintSetup setup;
  setup.file_path = (folder / "cells.pdf").string();
  PrintDeviceCaps caps;
  std::string error;
  ASSERT_TRUE(print_measure(setup, &caps, &error)) << error;
  PrintJob* job = print_begin(setup, caps, "cells", &error);
  ASSERT_NE(job, nullptr) << error;
  EXPECT_TRUE(library_mapped("libcairo.so"));
  ASSERT_TRUE(print_begin_page(job));
  print_draw_text_cells(job, 100, 100, "AB", 30, 60, "");
  ASSERT_TRUE(print_end_page(job));
  ASSERT_TRUE(print_end(job, &error)) << error;

  const std::string pdf = read_file_bytes(setup.file_path);
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u) << "the file does not begin as a PDF";
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos) << "the PDF has no end";
  std::filesystem::remove_all(folder);
}

}  // namespace

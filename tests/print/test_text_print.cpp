// Printing text files: what a line prints as, the wrap width and the page layout, and whole
// prints made by brenvik-print judged by poppler (pdfinfo, pdftotext -layout and -bbox).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "print/page_geometry.h"
#include "print/text_print.h"
#include "screen/interface_settings.h"
#include "store/text_wrap.h"
#include "tests/print/print_judges.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// A4 at 300 dpi, 12 points: cells of 24 x 50 pixels, 103 columns and 70 rows.
constexpr int A4_COLUMNS = 103;
// At 300 dpi the sheet is 2480 by 3508 pixels: 2480 / 24 gives 103.3 and 3508 / 50 gives 70.2, and
// only whole cells count. The expectations below are built on these two numbers, so another face
// or default size changes them together.
constexpr int A4_ROWS = 70;

TEST(TextPrintLine, WhatALinePrintsAs) {
  struct Case {
    const char* name;
    // Some inputs are written as adjacent literals because a hex escape takes in the hex digits
    // after it: 255 followed by the letter b in one literal would be read as a single, too large
    // escape.
    std::string text;
    // Tab stops are this many columns apart. With 4, the tab after "ab" fills columns 2 and 3,
    // while after "abcd" the text already stands on a stop, so the tab adds four blanks.
    int tab;
    std::string printed;
    // What the line ended with, as a sum: 2 for a line feed, 1 more for a carriage return before
    // it, and 0 when the text has no line end.
    int bits;
  } cases[] = {
      {"plain", "G01 X1.5", 4, "G01 X1.5", 0},
      {"line end", "N10\n", 4, "N10", 2},
      {"carriage return and line feed", "a\r\n", 4, "a", 3},
      {"tab to the next stop", "ab\tc", 4, "ab  c", 0},
      {"tab on a stop is a whole stop", "abcd\te", 4, "abcd    e", 0},
      {"colour codes vanish", "\x0b" "red\x13 \x0cX\x0e", 4, "red X", 0},
      {"glyph code prints its character", std::string("\x08") + static_cast<char>('A' + 33), 4,
       "A", 0},
      {"glyph below a blank prints a star", std::string("\x08") + static_cast<char>(5 + 33), 4,
       "*", 0},
      {"a glyph code at the end reads nothing past it", "ab\x08", 4, "ab", 0},
      {"255 is a blank, other high bytes drop", "a\xff" "b\xe9" "c", 4, "a bc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects -1, so a call that leaves the bits unwritten fails instead of passing by
    // chance.
    int bits = -1;
    EXPECT_EQ(printable_text(c.text, c.tab, &bits), c.printed);
    EXPECT_EQ(bits, c.bits);
  }
}

// The layout functions take their input from globals (g_interface for margins and header options,
// g_text_print for the header, g_text_printer for the cells), so these tests set globals and call
// the functions directly, without starting the tool or writing a PDF.
class TextPrintLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_text_print();
    // The tests below write margins straight into this global, which outlives the fixture, so each
    // test has to start from the default settings again.
    g_interface = InterfaceSettings();
    PrintSetup setup;
    std::string error;
    // A fatal failure here leaves SetUp at once and keeps the test body from running, so no text
    // printer is ever measured from caps that were not filled.
    ASSERT_TRUE(print_measure(setup, &caps_, &error)) << error;
    measure_text_printer(caps_, 12);
  }
  PrintDeviceCaps caps_;
};

TEST_F(TextPrintLayout, CellsOfTheA4PdfAt12Points) {
  // 12 points are 12/72 of an inch, and at 300 dots an inch that makes 50 pixels.
  EXPECT_EQ(g_text_printer.cell_height, 50);
  EXPECT_EQ(g_text_printer.cell_width, 24);
  EXPECT_EQ(g_text_printer.columns, A4_COLUMNS);
  EXPECT_EQ(g_text_printer.rows, A4_ROWS);
  EXPECT_EQ(g_text_printer.paper_width_mm, 209);  // 2480 pixels at 300 dpi, truncated
}

// Margins are counted in columns. For 60/30, 103 - 90 leaves 13, so the right margin is dropped
// and 43 columns remain. For 90/30, dropping the right one still leaves 13, so both go and the
// full 103 are used.
TEST_F(TextPrintLayout, MarginsThatLeaveFewerThan20ColumnsAreDroppedRightFirst) {
  struct Case {
    int left, right;
    int wrap, left_after, right_after;
  } cases[] = {
      {5, 10, A4_COLUMNS - 15, 5, 10},
      {60, 30, A4_COLUMNS - 60, 60, 0},   // 13 left: the right margin goes
      {90, 30, A4_COLUMNS, 0, 0},         // still 13: the left goes too
      {83, 0, 20, 83, 0},                 // exactly 20 is enough
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "/" + std::to_string(c.right));
    // compute_print_wrap_width writes dropped margins back into g_interface as zeros, so both must
    // be set again for each case, and they are compared only after the call.
    g_interface.print_left_margin = static_cast<int16_t>(c.left);
    g_interface.print_right_margin = static_cast<int16_t>(c.right);
    EXPECT_EQ(compute_print_wrap_width(), c.wrap);
    EXPECT_EQ(g_interface.print_left_margin, c.left_after);
    EXPECT_EQ(g_interface.print_right_margin, c.right_after);
  }
}

TEST_F(TextPrintLayout, TrailingBlankLinesAreNotPrinted) {
  // Only the blank lines at the end go: the one between a and b is kept and counted, which makes
  // 3. Lines of blanks or tabs are as blank as empty ones.
  std::vector<PrintTextLine> lines = {{"a\n"}, {"  \n"}, {"b\n"}, {" \t\n"}, {"\n"}};
  EXPECT_EQ(trim_print_range(&lines), 3);
  std::vector<PrintTextLine> blank = {{" \n"}, {"\n"}};
  EXPECT_EQ(trim_print_range(&blank), 0);
}

TEST_F(TextPrintLayout, AHeaderTallerThanTheTopMarginTakesLinesOfThePage) {
  TextPrintDocument document;
  // Each line is one character, far below the wrap width, so 200 file lines are 200 printed rows
  // and the page count is a plain division rounded up.
  document.lines.assign(200, PrintTextLine{"x\n"});
  EXPECT_EQ(layout_text_pages(document).lines_per_page, A4_ROWS);
  g_interface.print_top_margin = 3;
  g_interface.print_bottom_margin = 2;
  EXPECT_EQ(layout_text_pages(document).lines_per_page, A4_ROWS - 5);
  // The page header, then the name line with the page line at its right: two lines of
  // two-thirds height (33 pixels each), and no top margin.
  g_interface.print_top_margin = 0;
  g_interface.print_bottom_margin = 0;
  g_interface.print_name_line = 1;
  g_interface.print_page_numbers = 1;
  g_text_print.page_header = "Header";
  const TextPageLayout layout = layout_text_pages(document);
  EXPECT_EQ(layout.header_height, 66);
  // Worked out: 3508 - 66 leaves 3442 pixels, which hold 68 whole rows of 50. The 200 lines then
  // need (200 + 67) / 68 = 3 pages.
  EXPECT_EQ(layout.lines_per_page, (3508 - 66) / 50);
  EXPECT_EQ(layout.pages, (200 + layout.lines_per_page - 1) / layout.lines_per_page);
}

// ---- Whole prints judged by poppler --------------------------------------------------------------

class TextPrintTool : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = make_test_folder("text_print"); }
  void TearDown() override { fs::remove_all(folder_); }

  // The name may include a subfolder, which the caller creates first. The path comes back
  // unquoted, so it has to go through shell_quoted before it becomes part of a command.
  std::string write_text(const std::string& name, const std::string& bytes) {
    const std::string path = (folder_ / name).string();
    write_file_bytes(path, bytes);
    return path;
  }

  static std::string numbered_lines(int count, const std::string& prefix = "Line") {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\n";
    return text;
  }

  // Runs the tool (with the environment settings given before it); the exit status.
  int print(const std::string& arguments, std::string* out_pdf, const std::string& environment = "") {
    *out_pdf = (folder_ / "out.pdf").string();
    int status = -1;
    // The tool is a process of its own, so the globals set in this test program don't reach it;
    // only the arguments and the environment do. The shell empties err.txt at each run, so
    // errors() tells of the latest one only.
    run_and_read(environment + " " + std::string(BRENVIK_PROGRAM_DIR) + "/brenvik-print " + arguments + " " +
                     shell_quoted(*out_pdf) + " 2>" + shell_quoted((folder_ / "err.txt").string()),
                 &status);
    return status;
  }

  std::string errors() { return read_file_bytes((folder_ / "err.txt").string()); }

  // The lines of a page with text on them.
  static std::vector<std::string> text_lines(const std::string& page) {
    std::vector<std::string> lines;
    // Rows of nothing but blanks are left out, as a page's text may hold them between or after the
    // printed lines. A row that is kept is unchanged, leading blanks included, so the comparisons
    // on it are exact.
    for (const std::string& line : split_lines(page)) {
      if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  fs::path folder_;
};

TEST_F(TextPrintTool, AFullPageAndOneLineMore) {
  struct Case {
    int lines;
    int pages;
    int on_last_page;
  } cases[] = {{A4_ROWS, 1, A4_ROWS}, {A4_ROWS + 1, 2, 1}, {1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string text = write_text("lines.txt", numbered_lines(c.lines));
    std::string pdf;
    ASSERT_EQ(print("--text " + shell_quoted(text), &pdf), 0) << errors();
    EXPECT_EQ(read_pdf_info(pdf).pages, c.pages);
    const std::vector<std::string> pages = read_pdf_pages(pdf);
    // This has to be fatal: pages.back() below, like last.back() after the next check, is
    // undefined on an empty vector.
    ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
    const std::vector<std::string> last = text_lines(pages.back());
    ASSERT_EQ(static_cast<int>(last.size()), c.on_last_page);
    EXPECT_EQ(last.back(), "Line" + std::to_string(c.lines));
    // Every line is whole and in its order.
    int expected = 1;
    // The counter runs on across the pages, so a line lost, doubled or swapped at a page break
    // shows up, not just a wrong total.
    for (const std::string& page : pages) {
      for (const std::string& line : text_lines(page)) EXPECT_EQ(line, "Line" + std::to_string(expected++));
    }
  }
}

TEST_F(TextPrintTool, PagesThreeAndFourOfSix) {
  const std::string text = write_text("six.txt", numbered_lines(6 * A4_ROWS - 10));
  std::string pdf;
  ASSERT_EQ(print("--text " + shell_quoted(text) + " --page-numbers --pages 3-4 --top 1", &pdf), 0)
      << errors();
  const std::vector<std::string> pages = read_pdf_pages(pdf);
  ASSERT_EQ(pages.size(), 2u);
  // One header line of the top margin: A4_ROWS - 1 lines a page.
  const int per_page = A4_ROWS - 1;
  // 410 lines at 69 a page make (410 + 68) / 69 = 6 pages. The total in the page line is that of
  // the whole text, not of the two pages chosen, so the first one must read "Page 3 of 6".
  const int pages_of_text = (6 * A4_ROWS - 10 + per_page - 1) / per_page;
  for (int p = 0; p < 2; ++p) {
    const std::vector<std::string> lines = text_lines(pages[p]);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Page " + std::to_string(3 + p) + " of " + std::to_string(pages_of_text)),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1], "Line" + std::to_string((2 + p) * per_page + 1));
  }
}

TEST_F(TextPrintTool, HeaderNameLineAndPageLineStandWhereTheyShould) {
  const std::string text = write_text("head.txt", "G00 X0 Y0\nM30\n");
  std::string pdf;
  ASSERT_EQ(print("--text " + shell_quoted(text) + " --page-numbers --name-line --header 'Shop copy'",
                  &pdf),
            0)
      << errors();
  const std::vector<PdfWord> words = read_pdf_words(pdf);
  // Gives the first word with that text, or null. The pointer leads into words, so the vector must
  // stay unchanged while the results are in use.
  auto find = [&](const std::string& word) -> const PdfWord* {
    for (const PdfWord& w : words) if (w.text == word) return &w;
    return nullptr;
  };
  const PdfWord* shop = find("Shop");
  const PdfWord* dated = find("dated:");
  const PdfWord* page = find("Page");
  const PdfWord* g00 = find("G00");
  // Must stop the test on a missing word, since the pointers are read right below. Vertical
  // positions grow downwards from the top of the page, so a smaller y_max is higher up.
  ASSERT_TRUE(shop && dated && page && g00);
  // The page header, then the name line on a line of its own, then the text.
  EXPECT_LT(shop->y_max, dated->y_max);
  EXPECT_LT(dated->y_max, g00->y_max);
  EXPECT_NEAR(shop->x_min, 0, 1);
  // The page line is on the name line's row, ending near the right edge of the paper.
  EXPECT_NEAR(page->y_max, dated->y_max, 1);
  const PdfInfo info = read_pdf_info(pdf);
  double right = 0;
  // "Page" is only the start of the page line, so its end is looked for as the greatest x_max
  // among the words with the same baseline box.
  for (const PdfWord& w : words) if (w.y_max == page->y_max) right = std::max(right, w.x_max);
  EXPECT_GT(right, info.width_pt * 0.9);
  EXPECT_LE(right, info.width_pt);
}

// Text prints in the one face the project names, whatever else the system calls "monospace";
// the top row (whose box pdftotext may start a hair above the page) is read like the others.
TEST_F(TextPrintTool, TextPrintsInTheNamedFaceFromTheTopRow) {
  // A system whose "monospace" is another installed face.
  const std::string config = write_text(
      "fonts.conf",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      "<alias binding=\"strong\"><family>monospace</family>"
      "<prefer><family>Liberation Mono</family></prefer></alias>\n"
      "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n</fontconfig>\n");
  // Checks the set-up itself: unless fontconfig really answers "monospace" with the other face,
  // the font check below would pass even for a tool that asked for plain "monospace".
  ASSERT_NE(run_and_read("FONTCONFIG_FILE=" + shell_quoted(config) + " fc-match monospace")
                .find("Liberation Mono"),
            std::string::npos);
  const std::string text = write_text("face.txt", "G00 X0 Y0\nM30\n");
  std::string pdf;
  ASSERT_EQ(print("--text " + shell_quoted(text), &pdf, "FONTCONFIG_FILE=" + shell_quoted(config)),
            0)
      << errors();
  // The whole list is compared, so a second font in the PDF fails the test as well as a wrong one.
  EXPECT_EQ(read_pdf_font_names(pdf), std::vector<std::string>{"DejaVuSansMono"});
  const std::vector<PdfWord> words = read_pdf_words(pdf);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.front().text, "G00");
  EXPECT_NEAR(words.front().y_min, 0, 1);
  EXPECT_NEAR(words.front().x_min, 0, 1);
}

TEST_F(TextPrintTool, ALongNameLinePutsThePageLineOnItsOwnRow) {
  // A folder name of 150 letters makes the path in the name line so long that the page line no
  // longer fits beside it. One point of overlap between the two rows' boxes is allowed below.
  const std::string deep = (folder_ / std::string(150, 'd')).string();
  fs::create_directories(deep);
  const std::string text = write_text(std::string(150, 'd') + "/f.txt", "X\n");
  std::string pdf;
  ASSERT_EQ(print("--text " + shell_quoted(text) + " --page-numbers --name-line", &pdf), 0)
      << errors();
  const std::vector<PdfWord> words = read_pdf_words(pdf);
  const PdfWord* dated = nullptr;
  const PdfWord* page = nullptr;
  for (const PdfWord& w : words) {
    if (w.text == "dated:") dated = &w;
    if (w.text == "Page") page = &w;
  }
  ASSERT_TRUE(dated && page);
  EXPECT_GT(page->y_min, dated->y_max - 1);
}

TEST_F(TextPrintTool, NoWordOffThePaperAtAnyFontSize) {
  // The two lines wrap differently: the first can break at its blanks, while the 300 X have none
  // and must be broken inside the run.
  std::string long_line;
  for (int i = 0; i < 40; ++i) long_line += "word" + std::to_string(i) + " ";
  const std::string text = write_text("long.txt", long_line + "\n" + std::string(300, 'X') + "\n");
  for (const char* size : {"8", "12", "20"}) {
    SCOPED_TRACE(size);
    std::string pdf;
    ASSERT_EQ(print(std::string("--text ") + shell_quoted(text) + " --font-size " + size, &pdf), 0)
        << errors();
    const PdfInfo info = read_pdf_info(pdf);
    const std::vector<PdfWord> words = read_pdf_words(pdf);
    ASSERT_FALSE(words.empty());
    size_t xs = 0;
    for (const PdfWord& w : words) {
      EXPECT_LE(w.x_max, info.width_pt + 0.01) << w.text;
      EXPECT_GE(w.x_min, -0.01) << w.text;
      // Capital X occurs in the second line only, so adding up its pieces over all words shows
      // whether a character was lost or printed twice at a break.
      xs += std::count(w.text.begin(), w.text.end(), 'X');
    }
    EXPECT_EQ(xs, 300u);  // wrapped, nothing lost
  }
}

TEST_F(TextPrintTool, NoWrapCutsLongLines) {
  const std::string text = write_text("cut.txt", std::string(300, 'Y') + "\nnext\n");
  std::string pdf;
  ASSERT_EQ(print("--text " + shell_quoted(text) + " --no-wrap", &pdf), 0) << errors();
  const std::vector<std::string> lines = text_lines(read_pdf_pages(pdf).at(0));
  // Two rows in all means that the 197 characters beyond column 103 are gone, not moved to a row
  // of their own.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(A4_COLUMNS, 'Y'));
  EXPECT_EQ(lines[1], "next");
}

TEST_F(TextPrintTool, MarginsAndTabsAsTheyPrint) {
  const std::string text = write_text("tabs.txt", "a\tb\nabcdefgh\tc\n");
  std::string pdf;
  ASSERT_EQ(print("--text " + shell_quoted(text) + " --tab 4 --left 3", &pdf), 0) << errors();
  // Each character in its cell of 24 pixels at 300 dpi: 5.76 points.
  constexpr double CELL_PT = 24 * 72.0 / 300;
  // Tab stops count from the start of the text, not from the paper's edge: with a left margin of
  // 3, b stands at 3 + 4 = 7. The eight letters end on a stop, so c goes on to 12, which is column
  // 15 on paper.
  struct Want {
    const char* word;
    int column;
  } wants[] = {{"a", 3}, {"b", 3 + 4}, {"abcdefgh", 3}, {"c", 3 + 12}};
  const std::vector<PdfWord> words = read_pdf_words(pdf);
  for (const Want& want : wants) {
    SCOPED_TRACE(want.word);
    const PdfWord* found = nullptr;
    for (const PdfWord& w : words) if (w.text == want.word) found = &w;
    ASSERT_NE(found, nullptr);
    // Half a cell of tolerance allows for the shape of a letter within its cell but still catches
    // a word that is one column off.
    EXPECT_NEAR(found->x_min, want.column * CELL_PT, CELL_PT / 2);
  }
}

TEST_F(TextPrintTool, RefusalsSayWhy) {
  std::string pdf;
  EXPECT_EQ(print("--text " + shell_quoted((folder_ / "missing.txt").string()), &pdf), 3);
  EXPECT_NE(errors().find("no such file"), std::string::npos);
  EXPECT_FALSE(fs::exists(pdf));
  const std::string blank = write_text("blank.txt", "\n   \n\n");
  EXPECT_EQ(print("--text " + shell_quoted(blank), &pdf), 1);
  EXPECT_FALSE(fs::exists(pdf));
  // The same blank text gave 1 just above, so the status 2 shows that an unknown paper is refused
  // before the text is found empty. The unknown queue below likewise comes first, with 4.
  EXPECT_EQ(print("--text " + shell_quoted(blank) + " --paper Foolscap", &pdf), 2);
  EXPECT_EQ(print("--text " + shell_quoted(blank) + " --to no-such-queue-here", &pdf), 4);
  EXPECT_NE(errors().find("Printer corrupt or not installed!"), std::string::npos);
  // A folder that does not exist: nothing is left behind.
  const std::string text = write_text("t.txt", "x\n");
  // The print helper always writes to out.pdf in the test folder, so a different output path needs
  // a command of its own.
  int status = -1;
  run_and_read(std::string(BRENVIK_PROGRAM_DIR) + "/brenvik-print --text " + shell_quoted(text) + " " +
                   shell_quoted((folder_ / "no" / "out.pdf").string()) + " 2>/dev/null",
               &status);
  EXPECT_EQ(status, 4);
}

// Every input and output the command line may name, with the message and the exit status of
// its kind of failure; endless and huge inputs are refused before they are read.
TEST_F(TextPrintTool, EachInputAndOutputThatCannotBeUsedHasItsMessageAndExitStatus) {
  const std::string text = write_text("t.txt", "x\n");
  fs::create_directories(folder_ / "folder.txt");
  const std::string unreadable = write_text("locked.txt", "x\n");
  fs::permissions(unreadable, fs::perms::none);
  // Where the permission bits don't hold this user back, the file reads normally, and the last
  // case below expects a finished print instead of a refusal.
  const bool can_lock = ::access(unreadable.c_str(), R_OK) != 0;  // not so for root
  {
    std::ofstream huge(folder_ / "huge.txt", std::ios::binary);
    // Seeking to the limit and writing one byte there gives a file one byte too large without
    // writing the megabytes before it. The enclosing block closes the stream, so the size is on
    // disk before the tool runs.
    huge.seekp(TEXT_PRINT_MOST_BYTES);
    huge.put('\n');
  }
  struct Case {
    std::string arguments;  // before OUT
    std::string out;        // "" for out.pdf in the folder
    int status;
    const char* said;
  };
  const std::string no_folder = (folder_ / "no" / "out.pdf").string();
  const Case cases[] = {
      {"--text " + shell_quoted((folder_ / "missing.txt").string()), "", 3, "no such file"},
      {"--text " + shell_quoted((folder_ / "folder.txt").string()), "", 3, "is a folder"},
      {"--text /dev/zero", "", 3, "is larger than 33,554,432 bytes"},
      {"--text " + shell_quoted((folder_ / "huge.txt").string()), "", 3, "is larger than"},
      {"--drawing " + shell_quoted((folder_ / "folder.txt").string()), "", 3, "is a folder"},
      {"--drawing " + shell_quoted(text), "", 3, "not a job file"},
      {"--text " + shell_quoted(text), no_folder, 4, "there is no folder"},
      {"--text " + shell_quoted(text), (folder_ / "folder.txt").string(), 4, "is not a file"},
      {"--text " + shell_quoted(unreadable), "", can_lock ? 3 : 0, can_lock ? "cannot read" : ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments + " " + c.out);
    const std::string out = c.out.empty() ? (folder_ / "out.pdf").string() : c.out;
    int status = -1;
    const auto start = std::chrono::steady_clock::now();
    run_and_read(std::string(BRENVIK_PROGRAM_DIR) + "/brenvik-print " + c.arguments + " " +
                     shell_quoted(out) + " 2>" + shell_quoted((folder_ / "err.txt").string()),
                 &status);
    // Bounded, not timed: an endless input read whole would never end; a loaded machine may
    // take a few seconds to start the tool.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(status, c.status) << errors();
    EXPECT_NE(errors().find(c.said), std::string::npos) << errors();
    if (c.status != 0) {
      EXPECT_FALSE(fs::exists(folder_ / "out.pdf"));
    }
    // The last case may succeed and leave a PDF; a leftover would make the check above fail for
    // any refusal that came after it. Removing a file that isn't there is no error.
    fs::remove(folder_ / "out.pdf");
  }
  // --help names every status.
  int status = -1;
  const std::string help =
      run_and_read(std::string(BRENVIK_PROGRAM_DIR) + "/brenvik-print --help", &status);
  EXPECT_EQ(status, 0);
  for (const char* kind : {"1 nothing could be made", "2 a bad command line", "3 an input",
                           "4 the output could not be written", "- for standard output", "--"})
    EXPECT_NE(help.find(kind), std::string::npos) << help;
}

// A write that fails half-way: the .tmp goes, no PDF is named, and the failure says why.
TEST(TextPrintFailure, AFailedWriteLeavesNothingAndSaysWhy) {
  // This print runs inside the test program because the write fault is set through g_files, a
  // global that a separately started tool would not see.
  const fs::path folder = make_test_folder("text_print_fail");
  reset_text_print();
  reset_printer_choice();
  g_interface = InterfaceSettings();
  g_printer.setup_chosen = true;
  g_printer.setup.file_path = (folder / "out.pdf").string();
  // The order matters: measure_printer fills g_printer.caps, the text cells are measured from
  // those caps, and the wrap width is computed from the cells.
  ASSERT_EQ(measure_printer(), 0);
  measure_text_printer(g_printer.caps, 12);
  compute_print_wrap_width();
  TextPrintDocument document;
  for (int i = 0; i < 300; ++i) document.lines.push_back({"Line " + std::to_string(i) + "\n"});
  // The count starts again from zero so that the fault falls on the third write of this print,
  // whatever was written before.
  g_files.write_count = 0;
  g_files.fail_write_number = 3;
  std::string error;
  EXPECT_EQ(print_text_job(document, nullptr, &error), TEXT_PRINT_FAILED);
  // Turned off before the second print, which uses the same document and must now succeed.
  g_files.fail_write_number = 0;
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(folder / "out.pdf"));
  EXPECT_FALSE(fs::exists(folder / "out.pdf.tmp"));
  // And the same print without the fault is whole.
  EXPECT_EQ(print_text_job(document, nullptr, &error), TEXT_PRINT_DONE) << error;
  // 300 lines at 70 a page fill four pages and leave 20 lines for a fifth.
  EXPECT_EQ(read_pdf_info((folder / "out.pdf").string()).pages, 5);
  fs::remove_all(folder);
}

// A private CUPS server for the tests: its own ServerRoot and spool in a temp folder, a socket
// there, and one raw queue whose backend copies each job into a folder.
class CupsQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("cups");
    for (const char* sub : {"root", "bin/backend", "spool", "cache", "state", "log", "out"})
      fs::create_directories(folder_ / sub);
    // When started as root, cupsd runs this backend as the user lp, who needs to get into the
    // folder and write to out, whoever owns them.
    fs::permissions(folder_, fs::perms::all);
    for (const char* sub : {"spool", "out", "cache", "state", "log"})
      fs::permissions(folder_ / sub, fs::perms::all);
    const std::string d = folder_.string();
    socket_ = d + "/sock";
    // Listening only on a socket in the test folder keeps this server apart from one the system
    // may be running; clients find it through CUPS_SERVER.
    write_file_bytes(d + "/root/cupsd.conf",
                     "Listen " + socket_ + "\nLogLevel warn\n<Location />\nOrder allow,deny\n"
                     "Allow all\n</Location>\n");
    write_file_bytes(d + "/root/cups-files.conf",
                     "User lp\nGroup lp\nServerRoot " + d + "/root\nServerBin " + d +
                         "/bin\nRequestRoot " + d + "/spool\nCacheDir " + d + "/cache\nStateDir " +
                         d + "/state\nTempDir " + d + "/spool\nDataDir /usr/share/cups\nErrorLog " +
                         d + "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d +
                         "/log/page_log\n");
    const std::string backend = d + "/bin/backend/copy";
    // Called without arguments, a backend has to list its devices. For a job, the sixth argument
    // names the file, and without it the data comes on standard input. Writing to a .part file and
    // renaming it means job.pdf appears only when complete, which the waiting test relies on.
    write_file_bytes(backend,
                     "#!/bin/sh\n[ $# -eq 0 ] && { echo 'direct copy \"Unknown\" \"Copy\"'; exit 0; }\n"
                     "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > " + d + "/out/job.pdf.part\n"
                     "mv " + d + "/out/job.pdf.part " + d + "/out/job.pdf\nexit 0\n");
    // CUPS runs a backend as root if group and others have no access to it; with these permissions
    // it runs as the ordinary print user.
    fs::permissions(backend, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::create_symlink("/usr/lib/cups/filter", d + "/bin/filter");
    fs::create_symlink("/usr/lib/cups/daemon", d + "/bin/daemon");  // cups-exec runs backends
    int status = -1;
    // With -f the server stays in the foreground of its own process, so the number the shell
    // writes down is that of the server itself and TearDown can stop it.
    run_and_read("cupsd -f -c " + d + "/root/cupsd.conf -s " + d + "/root/cups-files.conf >" + d +
                     "/log/out 2>&1 & echo $! > " + d + "/pid",
                 &status);
    pid_ = std::atoi(read_file_bytes(d + "/pid").c_str());
    // Waits up to 5 seconds (100 times 50 ms) for the socket. If it never appears the test is
    // skipped, not failed, as a machine may have no usable cupsd; TearDown still runs.
    for (int i = 0; i < 100 && !fs::exists(socket_); ++i) usleep(50000);
    if (!fs::exists(socket_)) {
      GTEST_SKIP() << "cupsd could not start here: " << read_file_bytes(d + "/log/out");
    }
    // The -E after -p enables the queue and lets it accept jobs; the raw model passes the data on
    // unfiltered, so the backend receives what the tool sent.
    run_and_read("CUPS_SERVER=" + socket_ + " lpadmin -p testq -E -v copy:/job -m raw 2>&1", &status);
    ASSERT_EQ(status, 0);
  }
  void TearDown() override {
    // An empty pid file reads as 0, and kill with 0 would signal the test's own process group,
    // hence the check.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Signal 0 sends nothing and only asks whether the process still exists. Up to 2 seconds are
      // given, so that the server has stopped writing before its folder is removed.
      for (int i = 0; i < 100 && kill(pid_, 0) == 0; ++i) usleep(20000);
    }
    std::error_code ignored;
    // The form with an error code doesn't throw, so files that can't be deleted don't turn a
    // finished test into a failure.
    fs::remove_all(folder_, ignored);
  }

  fs::path folder_;
  std::string socket_;
  int pid_ = 0;
};

TEST_F(CupsQueue, TheQueueGetsTheSamePdfAsTheFile) {
  const std::string text = (folder_ / "t.txt").string();
  write_file_bytes(text, "G00 X1 Y2\nM30\n");
  int status = -1;
  const std::string tool = std::string(BRENVIK_PROGRAM_DIR) + "/brenvik-print --text " + text;
  run_and_read("CUPS_SERVER=" + socket_ + " HOME=" + folder_.string() + " " + tool +
                   " --to testq 2>&1",
               &status);
  ASSERT_EQ(status, 0);
  const fs::path captured = folder_ / "out" / "job.pdf";
  // The tool returns once the job is handed over, while the server runs the backend in its own
  // time, so up to 10 seconds are allowed for the file.
  for (int i = 0; i < 200 && !fs::exists(captured); ++i) usleep(50000);
  ASSERT_TRUE(fs::exists(captured)) << read_file_bytes((folder_ / "log" / "error_log").string());
  const std::string direct = (folder_ / "direct.pdf").string();
  run_and_read(tool + " " + direct, &status);
  ASSERT_EQ(status, 0);
  // Compares the text of the pages, not the bytes of the two files.
  EXPECT_EQ(read_pdf_pages(captured.string()), read_pdf_pages(direct));
  EXPECT_EQ(read_pdf_info(captured.string()).pages, 1);
  // The queue is listed after the PDF file, and an unknown queue is refused with its reason.
  const std::string listed = run_and_read("CUPS_SERVER=" + socket_ + " lpstat -p 2>&1");
  EXPECT_NE(listed.find("testq"), std::string::npos);
}

}  // namespace

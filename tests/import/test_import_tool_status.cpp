// The exit statuses of brenvik-import and of the block exploder say what their --help says: 5
// when the output was written without something of the input, or drawn otherwise than the file
// runs (cuts under cutter compensation, coordinates kept coarser than the tolerance), which they
// list; 0 when the note only tells how the file was taken (its units, layers merged).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "tests/import/import_fixture.h"

namespace {

struct Ran {
  int status;
  std::string said;
};

class ImportToolStatus : public ImportFixture {
 protected:
  // `before` and `after` go round the tool's words in the shell's line (variables, a limit).
  Ran run(const std::string& tool, const std::string& input, const std::string& output,
          const std::string& before = "", const std::string& after = "") {
    const std::string log = (folder_ / "tool.log").string();
    const std::string command = before + "'" BRENVIK_PROGRAM_DIR "/" + tool + "' '" + input + "' '" + output +
                                "'" + after + " > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file_bytes(log)};
  }
};

// What the note lists as left out of the drawing, read from outside.
bool lists_left_out(const std::string& said) {
  for (const char* heading : {"Left out:", "Not read, so not drawn:", "Reading stopped at line", "was left out with",
                              ": whatever followed was lost.", "Drawn as programmed:", "Coordinates reach"})
    if (said.find(heading) != std::string::npos) return true;
  return false;
}

TEST_F(ImportToolStatus, FiveWhenTheNoteListsWhatWasLeftOut) {
  const std::string line = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n9\n21\n0\n";
  struct Case {
    const char* name;
    std::string text;
    int status;
  } cases[] = {
      {"sound.ngc", "G21 G90\nG1 X10 F100\nM2\n", EXIT_STATUS_DONE},
      {"unread.ngc", "G0 X10 Y10 Z5\nG1 Z-1 F200\nG1 X#5221 Y50\nG1 X100 Y50\nG1 X100 Y10\n", EXIT_STATUS_PARTIAL},
      {"after_end.ngc", "G1 X10 F100\nM2\nG1 X20\n", EXIT_STATUS_PARTIAL},
      {"stopped.ngc", "G1 X5 F100\no1 if [1]\nG1 X9\n", EXIT_STATUS_PARTIAL},
      {"unknown_code.ngc", "G1 X5 F100\nG5.1 X10 Y5 I2 J2\n", EXIT_STATUS_PARTIAL},
      {"compensated.ngc", "G21 G41 G1 X10 F100\nG40 G1 X20\n", EXIT_STATUS_PARTIAL},
      {"compensated_by_d.ngc", "G21 G42.1 D3 G1 X10 F100\nG40 G1 X20\n", EXIT_STATUS_PARTIAL},
      {"far.ngc", "G21 G1 X30000008 F100\nG1 Y5\nM2\n", EXIT_STATUS_PARTIAL},
      {"refused_code.ngc", "G21 G54.1 P1\nG1 X10 F100\nM2\n", EXIT_STATUS_PARTIAL},
      {"unknown_m_code.ngc", "G21 M10\nG1 X10 F100\nM2\n", EXIT_STATUS_PARTIAL},
      {"sound.plt", "IN;SP1;PU0,0;PD400,0;PU;", EXIT_STATUS_DONE},
      {"circle.plt", "IN;SP1;PU0,0;PD400,0;CI100;PU;", EXIT_STATUS_DONE},
      {"filled.plt", "IN;SP1;PU0,0;PD400,0;RA800,800;PU;", EXIT_STATUS_PARTIAL},
      {"sound.dxf", dxf_of(line), EXIT_STATUS_DONE},
      {"text.dxf", dxf_of(line + "0\nTEXT\n8\n0\n10\n0\n20\n0\n1\nA\n"), EXIT_STATUS_PARTIAL},
      {"damaged.dxf", dxf_of(line + "0\nCIRCLE\n8\n0\n10\n1x\n20\n0\n40\n1\n"), EXIT_STATUS_PARTIAL},
      {"inches.dxf", "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n1\n0\nENDSEC\n" + dxf_of(line), EXIT_STATUS_DONE},
      {"micrometres.dxf", "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n13\n0\nENDSEC\n" + dxf_of(line), EXIT_STATUS_DONE},
      {"far.dxf", dxf_of(line + "0\nLINE\n8\n0\n10\n1e12\n20\n0\n11\n9\n21\n0\n"), EXIT_STATUS_PARTIAL},
      {"merged.dxf", dxf_of("0\nLINE\n8\n250\n10\n0\n20\n0\n11\n9\n21\n0\n"), EXIT_STATUS_DONE},
  };
  for (const Case& c : cases) {
    const Ran ran = run("brenvik-import", write_file(c.name, c.text), (folder_ / "out.job").string());
    EXPECT_EQ(ran.status, c.status) << c.name << "\n" << ran.said;
    EXPECT_EQ(lists_left_out(ran.said), c.status == EXIT_STATUS_PARTIAL) << c.name << "\n" << ran.said;
  }
}

// The help says when a job is given status 5.
TEST_F(ImportToolStatus, TheHelpSaysAJobDrawnOtherwiseThanTheFileRunsIsPartial) {
  const std::string log = (folder_ / "help.log").string();
  const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-import' --help > '" + log + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string help = read_file_bytes(log);
  for (char& c : help)
    if (c == '\n') c = ' ';
  EXPECT_NE(help.find("drawn otherwise than the drawing runs (cuts under cutter compensation"), std::string::npos)
      << help;
  EXPECT_NE(help.find("ends with status 5"), std::string::npos) << help;
}

// Over the readers' corpora, whatever they hold: the status and the note agree.
TEST_F(ImportToolStatus, TheStatusAgreesWithTheNoteOverTheCorpora) {
  for (const char* reader : {"dxf", "hpgl", "nc"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(IMPORT_CORPUS_DIR) + "/" + reader)) {
      const Ran ran = run("brenvik-import", entry.path().string(), (folder_ / "out.job").string());
      const std::string label = entry.path().string() + "\n" + ran.said;
      // A file nothing could be made of says so (1), whatever its note lists.
      if (ran.status != EXIT_STATUS_DONE && ran.status != EXIT_STATUS_PARTIAL) continue;
      EXPECT_EQ(ran.status == EXIT_STATUS_PARTIAL, lists_left_out(ran.said)) << label;
    }
  }
}

// A run the system stopped says what failed: a temp folder with no room left for the item file
// is the output's failure (4), as with every tool; too few descriptors to open the drawing is an
// unreadable input (3), and the note on the blocks not expanded gives the system's reason.
TEST_F(ImportToolStatus, WhatTheSystemRefusedGivesTheStatusOfWhatFailed) {
  const std::string drawing =
      write_file("sound.dxf", dxf_of("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n9\n21\n0\n"));
  const struct {
    const char* name;
    std::string before, after;
    int status;
    const char* said;
  } cases[] = {
      {"a full temp folder",
       "LD_PRELOAD='" BRENVIK_FAULT_INJECTOR "' BRENVIK_FAULTS='write:ERASE.ME=ENOSPC' ", "",
       EXIT_STATUS_NOT_WRITTEN, "No space left on device"},
      // The limit is set in a shell of its own, after the log's redirection is made, and with
      // no descriptor of the test's runner left open below it.
      {"four descriptors", "(exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n 4; exec ", ")",
       EXIT_STATUS_UNREADABLE, "Too many open files"},
  };
  for (const auto& c : cases) {
    const std::string job = (folder_ / "out.job").string();
    const Ran ran = run("brenvik-import", drawing, job, c.before, c.after);
    EXPECT_EQ(ran.status, c.status) << c.name << "\n" << ran.said;
    EXPECT_NE(ran.said.find(c.said), std::string::npos) << c.name << "\n" << ran.said;
    EXPECT_EQ(ran.said.find("it could not be run\n"), std::string::npos) << c.name << "\n" << ran.said;
    EXPECT_FALSE(std::filesystem::exists(job)) << c.name;
  }
}

// The exploder writes a damaged file's sound entities and lists the damaged ones it left out.
TEST_F(ImportToolStatus, TheExploderListsTheDamagedEntitiesItLeftOut) {
  const std::string line = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n9\n21\n0\n";
  const std::string out = (folder_ / "exploded.dxf").string();
  Ran ran = run(DXF_EXPLODER_NAME, write_file("sound.dxf", dxf_of(line)), out);
  EXPECT_EQ(ran.status, EXIT_STATUS_DONE) << ran.said;
  ran = run(DXF_EXPLODER_NAME, write_file("damaged.dxf", dxf_of(line + "0\nCIRCLE\n8\n0\n10\n1x\n20\n0\n40\n1\n")), out);
  EXPECT_EQ(ran.status, EXIT_STATUS_PARTIAL) << ran.said;
  EXPECT_NE(ran.said.find("1 damaged entity left out (the first at line 22)"), std::string::npos) << ran.said;
  EXPECT_NE(read_file_bytes(out).find("LINE"), std::string::npos);
}

}  // namespace

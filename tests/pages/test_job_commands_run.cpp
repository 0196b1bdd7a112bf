// The job commands in the whole program, headless on a 1024 x 768 window, one table: each case
// drives the Job setup page by its keys and its File list and is judged by what the screen
// showed and whether the program was still running.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/drawing_item.h"
#include "job/job_file.h"
#include "records/cam_params.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int RAN_TO_THE_END = 0;
constexpr int QUIT_BEFORE_THE_END = 2;  // the runner: the program ended before the script

constexpr char TO_JOB_SETUP[] = "move 5 400\nwait 100\nclick 180 30\nwait 300\n";
// Three rows down is the tolerance, emptied by Delete and typed anew: the job is changed.
constexpr char CHANGE_THE_JOB[] =
    "key Down\nkey Down\nkey Down\nkey Delete\ntype 0.004\nkey Enter\nwait 100\n";
constexpr char FORM_SHOWN[] = "NC format (post processor):";
constexpr char TO_DRAWING[] = "click 440 30\nwait 300\n";
// Stands in a script for the DXF file the case prepared under the test's folder.
constexpr char LONG_DXF_PATH[] = "@LONG_DXF_PATH@";
constexpr char DXF_PATH[] = "@DXF_PATH@";
constexpr char TO_JOB_SETUP_AGAIN[] = "click 180 30\nwait 300\n";
// The job name's entry and the folder's browse button on the Job setup page (menu cells 10 x 20:
// rows 5 and 6).
constexpr char NAME_ENTRY[] = "click 300 110\nwait 100\n";
constexpr char FOLDER_BROWSER[] = "click 92 130\nwait 300\n";
// The OK button of the DXF form (row 12, its first label at column 41).
constexpr char DXF_FORM_OK[] = "click 498 300\nwait 300\n";
// The OK button of the drawing import form (row 11, its first label at column 41).
constexpr char IMPORT_FORM_OK[] = "click 498 276\nwait 300\n";
// The job settings' Reset button (row 3, column 68).
constexpr char SETTINGS_RESET[] = "click 700 70\nwait 300\n";
// The Drawing page's grid button (menu cells 10 x 20: row 3, 40 columns from the right) opens
// the grid and snap form; its grid step is the seventh editable row under the OK / CANCEL bar.
constexpr char GRID_FORM[] = "click 640 70\nwait 300\n";
constexpr char GRID_STEP_ROW[] = "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n";
constexpr char GRID_DISPLAY_ROW[] = "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n";
constexpr char GRID_BAR_FROM_STEP[] = "key Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\n";
// Ctrl+S on a job without a name: the prompt's name field, the name, and time for the boxes
// that tell the file was written to go by themselves (a key would end them and then act on the
// page, as every key the hand types at a notice does).
std::string save_as(const char* name) {
  return std::string("key Ctrl+S\nwait 200\nkey Tab\ntype ") + name +
         "\nkey Enter\nwait 1500\n";
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class JobCommandsRun : public ::testing::Test {
 public:
  void SetUp() override {
    // Help asked for in a run opens the program's own window, never the desktop's browser.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    folder_ = make_test_folder("brenvik_job_commands_run");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
  }
  void TearDown() override {
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_);
  }
  std::string dump(const std::string& name) const {
    return read_file_bytes((folder_ / (name + ".txt")).string());
  }
  // Saves a drawing of 20,000 short lines as many.dxf and gives the keys that import it: the
  // import form with the file typed and OK clicked, its notes read.
  std::string import_many_lines() const {
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int k = 0; k < 20000; ++k) {
      const std::string x = std::to_string(k % 200), y = std::to_string(k / 200);
      dxf += "0\nLINE\n8\n0\n10\n" + x + "\n20\n" + y + "\n11\n" + x + ".5\n21\n" + y + ".5\n";
    }
    write_file(folder_ / "many.dxf", dxf + "0\nENDSEC\n0\nEOF\n");
    return std::string(TO_DRAWING) +
           "key Alt+f\nwait 100\nkey i\nwait 300\nkey Down\nkey Down\ntype " +
           (folder_ / "many.dxf").string() + "\nkey Enter\nwait 100\n" + IMPORT_FORM_OK +
           "key Enter\nwait 300\nkey Enter\nwait 300\n";
  }
  // The one job file the run saved under the test's folder, or "".
  std::string saved_job() const {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder_))
      if (e.path().extension() == ".job") return e.path().string();
    return "";
  }
  fs::path folder_;
};

// The texts of the text items of a saved job.
std::vector<std::string> saved_texts(const std::string& path) {
  std::vector<std::string> texts;
  if (path.empty() || read_job_file(path, nullptr) != 0) return texts;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
    if (item->kind == ITEM_TEXT && !item->text.empty() && item->text[0] != '\n')
      texts.push_back(item->text);
  free_current_list();
  return texts;
}

// A DXF file written by ezdxf: a square of four lines on layer "CUT", a cross of two lines on
// layer "SCRIBE".
constexpr char LAYERED_DXF_SCRIPT[] = R"(import sys
import ezdxf
doc = ezdxf.new("R2000")
doc.layers.add("CUT")
doc.layers.add("SCRIBE")
msp = doc.modelspace()
for a, b in [((1, 1), (3, 1)), ((3, 1), (3, 3)), ((3, 3), (1, 3)), ((1, 3), (1, 1))]:
    msp.add_line(a, b, dxfattribs={"layer": "CUT"})
msp.add_line((5, 0), (7, 2), dxfattribs={"layer": "SCRIBE"})
msp.add_line((5, 2), (7, 0), dxfattribs={"layer": "SCRIBE"})
doc.saveas(sys.argv[1])
)";

void write_layered_dxf(const fs::path& folder, const fs::path& dxf) {
  const fs::path script = folder / "layered.py";
  write_file(script, LAYERED_DXF_SCRIPT);
  const std::string command = "/usr/bin/python3 " + shell_quoted_path(script) + " " +
                              shell_quoted_path(dxf) + " > " +
                              shell_quoted_path(folder / "python.log") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_file_bytes((folder / "python.log").string());
}

// The machined-or-not facts of a saved job's drawn items.
struct SavedItem {
  uint8_t cam_op = 0;  // 0: a drawing aid
  uint8_t layer = 0;
  bool closed = false;
  float depth = 0;
};
std::vector<SavedItem> saved_items(const std::string& path) {
  std::vector<SavedItem> items;
  if (path.empty() || read_job_file(path, nullptr) != 0) return items;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item_type(item) == 0 || item->extra.empty()) continue;
    SavedItem saved;
    saved.cam_op = block_cam_op(item_block(item));
    saved.closed = item_is_closed(item);
    saved.layer = item_layer(item);
    if (const uint8_t* block = block_cam_params(item_block(item)); block != nullptr) {
      CamParams p;
      read_cam_params(block, &p);
      saved.depth = p.finishing.cut_depth;
    }
    items.push_back(saved);
  }
  free_current_list();
  return items;
}

struct Case {
  const char* name;
  std::function<void(const fs::path& folder)> prepare;  // files of the working folder
  std::string script;                                   // after the Job setup page's tab
  int exit_code;
  std::function<void(const JobCommandsRun& run)> judge;
};

TEST_F(JobCommandsRun, EachCommandDoesWhatItSays) {
  const auto nothing = [](const fs::path&) {};
  const Case cases[] = {
      {"quit with an unchanged job: no question, the program ends at once", nothing,
       "close\nwait 200\ndump after\n", QUIT_BEFORE_THE_END, [](const JobCommandsRun&) {}},
      {"quit with a changed job, Save, the name prompt cancelled: still running", nothing,
       std::string(CHANGE_THE_JOB) + "close\nwait 200\ndump question\nkey s\nwait 200\n" +
           "dump prompt\nkey Esc\nwait 300\ndump still\nclose\nwait 200\nkey d\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         EXPECT_NE(r.dump("question").find("Save them first?"), std::string::npos)
             << r.dump("question");
         EXPECT_NE(r.dump("still").find(FORM_SHOWN), std::string::npos) << r.dump("still");
       }},
      {"a new job after a change asks first, and Discard starts it", nothing,
       std::string(CHANGE_THE_JOB) + "dump changed\nkey Ctrl+N\nwait 200\ndump question\n" +
           "key d\nwait 300\ndump after\nclose\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         EXPECT_NE(r.dump("question").find("new job?"), std::string::npos) << r.dump("question");
         EXPECT_NE(dump_value_after(r.dump("changed"), "Tolerance:"), "0.002") << r.dump("changed");
         EXPECT_EQ(dump_value_after(r.dump("after"), "Tolerance:"), "0.002") << r.dump("after");
       }},
      {"a damaged job is told and the job open before stays as it was",
       [](const fs::path& folder) { write_file(folder / "bad.job", "not a job at all"); },
       std::string(CHANGE_THE_JOB) + "key Ctrl+O\nwait 300\ntype bad.job\nkey Enter\nwait 300\n" +
           "dump question\nkey d\nwait 300\ndump told\nkey Enter\nwait 300\ndump after\n" +
           "close\nwait 200\nkey d\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         EXPECT_NE(r.dump("question").find("before opening"), std::string::npos)
             << r.dump("question");
         EXPECT_NE(r.dump("told").find("not a valid job file."), std::string::npos)
             << r.dump("told");
         EXPECT_EQ(dump_value_after(r.dump("after"), "Tolerance:"), "0.004") << r.dump("after");
       }},
      {"text lines imported from the Drawing page: UTF-8 letters kept, empty lines skipped, "
       "tabs as blanks",
       [](const fs::path& folder) {
         write_file(folder / "lines.txt",
                    "\xc5\xa0koda \xc5\xbdilina\r\n\r\n\tTabbed\tline\r\n");
       },
       "click 440 30\nwait 300\nkey Alt+f\nwait 100\nkey t\nwait 300\ntype lines.txt\nkey Enter\n"
       "wait 300\nkey Enter\nwait 300\ndump missing\nkey Enter\nwait 300\n"
       "key Ctrl+S\nwait 200\nkey Tab\ntype plates\nkey Enter\nwait 300\nclose\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         // The two letters are one character each (cp1252), which the stroke font lacks.
         EXPECT_NE(r.dump("missing").find("are not in font"), std::string::npos) << r.dump("missing");
         const std::vector<std::string> expected = {"\x8Akoda \x8Eilina\n", "Tabbed line\n"};
         EXPECT_EQ(saved_texts(r.saved_job()), expected);
       }},
      {"two recent jobs checked are refused and the list stays", nothing,
       std::string(CHANGE_THE_JOB) + save_as("one") + "key Ctrl+N\nwait 300\n" + CHANGE_THE_JOB +
           save_as("two") + "key F4\nwait 300\nkey Space\nkey Space\nwait 100\nkey Enter\n" +
           "wait 300\ndump told\nkey Enter\nwait 300\ndump again qx10x20\nkey Esc\nwait 300\n" +
           "close\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         EXPECT_NE(r.dump("told").find("job to open."), std::string::npos)
             << r.dump("told");
         EXPECT_NE(r.dump("again").find("two.job"), std::string::npos) << r.dump("again");
         EXPECT_NE(r.dump("again").find("one.job"), std::string::npos) << r.dump("again");
       }},
      {"a recent job no longer on the disk is told and leaves the list",
       [](const fs::path& folder) {
         // An earlier session saved it; the list lives in the program folder's preferences.
         const std::string earlier = std::string(TO_JOB_SETUP) + CHANGE_THE_JOB +
                                     save_as("gone") + "close\n";
         ASSERT_EQ(run_headless_script(folder, folder / "program", folder, earlier), 0);
         ASSERT_TRUE(fs::remove(folder / "gone.job"));
       },
       "key F4\nwait 300\ndump list qx10x20\nkey Enter\nwait 300\ndump unreadable\nkey Enter\n"
       "wait 300\ndump told\nkey Enter\nwait 300\ndump without qx10x20\nkey Esc\nwait 300\n"
       "close\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         EXPECT_NE(r.dump("list").find("gone.job"), std::string::npos) << r.dump("list");
         EXPECT_NE(r.dump("unreadable").find("not there: no such file."), std::string::npos)
             << r.dump("unreadable");
         EXPECT_NE(r.dump("told").find("list of recent jobs."), std::string::npos)
             << r.dump("told");
         EXPECT_EQ(r.dump("told").find("jobcannot"), std::string::npos) << r.dump("told");
         EXPECT_EQ(r.dump("without").find("gone.job"), std::string::npos) << r.dump("without");
       }},
      {"delete from the Drawing page's File menu: asked, the file gone, a new job", nothing,
       std::string(CHANGE_THE_JOB) + save_as("doomed") + TO_DRAWING +
           "key Alt+f\nwait 100\nkey d\nwait 300\ndump question\nkey d\nwait 300\n" +
           TO_JOB_SETUP_AGAIN + "dump after\nclose\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         EXPECT_NE(r.dump("question").find("Delete this job's file"), std::string::npos)
             << r.dump("question");
         EXPECT_FALSE(fs::exists(r.folder_ / "doomed.job"));
         EXPECT_EQ(dump_value_after(r.dump("after"), "Tolerance:"), "0.002") << r.dump("after");
       }},
      {"the grid form from the Drawing page: a grid step of 0 is offered as 0.01 next time",
       nothing,
       std::string(TO_DRAWING) + GRID_FORM + "dump first\n" + GRID_STEP_ROW +
           "key Delete\nwait 100\n" + GRID_BAR_FROM_STEP + "key o\nwait 300\n" + GRID_FORM +
           "dump again\nkey Esc\nwait 300\nclose\nwait 200\nkey d\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         EXPECT_NE(r.dump("first").find("Snap to nodes?"), std::string::npos) << r.dump("first");
         EXPECT_EQ(dump_value_after(r.dump("again"), "Grid step:"), "0.01") << r.dump("again");
       }},
      {"the job statistics through the Drawing page's File menu", nothing,
       std::string(TO_DRAWING) + "key Alt+f\nwait 100\nkey j\nwait 500\ndump told\nkey Esc\n" +
           "wait 300\nclose\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         // A new job has nothing to report on, and says so.
         EXPECT_NE(r.dump("told").find("any machinable items"), std::string::npos) << r.dump("told");
       }},
      {"the DXF form: a long typed path kept whole, its layer-name list written, a click on OK "
       "after the list imports the file as the form says",
       [](const fs::path& folder) {
         // A path longer than the type-ahead ring holds: it was once cut and taken as missing.
         const fs::path deep = folder / "a_folder_long_enough_that_its_path_overflows_one_typing";
         fs::create_directories(deep);
         write_layered_dxf(folder, deep / "layered.dxf");
       },
       std::string(TO_DRAWING) + "key Alt+f\nwait 100\nkey x\nwait 300\nkey Down\ntype " +
           LONG_DXF_PATH + "\nkey Enter\nwait 100\ndump typed\n" +
           "key Down\nkey Down\nkey Down\nwait 100\nkey Enter\nwait 300\n" +
           // "Cut": a centre-line cut 0.5 deep; "scribe": a drawing aid; Ctrl+Enter keeps them.
           "type Cut\nkey Enter\nkey Enter\nwait 300\nkey c\nkey Down\nkey Down\nkey Down\n" +
           "key Delete\ntype 0.5\nkey Enter\nkey Down\nkey Down\nkey Down\nkey Down\n" +
           "key Down\nwait 300\nkey Down\ntype scribe\nkey Enter\nkey Enter\nwait 300\nkey a\n" +
           "key Up\nwait 300\nkey Ctrl+Enter\nwait 300\ndump back\n" +
           // Up past the locked tolerance row to the join, Yes; then OK clicked from there (the
           // cursor once bounced back down off the locked row, and never reached OK).
           "key Up\nkey Up\nkey y\nwait 100\n" + DXF_FORM_OK +
           // The one click on OK acts (the first click was once swallowed, and an Enter took
           // its place). The note on the missing block exploder, the import's note (ezdxf's
           // files say they are in metres, the job is in inches), then the job saved.
           "key Enter\nwait 300\ndump note\nkey Enter\nwait 300\n" + save_as("layered") +
           "close\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         const std::string typed = dump_line_with(r.dump("typed"), "DXF file:");
         EXPECT_NE(typed.find(r.folder_.string().substr(0, 20)), std::string::npos) << typed;
         EXPECT_NE(r.dump("note").find("The file is in metres, the job in inches"), std::string::npos)
             << r.dump("note");
         EXPECT_EQ(read_file_bytes((r.folder_ / "program" / "KR_layer.KR5").string()),
                   read_file_bytes(GOLDEN_LAYER_TABLE));
         // Back from the list, the form's values stand past its labels again.
         EXPECT_EQ(dump_value_after(r.dump("back"), "Join touching items?"), "No") << r.dump("back");
         EXPECT_EQ(dump_value_after(r.dump("back"), "Join tolerance:"), "0.0002") << r.dump("back");
         // CUT's four lines joined into one closed item cut 0.5 deep; SCRIBE's two lines aids.
         const std::vector<SavedItem> items = saved_items(r.saved_job());
         int aids = 0;
         std::vector<SavedItem> machined;
         for (const SavedItem& item : items)
           if (item.cam_op == 0) ++aids;
           else machined.push_back(item);
         ASSERT_EQ(machined.size(), 1u) << items.size() << " items";
         EXPECT_TRUE(machined[0].closed);
         EXPECT_FLOAT_EQ(machined[0].depth, 0.5f);
         EXPECT_EQ(aids, 2);
       }},
      {"the drawing import form: every item on a fixed layer, touching ends joined",
       [](const fs::path& folder) { write_layered_dxf(folder, folder / "layered.dxf"); },
       std::string(TO_DRAWING) + "key Alt+f\nwait 100\nkey i\nwait 300\nkey Down\nkey Down\n" +
           "type " + DXF_PATH + "\nkey Enter\nwait 100\n" +
           // The layer row (row 4 left at No), 3 typed; the join row, Yes; OK clicked.
           "key Down\nkey Down\nkey Down\ntype 3\nkey Enter\nwait 100\nkey Down\nkey y\n" +
           // The note on the missing block exploder and the import's note on the units.
           "wait 100\ndump filled\n" + IMPORT_FORM_OK + "key Enter\nwait 300\nkey Enter\n" +
           "wait 300\nkey Enter\nwait 300\n" + save_as("fixed") + "close\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         EXPECT_EQ(dump_value_after(r.dump("filled"), "Put every item on layer:"), "3")
             << r.dump("filled");
         const std::vector<SavedItem> items = saved_items(r.saved_job());
         // The square's four lines one closed item, the cross's two lines apart.
         ASSERT_EQ(items.size(), 3u) << r.dump("filled");
         int closed = 0;
         for (const SavedItem& item : items) {
           EXPECT_EQ(item.layer, 3);
           closed += item.closed ? 1 : 0;
         }
         EXPECT_EQ(closed, 1);
       }},
      {"the page's keys and its folder browser: F1 the help on the page, Esc the page menu", nothing,
       std::string(FOLDER_BROWSER) + "dump browser\nkey Esc\nwait 300\n" +
           "key Esc\nwait 300\ndump menu\nkey Esc\nwait 300\n" +
           "key F1\nwait 300\ndump help\nkey Esc\nwait 300\nkey Esc\nwait 300\nclose\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         // The browser lists the job folder's folders: the program's among them.
         EXPECT_NE(r.dump("browser").find("/program"), std::string::npos) << r.dump("browser");
         // The help window, on the page's topic (the runs have no desktop to hand it to).
         EXPECT_NE(r.dump("help").find("name and folder and its settings"),
                   std::string::npos)
             << r.dump("help");
         EXPECT_NE(r.dump("menu").find("Recent jobs"), std::string::npos) << r.dump("menu");
       }},
      {"a job name typed with a folder that is not there is refused", nothing,
       std::string(NAME_ENTRY) + "type /no/such/place/ringjob\nkey Enter\nwait 300\n" +
           "dump told\nkey Enter\nwait 300\nkey Esc\nwait 300\ndump after qx10x20\nclose\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         EXPECT_NE(r.dump("told").find("No such folder!"), std::string::npos) << r.dump("told");
         EXPECT_EQ(r.dump("after").find("ringjob"), std::string::npos) << r.dump("after");
       }},
      {"a new job keeps the grid display the Drawing page shows", nothing,
       std::string(TO_DRAWING) + GRID_FORM + GRID_DISPLAY_ROW + "key f\nwait 100\n" +
           GRID_BAR_FROM_STEP + "key o\nwait 300\n" + "key Alt+f\nwait 100\nkey n\nwait 300\n" +
           "dump question\nkey d\nwait 300\n" + GRID_FORM + "dump again\nkey Esc\nwait 300\n" +
           "close\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         EXPECT_NE(r.dump("question").find("new job?"), std::string::npos) << r.dump("question");
         EXPECT_EQ(dump_value_after(r.dump("again"), "Grid display?").rfind("Off", 0), 0u)
             << r.dump("again");
       }},
      {"the page's settings Reset takes the default settings and says so", nothing,
       std::string(CHANGE_THE_JOB) + "dump changed\n" + SETTINGS_RESET + "dump told\n" +
           "key Enter\nwait 300\ndump after\nclose\nwait 200\nkey d\n",
       RAN_TO_THE_END,
       [](const JobCommandsRun& r) {
         EXPECT_EQ(dump_value_after(r.dump("changed"), "Tolerance:"), "0.004") << r.dump("changed");
         // The pointer rests in the box, between its two words.
         EXPECT_NE(dump_line_with(r.dump("told"), "Did").find("it."), std::string::npos)
             << r.dump("told");
         EXPECT_EQ(dump_value_after(r.dump("after"), "Tolerance:"), "0.002") << r.dump("after");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const fs::directory_entry& e : fs::directory_iterator(folder_))
      if (e.path().filename() != "program") fs::remove_all(e.path());
    c.prepare(folder_);
    std::string script = std::string(TO_JOB_SETUP) + c.script;
    const size_t dxf_at = script.find(DXF_PATH);
    if (dxf_at != std::string::npos)
      script.replace(dxf_at, std::strlen(DXF_PATH), (folder_ / "layered.dxf").string());
    const size_t at = script.find(LONG_DXF_PATH);
    if (at != std::string::npos)
      script.replace(at, std::strlen(LONG_DXF_PATH),
                     (folder_ / "a_folder_long_enough_that_its_path_overflows_one_typing" /
                      "layered.dxf").string());
    const int code = run_headless_script(folder_, folder_ / "program", folder_, script);
    EXPECT_EQ(code, c.exit_code) << read_file_bytes((folder_ / "stderr.txt").string());
    c.judge(*this);
  }
}

// A drawing of many lines takes a while to read: a box naming the file stands on the screen while
// it is read, and is gone once its items stand in the drawing. Every screen the window showed is
// kept, also those shown while the program worked between two waits for input.
TEST_F(JobCommandsRun, ADrawingBeingReadShowsItsBoxUntilItsItemsStand) {
  // The job's question at the close answered with Discard.
  const std::string script =
      import_many_lines() + "close\nwait 300\nmove 605 371\nwait 300\nclick 605 371\n";
  ASSERT_EQ(run_headless_script(folder_, folder_ / "program", folder_, script, "--frames frames"),
            0)
      << read_file_bytes((folder_ / "stderr.txt").string());
  // The frames in order: whether each shows the box, and whether it shows the question that
  // the imported items' changes bring at the close.
  std::vector<std::pair<bool, bool>> frames;
  std::istringstream in(dump("frames"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("--- frame ", 0) == 0) frames.emplace_back(false, false);
    else if (!frames.empty() && line.find("Reading") != std::string::npos &&
             line.find("many.dxf") != std::string::npos)
      frames.back().first = true;
    else if (!frames.empty() && line.find("not saved in its file") != std::string::npos)
      frames.back().second = true;
  }
  size_t box = 0;
  while (box < frames.size() && !frames[box].first) ++box;
  ASSERT_LT(box, frames.size()) << "no screen showed the box while the drawing was read";
  size_t after = box;
  while (after < frames.size() && frames[after].first) ++after;
  ASSERT_LT(after, frames.size()) << "the box stayed";
  EXPECT_TRUE(frames.back().second) << "the items read made no change to the job";
  EXPECT_FALSE(frames.back().first);
}

// The box of a long reading counts the items read so far, and the count moves while the file is
// read (the clock moves with the program's own work, as a real one would).
TEST_F(JobCommandsRun, ADrawingBeingReadCountsItsItemsInItsBox) {
  const std::string script =
      import_many_lines() + "close\nwait 300\nmove 605 371\nwait 300\nclick 605 371\n";
  ASSERT_EQ(run_headless_script(folder_, folder_ / "program", folder_, script,
                                "--clock-step 1 --frames frames"),
            0)
      << read_file_bytes((folder_ / "stderr.txt").string());
  // The counts the frames showed in the box, in order.
  std::vector<int> counts;
  std::istringstream in(dump("frames"));
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find("Items read: ");
    if (at == std::string::npos) continue;
    const int count = std::atoi(line.c_str() + at + std::strlen("Items read: "));
    if (counts.empty() || counts.back() != count) counts.push_back(count);
  }
  ASSERT_GE(counts.size(), 2u) << "the box showed no moving count";
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_LE(counts.back(), 20000);
}

}  // namespace

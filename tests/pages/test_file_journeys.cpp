// Files a user keeps, through the whole program headless: the job's open and save dialogs take
// the typed name, the save asks before it replaces a job, and the NC program page writes a
// program only into a file given for that job's program. Each journey is judged by the files in
// the folder, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "editor/job_file_keys.h"
#include "tests/job/job_fixture.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr char TO_JOB_SETUP_TAB[] = "move 5 400\nwait 100\nclick 180 30\nwait 300\n";
// Three rows down is the tolerance, emptied by Delete and typed anew: the job is changed.
constexpr char JOURNEY_CHANGE_THE_JOB[] =
    "key Down\nkey Down\nkey Down\nkey Delete\ntype 0.004\nkey Enter\nwait 100\n";
constexpr char TO_DRAWING_TAB[] = "click 440 30\nwait 300\n";
constexpr char TO_NC_PROGRAM_TAB[] = "click 650 30\nwait 300\n";
// The Drawing page's File menu, "Open a job", the job's name typed in the dialog, Enter.
std::string open_job(const std::string& name) {
  return "key Alt+f\nwait 100\nkey o\nwait 300\ntype " + name + "\nkey Enter\nwait 300\n";
}

class FileJourneys : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("brenvik_file_journeys");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
    work_ = folder_ / "work";
    fs::create_directories(work_);
  }
  void TearDown() override {
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_);
  }

  // The next run starts as a first run does, from no preferences of an earlier one (the page
  // it shows first, the recent jobs).
  void forget_preferences() const {
    for (const char* name : {"KR_INIT_t.KR5", "KR_INIT_t.KR5.BAK"})
      fs::remove(folder_ / "program" / name);
  }
  // Runs the script; a program that crashed or was left running fails the test.
  int run(const std::string& script) {
    const int status = run_headless_script(work_, folder_ / "program", folder_, script);
    EXPECT_TRUE(ended_by_itself(status))
        << "exit " << status << ", " << read_file_bytes((folder_ / "stderr.txt").string());
    return status;
  }
  std::string dump(const std::string& name) const {
    return read_file_bytes((folder_ / (name + ".txt")).string());
  }
  std::string work_file(const std::string& name) const {
    return read_file_bytes((work_ / name).string());
  }
  void write_job(const std::string& name) const {
    const std::vector<uint8_t> bytes = sample_job_bytes();
    write_file_bytes((work_ / name).string(), std::string(bytes.begin(), bytes.end()));
  }
  std::vector<std::string> work_names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(work_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
  fs::path work_;
};

// The first job in the folder is what the save dialog's list shows first; the user types a new
// name and presses Enter.
TEST_F(FileJourneys, TheJobsSaveDialogSavesUnderTheTypedNameNotTheJobTheListShows) {
  write_job("aaa.job");
  const std::string before = work_file("aaa.job");
  const std::string script = std::string(TO_JOB_SETUP_TAB) + JOURNEY_CHANGE_THE_JOB +
                             "key Ctrl+S\nwait 200\ndump dialog\ntype shopsign\nkey Enter\n"
                             "wait 300\nkey Enter\nwait 200\nclose\n";
  ASSERT_EQ(run(script), 0) << dump("stderr");
  EXPECT_NE(dump("dialog").find("aaa.job"), std::string::npos) << dump("dialog");
  EXPECT_EQ(work_file("aaa.job"), before);
  EXPECT_EQ(work_names(), (std::vector<std::string>{"aaa.job", "shopsign.job"}));
}

// Ctrl+S inside an item's page: the value typed in its field is taken, the page closes and the
// job is saved (a new job asks its name first), as Ctrl+S on the page saves it.
TEST_F(FileJourneys, CtrlSInAnItemsPageTakesTheValueTypedAndSavesTheJob) {
  // A circle of radius 1 from the CIRCLE form; its page opened over its rightmost point.
  const std::string script =
      "wait 300\nclick 138 70\nwait 300\nclick 180 156\nwait 300\nclick 943 150\ntype 0\n"
      "key Enter\nwait 100\nclick 943 170\ntype 0\nkey Enter\nclick 943 210\ntype 1\n"
      "key Enter\nwait 300\nclick 868 110\nwait 600\nclick 948 110\nwait 600\n"
      "move 460 405\nwait 300\nkey e\nwait 300\nkey Down\nkey Down\ntype 1.5\nwait 100\n"
      "key Ctrl+S\nwait 300\ntype plate\nkey Enter\nwait 300\nclose\n";
  ASSERT_EQ(run(script), 0) << dump("stderr");
  const std::string job = work_file("plate.job");
  ASSERT_FALSE(job.empty()) << "no job saved";
  // The circle's radius, 1.5 as a little-endian float, is in the job.
  EXPECT_NE(job.find(std::string("\x00\x00\xc0\x3f", 4)), std::string::npos);
}

// Typed over an existing job: asked first; No keeps it byte for byte, Yes replaces it and the
// old one becomes its .BAK.
TEST_F(FileJourneys, AJobIsReplacedOnlyAfterAYesAndTheOldOneBecomesTheBak) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    fs::remove_all(work_);
    fs::create_directories(work_);
    write_job("aaa.job");
    const std::string before = work_file("aaa.job");
    const std::string answer = yes ? "key y\nwait 300\nkey Enter\nwait 200\nclose\n"
                                   : "key n\nwait 200\nkey Esc\nwait 300\nkey Enter\nwait 200\n"
                                     "close\nwait 1000\nkey d\n";
    const std::string script = std::string(TO_JOB_SETUP_TAB) + JOURNEY_CHANGE_THE_JOB +
                               "key Ctrl+S\nwait 200\ntype aaa\nkey Enter\nwait 300\n"
                               "dump question\n" + answer;
    ASSERT_EQ(run(script), 0) << dump("stderr");
    EXPECT_NE(dump("question").find("aaa.job already exists"), std::string::npos)
        << dump("question");
    if (yes) {
      EXPECT_NE(work_file("aaa.job"), before);
      EXPECT_EQ(work_file("aaa.BAK"), before);
      EXPECT_EQ(work_names(), (std::vector<std::string>{"aaa.BAK", "aaa.job"}));
    } else {
      EXPECT_EQ(work_file("aaa.job"), before);
      EXPECT_EQ(work_names(), (std::vector<std::string>{"aaa.job"}));
    }
  }
}

// The NC page's Save as: the dialog opens in the editor's folder (the data folder) with a
// program there first in its list; the name typed is the file written, and the program the list
// showed stays as it was.
TEST_F(FileJourneys, TheNcPagesSaveAsWritesTheTypedNameNotTheProgramTheListShows) {
  const fs::path editor_folder = folder_ / "program";
  write_file_bytes((editor_folder / "02-mm-pocket-islands.NC").string(), "G0 X1\r\nM30\r\n");
  const std::string script = std::string(TO_NC_PROGRAM_TAB) +
                             "type G1 X2\nkey Ctrl+F10\nwait 300\ndump dialog\ntype shopsign\n"
                             "key Enter\nwait 300\nclose\n";
  ASSERT_EQ(run(script), 0) << dump("stderr");
  EXPECT_NE(dump("dialog").find("02-mm-pocket-islands.NC"), std::string::npos) << dump("dialog");
  EXPECT_EQ(read_file_bytes((editor_folder / "02-mm-pocket-islands.NC").string()),
            "G0 X1\r\nM30\r\n");
  EXPECT_FALSE(fs::exists(editor_folder / "02-mm-pocket-islands.NC.BAK"));
  bool saved = false;
  for (const fs::directory_entry& e : fs::directory_iterator(editor_folder)) {
    if (e.path().stem() != "shopsign") continue;
    saved = true;
    EXPECT_EQ(read_file_bytes(e.path().string()).substr(0, 5), "G1 X2");
  }
  EXPECT_TRUE(saved) << "shopsign was written";
}

// The Open dialog opens the job whose name is typed, though its letters would lead the list to
// another (a, then j, o, b: b.job): changed and saved, that job is the one written.
TEST_F(FileJourneys, TheOpenDialogOpensTheJobWhoseNameIsTyped) {
  write_job("a.job");
  write_job("b.job");
  const std::string before = work_file("b.job");
  const std::string script = open_job("a.job") + TO_JOB_SETUP_TAB + JOURNEY_CHANGE_THE_JOB +
                             "key Ctrl+S\nwait 300\nkey Enter\nwait 200\nclose\n";
  ASSERT_EQ(run(script), 0) << dump("stderr");
  EXPECT_EQ(work_names(), (std::vector<std::string>{"a.BAK", "a.job", "b.job"}));
  EXPECT_NE(work_file("a.job"), before) << "the change went into a.job";
  EXPECT_EQ(work_file("b.job"), before);
}

// Job a's program is saved from the NC page under the name its save dialog proposes. Then job b
// is opened and its program made on the NC page: Ctrl+S asks for a name again, with b's name
// proposed (answered Esc), and a's program file is never written again.
TEST_F(FileJourneys, TheNcPageNeverWritesAProgramIntoAnotherJobsFile) {
  write_job("a.job");
  write_job("b.job");
  const std::string script =
      open_job("a.job") + TO_NC_PROGRAM_TAB + "key Ctrl+S\nwait 300\ndump first-save\nkey Enter\n"
      "wait 300\n" + TO_DRAWING_TAB + open_job("b.job") + TO_NC_PROGRAM_TAB +
      "key Ctrl+S\nwait 300\ndump b-save\nkey Esc\nwait 300\nkey Ctrl+S\nwait 300\nkey Esc\n"
      "wait 300\nclose\n";
  ASSERT_EQ(run(script), 0) << dump("stderr");
  EXPECT_NE(dump("first-save").find("Name: a"), std::string::npos) << dump("first-save");
  EXPECT_NE(dump("b-save").find("Name: b"), std::string::npos) << dump("b-save");
  const std::vector<std::string> names = work_names();
  ASSERT_EQ(names.size(), 3u) << testing::PrintToString(names);
  EXPECT_EQ(names[0], "a.NC") << "a's program beside a, and no backup of it";
  EXPECT_EQ(names[1], "a.job");
  EXPECT_EQ(names[2], "b.job");
  const std::string program = work_file("a.NC");
  EXPECT_NE(program.find("G01X"), std::string::npos) << program;
}


// Ctrl+S saves the job from every page that works on the job (the NC program page's keys work
// on its NC files): on the 3-D view and the Utilities page it once did nothing and said nothing.
// A job opened and changed on Job setup, its page left for the page of the case, Ctrl+S there:
// the job is written and the old one kept as its .BAK.
TEST_F(FileJourneys, CtrlSSavesTheJobOnEveryPageOfTheJob) {
  struct Case {
    const char* page;
    std::string to_page;
  };
  const Case cases[] = {
      {"Job setup", ""},
      {"Engraving list", "click 319 31\nwait 600\n"},
      {"Drawing", std::string(TO_DRAWING_TAB) + "move 400 400\nwait 300\n"},
      {"3-D view", "click 539 31\nwait 1500\n"},
      {"Utilities", "click 764 31\nwait 600\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    fs::remove_all(work_);
    fs::create_directories(work_);
    write_job("a.job");
    const std::string before = work_file("a.job");
    const std::string script = open_job("a.job") + TO_JOB_SETUP_TAB + JOURNEY_CHANGE_THE_JOB + c.to_page +
                               "key Ctrl+S\nwait 600\ndump saved\nclose\nwait 600\nkey d\n";
    run(script);
    EXPECT_EQ(work_names(), (std::vector<std::string>{"a.BAK", "a.job"})) << dump("saved");
    EXPECT_TRUE(work_file("a.BAK") == before) << "the old job was not kept as it was";
    EXPECT_TRUE(work_file("a.job") != before) << "the changed job was not written";
  }
}

// The job's file keys are looked up in one table by every page that works on the job, and each
// page acts on the File option the table names for the key: F4 lists the recent jobs, Ctrl+O
// opens the open dialog, Ctrl+S saves the job, Ctrl+N and Ctrl+F4 ask about the changes before a
// new job. A job opened and changed on Job setup, the page of the case, the key: what the screen
// shows is that option's and no other's, and only Ctrl+S writes the job. On the Drawing page
// Ctrl+N is its event reader's own key (it shows or hides the splines): no File option there.
TEST_F(FileJourneys, EachFileKeyActsOnItsFileOptionOnEveryPageOfTheJob) {
  struct Page {
    const char* name;
    std::string to_page;
  };
  const Page pages[] = {
      {"Job setup", ""},
      {"Engraving list", "click 319 31\nwait 600\n"},
      {"Drawing", std::string(TO_DRAWING_TAB) + "move 400 400\nwait 300\n"},
      {"3-D view", "click 539 31\nwait 1500\n"},
      {"Utilities", "click 764 31\nwait 600\n"},
  };
  struct KeyName {
    EventCode key;
    const char* typed;  // as the script types it
  };
  const KeyName key_names[] = {{PAGE_KEY_F4, "F4"},         {PAGE_KEY_CTRL_O, "Ctrl+O"},
                               {PAGE_KEY_CTRL_S, "Ctrl+S"},  {PAGE_KEY_CTRL_N, "Ctrl+N"},
                               {PAGE_KEY_CTRL_F4, "Ctrl+F4"}};
  // What each option shows: the recent jobs' list (in the menu face), the open dialog, the
  // question before a new job, the box after a save.
  struct Sign {
    int option;
    const char* text;
  };
  const Sign signs[] = {{FILE_OPTION_RECENT_JOBS, "ENTER: open this job"},
                        {FILE_OPTION_OPEN_JOB, "Enter: open or choose"},
                        {FILE_OPTION_NEW_JOB, "starting a new job"},
                        {FILE_OPTION_SAVE, "Finished!"}};
  for (const JobFileKey& k : JOB_FILE_KEYS) {
    const KeyName* name = std::find_if(std::begin(key_names), std::end(key_names),
                                       [&](const KeyName& n) { return n.key == k.key; });
    ASSERT_NE(name, std::end(key_names)) << "no script name for key " << k.key;
    ASSERT_TRUE(std::any_of(std::begin(signs), std::end(signs),
                            [&](const Sign& s) { return s.option == k.option; }))
        << "no sign of option " << k.option;
    for (const Page& p : pages) {
      SCOPED_TRACE(std::string(p.name) + ", " + name->typed);
      const bool reader_key = std::string(p.name) == "Drawing" && k.key == PAGE_KEY_CTRL_N;
      fs::remove_all(work_);
      fs::create_directories(work_);
      forget_preferences();
      write_job("a.job");
      const std::string before = work_file("a.job");
      const std::string script = open_job("a.job") + TO_JOB_SETUP_TAB + JOURNEY_CHANGE_THE_JOB + p.to_page +
                                 "key " + name->typed + "\nwait 600\ndump after\n"
                                 "dump after-menu-face qx10x20\nkey Esc\nwait 300\nclose\n"
                                 "wait 600\nkey d\n";
      run(script);
      const std::string shown = dump("after") + dump("after-menu-face");
      for (const Sign& s : signs) {
        const bool expected = !reader_key && s.option == k.option;
        EXPECT_EQ(shown.find(s.text) != std::string::npos, expected)
            << "\"" << s.text << "\"\n" << shown;
      }
      if (!reader_key && k.option == FILE_OPTION_SAVE) {
        EXPECT_EQ(work_names(), (std::vector<std::string>{"a.BAK", "a.job"}));
        EXPECT_TRUE(work_file("a.job") != before) << "the changed job was not written";
      } else {
        EXPECT_EQ(work_names(), (std::vector<std::string>{"a.job"}));
        EXPECT_TRUE(work_file("a.job") == before) << "the job was written";
      }
    }
  }
}

}  // namespace

namespace {

// Ctrl+S inside a state that runs over a page. Where the job can be saved there (an item's page,
// a menu) what the state holds is kept as leaving it normally keeps it, and the job is written:
// byte for byte the job saved by Ctrl+S after leaving the state that way. Where it cannot (a
// drawing command with its half-made item, a form, the Engraving list's text box, which only
// Enter closes) the key is refused with a word on the screen and the job's file stays as it was.
class SaveKeyJourneys : public FileJourneys {};

// The job's bytes but the mark that its text items were prepared: it tells which of the page's
// redraws ran last before the save (a full one after a page closes), not what the user made.
std::string without_texts_prepared_mark(std::string job) {
  constexpr size_t TEXTS_PREPARED_AT = 11 + 666;  // the header line, then the settings' offset
  if (job.size() > TEXTS_PREPARED_AT) job[TEXTS_PREPARED_AT] = 0;
  return job;
}

TEST_F(SaveKeyJourneys, CtrlSInsideAStateSavesTheJobOrSaysWhyNot) {
  struct Case {
    const char* state;
    std::string enter;  // from the Drawing page into the state
    std::string leave;  // the normal way out, back to the page (for the saved cases)
    bool saves;
  };
  const std::string drawing = std::string(TO_DRAWING_TAB) + "move 400 400\nwait 300\n";
  const Case cases[] = {
      // The circle's page, opened over its rightmost point; a new radius typed.
      {"an item's page", drawing + "move 694 467\nwait 300\nkey e\nwait 300\nkey Down\n"
       "key Down\ntype 7\nwait 100\n", "key Enter\nwait 100\nkey Esc\nwait 300\nkey Esc\nwait 300\n",
       true},
      {"the Draw menu", drawing + "click 139 70\nwait 300\n", "key Esc\nwait 300\n", true},
      // The page's own menu hands the key back to a page that then looks for what lies under
      // the pointer and draws the menu's place again: the key once went with that redraw.
      {"the page's menu, opened with Esc", drawing + "key Esc\nwait 300\n",
       "key Esc\nwait 300\n", true},
      {"the page's menu, opened by its button", drawing + "click 58 30\nwait 300\n",
       "key Esc\nwait 300\n", true},
      {"the File menu, opened with Alt+F", drawing + "key Alt+F\nwait 300\n",
       "key Esc\nwait 300\n", true},
      // The Change menu, the fourth cell of the node menu that the right button opens over the
      // circle: a command of the page that ends with the menu.
      {"the node menu's Change menu", drawing + "move 694 467\nwait 300\nclick 694 467 right\n"
       "wait 200\nkey Right\nkey Right\nkey Right\nkey Enter\nwait 300\n",
       "key Esc\nwait 300\n", true},
      // The layer list of the "L:" button: its rows are the layers' numbers, never sorted.
      {"the layer list", drawing + "click 505 70\nwait 300\n", "key Esc\nwait 300\n", true},
      {"the Engraving list's text entry", "click 319 31\nwait 600\ntype XY\nwait 100\n", "",
       false},
      {"mid-line", drawing + "click 300 500 middle\nwait 200\nmove 350 550\nwait 200\n", "", false},
      // The RECTANGLE form of the Draw menu, a height typed.
      {"mid-rectangle", drawing + "click 139 70\nwait 300\nkey r\nwait 300\nclick 943 310\n"
       "type 2\nkey Enter\nwait 200\n", "", false},
      {"a form", drawing + "click 640 70\nwait 300\n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // The job as Ctrl+S writes it after the state was left normally.
    std::string reference;
    if (c.saves) {
      fs::remove_all(work_);
      fs::create_directories(work_);
      write_job("a.job");
      run(open_job("a.job") + TO_JOB_SETUP_TAB + JOURNEY_CHANGE_THE_JOB + c.enter + c.leave +
          "key Ctrl+S\nwait 600\nclose\nwait 600\nkey d\n");
      reference = work_file("a.job");
    }
    fs::remove_all(work_);
    fs::create_directories(work_);
    forget_preferences();
    write_job("a.job");
    const std::string before = work_file("a.job");
    run(open_job("a.job") + TO_JOB_SETUP_TAB + JOURNEY_CHANGE_THE_JOB + c.enter + "snap inside" +
        std::to_string(&c - cases) + "\nkey Ctrl+S\nwait 600\nsnap after" +
        std::to_string(&c - cases) + "\nkey Esc\nwait 300\nkey Esc\nwait 300\nclose\nwait 600\nkey d\n");
    const std::string shown = dump("after" + std::to_string(&c - cases));
    if (c.saves) {
      EXPECT_EQ(work_names(), (std::vector<std::string>{"a.BAK", "a.job"})) << shown;
      EXPECT_TRUE(without_texts_prepared_mark(work_file("a.job")) ==
                  without_texts_prepared_mark(reference))
          << "not the job saved after leaving";
      EXPECT_TRUE(work_file("a.job") != before) << "the changed job was not written";
    } else {
      EXPECT_NE(shown.find("is not saved"), std::string::npos) << shown;
      EXPECT_EQ(work_names(), (std::vector<std::string>{"a.job"})) << shown;
      EXPECT_TRUE(work_file("a.job") == before) << "the job was written";
    }
  }
}

}  // namespace

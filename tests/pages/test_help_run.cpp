// The help in the whole program, headless: F1 on every page and every Help entry of the pages'
// menus open it on the page's topic, in the program's own window where there is no desktop, or
// through the desktop's opener (a stand-in on the test's PATH that writes down what it was
// given); without the help files the program says so and the notice stays until a key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/cam/nc_tool_fixture.h"
#include "tests/support/headless_script.h"

namespace {

namespace fs = std::filesystem;

// The page tabs of the runner's 1024 x 768 screen (y = 30), and the job the NC and 3-D pages
// need opened first.
constexpr char OPEN_JOB[] =
    "move 5 400\nkey Ctrl+O\nwait 100\nkey Tab\ntype plate.job\nkey Enter\nwait 300\n";
constexpr char LEAVE_HELP[] = "key Esc\nwait 200\nkey Esc\nwait 300\n";

struct Entry {
  const char* name;   // the dump
  const char* reach;  // from the page before: the keys and clicks that ask for help
  const char* topic;  // the topic it opens on
};
const Entry ENTRIES[] = {
    {"drawing-f1", "key F1\nwait 300\n", "drawing-page"},
    {"drawing-menu", "key Esc\nwait 300\ntype H\nwait 300\n", "drawing-page"},
    {"drawing-file-menu", "key Alt+f\nwait 300\ntype H\nwait 300\n", "drawing-page"},
    {"list-f1", "click 300 30\nwait 500\nkey F1\nwait 300\n", "engraving-list"},
    {"list-menu", "key Esc\nwait 300\ntype H\nwait 300\n", "engraving-list"},
    {"list-file-menu", "key Alt+f\nwait 300\ntype H\nwait 300\n", "engraving-list"},
    {"job-setup-f1", "click 180 30\nwait 300\nkey F1\nwait 300\n", "job-setup"},
    {"job-setup-menu", "key Esc\nwait 300\ntype H\nwait 300\n", "job-setup"},
    {"nc-menu", "click 650 30\nwait 500\nkey Esc\nwait 300\ntype H\nwait 300\n", "nc-page"},
    // In the NC editor F1 and F2 switch buffers; its help key is Ctrl+F1.
    {"nc-ctrl-f1", "key Ctrl+F1\nwait 300\n", "nc-page"},
    {"nc-keys-menu", "key Esc\nwait 300\ntype K\nwait 300\n", "nc-keys"},
    {"proof-f1", "click 540 30\nwait 500\nkey F1\nwait 300\n", "proof-view"},
    {"utilities-f1", "click 760 30\nwait 300\nkey F1\nwait 300\n", "utilities"},
};

// The first line of each topic's text in the shipped text help, by topic.
std::map<std::string, std::string> first_lines() {
  std::map<std::string, std::string> lines;
  std::ifstream in(std::string(BRENVIK_PROGRAM_DIR) + "/KR5HELP.HLP", std::ios::binary);
  std::string topic;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind('~', 0) == 0) {
      topic = line.substr(1, line.find(' ') - 1);
    } else if (!topic.empty() && !line.empty() && lines.count(topic) == 0) {
      lines[topic] = line;
    }
  }
  return lines;
}

// One environment variable set (or unset, for null) while a test runs.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

class HelpRun : public NcToolFixture {
 protected:
  void SetUp() override {
    NcToolFixture::SetUp();
    make_circle(1, 1, 0.5f, centerline_cut(0.02f, 0, 1, 10));
    save_job("plate.job");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
  }
  int run(const std::string& script) {
    return run_headless_script(folder_, folder_ / "program", folder_, script);
  }
  std::string dump(const std::string& name) const { return file_text(folder_ / (name + ".txt")); }
  std::string script_of_every_entry() const {
    std::string script = OPEN_JOB;
    for (const Entry& e : ENTRIES)
      script += std::string(e.reach) + "dump " + e.name + "\n" + LEAVE_HELP;
    return script + "dump after\nclose\n";
  }
};

TEST_F(HelpRun, EveryHelpEntryAndF1OpenTheHelpWindowOnThePagesTopicWithoutADesktop) {
  ScopedEnv no_x("DISPLAY", nullptr);
  ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  ASSERT_EQ(run(script_of_every_entry()), 0) << file_text(folder_ / "stderr.txt");
  const std::map<std::string, std::string> firsts = first_lines();
  for (const Entry& e : ENTRIES) {
    ASSERT_EQ(firsts.count(e.topic), 1u) << e.topic;
    // The caret stands on the first cell.
    const std::string words = firsts.at(e.topic).substr(1, 40);
    EXPECT_NE(dump(e.name).find(words), std::string::npos) << e.name << "\n" << dump(e.name);
  }
  // Esc twice (the topic, then the list of topics) is back on the page.
  const std::string back = dump("after");
  EXPECT_EQ(back.find(firsts.at("utilities").substr(1, 40)), std::string::npos) << back;
  EXPECT_EQ(back.find("the topics"), std::string::npos) << back;
}

TEST_F(HelpRun, WithADesktopTheOpenerGetsTheHtmlPageAtThePagesTopic) {
  const fs::path bin = folder_ / "bin";
  fs::create_directories(bin);
  const fs::path opener = bin / "xdg-open";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n";
  fs::permissions(opener, fs::perms::owner_all);
  const std::string path = bin.string() + ":" + std::getenv("PATH");
  ScopedEnv display("DISPLAY", ":help-test");
  ScopedEnv stand_in("PATH", path.c_str());
  std::string script = OPEN_JOB;
  // The opener took it: there is no window of the program's own to leave.
  std::vector<const Entry*> asked;
  for (const Entry& e : ENTRIES) {
    script += e.reach;
    asked.push_back(&e);
  }
  ASSERT_EQ(run(script + "close\n"), 0) << file_text(folder_ / "stderr.txt");
  std::vector<std::string> opened;
  std::ifstream in(bin / "opened.txt");
  for (std::string line; std::getline(in, line);) opened.push_back(line);
  const std::string page = "file://" + (folder_ / "program" / "KR5HELP.HTM").string() + "#";
  ASSERT_EQ(opened.size(), asked.size()) << file_text(bin / "opened.txt");
  for (size_t i = 0; i < opened.size(); ++i)
    EXPECT_EQ(opened[i], page + asked[i]->topic) << asked[i]->name;
}

// The help window is read-only: typing, Enter, Backspace and Ctrl+S change nothing in the text
// and save nothing; Esc still leaves it.
TEST_F(HelpRun, TheHelpWindowTakesNoTyping) {
  ScopedEnv no_x("DISPLAY", nullptr);
  ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  ASSERT_EQ(run("wait 300\nkey F1\nwait 300\ndump before\ntype zq\nkey Enter\nkey Backspace\n"
                "key Delete\nkey Ctrl+S\nwait 300\ndump typed\n" +
                std::string(LEAVE_HELP) + "dump after\nclose\n"),
            0)
      << file_text(folder_ / "stderr.txt");
  const std::string words = first_lines().at("drawing-page").substr(1, 40);
  EXPECT_NE(dump("before").find(words), std::string::npos) << dump("before");
  // The screen under the pointer aside, the window is as it was.
  EXPECT_NE(dump("typed").find(words), std::string::npos) << dump("typed");
  EXPECT_EQ(dump("typed").find("zq"), std::string::npos) << dump("typed");
  EXPECT_EQ(dump("typed").find("Save as"), std::string::npos) << dump("typed");
  EXPECT_EQ(dump("after").find(words), std::string::npos) << dump("after");
}

// The help window's bar is its own: nothing of the NC editor's (a "Copy to floppy" there put the
// help's text into the program folder), and its "Cancel; finished" closes the help, back on the
// page, not on the list of topics. The clicks are where the 1024 x 768 screen showed the NC
// editor's "Copy to floppy" and the help's Cancel.
TEST_F(HelpRun, TheHelpWindowShowsItsOwnButtonsAndItsCancelClosesIt) {
  ScopedEnv no_x("DISPLAY", nullptr);
  ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  const std::string words = first_lines().at("drawing-page").substr(1, 40);
  const std::string list_entry = "Your first job, step by step";
  ASSERT_EQ(run("wait 300\nkey F1\nwait 300\ndump topic\nclick 42 38\nwait 500\ndump copy\n"
                "close\n"),
            0)
      << file_text(folder_ / "stderr.txt");
  EXPECT_NE(dump("topic").find(words), std::string::npos) << dump("topic");
  EXPECT_EQ(dump("copy").find("File name:"), std::string::npos) << dump("copy");
  ASSERT_EQ(run("wait 300\nkey F1\nwait 300\nclick 958 40\nwait 500\ndump cancelled\nclose\n"), 0)
      << file_text(folder_ / "stderr.txt");
  EXPECT_EQ(dump("cancelled").find(words), std::string::npos) << dump("cancelled");
  EXPECT_EQ(dump("cancelled").find(list_entry), std::string::npos) << dump("cancelled");
}

// The desktop's opener as a stand-in on the test's PATH, with the body of its script.
class OpenerStandIn {
 public:
  OpenerStandIn(const fs::path& folder, const std::string& body)
      : bin_(folder / "bin"),
        path_(bin_.string() + ":" + std::getenv("PATH")),
        display_("DISPLAY", ":help-test"),
        stand_in_("PATH", path_.c_str()) {
    fs::create_directories(bin_);
    std::ofstream(bin_ / "xdg-open") << "#!/bin/sh\n" << body << "\n";
    fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
  }

 private:
  fs::path bin_;
  std::string path_;
  ScopedEnv display_;
  ScopedEnv stand_in_;
};

// Whatever the desktop's opener does, F1 shows the help: an opener that fails, at once or only
// after the program stopped waiting for it, leaves the program's own window on the page's topic;
// only one that ended well leaves none.
TEST_F(HelpRun, F1ShowsTheHelpWhateverTheOpenerDoes) {
  struct Case {
    const char* name;
    const char* opener;  // the stand-in's script
    bool own_window;
  };
  const Case cases[] = {
      {"fails at once", "exit 3", true},
      {"fails after the wait", "sleep 4\nexit 3", true},
      {"shows the page", "exit 0", false},
  };
  const std::string words = first_lines().at("drawing-page").substr(1, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenerStandIn opener(folder_, c.opener);
    ASSERT_EQ(run("wait 300\nkey F1\nwait 300\ndump asked\n" + std::string(LEAVE_HELP) +
                  "close\n"),
              0)
        << file_text(folder_ / "stderr.txt");
    EXPECT_EQ(dump("asked").find(words) != std::string::npos, c.own_window) << dump("asked");
  }
}

// With only the text help missing and the page not shown, the notice says what became of the
// page: no desktop is not a browser that failed.
TEST_F(HelpRun, WithOnlyTheTextHelpMissingTheNoticeSaysWhatBecameOfThePage) {
  struct Case {
    const char* name;
    const char* display;  // null: no desktop
    const char* opener;   // the stand-in's script; null: none on the PATH
    const char* told;
  };
  const Case cases[] = {
      {"no desktop", nullptr, nullptr, "There is no desktop here"},
      {"the opener fails", ":help-test", "exit 3", "The desktop's browser could not show"},
      {"no opener", ":help-test", nullptr, "could not be run"},
  };
  fs::remove(folder_ / "program" / "KR5HELP.HLP");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv display("DISPLAY", c.display);
    const fs::path bin = folder_ / "bin";
    fs::remove_all(bin);
    fs::create_directories(bin);
    if (c.opener != nullptr) {
      std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << c.opener << "\n";
      fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    }
    // Only the stand-in's folder: an opener the machine has is not found.
    ScopedEnv path("PATH", bin.c_str());
    ASSERT_EQ(run("wait 300\nkey F1\nwait 300\ndump told\nkey x\nwait 300\nclose\n"), 0)
        << file_text(folder_ / "stderr.txt");
    const std::string told = dump("told");
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    EXPECT_NE(told.find("KR5HELP.HLP"), std::string::npos) << told;
  }
}

// Ctrl+F1 in a drawing tool's form, whose fields have no help text of their own, opens the help
// on drawing new items, not on the page the form stands on.
TEST_F(HelpRun, CtrlF1InTheCircleFormOpensTheTopicOfTheForm) {
  ScopedEnv no_x("DISPLAY", nullptr);
  ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  // The form's Radius field clicked, then the help key in it.
  ASSERT_EQ(run("wait 300\nmove 300 400\nkey d\nwait 300\nkey c\nwait 500\nclick 943 210\n"
                "wait 300\nkey Ctrl+F1\nwait 300\ndump help\n" +
                std::string(LEAVE_HELP) + "key Esc\nwait 300\nclose\n"),
            0)
      << file_text(folder_ / "stderr.txt");
  const std::string words = first_lines().at("new-items").substr(1, 40);
  EXPECT_NE(dump("help").find(words), std::string::npos) << dump("help");
}

TEST_F(HelpRun, WithoutTheHelpFilesTheNoticeStaysUntilAKey) {
  ScopedEnv no_x("DISPLAY", nullptr);
  ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  fs::remove(folder_ / "program" / "KR5HELP.HTM");
  fs::remove(folder_ / "program" / "KR5HELP.HLP");
  ASSERT_EQ(run("wait 300\nkey F1\nwait 2000\ndump told\nkey x\nwait 300\ndump gone\nclose\n"), 0)
      << file_text(folder_ / "stderr.txt");
  // (The pointer may stand on a letter of the notice.)
  EXPECT_NE(dump("told").find("is missing!"), std::string::npos) << dump("told");
  EXPECT_EQ(dump("gone").find("is missing!"), std::string::npos) << dump("gone");
}

}  // namespace

// The job commands through the table the lower layers call them by: opening a job into the
// drawing window (given a path, through the job dialog, from a bad file) and the File-menu
// dispatcher's options.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/drawing_item.h"
#include "editor/page_furniture.h"
#include "geometry/layers.h"
#include "job/job_file.h"
#include "pages/job_commands.h"
#include "pages/job_setup_page.h"
#include "pages/settings_dialogs.h"
#include "pages/text_import.h"
#include "text/text_layout.h"
#include "text/text_items.h"
#include <iterator>
#include "records/job_settings.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "screen/interface_settings.h"
#include "screen/main_form.h"
#include "screen/palette.h"
#include "screen/text_output.h"
#include "store/file_reader.h"
#include "tests/job/job_fixture.h"
#include "tests/pages/job_window_fixture.h"
#include "tests/support/headless_script.h"
#include "tests/support/idle_typist.h"
#include "tests/support/test_folder.h"
#include "tests/ui/form_fixture.h"
#include "ui/load_lists.h"
#include "ui/message_box.h"
#include "ui/page_entries.h"

namespace {

class JobCommandsTest : public JobWindowTest {
 protected:
  void SetUp() override { set_up_job_window("brenvik_job_commands", "the job open before"); }

  std::string write_job(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (folder_ / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  int drawing_items() const {
    int n = 0;
    for (const TextLine* line = window_of(drawing_)->first_line; line != nullptr; line = line->next)
      ++n;
    return n;
  }
  std::string first_item_text() const { return window_of(drawing_)->first_line->text; }
  const std::string& job_path() const { return window_of(drawing_)->file->full_path; }
};

TEST_F(JobCommandsTest, AJobOpensIntoTheDrawingWindowAndNamesTheCaption) {
  const std::string path = write_job("sign.job", sample_job_bytes());
  ASSERT_NE(g_page_entries.open_job, nullptr);
  EXPECT_EQ(g_page_entries.open_job(path.c_str()), 0);
  EXPECT_EQ(drawing_items(), 4);
  EXPECT_EQ(job_path(), path);
  EXPECT_EQ(window_of(drawing_)->file->name, "sign.job");
  EXPECT_EQ(g_job_file.full_path, path) << "a later save goes to the opened file";
  EXPECT_NE(g_tab_strip.caption.find("sign.job"), std::string::npos) << g_tab_strip.caption;
  EXPECT_EQ(g_job_settings.view_fitted, 0);
  EXPECT_EQ(g_message_box.shown_count, 0);
}

TEST_F(JobCommandsTest, ABadOrMissingFileIsToldAndTheOpenJobStays) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool write;
    const char* told;  // after the file's name
  };
  const Case cases[] = {
      {"short.job", {'S', 'I', '1', '2', '0'}, true, " is not a valid job file."},
      {"empty.job", {}, true, " is not a valid job file."},
      {"missing.job", {}, false, " is not there: no such file."},
      {"folder.job", {}, false, " is a folder, not a job file."},
  };
  std::filesystem::create_directories(folder_ / "folder.job");
  for (const Case& c : cases) {
    reset_message_box();
    const std::string path =
        c.write ? write_job(c.name, c.bytes) : (folder_ / c.name).string();
    // A file that cannot be read is told before the changed job's save question.
    g_job_settings.job_changed = c.write ? 0 : 1;
    typist_key(VK_RETURN);  // closes the box
    EXPECT_EQ(open_job(path.c_str()), 1) << c.name;
    EXPECT_NE(g_message_box.last_text.find(std::string(c.name) + "\x13" + c.told),
              std::string::npos)
        << c.name << ": " << g_message_box.last_text;
    EXPECT_EQ(g_message_box.shown_count, 1) << c.name << ": no save question first";
    EXPECT_EQ(g_job_settings.job_changed, c.write ? 0 : 1) << c.name;
    EXPECT_EQ(drawing_items(), 1) << c.name;
    EXPECT_EQ(first_item_text(), "the job open before") << c.name;
    EXPECT_TRUE(job_path().empty()) << c.name;
  }
}

// A job file that is not there, beside what its last save left: the file a save was writing is
// offered first, then the backup; the one taken opens under the job's own name, to be saved.
TEST_F(JobCommandsTest, AMissingJobOffersWhatItsLastSaveLeftBehind) {
  struct Case {
    std::vector<const char*> left;  // files beside the missing job
    std::string answers;            // to the questions, in turn
    int result;
    const char* read_from;          // "" when nothing was opened
  };
  const Case cases[] = {
      {{"gone.BAK"}, "y", 0, "gone.BAK"},
      {{"gone.TMP", "gone.BAK"}, "y", 0, "gone.TMP"},
      {{"gone.TMP", "gone.BAK"}, "ny", 0, "gone.BAK"},
      {{"gone.BAK"}, "n", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers + " " + c.left[0]);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    for (const char* name : c.left) write_job(name, sample_job_bytes());
    reset_message_box();
    const int items_before = drawing_items();
    const std::string first_before = first_item_text();
    for (const char answer : c.answers) {
      const int before = static_cast<int>(&answer - c.answers.data());
      g_typist.steps.push_back(typist_step_when(
          [before] { return g_message_box.shown_count > before; },
          [answer] { headless_inject_text(std::string(1, answer)); }));
    }
    if (c.result != 0) typist_key(VK_RETURN);  // the box that says the file is not there
    const std::string path = (folder_ / "gone.job").string();
    EXPECT_EQ(open_job(path.c_str()), c.result);
    EXPECT_NE(g_message_box.last_text.find("gone.job\x13 is not there"), std::string::npos)
        << g_message_box.last_text;
    if (*c.read_from != 0) {
      EXPECT_NE(g_message_box.last_text.find(c.read_from), std::string::npos);
      EXPECT_EQ(drawing_items(), 4);
      EXPECT_EQ(g_job_file.full_path, path) << "the job keeps its own name";
      EXPECT_EQ(g_job_settings.job_changed, 1) << "and is still to be saved";
    } else {
      EXPECT_EQ(drawing_items(), items_before) << "the open job stays";
      EXPECT_EQ(first_item_text(), first_before);
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing is written before the user saves";
    EXPECT_TRUE(g_typist.steps.empty());
    g_job_settings.job_changed = 0;
    g_job_file.full_path.clear();
  }
}

TEST_F(JobCommandsTest, OpenAJobFromTheFileMenuThroughTheDialog) {
  write_job("sign.job", sample_job_bytes());
  write_job("notes.txt", {'x'});
  g_preferences.job_folder = folder_.string() + "/";
  // The dialog lists the jobs of the jobs folder; the name typed is the job opened.
  typist_text("sign.job");
  typist_key(VK_RETURN);
  ASSERT_NE(g_page_entries.file_menu_command, nullptr);
  EXPECT_EQ(g_page_entries.file_menu_command(FILE_OPTION_OPEN_JOB), 0);
  EXPECT_EQ(drawing_items(), 4);
  EXPECT_EQ(window_of(drawing_)->file->name, "sign.job");
  EXPECT_EQ(g_preferences.job_dialog_folder, folder_.string() + "/");
}

TEST_F(JobCommandsTest, ACancelledDialogChangesNothing) {
  g_preferences.job_folder = folder_.string() + "/";
  typist_key(VK_ESCAPE);
  EXPECT_EQ(open_job(nullptr), -1);
  EXPECT_EQ(first_item_text(), "the job open before");
  EXPECT_TRUE(g_preferences.job_dialog_folder.empty());
  EXPECT_EQ(g_message_box.shown_count, 0);
}

TEST_F(JobCommandsTest, OptionsTheDispatcherDoesNotHaveAreSaidSo) {
  typist_key(VK_RETURN);
  EXPECT_EQ(file_menu_command(999), 0);
  EXPECT_EQ(g_message_box.last_text, "Dont have option # 999 ");
}

TEST_F(JobCommandsTest, QuitSetsTheQuitFlag) {
  g_events.quit_requested = false;
  file_menu_command(FILE_OPTION_QUIT);
  EXPECT_TRUE(g_events.quit_requested);
  g_events.quit_requested = false;
}

TEST_F(JobCommandsTest, DisplayModeOptionsChooseTheMode) {
  file_menu_command(FILE_OPTION_LAST_DISPLAY_MODE - 1);
  EXPECT_EQ(g_interface.display_choice, 1);
  file_menu_command(FILE_OPTION_LAST_DISPLAY_MODE);
  EXPECT_EQ(g_interface.display_choice, 0);
}

TEST_F(JobCommandsTest, TheInterfaceSettingsFormIsReachedFromTheMenuOption) {
  g_interface.editor_option = 1;
  for (EventCode code : {KEY_BACKSPACE, KEY_BACKSPACE, EventCode('9'), KEY_ENTER, KEY_ESC})
    push_input_code(code);
  file_menu_command(FILE_OPTION_INTERFACE_SETTINGS);
  EXPECT_EQ(g_interface.editor_option, 9);
}

// ---- Saving -------------------------------------------------------------------------------------

TEST_F(JobCommandsTest, ASaveWithoutANameAsksForOneAndTheJobTakesIt) {
  install_main_window_proc();  // the save dialog runs under the page loop, which takes Tab
  const std::string path = write_job("sign.job", sample_job_bytes());
  ASSERT_EQ(open_job(path.c_str()), 0);
  // A new job has no name: the save dialog opens in the jobs folder; the name is typed.
  window_of(drawing_)->file->full_path.clear();
  window_of(drawing_)->file->name.clear();
  g_job_file.full_path.clear();
  g_preferences.job_folder = folder_.string() + "/";
  mark_job_changed();
  typist_key(VK_TAB);
  typist_text("plan");
  typist_key(VK_RETURN);
  ASSERT_NE(g_page_entries.save_job, nullptr);
  EXPECT_EQ(g_page_entries.save_job(MSGBOX_SAVE), 0);
  const std::string saved = (folder_ / "plan.job").string();
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(job_path(), saved);
  EXPECT_EQ(g_job_file.full_path, saved);
  EXPECT_EQ(g_job_settings.job_changed, 0);
  EXPECT_NE(g_tab_strip.caption.find("plan.job"), std::string::npos) << g_tab_strip.caption;
  // What was written is the drawing, not the box's text.
  EXPECT_EQ(open_job(saved.c_str()), 0);
  EXPECT_EQ(drawing_items(), 4);
}

TEST_F(JobCommandsTest, SaveAsWritesACopyAndTheJobKeepsItsNameAndStaysChanged) {
  const std::string path = write_job("sign.job", sample_job_bytes());
  ASSERT_EQ(open_job(path.c_str()), 0);
  mark_job_changed();
  g_message_box.copy_folder = folder_.string() + "/";
  // The file-name dialog opens on its bar with CANCEL offered: down to the name, cleared and
  // typed anew, back up, OK.
  typist_pause();
  typist_key(VK_DOWN);
  typist_key(VK_DELETE);
  typist_text("copy");
  typist_key(VK_RETURN);
  typist_key(VK_UP);
  typist_text("o");
  EXPECT_EQ(file_menu_command(FILE_OPTION_SAVE_AS), 0);
  const std::string copy = (folder_ / "copy.job").string();
  ASSERT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(job_path(), path);
  EXPECT_EQ(g_job_file.full_path, path);
  EXPECT_NE(g_job_settings.job_changed & JOB_CHANGED, 0) << "the job's own file is not saved";
  // Opening the copy would ask to save the changed job first; that question is not this test's.
  g_job_settings.job_changed = 0;
  EXPECT_EQ(open_job(copy.c_str()), 0);
  EXPECT_EQ(drawing_items(), 4);
}

TEST_F(JobCommandsTest, ACancelledSaveAsWritesNothing) {
  const std::string path = write_job("sign.job", sample_job_bytes());
  ASSERT_EQ(open_job(path.c_str()), 0);
  g_message_box.copy_folder = folder_.string() + "/";
  typist_key(VK_ESCAPE);
  EXPECT_EQ(save_job_as(), 27);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(job_path(), path);
}

}  // namespace

// ---- The recent-jobs list ------------------------------------------------------------------------

class RecentJobsTest : public JobCommandsTest {
 protected:
  void SetUp() override {
    JobCommandsTest::SetUp();
    // The program has the focus and its own pointer, as a hand's clicks find it.
    take_focus_and_pointer(40, 40);
    job_ = write_job("sign.job", sample_job_bytes());
  }
  void TearDown() override {
    destroy_load_list_windows();
    JobCommandsTest::TearDown();
  }
  static void make_recent(const std::vector<std::string>& paths) {
    make_load_list_windows({}, {}, paths);
  }
  static std::vector<std::string> recent() {
    return window_line_texts(g_load_lists.load_list_window, LOAD_LIST_MOST_NAMES);
  }
  std::string job_;
};

TEST_F(RecentJobsTest, AnOpenedOrSavedJobGoesToTheTopOnce) {
  std::vector<std::string> older;
  for (int k = 0; k < 22; ++k) older.push_back("/jobs/older" + std::to_string(k) + ".job");
  // The job already listed moves up rather than doubling; the same path in other letters names
  // another file on this system and stays an entry of its own.
  std::string shouted = job_;
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  older[5] = job_;
  older[6] = shouted;
  make_recent(older);
  ASSERT_EQ(open_job(job_.c_str()), 0);
  std::vector<std::string> list = recent();
  ASSERT_EQ(list.size(), 22u);
  EXPECT_EQ(list[0], job_);
  EXPECT_EQ(std::count(list.begin(), list.end(), job_), 1);
  EXPECT_EQ(std::count(list.begin(), list.end(), shouted), 1);
  // A save under a new name puts that name on top; the list keeps its 22 entries.
  window_of(drawing_)->file->full_path.clear();
  window_of(drawing_)->file->name.clear();
  g_job_file.full_path.clear();
  g_preferences.job_folder = folder_.string() + "/";
  typist_key(VK_TAB);
  typist_text("plan");
  typist_key(VK_RETURN);
  ASSERT_EQ(save_job(MSGBOX_SAVE), 0);
  list = recent();
  ASSERT_EQ(list.size(), 22u);
  EXPECT_EQ(list[0], (folder_ / "plan.job").string());
  EXPECT_EQ(list[1], job_);
}

TEST_F(RecentJobsTest, ACancelledSaveOrAFailedOpenLeavesTheListAlone) {
  make_recent({"/jobs/a.job"});
  ASSERT_EQ(open_job(job_.c_str()), 0);
  make_recent({"/jobs/a.job"});
  mark_job_changed();
  typist_key(VK_ESCAPE);
  typist_key(VK_ESCAPE);
  EXPECT_EQ(save_job(MSGBOX_SAVE_AS), 27);
  g_job_settings.job_changed = 0;  // no save question before the next opening
  typist_key(VK_RETURN);  // the "not a valid job file" box
  EXPECT_EQ(open_job((folder_ / "missing.job").string().c_str()), 1);
  EXPECT_EQ(recent(), (std::vector<std::string>{"/jobs/a.job"}));
}

TEST_F(RecentJobsTest, TheListOpensTheChosenJob) {
  make_recent({"/jobs/a.job", job_});
  typist_key(VK_DOWN);
  typist_key(VK_RETURN);
  EXPECT_EQ(file_menu_command(FILE_OPTION_RECENT_JOBS), 0);
  EXPECT_EQ(drawing_items(), 4);
  EXPECT_EQ(job_path(), job_);
  EXPECT_EQ(recent(), (std::vector<std::string>{job_, "/jobs/a.job"}));
}

// A row of the list clicked twice, or double-clicked, opens that job, as Enter on it does: the
// list once only moved its bar to the row, and took nothing but Enter.
TEST_F(RecentJobsTest, TwoClicksOrADoubleClickOnARowOpenThatJob) {
  for (const bool pause_between : {true, false}) {
    SCOPED_TRACE(pause_between ? "two clicks" : "a double-click");
    make_recent({"/jobs/a.job", job_});
    const auto list_open = [] {
      return g_windows.active != nullptr &&
             g_windows.active == window_of(g_load_lists.load_list_window);
    };
    // The second row's text, wherever the list stands once it opened.
    const auto click_second_row = [] {
      const TextWindow* w = g_windows.active;
      const int cw = g_display.current.cell_width;
      const int ch = g_display.current.cell_height;
      const int x = (w->left_column + 6) * cw + cw / 2;
      const int y = (w->top_row + 1) * ch + ch / 2;
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
      headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
    };
    g_typist.steps.push_back(typist_step_when(list_open, click_second_row));
    if (pause_between) g_typist.steps.push_back([] { headless_advance_clock(2000); });
    g_typist.steps.push_back(typist_step_when(list_open, click_second_row));
    typist_key(VK_ESCAPE);  // the list, when the clicks opened nothing
    EXPECT_EQ(open_recent_job(), 0);
    EXPECT_EQ(job_path(), job_) << "the job clicked was not opened";
    EXPECT_EQ(drawing_items(), 4);
  }
}

TEST_F(RecentJobsTest, AJobThatCannotBeReadIsToldAndLeavesTheList) {
  const std::string gone = (folder_ / "gone.job").string();
  make_recent({gone, job_});
  typist_key(VK_RETURN);  // gone.job
  typist_key(VK_RETURN);  // "... is not a valid job file."
  typist_key(VK_RETURN);  // "... cannot be read, so it leaves the list of recent jobs."
  typist_key(VK_RETURN);  // the list again, sign.job now first
  EXPECT_EQ(open_recent_job(), 0);
  EXPECT_NE(g_message_box.last_text.find("cannot be read, so it leaves the list of recent jobs"),
            std::string::npos)
      << g_message_box.last_text;
  EXPECT_EQ(job_path(), job_);
  EXPECT_EQ(recent(), (std::vector<std::string>{job_}));
}

TEST_F(RecentJobsTest, TwoCheckedJobsAreRefusedAndTheListStaysOpen) {
  make_recent({"/jobs/a.job", job_});
  for (TextLine* line = window_of(g_load_lists.load_list_window)->first_line; line != nullptr;
       line = line->next)
    line->state |= LINE_STATE_CHECKED;
  typist_key(VK_RETURN);
  typist_key(VK_RETURN);  // the box
  typist_key(VK_ESCAPE);  // the list again
  EXPECT_EQ(open_recent_job(), 0);
  EXPECT_NE(g_message_box.last_text.find("Check only one job"), std::string::npos)
      << g_message_box.last_text;
  EXPECT_EQ(drawing_items(), 1) << "nothing was opened";
}

TEST_F(JobCommandsTest, TheNextColourSchemeStepsThePaletteFilesSlot) {
  const std::vector<uint8_t> palette = factory_palette_file();
  const std::string path = write_job("KR_COLOR.KR5", palette);
  g_palette.file_path = path;
  g_palette.slot = 3;
  file_menu_command(FILE_OPTION_NEXT_COLOUR_SCHEME);
  EXPECT_EQ(g_palette.slot, 0) << "after the last slot the first";
  file_menu_command(FILE_OPTION_NEXT_COLOUR_SCHEME);
  EXPECT_EQ(g_palette.slot, 1);
  EXPECT_EQ(g_message_box.shown_count, 0);
}

namespace {

// A new job (File option 32, Ctrl+N, Ctrl+F4) asks about unsaved changes first: Esc keeps the
// job as it is; Discard starts an empty, unnamed job with one blank text and no undo steps,
// keeping the page's grid display.
TEST_F(JobCommandsTest, ANewJobAsksAboutChangesFirst) {
  const std::string path = write_job("sign.job", sample_job_bytes());
  ASSERT_EQ(open_job(path.c_str()), 0);
  g_job_settings.grid_shown = 1;
  mark_job_changed();
  typist_key(VK_ESCAPE);
  EXPECT_EQ(new_job(), -1);
  EXPECT_EQ(drawing_items(), 4);
  EXPECT_EQ(job_path(), path);

  typist_text("d");  // discard
  EXPECT_EQ(file_menu_command(FILE_OPTION_NEW_JOB), 0);
  ASSERT_EQ(drawing_items(), 1);
  EXPECT_EQ(window_of(drawing_)->first_line->kind, ITEM_TEXT);
  EXPECT_TRUE(job_path().empty());
  EXPECT_TRUE(g_job_file.full_path.empty());
  EXPECT_EQ(g_job_settings.job_changed, 0);
  EXPECT_EQ(g_job_settings.grid_shown, 1);
  EXPECT_EQ(g_tab_strip.caption.find("sign.job"), std::string::npos) << g_tab_strip.caption;

  // An unchanged job asks nothing.
  reset_message_box();
  EXPECT_EQ(new_job(), 0);
  EXPECT_EQ(g_message_box.shown_count, 0);
}

}  // namespace

namespace {

std::vector<char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// ---- Deleting the job ----------------------------------------------------------------------------

TEST_F(JobCommandsTest, DeletingTheJobAsksRemovesTheFileAndStartsANewJob) {
  // Without a file there is nothing to delete.
  typist_key(VK_RETURN);
  EXPECT_EQ(file_menu_command(FILE_OPTION_DELETE_JOB), 0);
  EXPECT_NE(g_message_box.last_text.find("nothing to delete"), std::string::npos)
      << g_message_box.last_text;
  EXPECT_EQ(first_item_text(), "the job open before");

  const std::string path = write_job("old.job", sample_job_bytes());
  ASSERT_EQ(open_job(path.c_str()), 0);
  typist_text("k");  // keep
  EXPECT_EQ(delete_job(), 0);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(drawing_items(), 4);

  typist_text("d");  // delete
  EXPECT_EQ(delete_job(), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(drawing_items(), 1) << "a new job took its place";
  EXPECT_TRUE(job_path().empty());
}

TEST_F(JobCommandsTest, AJobFileThatCannotBeDeletedIsToldAndTheJobKeepsIt) {
  const std::string path = write_job("kept.job", sample_job_bytes());
  ASSERT_EQ(open_job(path.c_str()), 0);
  // A folder the user may not write in keeps its files (unless the tests run as root).
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const bool locked = std::ofstream((folder_ / "probe").string()).fail();
  if (locked) {
    typist_text("d");
    typist_key(VK_RETURN);
    EXPECT_EQ(delete_job(), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(job_path(), path) << "the job keeps its file and name";
    EXPECT_EQ(drawing_items(), 4);
    EXPECT_NE(g_message_box.last_text.find("could not be deleted"), std::string::npos)
        << g_message_box.last_text;
  }
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  if (!locked) GTEST_SKIP() << "running as root: every file can be deleted";
}

// ---- Importing text lines ------------------------------------------------------------------------

TEST(TextImportLine, LinesAsTextItemsTakeThemWhateverTheirEnd) {
  struct Case {
    std::string raw;
    std::string text;
  };
  // Only a line with nothing but its end is too short: one or two characters are a plate's text
  // (a room number, a letter), in LF files as in CR LF ones.
  const Case cases[] = {
      {"", ""},
      {"   \t ", ""},
      {"x", "x"},
      {"7", "7"},
      {"ab", "ab"},
      {" x ", "x"},
      {"Brass plate", "Brass plate"},
      {"Room\t12", "Room 12"},
      {"  centred  ", "centred"},
      {"Caf\xc3\xa9", "Caf"},            // one letter above 175: one blank, trimmed
      {"\xc3\xa9t\xc3\xa9", "t"},        // never two blanks per letter
      {"a\342\202\254b", "a\200b"},      // the euro sign is 128 in the item's set: kept
      {std::string(253, 'x'), std::string(253, 'x')},
      {std::string(254, 'x'), ""},         // longer than a line may be
  };
  // The reader hands a line over with its CR when the file ends lines in CR LF, without it in
  // an LF file; either may also come with its LF, or end the file without one.
  for (const char* end : {"", "\r", "\n", "\r\n"})
    for (const Case& c : cases)
      EXPECT_EQ(text_import_line(c.raw + end), c.text) << c.raw.substr(0, 20) << " ending "
                                                       << std::strlen(end);
}

TEST_F(JobCommandsTest, ATextFileBecomesOneTextItemPerLineUnderEachOther) {
  const std::string path = (folder_ / "plates.txt").string();
  {
    std::ofstream out(path, std::ios::binary);
    out << "First plate\r\n\r\nab\r\n\tSecond\tplate\n  \nCaf\xc3\xa9";
  }
  push_active_window();
  activate_window(drawing_);
  free_current_list();
  // The first text shown gives the look: 5 high.
  DrawingItem* model = new_text_item();
  TextLayout look;
  read_text_layout(block_text_layout(item_block(model)), &look);
  look.height = 5.0f;
  write_text_layout(look, block_text_layout(item_block(model)));
  g_lists.cursor_line = model;
  EXPECT_EQ(import_text_file(path, 2.0), 0);
  std::vector<std::string> texts;
  std::vector<float> anchors;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item->kind != ITEM_TEXT || item->text.empty() || item->text[0] == '\n') continue;
    texts.push_back(item->text);
    TextLayout l;
    read_text_layout(block_text_layout(item_block(item)), &l);
    anchors.push_back(l.anchor.y);
    EXPECT_EQ(item_flags(item) & ITEM_FLAG_SELECTED, ITEM_FLAG_SELECTED);
  }
  store_window_state();
  pop_active_window();
  const std::vector<std::string> expected = {"First plate\n", "ab\n", "Second plate\n", "Caf\n"};
  EXPECT_EQ(texts, expected);
  ASSERT_EQ(anchors.size(), 4u);
  for (size_t k = 1; k < anchors.size(); ++k)
    EXPECT_LT(anchors[k], anchors[k - 1]) << "each line under the one before";
  EXPECT_NE(g_job_settings.job_changed & JOB_CHANGED, 0);
}

TEST_F(JobCommandsTest, LfAndCrLfFilesGiveTheSameTexts) {
  // A one-character line is kept and an empty one skipped whichever line end the file uses.
  std::vector<std::vector<std::string>> seen;
  for (const char* end : {"\n", "\r\n"}) {
    const std::string path = (folder_ / "short.txt").string();
    {
      std::ofstream out(path, std::ios::binary);
      for (const char* line : {"A", "", "12", " ", "Door"}) out << line << end;
      out << "x";  // the last line without its end
    }
    push_active_window();
    activate_window(drawing_);
    free_current_list();
    g_lists.cursor_line = new_text_item();
    EXPECT_EQ(import_text_file(path, 1.5), 0);
    std::vector<std::string> texts;
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
      if (item->kind == ITEM_TEXT && !item->text.empty() && item->text[0] != '\n')
        texts.push_back(item->text);
    seen.push_back(texts);
    store_window_state();
    pop_active_window();
  }
  const std::vector<std::string> expected = {"A\n", "12\n", "Door\n", "x\n"};
  EXPECT_EQ(seen[0], expected) << "LF";
  EXPECT_EQ(seen[1], expected) << "CR LF";
}

// ---- The settings dialogs ------------------------------------------------------------------------

TEST_F(JobCommandsTest, AGridStepOfZeroIsOfferedAsAHundredthNextTime) {
  g_job_settings.grid_step = 0.0f;
  typist_text("O");
  EXPECT_EQ(grid_options_dialog(), 1);
  EXPECT_FLOAT_EQ(g_job_settings.grid_step, 0.01f);
  EXPECT_NE(g_job_settings.job_changed & JOB_CHANGED, 0);
  // Cancelled, nothing is written back.
  g_job_settings.grid_step = 0.0f;
  g_job_settings.job_changed = 0;
  typist_key(VK_ESCAPE);
  EXPECT_EQ(grid_options_dialog(), 0);
  EXPECT_EQ(g_job_settings.grid_step, 0.0f);
  EXPECT_EQ(g_job_settings.job_changed, 0);
}

// Preferences' OK reaches the open job's unit only when the Units row was changed, and then with
// every number or none: OK with the other unit left as it was, and every way out of the question
// but Convert, leave the inch job as it was; Convert turns its numbers into millimetres.
TEST_F(JobCommandsTest, PreferencesOkChangesTheJobsUnitOnlyWithItsNumbers) {
  const std::string path = write_job("plate.job", sample_job_bytes());
  struct Case {
    const char* name;
    uint8_t preferences_units;  // as the form opens
    bool change_units_row;      // to Metric
    const char* answer;         // to the question, "" when none is asked
    uint8_t job_units;          // after
  };
  const Case cases[] = {
      {"OK, the other unit untouched", JOB_UNITS_MILLIMETRE, false, "", JOB_UNITS_INCH},
      {"Units changed, Keep", JOB_UNITS_INCH, true, "k", JOB_UNITS_INCH},
      {"Units changed, Esc", JOB_UNITS_INCH, true, "\x1b", JOB_UNITS_INCH},
      {"Units changed, Convert", JOB_UNITS_INCH, true, "c", JOB_UNITS_MILLIMETRE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(open_job(path.c_str()), 0);
    ASSERT_EQ(g_job_settings.units, JOB_UNITS_INCH);
    const float x = item_nodes(window_of(drawing_)->first_line)[1].point.x;
    const float tolerance = g_job_settings.tolerance;
    g_preferences.default_job.units = c.preferences_units;
    if (c.change_units_row) {
      for (int k = 0; k < 14; ++k) typist_key(VK_DOWN);
      typist_text("m");
      typist_key(VK_PRIOR);
    }
    typist_text("O");  // accept the preferences
    if (std::string(c.answer) == "\x1b") typist_key(VK_ESCAPE);
    else typist_text(c.answer);
    EXPECT_EQ(file_menu_command(FILE_OPTION_PREFERENCES), 0);
    EXPECT_EQ(g_job_settings.units, c.job_units);
    const double factor = c.job_units == JOB_UNITS_INCH ? 1.0 : 25.4;
    EXPECT_NEAR(item_nodes(window_of(drawing_)->first_line)[1].point.x, x * factor, 1e-4);
    EXPECT_NEAR(g_job_settings.tolerance, tolerance * factor, 1e-7 * factor);
    g_job_settings.job_changed = 0;
  }
}

// Preferences' OK gives the open job only the rows of a new job's settings the user changed:
// with nothing changed a millimetre job keeps its 0.01 mm grid (not the 0.001 in of new inch
// jobs, 0.0254 mm), its cut types, node markers and grid display, in memory and in its saved
// file; a grid step typed in the form reaches the job in the job's unit.
TEST_F(JobCommandsTest, PreferencesOkGivesTheOpenJobOnlyTheRowsTheUserChanged) {
  const std::string path = write_job("plate.job", sample_job_bytes());
  struct Case {
    const char* name;
    const char* typed_grid;  // typed into the grid step row, "" when left as it was
    float job_grid;          // after, mm
  };
  const Case cases[] = {{"nothing changed", "", 0.01f}, {"grid step typed", "0.005", 0.127f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(open_job(path.c_str()), 0);
    convert_job_in_drawing_window(JOB_UNITS_MILLIMETRE);
    JobSettings& job = g_job_settings;
    job.grid_step = 0.01f;
    job.new_item_cut_type = 3;
    job.new_items_machined = 1;
    job.text_cut_type = 2;
    job.show_node_markers = 0;
    g_furniture.grid_switch = 0;
    JobSettings& d = g_preferences.default_job;
    set_factory_job_settings(&d, false);
    d.new_item_cut_type = 1;
    d.text_cut_type = 1;
    d.show_node_markers = 1;
    d.grid_shown = 1;
    if (c.typed_grid[0] != '\0') {
      for (int k = 0; k < 9; ++k) typist_key(VK_DOWN);  // the grid step row
      typist_text(c.typed_grid);
      typist_key(VK_RETURN);
      typist_key(VK_PRIOR);
    }
    typist_text("O");
    EXPECT_EQ(edit_preferences(), 1);
    EXPECT_EQ(job.units, JOB_UNITS_MILLIMETRE);
    EXPECT_NEAR(job.grid_step, c.job_grid, 1e-6);
    EXPECT_EQ(job.new_item_cut_type, 3);
    EXPECT_EQ(job.new_items_machined, 1);
    EXPECT_EQ(job.text_cut_type, 2);
    EXPECT_EQ(job.show_node_markers, 0);
    EXPECT_EQ(g_furniture.grid_switch, 0);
    const std::string saved = (folder_ / "saved.job").string();
    ASSERT_EQ(write_in_drawing_window(saved), 0);
    g_job_settings.job_changed = 0;
    ASSERT_EQ(open_job(saved.c_str()), 0);
    EXPECT_NEAR(g_job_settings.grid_step, c.job_grid, 1e-6);
    EXPECT_EQ(g_job_settings.new_item_cut_type, 3);
    g_job_settings.job_changed = 0;
  }
}

// A job turned into the other unit keeps a grid that means the same on the table, and the
// factory's fine grid becomes the other unit's factory grid: 0.001 in is a 0.01 mm grid, not
// 0.0254 mm (nor back 0.000394 in); 0.1 in is 2.54 mm. The file saved holds what is shown.
TEST_F(JobCommandsTest, AJobTurnedIntoTheOtherUnitGetsASensibleGridStep) {
  const std::string path = write_job("plate.job", sample_job_bytes());
  struct Case {
    uint8_t from_units;
    float grid;
    float converted;
  };
  const Case cases[] = {
      {JOB_UNITS_INCH, 0.001f, 0.01f},
      {JOB_UNITS_INCH, 0.1f, 2.54f},
      {JOB_UNITS_MILLIMETRE, 0.01f, 0.001f},
      {JOB_UNITS_MILLIMETRE, 2.5f, 2.5f / 25.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from_units) + " " + std::to_string(c.grid));
    ASSERT_EQ(open_job(path.c_str()), 0);
    convert_job_in_drawing_window(c.from_units);
    g_job_settings.grid_step = c.grid;
    const uint8_t to_units =
        c.from_units == JOB_UNITS_INCH ? JOB_UNITS_MILLIMETRE : JOB_UNITS_INCH;
    // More job settings: the Units row turned to the other unit, OK.
    for (int k = 0; k < 6; ++k) typist_key(VK_DOWN);
    typist_text(to_units == JOB_UNITS_MILLIMETRE ? "m" : "i");
    typist_key(VK_PRIOR);
    typist_text("O");
    EXPECT_EQ(edit_job_options(), 1);
    EXPECT_EQ(g_job_settings.units, to_units);
    EXPECT_NEAR(g_job_settings.grid_step, c.converted, c.converted * 1e-5);
    const std::string saved = (folder_ / "turned.job").string();
    ASSERT_EQ(write_in_drawing_window(saved), 0);
    g_job_settings.job_changed = 0;
    ASSERT_EQ(open_job(saved.c_str()), 0);
    EXPECT_EQ(g_job_settings.units, to_units);
    EXPECT_NEAR(g_job_settings.grid_step, c.converted, c.converted * 1e-5);
    g_job_settings.job_changed = 0;
  }
}

// Settings taken whole in another unit (Job setup's "the defaults") come in their own unit: the
// job's items follow them, but the tolerance, the grid and the short moves stay as they came,
// never converted a second time (0.05 mm read as 0.05 inch and made 1.27 mm).
TEST_F(JobCommandsTest, SettingsTakenInAnotherUnitAreNotConvertedAgain) {
  const std::string path = write_job("plate.job", sample_job_bytes());
  ASSERT_EQ(open_job(path.c_str()), 0);
  ASSERT_EQ(g_job_settings.units, JOB_UNITS_INCH);
  const float x = item_nodes(window_of(drawing_)->first_line)[1].point.x;
  JobSettings& d = g_preferences.default_job;
  d.units = JOB_UNITS_MILLIMETRE;
  d.tolerance = 0.05f;
  d.grid_step = 2.5f;
  d.short_move_limit = 2.0f;
  job_setup_file_entry(JOB_SETUP_FILE_DEFAULTS);
  EXPECT_EQ(g_job_settings.units, JOB_UNITS_MILLIMETRE);
  EXPECT_FLOAT_EQ(g_job_settings.tolerance, 0.05f);
  EXPECT_FLOAT_EQ(g_job_settings.grid_step, 2.5f);
  EXPECT_FLOAT_EQ(g_job_settings.short_move_limit, 2.0f);
  EXPECT_NEAR(item_nodes(window_of(drawing_)->first_line)[1].point.x, x * 25.4f, 1e-4);
}

// The settings new jobs get keep their sizes when their unit changes in the Preferences: the
// form shows them in the new unit, OK keeps them so, Cancel keeps the old ones. The open job,
// which OK takes over to the new unit, keeps its grid as long as it was (0.1 in is 2.54 mm).
TEST_F(JobCommandsTest, TheSettingsOfNewJobsKeepTheirSizesWhenTheirUnitChanges) {
  struct Case {
    const char* name;
    const char* ending;  // the key that ends the form
    const char* answer;  // to the question whether the open job follows ("" none asked)
    int accepted;
    float limit, tolerance;
    int16_t feed;
    float grid;  // of the new jobs and of the open job
  };
  const Case cases[] = {{"OK", "O", "C", 1, 12.7f, 0.0508f, 1524, 2.54f},
                        {"Cancel", "C", "", 0, 0.5f, 0.002f, 60, 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobSettings& d = g_preferences.default_job;
    d.units = JOB_UNITS_INCH;
    d.short_move_limit = 0.5f;
    d.short_move_feed = 60;
    d.tolerance = 0.002f;
    d.grid_step = 0.1f;
    g_job_settings.units = JOB_UNITS_INCH;
    g_job_settings.grid_step = 0.1f;
    std::string seen;
    // Down to the units row (the headings are passed over), "m" for millimetres, and back up
    // to the form's buttons.
    for (int k = 0; k < 14; ++k) typist_key(VK_DOWN);
    typist_text("m");
    typist_look(&seen);
    typist_key(VK_PRIOR);
    typist_text(c.ending);
    if (c.answer[0] != '\0') typist_text(c.answer);
    EXPECT_EQ(edit_preferences(), c.accepted);
    EXPECT_EQ(dump_value_after(seen, "Feed of short moves:"), "1524") << seen;
    EXPECT_EQ(dump_value_after(seen, "Short moves up to:"), "12.7") << seen;
    EXPECT_NEAR(d.short_move_limit, c.limit, 1e-5);
    EXPECT_NEAR(d.tolerance, c.tolerance, 1e-6);
    EXPECT_EQ(d.short_move_feed, c.feed);
    EXPECT_EQ(d.units, c.accepted == 1 ? JOB_UNITS_MILLIMETRE : JOB_UNITS_INCH);
    EXPECT_NEAR(d.grid_step, c.grid, 1e-5);
    EXPECT_EQ(g_job_settings.units, d.units);
    EXPECT_NEAR(g_job_settings.grid_step, c.grid, 1e-5);
  }
}

TEST_F(JobCommandsTest, JobOptionsCancelledAfterAUnitsChangeSaveTheOriginalBytes) {
  const std::string path = write_job("plate.job", sample_job_bytes());
  ASSERT_EQ(open_job(path.c_str()), 0);
  const std::string before = (folder_ / "before.job").string();
  ASSERT_EQ(write_in_drawing_window(before), 0);
  // Down to the units row, "m" for millimetres, then Esc.
  for (int k = 0; k < 6; ++k) typist_key(VK_DOWN);
  typist_text("m");
  typist_key(VK_ESCAPE);
  EXPECT_EQ(edit_job_options(), 0);
  EXPECT_EQ(g_job_settings.units, JOB_UNITS_INCH);
  const std::string after = (folder_ / "after.job").string();
  ASSERT_EQ(write_in_drawing_window(after), 0);
  EXPECT_EQ(read_bytes(before), read_bytes(after));
}

}  // namespace

// Every value of a settings dialog starts in one column past its longest label: none is drawn
// over a label, whichever label comes first.
TEST_F(JobCommandsTest, SettingsDialogValuesStartPastTheLongestLabel) {
  struct Row {
    const char* label;
    const char* value;
  };
  struct Case {
    const char* form;
    int (*run)();
    std::vector<Row> rows;
  };
  g_preferences.autosave_minutes = 7;
  g_preferences.surface_clearance = 0.25f;
  g_preferences.default_job.units = JOB_UNITS_INCH;
  g_preferences.nudge = 0.5f;
  g_job_settings.units = JOB_UNITS_MILLIMETRE;
  g_job_settings.output_yes_no = 1;
  g_job_settings.grid_step = 2.5f;
  g_preferences.new_item_text = "ABC";
  const Case cases[] = {
      {"more job settings", edit_job_options,
       {{"Finished-with-line output?", "Yes"}, {"Text of new items:", "ABC"}, {"Units:", "Metric"}}},
      {"preferences", edit_preferences,
       {{"Save the job every (minutes):", "7"},
        // Kept in the unit of new jobs, which the form's lengths are in.
        {"Clearance over curved surfaces:", "0.25"},
        {"Units:", "Inches"}}},
      {"grid and snap", grid_options_dialog,
       {{"Step of the arrow keys:", "0.5"}, {"Grid step:", "2.5"}}},
  };
  for (const Case& c : cases) {
    clear_screen();
    std::string seen;
    typist_look(&seen);
    typist_key(VK_ESCAPE);
    EXPECT_EQ(c.run(), 0) << c.form;
    size_t column = std::string::npos;
    for (const Row& r : c.rows) {
      const size_t start = seen.find(r.label);
      ASSERT_NE(start, std::string::npos) << c.form << ": " << r.label << " overdrawn\n" << seen;
      const size_t line_start = seen.rfind('\n', start) + 1;
      const size_t end = start + std::strlen(r.label);
      const size_t at = seen.find_first_not_of(' ', end);
      ASSERT_NE(at, std::string::npos) << c.form << ": " << r.label;
      EXPECT_GT(at, end) << c.form << ": " << r.label << " runs into its value\n" << seen;
      EXPECT_EQ(seen.compare(at, std::strlen(r.value), r.value), 0)
          << c.form << ": " << r.label << "\n" << seen;
      if (column == std::string::npos) column = at - line_start;
      EXPECT_EQ(at - line_start, column) << c.form << ": " << r.label << "\n" << seen;
    }
  }
}

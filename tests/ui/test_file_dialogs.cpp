// The file browser and the dialogs over it on temporary trees: the filter, folders first, the
// parent, typed paths, missing files, the save dialog's extension rule, the folder browser's one
// trailing '/', cancels that change nothing; the colour chooser and the help file.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "screen/main_form.h"
#include "store/file_reader.h"
#include "tests/support/idle_typist.h"
#include "tests/support/test_folder.h"
#include "tests/ui/window_fixture.h"
#include "ui/file_browser.h"
#include "ui/message_box.h"
#include "ui/standard_dialogs.h"

namespace {

namespace fs = std::filesystem;

// Keeps an environment variable and the working folder, and gives them back.
class KeptEnvironment {
 public:
  KeptEnvironment() : working_(fs::current_path()) {
    const char* home = std::getenv("HOME");
    if (home != nullptr) home_ = home;
  }
  ~KeptEnvironment() {
    fs::current_path(working_);
    if (home_) setenv("HOME", home_->c_str(), 1);
    else unsetenv("HOME");
  }

 private:
  fs::path working_;
  std::optional<std::string> home_;
};

class FileDialogs : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    reset_file_dialogs();
    reset_message_box();
    tree_ = make_test_folder("brenvik_dialogs").string() + "/";
    for (const char* name : {"b.nc", "A.NC", "notes.txt", "report", "report.txt"}) file(name);
    for (const char* name : {"sub", "Jobs", ".hidden"}) fs::create_directories(tree_ + name);
    file("sub/inner.nc");
    setenv("HOME", tree_.c_str(), 1);
    fs::current_path(tree_);
    install_main_window_proc();  // the dialogs run under the page loop, which takes Tab
    // A window under the dialogs, as a page would be.
    page_ = make_window({"page"}, 1, 1, 3, 20);
    activate_window(page_);
  }
  void TearDown() override {
    pump_set_idle_handler(nullptr);
    fs::current_path("/");
    fs::remove_all(tree_);
    reset_file_dialogs();
    WindowTest::TearDown();
  }
  void file(const std::string& name) { std::ofstream(tree_ + name) << "x"; }

  // The question a box asks is answered once it is shown (a box drops what was typed before).
  static void answer_replace_question(const std::string& answer) {
    if (!typist_running()) start_typist();
    const int before = g_message_box.shown_count;
    g_typist.steps.push_back(typist_step_when(
        [before] { return g_message_box.shown_count > before; },
        [answer] { headless_inject_text(answer); }));
  }

  static void keys(std::initializer_list<int> vks) {
    for (int vk : vks) headless_inject_keystroke(vk, 0);
  }

  // The browser drawn in the page window, for reading its cells.
  std::string screen_text() const {
    return cell_rows_text(screen(), face(), 0, 0, g_display.current.last_row + 1,
                          g_display.current.last_column + 1);
  }
  static std::vector<std::string> entry_names(const FileBrowser& b) {
    std::vector<std::string> names;
    for (const FolderEntry& e : b.entries) names.push_back(shown_entry_name(e));
    return names;
  }

  KeptEnvironment environment_;
  std::string tree_;
  TextLine* page_ = nullptr;
};

using Names = std::vector<std::string>;

// ---- The browser's model ---------------------------------------------------------------------

TEST(FileFilters, PairsOfNameAndPatterns) {
  const std::vector<FileFilter> filters =
      parse_file_filters("DXF files (*.dxf)|*.dxf|NC|*.nc;*.tap|Show all files|*.*|odd");
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_EQ(filters[0].name, "DXF files (*.dxf)");
  EXPECT_EQ(filters[0].patterns, Names{"*.dxf"});
  EXPECT_EQ(filters[1].patterns, (Names{"*.nc", "*.tap"}));
  EXPECT_EQ(filters[2].name, "Show all files");
  EXPECT_TRUE(parse_file_filters("").empty());
  EXPECT_TRUE(parse_file_filters("no patterns|").empty());
}

TEST_F(FileDialogs, TheFolderShowsItsSubFoldersFirstThenTheFilesOfTheFilter) {
  FileBrowser b;
  start_file_browser(&b, BROWSE_OPEN, tree_, "NC files|*.nc|Show all files|*.*", "");
  EXPECT_EQ(b.folder, tree_);
  EXPECT_EQ(entry_names(b), (Names{"/Jobs", "/sub", "A.NC", "b.nc"}));
  browser_next_filter(&b);
  EXPECT_EQ(entry_names(b), (Names{"/Jobs", "/sub", "A.NC", "b.nc", "notes.txt", "report",
                                   "report.txt"}));
  browser_next_filter(&b);  // wraps to the caller's filter
  EXPECT_EQ(b.filter_index, 0);
}

TEST_F(FileDialogs, TheWorkingFolderIsShownWhenNoneOrAMissingOneIsGiven) {
  for (const std::string& folder : {std::string(), tree_ + "gone/"}) {
    FileBrowser b;
    start_file_browser(&b, BROWSE_OPEN, folder, "", "");
    EXPECT_EQ(b.folder, tree_) << folder;
    EXPECT_TRUE(b.notice.empty());
  }
}

TEST_F(FileDialogs, EnterOpensAFolderAndBackspaceComesBackToIt) {
  FileBrowser b;
  start_file_browser(&b, BROWSE_OPEN, tree_, "", "");
  b.current = 1;
  ASSERT_EQ(shown_entry_name(b.entries[1]), "/sub");
  EXPECT_EQ(browser_apply_code(&b, KEY_ENTER), BROWSER_GO_ON);
  EXPECT_EQ(b.folder, tree_ + "sub/");
  EXPECT_EQ(entry_names(b), Names{"inner.nc"});
  EXPECT_EQ(browser_apply_code(&b, KEY_BACKSPACE), BROWSER_GO_ON);
  EXPECT_EQ(b.folder, tree_);
  EXPECT_EQ(b.current, 1);  // the folder we came from
  b.folder = "/";
  browser_go_up(&b);
  EXPECT_EQ(b.folder, "/");  // the root is its own parent
}

// Every dialog takes the name typed with Enter, never the entry its letters would reach in the
// list (b, n of "b.nc" lead to notes.txt; r, r of "report" to report.txt; J, s of "Jobs" to
// /sub). Should a dialog miss the name, the typist's Esc ends it instead of a wait for ever.
TEST_F(FileDialogs, EveryDialogTakesTheTypedNameOnEnter) {
  enum Kind { OPEN, FOLDER, SAVE };
  struct Case {
    Kind kind;
    const char* typed;
    const char* chosen;
  };
  const Case cases[] = {
      {OPEN, "b.nc", "b.nc"},
      {OPEN, "report", "report"},
      {OPEN, "sub/inner.nc", "sub/inner.nc"},
      {FOLDER, "Jobs", "Jobs/"},
      {SAVE, "notes.nc", "notes.nc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    start_typist();
    typist_key(VK_ESCAPE);
    headless_inject_text(c.typed);
    keys({VK_RETURN});
    std::string path;
    if (c.kind == OPEN) {
      EXPECT_EQ(open_file_dialog(tree_, nullptr, &path), DIALOG_CHOSEN);
    } else if (c.kind == FOLDER) {
      EXPECT_EQ(browse_folder(&path), FOLDER_CHOSEN);
    } else {
      FileRecord record;
      record.folder = tree_;
      record.extension = ".nc";
      EXPECT_EQ(save_as_dialog(&record), DIALOG_CHOSEN);
      path = record.full_path;
    }
    EXPECT_EQ(path, tree_ + c.chosen);
    EXPECT_EQ(headless_pending_events(), 0) << "every key was read";
    pump_set_idle_handler(nullptr);
  }
}

TEST_F(FileDialogs, TypedPathsOpenFoldersOrChooseFiles) {
  fs::create_directories(tree_ + "other");
  file("other/far.nc");
  struct Case {
    std::string typed;
    BrowserStep step;
    std::string folder;  // shown afterwards
    std::string result;
  };
  const Case cases[] = {
      {"b.nc", BROWSER_CHOSEN, tree_, tree_ + "b.nc"},
      {"sub/inner.nc", BROWSER_CHOSEN, tree_, tree_ + "sub/inner.nc"},
      {tree_ + "other/far.nc", BROWSER_CHOSEN, tree_, tree_ + "other/far.nc"},
      {"sub", BROWSER_GO_ON, tree_ + "sub/", ""},
      {"sub/../other/", BROWSER_GO_ON, tree_ + "other/", ""},
      {"missing.nc", BROWSER_GO_ON, tree_, ""},
      {"nowhere/x.nc", BROWSER_GO_ON, tree_, ""},
      {"nowhere/", BROWSER_GO_ON, tree_, ""},
      {"   ", BROWSER_GO_ON, tree_, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FileBrowser b;
    start_file_browser(&b, BROWSE_OPEN, tree_, "", "");
    b.name = c.typed;
    EXPECT_EQ(browser_accept_name(&b), c.step);
    EXPECT_EQ(b.folder, c.folder);
    EXPECT_EQ(b.result, c.result);
    const bool refused = c.step == BROWSER_GO_ON && c.folder == tree_ && c.typed != "   ";
    EXPECT_EQ(!b.notice.empty(), refused) << b.notice;
  }
}

// Save as adds its kind's extension to a name typed without one ("plate7" writes plate7.job):
// Open finds that file under the same name, by the filter shown first, then the dialog's other
// kinds; a dialog for all files has no kind, and a name no file of the kind has is refused.
TEST_F(FileDialogs, ANameTypedWithoutItsExtensionOpensTheFileTheSaveWrote) {
  for (const char* name : {"plate7.job", "plate7.eng", "both.eng", "prog.nc", "prog.nc1"})
    file(name);
  const std::string jobs = "Jobs (*.job)|*.job|Older (*.eng)|*.eng|Show all files|*.*";
  const std::string programs = "NC files|*.cnc;*.nc*;*.tap|TXT files|*.txt";
  struct Case {
    std::string filters;  // "": all files
    int filter_shown;
    const char* typed;
    const char* opened;  // "" when refused
  };
  const Case cases[] = {
      {jobs, 0, "plate7", "plate7.job"},
      {jobs, 1, "plate7", "plate7.eng"},
      {jobs, 2, "plate7", "plate7.job"},  // all files shown: the dialog's kinds in order
      {jobs, 0, "both", "both.eng"},
      {jobs, 0, "sub/../plate7", "plate7.job"},
      {jobs, 0, "plate7.job", "plate7.job"},
      {jobs, 0, "plate", ""},
      {programs, 0, "prog", "prog.nc"},
      {"", 0, "plate7", ""},
      {jobs, 0, "report", "report"},  // a file of that very name is that file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " with filter " + std::to_string(c.filter_shown));
    FileBrowser b;
    start_file_browser(&b, BROWSE_OPEN, tree_, c.filters, "");
    for (int k = 0; k < c.filter_shown; ++k) browser_next_filter(&b);
    b.name = c.typed;
    const bool refused = c.opened[0] == '\0';
    EXPECT_EQ(browser_accept_name(&b), refused ? BROWSER_GO_ON : BROWSER_CHOSEN);
    EXPECT_EQ(b.result, refused ? "" : tree_ + c.opened);
    EXPECT_EQ(b.notice.empty(), !refused) << b.notice;
  }
  // The user's own steps: the dialog of the File menu's Open, the name typed, Enter.
  keys({VK_TAB});
  headless_inject_text("plate7");
  keys({VK_RETURN});
  std::string path;
  EXPECT_EQ(open_file_dialog(tree_, jobs.substr(0, jobs.rfind("|Show")).c_str(), &path),
            DIALOG_CHOSEN);
  EXPECT_EQ(path, tree_ + "plate7.job");
}

// One Esc closes a dialog whatever part has the keys, the name entry with a name half typed
// too; what the hand types next is left for the page, not put into the name.
TEST_F(FileDialogs, OneEscClosesTheDialogFromItsNameEntry) {
  enum Kind { OPEN, SAVE, FOLDER };
  for (const Kind kind : {OPEN, SAVE, FOLDER}) {
    SCOPED_TRACE(kind);
    start_typist();
    // Were the first Esc only to end the entry, these would end the dialog after all.
    typist_key(VK_ESCAPE);
    typist_key(VK_ESCAPE);
    headless_inject_text("plate");
    keys({VK_ESCAPE});
    headless_inject_text("q");
    std::string path = "kept";
    if (kind == OPEN) {
      EXPECT_EQ(open_file_dialog(tree_, "Jobs|*.job", &path), DIALOG_CANCELLED);
    } else if (kind == FOLDER) {
      EXPECT_EQ(browse_folder(&path), FOLDER_CANCELLED);
    } else {
      FileRecord record;
      record.folder = tree_;
      record.extension = ".job";
      EXPECT_EQ(save_as_dialog(&record), DIALOG_CANCELLED);
      EXPECT_TRUE(record.full_path.empty());
    }
    EXPECT_EQ(path, "kept");
    EXPECT_EQ(poll_input_code(0), 'q') << "the key typed after Esc is the page's";
    pump_set_idle_handler(nullptr);
  }
}

TEST_F(FileDialogs, AMissingFileIsRefusedUnlessNewNamesAreAllowedOrSaving) {
  struct Case {
    BrowserMode mode;
    bool allow_new_names;
    BrowserStep step;
  };
  const Case cases[] = {
      {BROWSE_OPEN, false, BROWSER_GO_ON},
      {BROWSE_OPEN, true, BROWSER_CHOSEN},
      {BROWSE_SAVE, false, BROWSER_CHOSEN},
  };
  for (const Case& c : cases) {
    FileBrowser b;
    start_file_browser(&b, c.mode, tree_, "", "new.nc");
    b.allow_new_names = c.allow_new_names;
    EXPECT_EQ(browser_accept_name(&b), c.step) << c.mode << c.allow_new_names;
    EXPECT_EQ(b.result, c.step == BROWSER_CHOSEN ? tree_ + "new.nc" : "");
  }
}

TEST_F(FileDialogs, NamesKeepTheFileSystemsBytesShownAndTypedThroughCp1252) {
  const std::string turtle = "\xC5\xBC\xC3\xB3\xC5\x82w.job";  // "żółw.job" in UTF-8
  const std::string cafe = "caf\xC3\xA9.job";                    // "café.job" in UTF-8
  file(turtle);
  file(cafe);
  FileBrowser b;
  start_file_browser(&b, BROWSE_OPEN, tree_, "Jobs|*.job", "");
  // cp1252 has ó and é but neither ż nor ł.
  EXPECT_EQ(entry_names(b), (Names{"/Jobs", "/sub", "caf\xE9.job", "?\xF3?w.job"}));
  b.current = 3;
  ASSERT_EQ(browser_apply_code(&b, KEY_ENTER), BROWSER_CHOSEN);
  EXPECT_EQ(b.result, tree_ + turtle);
  EXPECT_TRUE(file_exists(b.result));

  FileBrowser typed;
  start_file_browser(&typed, BROWSE_OPEN, tree_, "", "");
  typed.name = "caf\xE9.job";  // as typed: cp1252
  ASSERT_EQ(browser_accept_name(&typed), BROWSER_CHOSEN);
  EXPECT_EQ(typed.result, tree_ + cafe);

  // A name handed in as file system bytes comes back as it was when it is not retyped.
  FileBrowser saving;
  start_file_browser(&saving, BROWSE_SAVE, tree_, "", turtle);
  EXPECT_EQ(saving.name, "?\xF3?w.job");
  answer_replace_question("y");  // the file is there: Yes, replace it
  ASSERT_EQ(browser_accept_name(&saving), BROWSER_CHOSEN);
  EXPECT_EQ(saving.result, tree_ + turtle);
}

// ---- On the screen ----------------------------------------------------------------------------

TEST_F(FileDialogs, TheBoxShowsFolderPlacesEntriesNameAndFilter) {
  FileBrowser b;
  start_file_browser(&b, BROWSE_SAVE, tree_, "*.nc|*.nc|All files (*.*)|*.*", "report");
  lay_out_file_browser(&b);
  draw_file_browser(&b);
  const std::string shown = screen_text();
  for (const char* text : {"Folder: ", "Home", "/Jobs", "/sub", "A.NC", "b.nc", "Name: report",
                           "Type: *.nc", "Esc: cancel"})
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
  EXPECT_EQ(shown.find("notes.txt"), std::string::npos);
  EXPECT_EQ(shown.find(".hidden"), std::string::npos);
  // Folders come before files on the screen too.
  EXPECT_LT(shown.find("/sub"), shown.find("A.NC"));
  const std::string row = row_text(b.top_row + 1, b.left_column + b.place_columns + 1, 5);
  EXPECT_EQ(row, "/Jobs");
}

// The folder row of every length: one that fits shows whole; a longer one its first two
// characters, an ellipsis and its end, the closing '/' in the box's last cell. Once a glyph
// escape in the ellipsis drew the font's mark for a control byte there and, four bytes for
// three cells, pushed the '/' out of the box.
TEST_F(FileDialogs, TheFolderRowShowsEveryFolderInTheBoxsWidth) {
  for (const int extra : {-40, -1, 0, 1, 40}) {
    FileBrowser b;
    start_file_browser(&b, BROWSE_OPEN, tree_, "", "");
    lay_out_file_browser(&b);
    const int width = b.right_column - b.left_column + 1;
    const int room = width - 8;  // after "Folder: "
    // Only the row is judged: the folder need not exist.
    const int length = room + extra;
    b.folder = "/" + std::string(static_cast<size_t>(length - 2), 'f') + "/";
    draw_file_browser(&b);
    const std::string expected =
        length <= room ? b.folder
                       : b.folder.substr(0, 2) + "\x97\x85\x97" +
                             b.folder.substr(static_cast<size_t>(length - (room - 5)));
    const std::string row = row_text(b.top_row, b.left_column, width);
    EXPECT_EQ(row.substr(0, 8 + expected.size()), "Folder: " + expected) << length;
    for (const char cell : row) {
      EXPECT_TRUE(static_cast<uint8_t>(cell) >= 32 && cell != CELL_UNREADABLE)
          << "a cell shows no character of the folder: " << row;
    }
    if (length >= room) {
      EXPECT_EQ(row.back(), '/') << row;
    }
  }
}

TEST_F(FileDialogs, OpenWalksIntoAFolderAndChoosesAFile) {
  keys({VK_DOWN, VK_RETURN, VK_RETURN});  // /Jobs, /sub: open it; inner.nc
  std::string path = "kept";
  EXPECT_EQ(open_file_dialog(tree_, "NC files|*.nc", &path), DIALOG_CHOSEN);
  EXPECT_EQ(path, tree_ + "sub/inner.nc");
}

TEST_F(FileDialogs, ANameCp1252CannotSpellIsStillOpenedFromTheList) {
  const std::string turtle = "\xC5\xBC\xC3\xB3\xC5\x82w.job";  // "żółw.job" in UTF-8
  file(turtle);
  keys({VK_END, VK_RETURN});
  std::string path;
  EXPECT_EQ(open_file_dialog(tree_, "Jobs|*.job", &path), DIALOG_CHOSEN);
  EXPECT_EQ(path, tree_ + turtle);
  EXPECT_TRUE(file_exists(path));
}

TEST_F(FileDialogs, APathTypedInTheNameEntryIsOpenedAndAMissingOneRefused) {
  // Tab to the name entry; the first character starts the entry in place of the empty name.
  keys({VK_TAB});
  headless_inject_text("nope.nc");
  keys({VK_RETURN});
  // Refused: the browser stays; the next typed text replaces the name.
  headless_inject_text("sub/inner.nc");
  keys({VK_RETURN});
  std::string path;
  EXPECT_EQ(open_file_dialog(tree_, "NC files|*.nc", &path), DIALOG_CHOSEN);
  EXPECT_EQ(path, tree_ + "sub/inner.nc");
}

TEST_F(FileDialogs, TheFilterRowIsReachedWithTabAndShowsAllFiles) {
  // Tab: name entry; Tab: filter; Down: "Show all files"; Tab, Tab: places, list; End: last.
  keys({VK_TAB, VK_TAB, VK_DOWN, VK_TAB, VK_TAB, VK_END, VK_RETURN});
  std::string path;
  EXPECT_EQ(open_file_dialog(tree_, "NC files|*.nc", &path), DIALOG_CHOSEN);
  EXPECT_EQ(path, tree_ + "report.txt");
}

TEST_F(FileDialogs, APlaceIsOpenedFromThePlacesList) {
  // Tab three times to the places; Down from Home to the root; Enter; Esc.
  keys({VK_TAB, VK_TAB, VK_TAB, VK_DOWN, VK_RETURN, VK_ESCAPE});
  std::string path = "kept";
  EXPECT_EQ(open_file_dialog(tree_ + "sub/", nullptr, &path), DIALOG_CANCELLED);
  EXPECT_EQ(path, "kept");
  FileBrowser b;
  start_file_browser(&b, BROWSE_OPEN, tree_ + "sub/", "", "");
  ASSERT_GE(b.places.size(), 2u);
  EXPECT_EQ(b.places[0].folder, tree_);  // home
  b.focus = FOCUS_PLACES;
  browser_apply_code(&b, KEY_DOWN);
  browser_apply_code(&b, KEY_ENTER);
  EXPECT_EQ(b.folder, "/");
  EXPECT_EQ(b.focus, FOCUS_LIST);
}

TEST_F(FileDialogs, ACancelLeavesThePathAndTheScreenAsTheyWere) {
  const std::vector<uint32_t> before = screen().pixels;
  keys({VK_DOWN, VK_DOWN, VK_ESCAPE});
  std::string path = "kept";
  EXPECT_EQ(open_file_dialog(tree_, nullptr, &path), DIALOG_CANCELLED);
  EXPECT_EQ(path, "kept");
  EXPECT_EQ(screen().pixels, before);
}

TEST_F(FileDialogs, SaveAsAppendsTheRecordsExtensionOnlyToANameWithoutOne) {
  struct Case {
    const char* name;
    const char* saved;
  };
  const Case cases[] = {{"report", "report.NC"}, {"report.txt", "report.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileRecord record;
    record.folder = tree_ + "sub/";
    record.name = c.name;
    record.extension = ".NC";
    keys({VK_RETURN});  // nothing chosen in the list: the name as it stands
    EXPECT_EQ(save_as_dialog(&record), DIALOG_CHOSEN);
    EXPECT_EQ(record.full_path, tree_ + "sub/" + c.saved);
    EXPECT_EQ(record.folder, tree_ + "sub/");
    EXPECT_EQ(record.name, c.saved);
    EXPECT_EQ(record.extension, ".NC");
  }
}

TEST_F(FileDialogs, SaveAsListsTheRecordsTypeAndACancelKeepsTheRecord) {
  FileRecord record;
  record.folder = tree_;
  record.name = "report";
  record.extension = ".NC";
  // Down marks the list's entry, End goes to its last "*.NC" file, b.nc; Enter, and Yes to
  // replace it.
  keys({VK_DOWN, VK_END, VK_RETURN});
  answer_replace_question("y");
  EXPECT_EQ(save_as_dialog(&record), DIALOG_CHOSEN);
  EXPECT_EQ(record.name, "b.nc");
  EXPECT_NE(g_message_box.last_text.find("b.nc\x13 already exists"), std::string::npos)
      << g_message_box.last_text;
  const FileRecord kept = record;
  keys({VK_ESCAPE});
  EXPECT_EQ(save_as_dialog(&record), DIALOG_CANCELLED);
  EXPECT_EQ(record.full_path, kept.full_path);
  EXPECT_EQ(record.folder, kept.folder);
  EXPECT_EQ(record.name, kept.name);
}

// The save dialog takes the name the user typed, never the file the list happens to show first;
// the list's file only once the user moved to it or clicked it. Whatever exists is replaced
// only after a Yes.
TEST_F(FileDialogs, SaveTakesTheTypedNameUnlessTheUserChoseAFileInTheList) {
  struct Case {
    const char* what;
    std::vector<int> keys_before;  // before the typed text
    const char* typed;             // "" types nothing
    std::vector<int> keys_after;
    const char* answer;            // to the replace question; "" when none may come
    int16_t result;
    const char* chosen;
  };
  const Case cases[] = {
      {"typed, Enter", {}, "shopsign", {VK_RETURN}, "", DIALOG_CHOSEN, "shopsign.NC"},
      {"proposed name, Enter", {}, "", {VK_RETURN}, "", DIALOG_CHOSEN, "report.NC"},
      {"typed, then to the list and Enter", {}, "shopsign", {VK_DOWN, VK_RETURN}, "",
       DIALOG_CHOSEN, "shopsign.NC"},
      {"typed, Tab away and back", {}, "shopsign", {VK_TAB, VK_TAB, VK_TAB, VK_RETURN}, "",
       DIALOG_CHOSEN, "shopsign.NC"},
      {"a file chosen in the list, Yes", {VK_DOWN, VK_END}, "", {VK_RETURN}, "y", DIALOG_CHOSEN,
       "b.nc"},
      {"a file chosen in the list, No, Esc", {VK_DOWN, VK_END}, "", {VK_RETURN}, "n",
       DIALOG_CANCELLED, ""},
      {"an existing name typed, Yes", {}, "A.NC", {VK_RETURN}, "y", DIALOG_CHOSEN, "A.NC"},
      {"an existing name typed, No, Esc", {}, "A.NC", {VK_RETURN}, "n", DIALOG_CANCELLED, ""},
      {"chosen in the list, then typed", {VK_DOWN, VK_END, VK_UP}, "shopsign", {VK_RETURN}, "",
       DIALOG_CHOSEN, "shopsign.NC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_message_box();
    for (int vk : c.keys_before) keys({vk});
    if (*c.typed != 0) {
      if (!c.keys_before.empty()) keys({VK_TAB});  // from the list to the name entry
      headless_inject_text(c.typed);
    }
    for (int vk : c.keys_after) keys({vk});
    if (*c.answer != 0) {
      answer_replace_question(c.answer);
      if (c.result == DIALOG_CANCELLED) typist_key(VK_ESCAPE);
    }
    FileRecord record;
    record.folder = tree_;
    record.name = "report";
    record.extension = ".NC";
    EXPECT_EQ(save_as_dialog(&record), c.result);
    if (c.result == DIALOG_CHOSEN) {
      EXPECT_EQ(record.full_path, tree_ + c.chosen);
    }
    EXPECT_EQ(g_message_box.shown_count, *c.answer != 0 ? 1 : 0) << g_message_box.last_text;
    EXPECT_EQ(headless_pending_events(), 0) << "every key was read";
  }
}

TEST_F(FileDialogs, ASaveMarksNoFileUntilTheUserMovesInTheList) {
  FileBrowser b;
  start_file_browser(&b, BROWSE_SAVE, tree_, "*.nc|*.nc", "report");
  lay_out_file_browser(&b);
  draw_file_browser(&b);
  const int first_row = b.top_row + 1;
  const int column = b.left_column + b.place_columns + 1;
  const std::vector<uint32_t> unmarked = screen().pixels;
  EXPECT_FALSE(b.list_chosen);
  // The first step marks the entry it stands on; the next ones move; a file's name is shown.
  browser_apply_code(&b, KEY_DOWN);
  EXPECT_EQ(b.current, 0);
  EXPECT_TRUE(b.list_chosen);
  EXPECT_EQ(b.name, "report") << "a folder leaves the name";
  draw_file_browser(&b);
  EXPECT_NE(screen().pixels, unmarked) << "the chosen entry is marked";
  EXPECT_EQ(row_text(first_row, column, 5), "/Jobs");
  browser_apply_code(&b, KEY_DOWN);
  browser_apply_code(&b, KEY_DOWN);
  EXPECT_EQ(b.name, "A.NC");
  // A folder opened starts its list unchosen again.
  b.current = 1;
  browser_apply_code(&b, KEY_ENTER);
  EXPECT_EQ(b.folder, tree_ + "sub/");
  EXPECT_FALSE(b.list_chosen);
  // Without a name and a choice, Enter takes nothing, not the file the list stands on.
  FileBrowser unnamed;
  start_file_browser(&unnamed, BROWSE_SAVE, tree_ + "sub/", "*.nc|*.nc", "");
  ASSERT_EQ(entry_names(unnamed), Names{"inner.nc"});
  EXPECT_EQ(browser_apply_code(&unnamed, KEY_ENTER), BROWSER_GO_ON);
  EXPECT_TRUE(unnamed.result.empty());
  EXPECT_NE(unnamed.notice.find("Type a name"), std::string::npos);
}

TEST_F(FileDialogs, TheFolderBrowserGivesOneTrailingSlashAndACancelNothing) {
  // The working folder: /Jobs /sub; Down, Enter opens sub, which has no sub-folders: Enter
  // chooses it.
  keys({VK_DOWN, VK_RETURN, VK_RETURN});
  std::string path = "kept";
  EXPECT_EQ(browse_folder(&path), FOLDER_CHOSEN);
  EXPECT_EQ(path, tree_ + "sub/");
  keys({VK_DOWN, VK_ESCAPE});
  EXPECT_EQ(browse_folder(&path), FOLDER_CANCELLED);
  EXPECT_EQ(path, tree_ + "sub/");
  // Tab to the empty name entry and Enter: the folder shown, sub-folders or not.
  keys({VK_TAB, VK_RETURN});
  EXPECT_EQ(browse_folder(&path), FOLDER_CHOSEN);
  EXPECT_EQ(path, tree_);
  // Files are never listed.
  FileBrowser b;
  start_file_browser(&b, BROWSE_FOLDER, "", "", "");
  EXPECT_EQ(entry_names(b), (Names{"/Jobs", "/sub"}));
  b.name = "Jobs/";
  EXPECT_EQ(browser_accept_name(&b), BROWSER_CHOSEN);
  EXPECT_EQ(b.result, tree_ + "Jobs/");
}

TEST_F(FileDialogs, AClickChoosesAnEntryAndASecondClickOpensIt) {
  FileBrowser b;
  start_file_browser(&b, BROWSE_OPEN, tree_, "", "");
  lay_out_file_browser(&b);
  const int cw = g_display.current.cell_width;
  const int ch = g_display.current.cell_height;
  const int x = (b.left_column + b.place_columns + 2) * cw + 1;
  const int y = (b.top_row + 2) * ch + ch / 2;  // the second row: /sub
  g_pointer.wanted_x = x;
  g_pointer.wanted_y = y;
  EXPECT_EQ(browser_apply_code(&b, EVENT_LEFT_DOWN), BROWSER_GO_ON);
  EXPECT_EQ(b.current, 1);
  EXPECT_EQ(b.folder, tree_);
  EXPECT_EQ(browser_apply_code(&b, EVENT_LEFT_DOWN), BROWSER_GO_ON);
  EXPECT_EQ(b.folder, tree_ + "sub/");
}

// ---- Colours and help ---------------------------------------------------------------------------

TEST_F(FileDialogs, TheColourChooserStepsAndTypesEachValue) {
  // Red 0x10 +1; green typed 200; blue End then PgDn: 255 - 16.
  keys({VK_RIGHT, VK_DOWN});
  headless_inject_text("200");
  keys({VK_DOWN, VK_END, VK_NEXT, VK_RETURN});
  uint32_t colour = 0x203010;
  EXPECT_EQ(choose_colour(&colour), DIALOG_CHOSEN);
  EXPECT_EQ(colour, (239u << 16) | (200u << 8) | 0x11u);
}

TEST_F(FileDialogs, TheColourChooserClampsAndACancelKeepsTheColour) {
  keys({VK_LEFT});  // red is 0 already
  headless_inject_text("9");
  keys({VK_DOWN});
  headless_inject_text("999");  // green stops at 255
  keys({VK_RETURN});
  uint32_t colour = 0x000000;
  EXPECT_EQ(choose_colour(&colour), DIALOG_CHOSEN);
  EXPECT_EQ(colour, 0x00FF09u);
  const std::vector<uint32_t> before = screen().pixels;
  keys({VK_RIGHT, VK_ESCAPE});
  EXPECT_EQ(choose_colour(&colour), DIALOG_CANCELLED);
  EXPECT_EQ(colour, 0x00FF09u);
  EXPECT_EQ(screen().pixels, before);
}

TEST_F(FileDialogs, AMissingHelpFileIsSaidPlainly) {
  set_program_folder_for_tests(tree_);
  // The notice waits for a key.
  if (!typist_running()) start_typist();
  typist_key(VK_RETURN);
  show_help_file();
  EXPECT_EQ(g_message_box.last_text, "The help file is missing!");
  // A help file that is there but holds no topic is damaged, not missing.
  file(HELP_FILE_NAME);
  typist_key(VK_RETURN);
  show_help_file();
  EXPECT_NE(g_message_box.last_text.find("holds no topics"), std::string::npos)
      << g_message_box.last_text;
  EXPECT_EQ(g_message_box.shown_count, 2);
  set_program_folder_for_tests("");
}

TEST(FreeingHelpers, APointerArrayIsFreedAndNulled) {
  void* blocks[3] = {std::malloc(4), std::malloc(8), std::malloc(1)};
  free_pointer_array(blocks, 3);
  for (void* block : blocks) EXPECT_EQ(block, nullptr);
  free_pointer_array(nullptr, 3);
}

}  // namespace

// The preferences file: the factory bytes of both file sets, a round trip, the damaged files
// that give the factory settings and those that lose only the per-drive folders, the load
// fix-ups and a save that fails at any write.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/button_bindings.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "screen/interface_settings.h"
#include "shell/preferences_file.h"
#include "ui/edit_buffers.h"
#include "shell/startup.h"
#include "store/text_wrap.h"
#include "tests/shell/preferences_fuzz_entry.h"
#include "tests/support/test_folder.h"
#include "ui/find_dialog.h"
#include "ui/load_lists.h"
#include "ui/text_window.h"

namespace {

namespace fs = std::filesystem;
using ByteList = std::vector<uint8_t>;

// A drive entry with no folder is two zero bytes, so the factory file ends in 26 * 2 = 52 of them.
// A remembered folder makes the file longer by its text and a NUL.
constexpr size_t FACTORY_FILE_SIZE = PREFERENCES_FILE_DRIVES_OFFSET + 2 * DRIVE_FOLDER_ENTRIES;
constexpr size_t PREFS = PREFERENCES_FILE_BLOCK_OFFSET;

// Low byte first: 0x3B, 0x01 gives 0x013B = 315. There is no bounds check here, so a test asserts
// the file's size before it reads at fixed offsets.
uint16_t u16_at(const ByteList& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
float f32_at(const ByteList& b, size_t at) {
  return std::bit_cast<float>(static_cast<uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                                    (static_cast<uint32_t>(b[at + 3]) << 24)));
}
// Stops at the first NUL, so it says nothing about the filler bytes behind a text in its field. A
// NUL must follow somewhere in the list.
std::string text_at(const ByteList& b, size_t at) {
  return std::string(reinterpret_cast<const char*>(b.data() + at));
}

// The settings are globals shared by all the tests of the program, so each test starts with them
// reset and with an empty folder of its own for the file.
class PreferencesFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("prefs");
    g_startup.data_folder = folder_.string() + "/";
    // The catalogue's name decides between the inch and the metric factory settings. A test that
    // wants the metric set changes it before it calls factory_file().
    g_startup.names.catalogue = "KR_MENUs.KR5";
    reset_settings();
    reset_files();
  }
  void TearDown() override {
    reset_files();
    fs::remove_all(folder_);
  }
  // Clears the settings in memory so that a value found after a read must have come from the file.
  // It leaves g_buffers and g_button_bindings alone; tests that check those have to change them by
  // hand.
  static void reset_settings() {
    g_preferences = Preferences{};
    g_interface = InterfaceSettings{};
    g_preferences_file = PreferencesFile{};
    reset_job_settings();
  }
  std::string path() const { return (folder_ / PREFERENCES_FILE_NAME).string(); }
  ByteList file_bytes() const {
    const std::string bytes = read_file_bytes(path());
    return ByteList(bytes.begin(), bytes.end());
  }
  void put_file(const ByteList& bytes) const {
    write_file_bytes(path(), std::string(bytes.begin(), bytes.end()));
  }
  // The factory settings written out, as a user's first start leaves them.
  ByteList factory_file() {
    // With no file in the folder, the read (1) fills in the factory settings and the write (0)
    // then saves them. The settings stay in memory, so a test can change a few and save again.
    reset_settings();
    read_write_preferences(1);
    EXPECT_EQ(read_write_preferences(0), 0);
    return file_bytes();
  }
  fs::path folder_;
};

// The offsets are plain numbers, so a block that moves or changes its size fails here even when
// the writer and the reader still agree with each other.
TEST_F(PreferencesFileTest, FactoryBytesOfTheInchSet) {
  const ByteList b = factory_file();
  // Fatal on purpose: the reads below use fixed offsets and would run past the end of a shorter
  // list.
  ASSERT_EQ(b.size(), FACTORY_FILE_SIZE);
  // Eight characters of tag, a carriage return, a NUL and the version 4 at byte 10. The NUL in the
  // middle is why this compares memory and not strings.
  EXPECT_EQ(std::memcmp(b.data(), "SI012699\r\0\x04", 11), 0);
  // The interface settings' factory template, then the factory defaults' own values.
  const ByteList interface_template = {0x00, 0x05, 4, 0, 0, 0, 0, 1, 6, 1, 4, 7, 2, 0, 1, 3, 6, 6, 0,
                                    1,    6,    4, 0, 0, 0xFC, 0xFF, 0xFD, 0xFF, 0xF8, 0xFF, 2, 0,
                                    0,    0,    23, 0, 1, 0};
  // The interface block starts at byte 11. Its byte 8 is the tab width, 6 here, and its byte 11 is
  // display_choice, 7 here; later tests change or expect these two.
  EXPECT_EQ(ByteList(b.begin() + 11, b.begin() + 11 + 38), interface_template);
  EXPECT_EQ(u16_at(b, 11 + 44), 0xFFFF);
  EXPECT_EQ(u16_at(b, 11 + 46), 0xFFFF);
  EXPECT_EQ(b[11 + 62], 12);
  EXPECT_EQ(b[11 + 63], 1);
  // These three user keys are put back to 315, 316 and 350 by every load, which LoadFixUps checks.
  EXPECT_EQ(u16_at(b, 11 + 64), 315);
  EXPECT_EQ(u16_at(b, 11 + 66), 316);
  EXPECT_EQ(u16_at(b, 11 + 68), 350);
  EXPECT_EQ(text_at(b, 113), g_startup.data_folder);
  EXPECT_EQ(text_at(b, 373), ".NC");
  EXPECT_EQ(text_at(b, 378), g_startup.data_folder);
  EXPECT_EQ(text_at(b, 638), "*.NC");
  EXPECT_EQ(text_at(b, 772), "*.*");
  EXPECT_EQ(ByteList(b.begin() + 906, b.begin() + 912), ByteList(6, 0));
  // Six records of 62 bytes, each a name and, from its byte 21, a set of characters. 912 + 6 * 62
  // = 1284, where the next block starts.
  EXPECT_EQ(text_at(b, 912), "F7 & F8; text file");
  EXPECT_EQ(text_at(b, 912 + 21), "\n\t\" ,.?!;:(){}[]=+\x93\x94");
  EXPECT_EQ(text_at(b, 912 + 62 + 21), "\n\t\\\" !@#$%^&~()|=,/;[]{}:<>?*-.+\x93\x94");
  EXPECT_EQ(text_at(b, 912 + 124 + 21), "\n\t\\\" !@#$%^&~()|=,/;[]{}:<>?*-.+\x7f\x60\x93\x94");
  EXPECT_EQ(text_at(b, 912 + 5 * 62), "word counting");
  EXPECT_EQ(text_at(b, 912 + 5 * 62 + 21), text_at(b, 912 + 21));
  EXPECT_EQ(u16_at(b, 1284), 5);
  EXPECT_EQ(b[1286], 0);
  const char* filters[] = {"*.*", "*.Job", "*.CNC *.NC *.NCC *.CAM", "*.TXT", "*.DXF", "*.BAT",
                           "*.PLT", ""};
  // Each filter has a field of 133 bytes. The empty eighth one shows that the factory list ends
  // after seven.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(text_at(b, 1287 + 133 * i), filters[i]);
  // An empty load-list record is a NUL and spaces.
  EXPECT_EQ(b[3947], 0);
  // A record takes 260 bytes whatever its name's length, and 22 of them fill the block: 3947 + 22
  // * 260 = 9667, the offset checked next.
  EXPECT_EQ(ByteList(b.begin() + 3948, b.begin() + 3947 + 260), ByteList(259, ' '));
  EXPECT_EQ(ByteList(b.begin() + 9667, b.begin() + 9681),
            (ByteList{0, 0, 1, 0, 1, 0, 0, 0, 'N', 0, 0, 0, 0, 0}));
  EXPECT_EQ(u16_at(b, 16255 + 2), 802);
  EXPECT_EQ(u16_at(b, 16271 + 2), 750);
  EXPECT_EQ(u16_at(b, 16271 + 6), 32767);
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(b[PREFS + i], 1);
  EXPECT_EQ(u16_at(b, PREFS + 12), 6);
  EXPECT_EQ(f32_at(b, PREFS + 16), 0.05f);
  EXPECT_EQ(text_at(b, PREFS + 20), "F3999");
  EXPECT_EQ(f32_at(b, PREFS + 32), 0.05f);
  EXPECT_EQ(b[PREFS + 54], 2);
  EXPECT_EQ(f32_at(b, PREFS + 56), 0.0002f);
  EXPECT_EQ(b[PREFS + 1568 + 48], JOB_UNITS_INCH);
  EXPECT_EQ(text_at(b, PREFS + 4426), g_startup.data_folder);
  EXPECT_EQ(text_at(b, PREFS + 4946), g_startup.data_folder);
  EXPECT_EQ(text_at(b, PREFS + 5206), ".PLT");
  EXPECT_EQ(f32_at(b, PREFS + 5212), 0.745f);
  EXPECT_EQ(ByteList(b.begin() + PREFS + 5220, b.begin() + PREFS + 5227),
            (ByteList{0, 0, 1, 1, 1, 0, 0}));
  EXPECT_EQ(ByteList(b.begin() + PREFERENCES_FILE_DRIVES_OFFSET, b.end()), ByteList(52, 0));
  // There was no file when factory_file() read the settings. WrittenSettingsReadBackTheSame
  // expects false once a file has been read.
  EXPECT_TRUE(g_preferences.first_run);
}

TEST_F(PreferencesFileTest, FactoryBytesOfTheMetricSet) {
  // Has to come before factory_file(), which picks the factory values. The layout is the same as
  // in the inch set, so the same offsets serve.
  g_startup.names.catalogue = "KR_MENUm.KR5";
  const ByteList b = factory_file();
  EXPECT_EQ(f32_at(b, PREFS + 16), 1.0f);
  EXPECT_EQ(f32_at(b, PREFS + 32), 1.0f);
  EXPECT_EQ(f32_at(b, PREFS + 56), 0.005f);
  EXPECT_EQ(b[PREFS + 1568 + 48], JOB_UNITS_MILLIMETRE);
  EXPECT_EQ(g_job_settings.units, JOB_UNITS_MILLIMETRE);
}

TEST_F(PreferencesFileTest, WrittenSettingsReadBackTheSame) {
  // Called for what it leaves behind: a file in the folder and the factory settings in memory, on
  // which the changes below are made.
  factory_file();
  g_interface.display_choice = 99;
  g_interface.form_x = 123;
  g_interface.client_width = 1017;
  g_preferences.current_page = 4;
  g_preferences.nudge = 0.25f;
  g_preferences.job_folder = "/home/engraver/jobs/";
  g_preferences.stored[5228] = 0x5A;  // a byte no field names keeps its value
  g_preferences_file.job_load_list = {"/home/engraver/jobs/plate.job", "/tmp/sign.job"};
  set_find_history({"brass", "steel"});  // the find form holds the history the file keeps
  g_preferences_file.drive_folders[0] = "/home/engraver";
  g_preferences_file.drive_folders[5] = "/mnt/usb";
  g_button_bindings.drawing[1] = 755;
  ASSERT_EQ(read_write_preferences(0), 0);
  const ByteList written = file_bytes();
  // Only the drive folders change the file's size: "/home/engraver" adds 14 characters and a NUL,
  // "/mnt/usb" adds 8 and a NUL. The load lists and the find history have fixed records.
  EXPECT_EQ(written.size(), FACTORY_FILE_SIZE + 15 + 9);

  reset_settings();
  // reset_settings() does not touch the bindings. Without this line the 755 set above would still
  // be there and the check below would pass without the file.
  g_button_bindings.drawing[1] = 750;
  // Called directly for its result code. read_write_preferences(1) would not do, as it returns 0
  // for a refused or missing file too.
  EXPECT_EQ(read_preferences_file(path()), PREFERENCES_READ_OK);
  EXPECT_EQ(g_interface.display_choice, 99);
  EXPECT_EQ(g_interface.form_x, 123);
  EXPECT_EQ(g_interface.client_width, 1017);
  EXPECT_EQ(g_preferences.current_page, 4);
  EXPECT_EQ(g_preferences.nudge, 0.25f);
  EXPECT_EQ(g_preferences.job_folder, "/home/engraver/jobs/");
  EXPECT_EQ(g_preferences_file.job_load_list,
            (std::vector<std::string>{"/home/engraver/jobs/plate.job", "/tmp/sign.job"}));
  EXPECT_EQ(g_preferences_file.find_history, (std::vector<std::string>{"brass", "steel"}));
  EXPECT_EQ(g_preferences_file.drive_folders[5], "/mnt/usb");
  EXPECT_EQ(g_button_bindings.drawing[1], 755);
  EXPECT_FALSE(g_preferences.first_run);
  // Builds the file again from what was read. This covers everything without an expectation of its
  // own above, such as the byte set in stored.
  EXPECT_EQ(preferences_file_bytes(), written);
}

// The editor settings form's folder and extension of new buffers are kept at their places in
// the file and come back at the next start.
TEST_F(PreferencesFileTest, TheEditorsFolderAndExtensionAreKept) {
  factory_file();
  EXPECT_EQ(g_buffers.current_folder, g_startup.data_folder);
  EXPECT_EQ(g_buffers.current_extension, ".NC");
  g_buffers.current_folder = "/home/engraver/programs/";
  g_buffers.current_extension = ".TAP";
  ASSERT_EQ(read_write_preferences(0), 0);
  const ByteList written = file_bytes();
  EXPECT_EQ(text_at(written, 113), "/home/engraver/programs/");
  EXPECT_EQ(text_at(written, 373), ".TAP");
  reset_settings();
  // The fixture's reset leaves g_buffers alone, so both texts are emptied here; otherwise the old
  // values would pass for ones that were read.
  g_buffers.current_folder.clear();
  g_buffers.current_extension.clear();
  ASSERT_EQ(read_write_preferences(1), 0);
  EXPECT_EQ(g_buffers.current_folder, "/home/engraver/programs/");
  EXPECT_EQ(g_buffers.current_extension, ".TAP");
  // Puts the shared buffers back for the tests that follow, since neither SetUp() nor TearDown()
  // does.
  g_buffers = BufferRing();
}

// The drawing import's options survive a restart; its join tolerance is the gap tolerance, and a
// file type the form does not offer reads as DXF.
TEST_F(PreferencesFileTest, ImportOptionsAreKept) {
  factory_file();
  EXPECT_EQ(g_preferences.import_options.cut_type, 0);  // the factory block holds none
  // Stays valid through reset_settings(), which assigns to g_preferences in place, so the checks
  // after the read look at the new values.
  ImportOptions& options = g_preferences.import_options;
  options.file_type = IMPORT_TYPE_NC;
  options.cut_type = 2;
  options.layer_names_off = 1;
  options.fixed_layer = 7;
  options.join = 1;
  options.optimise = 1;
  // join_tolerance itself is never set in this test. The 0.125 expected in it at the end can only
  // have come through the gap tolerance.
  g_preferences.gap_tolerance = 0.125f;
  ASSERT_EQ(read_write_preferences(0), 0);
  reset_settings();
  ASSERT_EQ(read_preferences_file(path()), PREFERENCES_READ_OK);
  EXPECT_EQ(options.file_type, IMPORT_TYPE_NC);
  EXPECT_EQ(options.cut_type, 2);
  EXPECT_EQ(options.layer_names_off, 1);
  EXPECT_EQ(options.fixed_layer, 7);
  EXPECT_EQ(options.join, 1);
  EXPECT_EQ(options.optimise, 1);
  EXPECT_EQ(options.join_tolerance, 0.125f);

  uint8_t block[PREFERENCES_SIZE] = {};
  // Byte 55 of the block is the import's file type, and 9 is none of the types the form offers.
  // The rest of the block is zero.
  block[55] = 9;
  Preferences read;
  read_preferences_bytes(block, &read);
  EXPECT_EQ(read.import_options.file_type, IMPORT_TYPE_DXF);
}

// The text page's font kind (ask, stroke, TrueType) is kept; a kind it does not know asks.
TEST_F(PreferencesFileTest, TheTextFontKindIsKept) {
  factory_file();
  EXPECT_EQ(g_preferences.text_font_kind, 0);  // a new program asks
  g_preferences.text_font_kind = 2;
  ASSERT_EQ(read_write_preferences(0), 0);
  reset_settings();
  ASSERT_EQ(read_preferences_file(path()), PREFERENCES_READ_OK);
  EXPECT_EQ(g_preferences.text_font_kind, 2);

  uint8_t block[PREFERENCES_SIZE] = {};
  block[5225] = 7;
  Preferences read;
  // Starts from a kind other than 0, so that the 0 expected below proves that the read changed it.
  read.text_font_kind = 1;
  read_preferences_bytes(block, &read);
  EXPECT_EQ(read.text_font_kind, 0);
}

// The autosave period lives in its byte of the block: a restart keeps it, the factory has it off.
TEST_F(PreferencesFileTest, TheAutosavePeriodIsKept) {
  factory_file();
  EXPECT_EQ(g_preferences.autosave_minutes, 0);
  g_preferences.autosave_minutes = 12;
  ASSERT_EQ(read_write_preferences(0), 0);
  // The place is checked as well as the round trip: a writer and a reader that both used a wrong
  // byte would still agree with each other.
  EXPECT_EQ(file_bytes()[PREFS + 15], 12);
  reset_settings();
  ASSERT_EQ(read_preferences_file(path()), PREFERENCES_READ_OK);
  EXPECT_EQ(g_preferences.autosave_minutes, 12);
}

TEST_F(PreferencesFileTest, LoadListsKeepTheFirst22Names) {
  factory_file();
  // Names "/jobs/0" to "/jobs/22", one more than the 22 records hold. The last is dropped on
  // writing, the file keeps its size and "/jobs/21" comes back as the last name.
  for (int i = 0; i < 23; ++i) g_preferences_file.multi_load.push_back("/jobs/" + std::to_string(i));
  ASSERT_EQ(read_write_preferences(0), 0);
  ASSERT_EQ(file_bytes().size(), FACTORY_FILE_SIZE);
  ASSERT_EQ(read_preferences_file(path()), PREFERENCES_READ_OK);
  ASSERT_EQ(g_preferences_file.multi_load.size(), 22U);
  EXPECT_EQ(g_preferences_file.multi_load.back(), "/jobs/21");
}

// The lists' windows hold what the user changed; writing the file takes their lines.
TEST_F(PreferencesFileTest, LoadListWindowsAreWrittenBack) {
  factory_file();
  make_load_list_windows({"*.NC", "*.TXT"}, {}, {"/jobs/plate.job"});
  // The new name goes to the top of the window only, not into g_preferences_file, so finding it in
  // the file shows that the writer took the window's lines.
  add_history_entry("/jobs/new.job", window_of(g_load_lists.load_list_window), 22);
  ASSERT_EQ(read_write_preferences(0), 0);
  // The windows go before the settings are reset and read, so that the lists checked below are
  // those from the file.
  destroy_load_list_windows();
  reset_settings();
  ASSERT_EQ(read_preferences_file(path()), PREFERENCES_READ_OK);
  EXPECT_EQ(g_preferences_file.job_load_list,
            (std::vector<std::string>{"/jobs/new.job", "/jobs/plate.job"}));
  EXPECT_EQ(g_preferences_file.file_filters, (std::vector<std::string>{"*.NC", "*.TXT"}));
  EXPECT_TRUE(g_preferences_file.multi_load.empty());
}

// Each row is a file that gives the factory settings: the marker set before reading is gone.
TEST_F(PreferencesFileTest, DamagedFilesGiveTheFactorySettings) {
  const ByteList good = factory_file();
  struct Case {
    const char* name;
    ByteList bytes;
    PreferencesReadResult result;
  };
  std::vector<Case> cases;
  ByteList tag = good;
  tag[3] = 'X';
  cases.push_back({"tag", tag, PREFERENCES_BAD_TAG});
  ByteList version = good;
  version[10] = 5;
  cases.push_back({"version", version, PREFERENCES_BAD_VERSION});
  ByteList longer = good;
  longer.push_back(0);
  cases.push_back({"one byte more", longer, PREFERENCES_TRAILING});
  cases.push_back({"empty", {}, PREFERENCES_CUT_SHORT});
  // Cut inside each block, at its first byte and one short of its end.
  const size_t block_starts[] = {11,   113,   373,   378,   638,   772,   906,   912,  1284,
                                 1287, 3947,  9667,  9681,  10535, 16255, 16271, 16287};
  for (size_t start : block_starts) {
    for (size_t cut : {start - 1, start + 1}) {
      cases.push_back({"cut", ByteList(good.begin(), good.begin() + static_cast<long>(cut)),
                       PREFERENCES_CUT_SHORT});
    }
  }
  // The last length at which a cut still costs all the settings. A cut inside a drive entry behind
  // this point costs only the folders, as the next test shows.
  cases.push_back({"cut in the block",
                   ByteList(good.begin(), good.begin() + PREFERENCES_FILE_DRIVES_OFFSET - 1),
                   PREFERENCES_CUT_SHORT});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bytes.size()));
    put_file(c.bytes);
    // 42 is not the factory value. The direct read must leave it alone, and
    // read_write_preferences(1) must then replace it by the factory's 7 and still return 0.
    g_interface.display_choice = 42;
    EXPECT_EQ(read_preferences_file(path()), c.result);
    EXPECT_EQ(g_interface.display_choice, 42);  // nothing taken from a refused file
    EXPECT_EQ(read_write_preferences(1), 0);
    EXPECT_EQ(g_interface.display_choice, 7);
  }
  // A missing file is handled like a damaged one: the direct read reports it and changes nothing,
  // then the program's own load gives the factory settings.
  fs::remove(path());
  g_interface.display_choice = 42;
  EXPECT_EQ(read_preferences_file(path()), PREFERENCES_MISSING);
  EXPECT_EQ(read_write_preferences(1), 0);
  EXPECT_EQ(g_interface.display_choice, 7);
}

// A bad per-drive entry drops the remembered folders; everything else is read.
TEST_F(PreferencesFileTest, BadDriveEntryDropsOnlyTheFolders) {
  factory_file();
  g_preferences_file.drive_folders[0] = "/home/a";
  g_preferences_file.drive_folders[1] = "/home/b";
  g_preferences_file.drive_folders[2] = "/home/c";
  g_interface.display_choice = 3;
  ASSERT_EQ(read_write_preferences(0), 0);
  const ByteList good = file_bytes();
  // The first entry takes 2 bytes of length, the 7 characters of "/home/a" and a NUL, 10 in all.
  // From here the second entry has its length at 0, its text at 2 and its NUL at 9.
  const size_t second = PREFERENCES_FILE_DRIVES_OFFSET + 2 + 8;
  struct Case {
    const char* name;
    ByteList bytes;
  };
  std::vector<Case> cases;
  ByteList relative = good;
  relative[second + 2] = 'h';  // "hhome/b": not a folder from the root
  cases.push_back({"relative", relative});
  ByteList no_nul = good;
  no_nul[second + 2 + 7] = 'x';
  cases.push_back({"no NUL", no_nul});
  ByteList inner_nul = good;
  // Falls on the third character of "/home/b", so the text ends well before the length its entry
  // gives.
  inner_nul[second + 4] = 0;
  cases.push_back({"NUL inside", inner_nul});
  ByteList too_long = good;
  too_long[second] = 0x04;
  too_long[second + 1] = 0x01;  // 260
  cases.push_back({"length 260", too_long});
  // Leaves the second entry its length and three characters of its text.
  cases.push_back({"cut entry", ByteList(good.begin(), good.begin() + static_cast<long>(second + 5))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_settings();
    put_file(c.bytes);
    EXPECT_EQ(read_preferences_file(path()), PREFERENCES_DRIVES_DROPPED);
    EXPECT_EQ(g_interface.display_choice, 3);
    // The first entry is whole in every case, yet it is dropped with the rest: the folders are
    // taken all together or not at all.
    for (const std::string& folder : g_preferences_file.drive_folders) EXPECT_EQ(folder, "");
  }
  // The end of the file may come before the 26th entry.
  reset_settings();
  // Ends exactly between two entries, which is no damage: the result is OK and the first folder is
  // kept.
  put_file(ByteList(good.begin(), good.begin() + static_cast<long>(second)));
  EXPECT_EQ(read_preferences_file(path()), PREFERENCES_READ_OK);
  EXPECT_EQ(g_preferences_file.drive_folders[0], "/home/a");
}

TEST_F(PreferencesFileTest, TextsWithoutTheirNulEndInTheirField) {
  // Each field is filled to its last byte. The reader keeps that byte for the NUL, so one
  // character is lost: 5 bytes give 4, 61 give 60, 8 give 7 and 260 give 259.
  ByteList b = factory_file();
  std::memset(b.data() + 373, 'E', 5);                 // the NC extension, 5 bytes
  std::memset(b.data() + 9681, 'h', 61);               // the first find text
  std::memset(b.data() + PREFS + 20, 'T', 8);          // the new-item text
  std::memset(b.data() + PREFS + 786, 'f', 260);       // the job folder
  put_file(b);
  ASSERT_EQ(read_preferences_file(path()), PREFERENCES_READ_OK);
  EXPECT_EQ(g_preferences_file.nc_extension, "EEEE");
  EXPECT_EQ(g_preferences_file.find_history.at(0), std::string(60, 'h'));
  EXPECT_EQ(g_preferences.new_item_text, std::string(7, 'T'));
  EXPECT_EQ(g_preferences.job_folder, std::string(259, 'f'));
}

TEST_F(PreferencesFileTest, LoadFixUps) {
  struct Case {
    uint8_t font_size;
    uint8_t expected;
  };
  // A print font size under 4 becomes 12, so 3 and 0 are replaced, while 4, the smallest one kept,
  // and 20 stay.
  for (const Case c : {Case{3, 12}, Case{4, 4}, Case{0, 12}, Case{20, 20}}) {
    // From the second round on, the file of the round before is still in the folder and is read
    // here, so each round sets all the bytes it depends on.
    ByteList b = factory_file();
    b[11 + 62] = c.font_size;
    // Changes only the low byte of the first key, so 315 (0x013B) becomes 0x0199 = 409 in the
    // file. The load must put 315 back.
    b[11 + 64] = 0x99;  // a user key the file changed
    b[11 + 8] = 3;      // tab width
    put_file(b);
    reset_settings();
    ASSERT_EQ(read_write_preferences(1), 0);
    EXPECT_EQ(g_interface.print_font_size, c.expected);
    EXPECT_EQ(g_interface.user_keys[0], 315);
    EXPECT_EQ(g_interface.user_keys[1], 316);
    EXPECT_EQ(g_interface.user_keys[2], 350);
    // The tab width has to reach the text wrapping, which keeps a copy of its own, and not only
    // the interface settings.
    EXPECT_EQ(g_text_wrap.tab_width, 3);
  }
}

// A save that fails at any of its writes leaves the old file as it was and says so.
TEST_F(PreferencesFileTest, FailedSaveKeepsTheOldFile) {
  const ByteList old = factory_file();
  // Makes the new file differ from the old one, so that a save that got through in part would show
  // in the comparison of the bytes.
  g_interface.display_choice = 5;
  size_t told = headless_message_boxes().size();
  int n = 1;
  // Fails the first write, then the second and so on, until n is greater than the number of writes
  // in a save and the save succeeds.
  for (;; ++n) {
    SCOPED_TRACE(n);
    fail_nth_save_write(n);
    const int result = read_write_preferences(0);
    // Switched off before anything is checked, so that a failure still pending cannot hit a later
    // write.
    fail_nth_save_write(0);
    if (result == 0) break;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(file_bytes(), old);
    EXPECT_EQ(headless_message_boxes().size(), told + 1);  // the user is told
    told = headless_message_boxes().size();
    // Ends the test if no save ever succeeds; the loop has no other limit.
    ASSERT_LT(n, 100);
  }
  // The loop ends with n one above the number of writes, so more than 10 means at least ten
  // separate places where a save was made to fail.
  EXPECT_GT(n, 10);  // every block was a write of its own
  // Byte 11 of the interface block, display_choice: the save that succeeded wrote the new 5 over
  // the factory's 7.
  EXPECT_EQ(file_bytes()[11 + 11], 5);
}

// Runs each stored input through the check declared in the fuzz entry's header, so that the
// ordinary tests cover the corpus too.
TEST_F(PreferencesFileTest, FuzzCorpusReplays) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(PREFERENCES_CORPUS_DIR)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = read_file_bytes(entry.path().string());
    check_preferences_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // Without this, an empty corpus folder would pass with nothing checked.
  EXPECT_GE(files, 4);
}

}  // namespace

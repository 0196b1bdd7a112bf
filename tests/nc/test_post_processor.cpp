// Post-processor definitions and their file: the default definition, the file's layout, its
// limits, damaged files, and the factory files.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "nc/cam_host.h"
#include "nc/post_processor.h"
#include "platform/files.h"
#include "store/line_list.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// ---- The file layout, built by hand -----------------------------------------------------------

std::string le16(int value) {
  // Low byte first, in two's complement, so values a length should never have can be built too:
  // 30000 (0x7530) gives 30 75, and -3 gives FD FF.
  std::string bytes;
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
  return bytes;
}

// The nine bytes these tests expect at the head of a saved file, even when the file read carried
// the older tag. The CR counts as part of the tag: with an LF in its place the file is refused as
// foreign.
const std::string TAG("SI012699\r", 9);

// The 76-byte record of the default definition: absolute coordinates, one feed decimal, the
// extension "NC" and the two texts.
std::string default_record() {
  // Bytes not set below stay zero. The texts are shorter than their fields (12 bytes from 9, 18
  // bytes from 21), so the zeros left behind them end the strings. Each replace swaps equal
  // lengths, which keeps the record at 76 bytes.
  std::string record(76, '\0');
  record[1] = 2;
  record[7] = 1;
  record.replace(9, 2, "NC");
  record.replace(21, 3, "M03");
  record.replace(39, 3, "M04");
  return record;
}

// Each line is a 16-bit length and its characters without a newline, and a length of 0 ends the
// section. {"G90"} gives 03 00, G90, 00 00; a section without lines is just 00 00. An empty line
// in the middle would therefore read as the end.
std::string section_bytes(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += le16(static_cast<int>(line.size())) + line;
  return bytes + le16(0);
}

// Name length, name, a zero byte, the 16-bit number, the 76-byte record, then the sections in slot
// order. The length byte does not count the zero, so "Good" takes 1 + 4 + 1 = 6 bytes. Slots
// beyond the given sections are written empty, so a test lists just the leading slots it needs.
std::string definition_bytes(const std::string& name, int number, const std::string& record,
                             const std::vector<Lines>& sections) {
  std::string bytes;
  bytes += static_cast<char>(name.size());
  bytes += name;
  bytes += '\0';
  bytes += le16(number) + record;
  for (int slot = 0; slot < PP_SECTION_COUNT; ++slot)
    bytes += section_bytes(slot < static_cast<int>(sections.size()) ? sections[slot] : Lines{});
  return bytes;
}

// Indexed by section slot, in the order the file stores them. The default test reads this list at
// each slot below PP_SECTION_COUNT, so it must have an entry for every slot.
const std::vector<Lines> DEFAULT_SECTIONS = {
    {"%", "O1234", "G#G80G40G17", "M06 T#", "G90", "M03 S# F#", "M08"},
    {"M05", "M09", "M06 T#", "G90", "M03 S# F#", "M08"},
    {"S# F#"},
    {"M30", "%"},
    {"M05", "M09", "M00", "G90", "M03 S# F#", "M08"},
    {"DRILL?"},
    {"TAP?"},
    {"M05", "M09", "M00", "G90", "M03 S# F#", "M08"},
};

// A section's lines as texts, their newlines dropped.
Lines section_texts(const TextLine* entry, int slot) {
  // A section read from a file without lines holds one blank line, so it comes back from here as
  // {""} and not as an empty list. The tests below compare with Lines{""} for that reason.
  Lines texts;
  for (const TextLine* line = post_processor_section(entry, slot); line != nullptr;
       line = line->next) {
    std::string text = line->text;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    texts.push_back(text);
  }
  return texts;
}

int count_entries(const LineList& list) {
  int count = 0;
  for (const TextLine* entry = list.first; entry != nullptr; entry = entry->next) ++count;
  return count;
}

// The reader fills list_ and the writer saves it, while the start-up functions work on the global
// g_post_processors. Both lists, the list store and the host log are global or long-lived state,
// so each test starts from a reset and frees what it made.
class PostProcessorFile : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_list_store();
    reset_files();
    reset_cam_host();
    folder_ = make_test_folder("brenvik_nc_formats").string();
  }
  // The entries are freed before the list store is reset. Assigning a new PostProcessorState also
  // drops the changed flag and the file path, which would otherwise carry over into the next test.
  void TearDown() override {
    free_post_processor_list(&list_);
    free_post_processors();
    g_post_processors = PostProcessorState{};
    reset_list_store();
    fs::remove_all(folder_);
  }
  std::string at(const std::string& name) const { return folder_ + "/" + name; }

  // Goes through a real file, since the reader takes a path. When at least one definition could be
  // kept, list_ is replaced by what was read; otherwise it stays as it was.
  PostReadResult read(const std::string& bytes) {
    write_file_bytes(at("in.KR4"), bytes);
    return read_post_processor_file(at("in.KR4"), &list_);
  }
  // A failed save is reported but does not stop the test, so the comparison that follows still
  // shows what the file holds.
  std::string written() {
    EXPECT_EQ(save_post_processor_file(at("out.KR4"), list_.first), 0);
    return read_file_bytes(at("out.KR4"));
  }
  // Appends an entry with the default record and the given sections to list_.
  TextLine* add_entry(const char* name, int16_t number, const std::vector<Lines>& sections) {
    PostProcessorDef def;
    for (int slot = 0; slot < PP_SECTION_COUNT; ++slot) {
      // These pointers borrow the characters of the caller's strings, which outlive the
      // make_code_section call below.
      std::vector<const char*> lines;
      if (slot < static_cast<int>(sections.size()))
        for (const std::string& line : sections[slot]) lines.push_back(line.c_str());
      def.sections[slot] = make_code_section(lines.data(), static_cast<int>(lines.size()));
    }
    // append_post_processor works on the list store's current list, so list_ is lent to it and
    // taken back with its new ends. The current list is then cleared, so that the store does not
    // keep a second hold on entries the fixture frees.
    g_lists.current = list_;
    TextLine* entry = append_post_processor(name, number, def);
    list_ = g_lists.current;
    clear_current_list();
    return entry;
  }

  std::string folder_;
  // Owned by the fixture: freed in TearDown, and by the tests themselves before each new case they
  // load.
  LineList list_;
};

// A missing file is an answer and not a failure: the result says there was no file, yet the global
// list holds the default. Saving that list must give exactly the bytes built by hand above, which
// ties the built-in default to the file layout.
TEST_F(PostProcessorFile, WithoutAFileTheDefaultIsWrittenByteForByte) {
  EXPECT_EQ(read_post_processors(folder_, false), PP_READ_NO_FILE);
  const LineList& list = g_post_processors.list;
  ASSERT_NE(list.first, nullptr);
  // First and last being the same entry shows that the list holds exactly one.
  EXPECT_EQ(list.first, list.last);
  EXPECT_EQ(list.first->text, PP_DEFAULT_NAME);
  EXPECT_EQ(list.first->id, 1);
  for (int slot = 0; slot < PP_SECTION_COUNT; ++slot)
    EXPECT_EQ(section_texts(list.first, slot), DEFAULT_SECTIONS[slot]) << "section " << slot;

  // Nothing is written until the list changed.
  EXPECT_EQ(write_post_processors(), 0);
  EXPECT_FALSE(fs::exists(at(PP_FILE_NAME)));
  // Set by hand in place of an edit. The second write then creates the file and clears the flag,
  // so a further write would have nothing to do.
  g_post_processors.changed = true;
  EXPECT_EQ(write_post_processors(), 0);
  EXPECT_FALSE(g_post_processors.changed);
  const std::string expected =
      TAG + definition_bytes(PP_DEFAULT_NAME, 1, default_record(), DEFAULT_SECTIONS);
  EXPECT_EQ(read_file_bytes(at(PP_FILE_NAME)), expected);
}

// Patches single bytes of the record by offset and checks both directions: the fields they become
// in memory, and the bytes a save puts back. A field moved within the record would show up in one
// of the two.
TEST_F(PostProcessorFile, RecordFieldsAreReadAndWrittenInPlace) {
  std::string record = default_record();
  record[0] = 1;            // Velkor
  record[1] = '!';          // kept as read; the editor shows it as absolute
  record[2] = 1;
  record[3] = 1;
  record[5] = 3;
  record[8] = 1;
  record.replace(9, 3, "TAP");
  record[60] = 0x55;        // reserved, zeroed when read
  record[66] = 0x77;        // reserved, kept
  record[70] = 0x33;        // a section reference in memory: no meaning in the file
  ASSERT_EQ(read(TAG + definition_bytes("Engraver", 12, record, {})), PP_READ_OK);
  const PostProcessorDef* def = post_processor_def(list_.first);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->output_kind, PP_OUTPUT_VELKOR);
  EXPECT_EQ(def->coordinate_mode, PP_COORDS_MARKED_ABSOLUTE);
  EXPECT_EQ(def->arc_centre_mode, PP_ARC_CENTRES_ABSOLUTE);
  EXPECT_EQ(def->comment_style, PP_COMMENTS_SEMICOLON);
  EXPECT_STREQ(def->extension, "TAP");
  EXPECT_EQ(list_.first->id, 12);

  // The saved record differs from the one read at bytes 60 and 70 alone. Byte 66 and the unusual
  // coordinate mark '!' must survive the round trip.
  std::string expected_record = record;
  expected_record[60] = 0;
  expected_record[70] = 0;
  EXPECT_EQ(written(), TAG + definition_bytes("Engraver", 12, expected_record, {}));
}

// The value is replaced while reading and the file is still accepted, so one odd byte does not
// cost the user the definition.
TEST_F(PostProcessorFile, OutputKindsAFileMayNotHoldBecomeGAndMCodes) {
  std::string record = default_record();
  record[0] = PP_OUTPUT_DXF;
  ASSERT_EQ(read(TAG + definition_bytes("Odd", 2, record, {})), PP_READ_OK);
  EXPECT_EQ(post_processor_def(list_.first)->output_kind, PP_OUTPUT_GM_CODES);
}

// Both fields are filled to their last byte. The reader gives up that last byte for the ending
// zero, so 12 letters come back as 11 and 18 as 17, and a string read cannot run on into the next
// field.
TEST_F(PostProcessorFile, TextFieldsStayZeroEnded) {
  std::string record = default_record();
  record.replace(9, 12, "ABCDEFGHIJKL");    // no zero in the extension's 12 bytes
  record.replace(21, 18, std::string(18, 'S'));
  ASSERT_EQ(read(TAG + definition_bytes("Texts", 3, record, {})), PP_READ_OK);
  const PostProcessorDef* def = post_processor_def(list_.first);
  EXPECT_STREQ(def->extension, "ABCDEFGHIJK");
  EXPECT_EQ(std::string(def->spindle_text), std::string(17, 'S'));
}

// The two tags head the same body layout, so nothing but the tag changes: saving an older file
// turns it into one with the current tag.
TEST_F(PostProcessorFile, TheOlderTagIsReadToo) {
  const std::string body = definition_bytes("Old", 4, default_record(), DEFAULT_SECTIONS);
  ASSERT_EQ(read(std::string("SI041697\r", 9) + body), PP_READ_OK);
  EXPECT_EQ(list_.first->text, "Old");
  EXPECT_EQ(written(), TAG + body);
}

// A bad line in the first definition is followed by a good second definition. Since lines are
// found by counting lengths, the reader can't tell where the next one starts after a bad length,
// and the second definition shows whether it went on.
TEST_F(PostProcessorFile, SectionLinesOfAtMost80CharactersReadBack) {
  const std::string second = definition_bytes("Second", 2, default_record(), {{"G90"}});
  struct Case {
    const char* name;
    std::string start_section;  // the raw bytes of the first definition's first section
    bool kept;                  // the line reads back and the second definition is read
  } cases[] = {
      {"80 characters", section_bytes({std::string(80, 'A')}), true},
      {"81 characters", section_bytes({std::string(81, 'A')}), false},
      {"negative length", le16(-3) + "abc" + le16(0), false},
      {"a newline inside", section_bytes({"G90\nG91"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_post_processor_list(&list_);
    std::string first = definition_bytes("First", 1, default_record(), {});
    // The length byte, the five letters of "First", the zero, the number and the record: 85 bytes,
    // after which the first section begins. That section was built empty, so its two zero bytes
    // are what the case's raw bytes replace. A different name would change the 5.
    const size_t start_at = 1 + 5 + 1 + 2 + 76;
    first.replace(start_at, 2, c.start_section);
    const PostReadResult result = read(TAG + first + second);
    if (c.kept) {
      EXPECT_EQ(result, PP_READ_OK);
      ASSERT_EQ(count_entries(list_), 2);
      EXPECT_EQ(section_texts(list_.first, PP_SECTION_START), Lines{std::string(80, 'A')});
      EXPECT_EQ(section_texts(list_.last, PP_SECTION_START), Lines{"G90"});
    } else {
      // The rest of the file is given up; the definition stays, its sections empty.
      EXPECT_EQ(result, PP_READ_DAMAGED);
      ASSERT_EQ(count_entries(list_), 1);
      EXPECT_EQ(list_.first->text, "First");
      for (int slot = 0; slot < PP_SECTION_COUNT; ++slot)
        EXPECT_EQ(section_texts(list_.first, slot), Lines{""}) << "section " << slot;
    }
  }
}

// What the writer accepts must match the reader's limits of 80 characters a line and 39 a name. A
// refusal returns 27, tells the user once and leaves the file already on disk as it was.
TEST_F(PostProcessorFile, WriterRefusesWhatCouldNotBeReadBack) {
  struct Case {
    const char* name;
    std::string entry_name;
    Lines start;
  } cases[] = {
      {"a line of 81 characters", "Long line", {std::string(81, 'x')}},
      {"a name of 40 characters", std::string(40, 'n'), {"G90"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_post_processor_list(&list_);
    // Clears the message log, so that the count of 1 below belongs to this case alone.
    reset_cam_host();
    // Stands for an earlier save. It would be lost if the writer opened the file for writing
    // before it had checked the entries.
    write_file_bytes(at("out.KR4"), "the user's file");
    add_entry(c.entry_name.c_str(), 1, {c.start});
    EXPECT_EQ(save_post_processor_file(at("out.KR4"), list_.first), 27);
    EXPECT_EQ(read_file_bytes(at("out.KR4")), "the user's file");
    EXPECT_EQ(g_cam_host_log.message_count(), 1);
  }
  // A line of exactly 80 characters is written.
  free_post_processor_list(&list_);
  add_entry("Fits", 1, {{std::string(80, 'x')}});
  EXPECT_EQ(save_post_processor_file(at("out.KR4"), list_.first), 0);
}

// An empty line stored in a section would end the section there, and every later section and
// definition would be read shifted: the writer leaves such lines out.
TEST_F(PostProcessorFile, EmptySectionLinesAreLeftOut) {
  // The blank lines sit in the middle of one section and at the head of another. The second
  // definition is there to show a shift: a zero length written too early would move its bytes into
  // the wrong place.
  add_entry("Gaps", 1, {{"G90", "", "M08"}, {"M05"}, {}, {"", "M30"}});
  add_entry("After", 2, {{"G91"}});
  // A line whose text holds two lines is written as two.
  g_lists.current = post_processor_def(list_.first)->sections[PP_SECTION_TOOL_CHANGE];
  // Added after the M05 already in the section, so the file must hold three separate lines: M05,
  // M06 and T#. Its inner newline may not reach the file, because the reader refuses a line that
  // contains one.
  append_line("M06\nT#\n");
  post_processor_def(list_.first)->sections[PP_SECTION_TOOL_CHANGE] = g_lists.current;
  clear_current_list();

  const std::string bytes = written();
  EXPECT_EQ(bytes, TAG +
                       definition_bytes("Gaps", 1, default_record(),
                                        {{"G90", "M08"}, {"M05", "M06", "T#"}, {}, {"M30"}}) +
                       definition_bytes("After", 2, default_record(), {{"G91"}}));
  free_post_processor_list(&list_);
  ASSERT_EQ(read(bytes), PP_READ_OK);
  ASSERT_EQ(count_entries(list_), 2);
  // The extra parentheses keep the macro from splitting the list at its comma.
  EXPECT_EQ(section_texts(list_.first, PP_SECTION_START), (Lines{"G90", "M08"}));
  EXPECT_EQ(section_texts(list_.first, PP_SECTION_FINISHED_LINE), Lines{""});
  EXPECT_EQ(section_texts(list_.first, PP_SECTION_END), Lines{"M30"});
  EXPECT_EQ(section_texts(list_.last, PP_SECTION_START), Lines{"G91"});
}

// Skipped entries stand between two good ones, so a writer that stopped at the first blank would
// lose "Four". The entries written keep their own numbers, 1 and 4, and are not counted anew.
TEST_F(PostProcessorFile, UnnamedEntriesAreSkippedNotAnEndOfTheList) {
  add_entry("One", 1, {});
  add_entry("", 2, {});        // the blank entry the list page keeps
  add_entry("\x01odd", 3, {}); // not a printable first character
  add_entry("Four", 4, {});
  EXPECT_EQ(written(), TAG + definition_bytes("One", 1, default_record(), {}) +
                           definition_bytes("Four", 4, default_record(), {}));
}

// A definition cut short is dropped, but the whole ones before it are kept, so that the next
// save does not lose them.
TEST_F(PostProcessorFile, ACutShortDefinitionCostsNoOtherDefinition) {
  const std::string first = definition_bytes("Mill A", 1, default_record(), DEFAULT_SECTIONS);
  const std::string second = definition_bytes("Mill B", 2, default_record(), {{"G90"}});
  const std::string third = definition_bytes("Mill C", 3, default_record(), {{"G91"}});
  const std::string file = TAG + first + second + third;
  // Leaves 20 bytes of the third definition: 8 for its name part, 2 for its number and 10 of the
  // 76 in its record. The result says damaged even though two definitions were kept.
  ASSERT_EQ(read(file.substr(0, file.size() - third.size() + 20)), PP_READ_DAMAGED);
  ASSERT_EQ(count_entries(list_), 2);
  EXPECT_EQ(list_.last->text, "Mill B");
  EXPECT_EQ(written(), TAG + first + second);
}

// Damaged files of every kind are refused without a crash. When nothing whole could be read the
// caller's list is left exactly as it was.
TEST_F(PostProcessorFile, DamagedFilesAreRefusedCleanly) {
  // The last section ends in "M08", which takes 2 + 3 bytes, and the section's ending zero length
  // takes 2. Cutting 7 bytes therefore stops cleanly after a line but without an end mark, and
  // cutting 2 lets the bytes appended in a case be read as the next line's length.
  const std::string good = definition_bytes("Good", 1, default_record(), DEFAULT_SECTIONS);
  // The length byte, "Good" and the zero. One more byte after it is half of the 16-bit number.
  const std::string name_part = good.substr(0, 1 + 4 + 1);
  struct Case {
    const char* name;
    std::string bytes;
    PostReadResult result;
    // A definition counts as read once its name, number and record are whole, so damage in its
    // sections still leaves one entry. Damage before that point in the first definition leaves
    // none.
    int entries;  // -1: the caller's list untouched
  } cases[] = {
      {"empty file", "", PP_READ_FOREIGN, -1},
      {"part of the tag", "SI0126", PP_READ_FOREIGN, -1},
      {"a job file's tag", std::string("SI120400\r", 9) + good, PP_READ_FOREIGN, -1},
      {"tag without its CR", std::string("SI012699\n", 9) + good, PP_READ_FOREIGN, -1},
      {"tag only", TAG, PP_READ_EMPTY, -1},
      {"name length beyond the file", TAG + std::string(1, '\x26') + "abc", PP_READ_DAMAGED, -1},
      {"name length above 39", TAG + std::string(1, '\xC8') + std::string(250, 'x'),
       PP_READ_DAMAGED, -1},
      {"cut in the number", TAG + name_part + "\x01", PP_READ_DAMAGED, -1},
      {"cut in the record", TAG + good.substr(0, 40), PP_READ_DAMAGED, -1},
      {"second definition's name too long", TAG + good + std::string(1, '\x28') + "x",
       PP_READ_DAMAGED, 1},
      {"line length of 30000", TAG + good.substr(0, good.size() - 2) + le16(30000) + "x",
       PP_READ_DAMAGED, 1},
      {"line longer than what is left", TAG + good.substr(0, good.size() - 2) + le16(50) + "abc",
       PP_READ_DAMAGED, 1},
      {"cut in a section", TAG + good.substr(0, good.size() - 7), PP_READ_DAMAGED, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_post_processor_list(&list_);
    // Its address is compared below, which shows that the caller's own entry is still in place and
    // not a copy with the same text.
    TextLine* mine = add_entry("Mine", 9, {{"G90"}});
    EXPECT_EQ(read(c.bytes), c.result);
    if (c.entries < 0) {
      EXPECT_EQ(list_.first, mine);
      EXPECT_EQ(list_.last, mine);
      EXPECT_EQ(section_texts(mine, PP_SECTION_START), Lines{"G90"});
    } else {
      EXPECT_EQ(count_entries(list_), c.entries);
      EXPECT_EQ(list_.first->text, "Good");
    }
    // The reader builds its lists in the shared store. A list left current or on the stack after
    // an early way out would mix into whatever is built next.
    EXPECT_EQ(g_lists.current.first, nullptr);
    EXPECT_TRUE(g_lists.stack.empty());
  }
}

// A foreign file still leaves the program with a usable definition, and the path goes on naming
// the metric file that was refused.
TEST_F(PostProcessorFile, StartUpWithAForeignFileGivesTheDefault) {
  write_file_bytes(at(PP_FILE_METRIC_NAME), "not a post-processor file at all");
  EXPECT_EQ(read_post_processors(folder_, true), PP_READ_FOREIGN);
  ASSERT_NE(g_post_processors.list.first, nullptr);
  EXPECT_EQ(g_post_processors.list.first->text, PP_DEFAULT_NAME);
  EXPECT_EQ(g_post_processors.file_path, at(PP_FILE_METRIC_NAME));
}

// The numbers are neither 1 and 2 nor the entries' positions, so a lookup by position would fail.
// 6 lies between the two and matches neither, which gives the first entry.
TEST_F(PostProcessorFile, FindsADefinitionByNumberOrFallsBackToTheFirst) {
  const std::string bytes = TAG + definition_bytes("A", 5, default_record(), {}) +
                            definition_bytes("B", 7, default_record(), {});
  write_file_bytes(at(PP_FILE_NAME), bytes);
  ASSERT_EQ(read_post_processors(folder_, false), PP_READ_OK);
  EXPECT_EQ(find_post_processor(7)->text, "B");
  EXPECT_EQ(find_post_processor(6)->text, "A");
}

// Reads the real files of the program folder, so a change to them must keep to what the writer
// puts out: the current tag, no stray bytes after a text's use that the reader clears, and no
// entry without a name.
TEST_F(PostProcessorFile, FactoryFilesReadBackByteForByte) {
  for (const char* name : {PP_FILE_NAME, PP_FILE_METRIC_NAME}) {
    const std::string path = std::string(BRENVIK_PROGRAM_DIR) + "/" + name;
    SCOPED_TRACE(path);
    free_post_processor_list(&list_);
    ASSERT_EQ(read_post_processor_file(path, &list_), PP_READ_OK);
    EXPECT_EQ(written(), read_file_bytes(path));

    // The default first, then G & M formats that each state the job's units at their start,
    // an incremental one and one for the engraver.
    EXPECT_EQ(list_.first->text, PP_DEFAULT_NAME);
    bool incremental = false, engraver = false;
    for (const TextLine* entry = list_.first; entry != nullptr; entry = entry->next) {
      const PostProcessorDef* def = post_processor_def(entry);
      ASSERT_NE(def, nullptr);
      bool units = false;
      for (const std::string& line : section_texts(entry, PP_SECTION_START))
        units |= line.find("G#") != std::string::npos;
      // A G & M definition must have "G#" in one of its start lines; other output kinds are let
      // through without it.
      EXPECT_TRUE(units || def->output_kind != PP_OUTPUT_GM_CODES) << entry->text;
      incremental |= def->coordinate_mode == PP_COORDS_INCREMENTAL_XYZ;
      engraver |= def->output_kind == PP_OUTPUT_VELKOR;
    }
    EXPECT_TRUE(incremental);
    EXPECT_TRUE(engraver);
  }
}

// Randomly damaged copies of a factory file, from a fixed seed: whatever is read is kept whole
// enough to be written and read back again, and when nothing is read the caller's list stays.
TEST_F(PostProcessorFile, RandomDamageIsReadOrRefusedCleanly) {
  const std::string good = read_file_bytes(std::string(BRENVIK_PROGRAM_DIR) + "/" + PP_FILE_NAME);
  ASSERT_GT(good.size(), 100u);
  std::mt19937 random(19970416);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = good;
    // 0 cuts the file at a random length below its own, down to nothing; 1 overwrites four bytes,
    // perhaps the same one twice; 2 inserts one to eight bytes, which shifts all that follows.
    const int damage = static_cast<int>(random() % 3);
    if (damage == 0) bytes.resize(random() % bytes.size());
    for (int n = 0; damage == 1 && n < 4; ++n)
      bytes[random() % bytes.size()] = static_cast<char>(random());
    if (damage == 2) bytes.insert(random() % bytes.size(), std::string(1 + random() % 8, '\x7F'));
    SCOPED_TRACE(testing::Message() << "round " << round);
    free_post_processor_list(&list_);
    TextLine* mine = add_entry("Mine", 9, {});
    const PostReadResult result = read(bytes);
    // The same first entry means nothing was read. Otherwise the result is left open, since a
    // changed letter in a text is still a file that reads well.
    if (list_.first == mine) {
      EXPECT_NE(result, PP_READ_OK);
      EXPECT_EQ(list_.last, mine);
      continue;
    }
    int named = 0;
    for (const TextLine* entry = list_.first; entry != nullptr; entry = entry->next) {
      // Counts the entries the writer will put out. The cast matters where char is signed: a first
      // byte of 0x80 or more would be negative there and be taken for a control character.
      if (!entry->text.empty() && static_cast<uint8_t>(entry->text[0]) >= 32) ++named;
      for (int slot = 0; slot < PP_SECTION_COUNT; ++slot)
        ASSERT_NE(post_processor_section(entry, slot), nullptr);
    }
    const std::string rewritten = written();
    free_post_processor_list(&list_);
    // With no entry to write, the file is the tag alone, which reads as empty and not as OK.
    if (named == 0) continue;
    // However damaged the source was, one save must give a file that reads without complaint and
    // holds each named entry.
    EXPECT_EQ(read(rewritten), PP_READ_OK);
    EXPECT_EQ(count_entries(list_), named);
  }
}

}  // namespace

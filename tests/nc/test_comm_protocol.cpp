// Communication protocols: the record's golden bytes, damaged files, round trips, the shipped
// file, the port table, and the replayed corpus of the reader's fuzz target.
#include "nc/comm_protocol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nc/serial_host.h"
#include "nc/serial_link.h"
#include "nc/serial_ports.h"
#include "tests/nc/serial_files_fixture.h"
#include "tests/support/test_folder.h"

namespace {

// The fixture clears the protocol list and the serial host's log before each test and gives it a
// folder of its own. A test can therefore count messages from zero and write a protocol file
// without finding one left by another test.
class ProtocolFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_protocols();
    reset_serial_host();
    folder_ = make_test_folder("protocols");
  }
  void TearDown() override {
    free_protocols();
    // Frees the list as it stands at the end of the test. A test that reads into `list_` more than
    // once has to free the earlier list itself, as the damaged files test does in its loop.
    free_list(list_.first);
    std::filesystem::remove_all(folder_);
  }
  // The default name is the one read_protocols and write_protocols use inside a folder, so a file
  // written to path() is the one they find when handed `folder_`.
  std::string path(const char* name = PROTOCOL_FILE_NAME) const { return (folder_ / name).string(); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const TextLine* line = list_.first; line != nullptr; line = line->next)
      out.push_back(line->text);
    return out;
  }

  std::filesystem::path folder_;
  LineList list_;
};

// The default protocol as the file holds it, written out byte by byte.
std::string default_record_golden() {
  // Offsets here count from the start of the record. In a file with one protocol, add 49 (9 bytes
  // of tag and 40 of name): the speed at r[5] is byte 54 of the file. Bytes not set below are
  // expected to be zero.
  std::string r(PROTOCOL_RECORD_SIZE, '\0');
  r[5] = 3;     // 2400 baud
  r[6] = 1;     // COM2
  r[7] = 24;    // even parity
  r[9] = 2;     // 7 data bits
  // Four characters replace four, so the record keeps its size and the rest of the end string's
  // field stays NUL.
  r.replace(45, 4, "^M^J");
  return r;
}

TEST_F(ProtocolFileTest, TheDefaultProtocolIsWrittenByteForByte) {
  // append_protocol adds to the current list, so that list is set aside first. The new lines are
  // then held through `written` while the current list is cleared and the old one brought back.
  // Clearing lets go of the lines without freeing them, which is why they can still be saved and
  // must be freed below.
  push_list();
  clear_current_list();
  append_protocol(PROTOCOL_DEFAULT_NAME, new_protocol());
  const LineList written = g_lists.current;
  clear_current_list();
  pop_list();
  const std::string file = path();
  std::string why;
  ASSERT_EQ(save_file_safely(file, [&](SaveFile* f) { return write_protocol_file(f, written.first); },
                             &why),
            SAVE_OK)
      << why;
  free_list(written.first);
  std::string expected = "SI041697\r" + std::string("COM2, 2400 baud");
  // The tag is eight characters and a carriage return, 9 bytes. The name has 15 characters, so
  // resizing to 49 adds 25 NULs and the record starts at its proper place.
  expected.resize(9 + 40, '\0');
  expected += default_record_golden();
  EXPECT_EQ(read_file_bytes(file), expected);
  // The shipped file is the same protocol, made by the build from its readable source.
  EXPECT_EQ(read_file_bytes(BRENVIK_PROGRAM_DIR "/KR_SERIt.KR4"), expected);
}

TEST_F(ProtocolFileTest, EveryFieldSurvivesARoundTrip) {
  CommProtocol p;
  // Reserved bytes get values other than zero here and below, so a reader or writer that drops
  // them shows up in the comparison.
  const uint8_t reserved[4] = {1, 2, 3, 4};
  std::copy(reserved, reserved + 4, p.reserved_0);
  p.auto_save_seconds = 10;
  p.baud_index = 9;
  // The index counts from zero: 1 is COM2, so 8 is COM9. It is the highest one kept, since 9 is
  // refused in the bad values test.
  p.port_index = 8;
  p.parity = 2;  // not one of 0, 8, 24: kept as it is, used as even
  p.handshake = HANDSHAKE_WAIT_FOR_XON;
  p.data_bits_code = DATA_BITS_CODE_8;
  p.stop_bits = STOP_BITS_TWO;
  p.reserved_11 = 0x55;
  // The two bytes differ, so a reader that took them in the opposite order from the writer would
  // give another record.
  p.char_delay_ms = 0x1234;
  std::snprintf(p.start_string, sizeof p.start_string, "%s", "~*%^M^J");
  std::snprintf(p.end_string, sizeof p.end_string, "%s", "~3^M^J");
  p.keep_spaces = 1;
  p.eia_code = 1;
  p.reserved_78 = 0x66;
  p.device_type = DEVICE_BANDIT_LATHE;
  std::snprintf(p.default_folder, sizeof p.default_folder, "%s", "/home/shop/programs/");
  const std::string bytes = protocol_tag() + protocol_entry("Mill 3", p);
  write_file_bytes(path(), bytes);
  ASSERT_EQ(read_protocol_file(path(), &list_), PROTOCOL_READ_OK);
  ASSERT_EQ(names(), std::vector<std::string>{"Mill 3"});
  const CommProtocol* read = protocol_of(list_.first);
  ASSERT_NE(read, nullptr);
  // Comparing the records as bytes covers the reserved fields and the texts along with the
  // settings, so a field added to the record is compared too.
  EXPECT_EQ(protocol_record_bytes(*read), protocol_record_bytes(p));
  EXPECT_EQ(list_.first->id, 1);
  // The odd parity code 2 stays in the record and is turned into even parity when the port
  // settings are made from it.
  EXPECT_EQ(protocol_port_settings(*read).parity, SerialParity::EVEN);
  EXPECT_EQ(protocol_port_settings(*read).baud, 115200u);
}

TEST_F(ProtocolFileTest, DamagedFilesKeepTheirWholeProtocols) {
  CommProtocol odd;
  odd.parity = PARITY_CODE_ODD;
  const std::string one = protocol_entry("First", odd);
  const std::string two = protocol_entry("Second", new_protocol());
  struct Case {
    const char* what;
    std::string bytes;
    ProtocolReadResult result;
    std::vector<std::string> names;  // empty: the list is left as it was
  };
  // An entry is a 40 byte name followed by its record. The 300 bytes kept of the second entry hold
  // its name and 260 bytes of the record, so that entry is dropped and the first one stays. A
  // single byte after the last whole entry is enough for the cut short result.
  const Case cases[] = {
      {"empty file", "", PROTOCOL_READ_EMPTY, {}},
      {"tag cut short", "SI04", PROTOCOL_READ_EMPTY, {}},
      {"tag only", protocol_tag(), PROTOCOL_READ_EMPTY, {}},
      {"first name cut short", protocol_tag() + one.substr(0, 20), PROTOCOL_READ_EMPTY, {}},
      {"second record cut short", protocol_tag() + one + two.substr(0, 300),
       PROTOCOL_READ_CUT_SHORT, {"First"}},
      {"one byte past the last", protocol_tag() + one + two + "x", PROTOCOL_READ_CUT_SHORT,
       {"First", "Second"}},
      {"a foreign tag is not compared", "XXXXXXXXX" + one, PROTOCOL_READ_OK, {"First"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty list. Without this, a file that leaves the list alone would
    // show the names of the case before.
    free_list(list_.first);
    list_ = LineList{};
    write_file_bytes(path(), c.bytes);
    EXPECT_EQ(read_protocol_file(path(), &list_), c.result);
    EXPECT_EQ(names(), c.names);
    // Bytes in memory read the same way.
    LineList from_bytes;
    EXPECT_EQ(read_protocol_bytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                                  &from_bytes),
              c.result);
    free_list(from_bytes.first);
  }
  // Saved again, the whole protocols are all still there.
  write_file_bytes(path(), protocol_tag() + one + two + two.substr(0, 100));
  // Two whole entries and 100 bytes of a third are loaded. The save must give back exactly the
  // two, with no trace of the fragment.
  read_protocols(folder_.string());
  g_protocols.modified = true;
  ASSERT_EQ(write_protocols(), 0);
  EXPECT_EQ(read_file_bytes(path()), protocol_tag() + one + two);
}

// Each bad value falls back to its own default without the protocol being refused, and a text that
// fills its field loses its last character to the NUL.
TEST_F(ProtocolFileTest, BadValuesAreMadeSafeOnReading) {
  std::string record = protocol_record_bytes(new_protocol());
  record[5] = 10;   // speed index past the table
  record[6] = 9;    // no COM10
  record[8] = 4;    // no such handshake
  // The code is the number of data bits less 5: the default's 2 means 7 bits, so 9 would mean 14.
  record[9] = 9;    // 14 data bits
  record[79] = 5;   // no such device
  // Texts without their NUL.
  record.replace(14, 31, std::string(31, 'S'));
  record.replace(45, 31, std::string(31, 'E'));
  record.replace(80, 266, std::string(266, 'F'));
  std::string name(40, 'N');  // a name field without its NUL
  write_file_bytes(path(), protocol_tag() + name + record);
  ASSERT_EQ(read_protocol_file(path(), &list_), PROTOCOL_READ_OK);
  const CommProtocol* p = protocol_of(list_.first);
  ASSERT_NE(p, nullptr);
  // A freshly built protocol supplies the expected fallbacks, so the test follows the defaults if
  // they change.
  const CommProtocol d;
  EXPECT_EQ(p->baud_index, d.baud_index);
  EXPECT_EQ(p->port_index, d.port_index);
  EXPECT_EQ(p->handshake, d.handshake);
  EXPECT_EQ(p->data_bits_code, d.data_bits_code);
  EXPECT_EQ(p->device_type, d.device_type);
  // The fields are 31, 31, 266 and 40 bytes long, which leaves 30, 30, 265 and 39 characters once
  // the last byte is NUL.
  EXPECT_EQ(std::string(p->start_string), std::string(30, 'S'));
  EXPECT_EQ(std::string(p->end_string), std::string(30, 'E'));
  EXPECT_EQ(std::string(p->default_folder), std::string(265, 'F'));
  EXPECT_EQ(list_.first->text, std::string(39, 'N'));
}

TEST_F(ProtocolFileTest, LongNamesAreCutTo39InTheFile) {
  read_protocols(folder_.string());  // no file: the default
  set_line_text(std::string(60, 'L').c_str(), g_protocols.lines.first);
  ASSERT_EQ(write_protocols(), 0);
  const std::string bytes = read_file_bytes(path());
  ASSERT_EQ(bytes.size(), PROTOCOL_FILE_TAG_SIZE + PROTOCOL_NAME_FIELD_SIZE + PROTOCOL_RECORD_SIZE);
  // The 60 letters end up as 39 and a NUL, so the name field in the file is closed and the record
  // after it is not overrun.
  EXPECT_EQ(bytes.substr(9, 40), std::string(39, 'L') + '\0');
}

TEST_F(ProtocolFileTest, AMissingOrDamagedFileGivesTheDefaultSilently) {
  // The text "gone" is a mark for having no file and is not written. The other input has a whole
  // tag but too few bytes for an entry.
  for (const std::string& bytes : {std::string("gone"), protocol_tag() + "short"}) {
    if (bytes == "gone") std::filesystem::remove(path());
    else write_file_bytes(path(), bytes);
    read_protocols(folder_.string());
    ASSERT_NE(g_protocols.lines.first, nullptr);
    // The second pass reads over the default left by the first, so a single line here also shows
    // that reading replaces the list and does not add to it.
    EXPECT_EQ(g_protocols.lines.first->next, nullptr);
    EXPECT_EQ(g_protocols.lines.first->text, PROTOCOL_DEFAULT_NAME);
    EXPECT_EQ(protocol_record_bytes(*protocol_of(g_protocols.lines.first)),
              protocol_record_bytes(new_protocol()));
  }
  EXPECT_TRUE(g_serial_host_log.messages.empty());
}

TEST_F(ProtocolFileTest, ASaveThatFailsKeepsTheChangesAndSaysSo) {
  // The folder does not exist: reading gives the default protocol, and the save later has nowhere
  // to put its file.
  read_protocols((folder_ / "no-such-folder").string());
  g_protocols.modified = true;
  // A failed save returns a code other than zero. The modified flag and the list must outlast it,
  // so the changes can still be saved.
  EXPECT_EQ(write_protocols(), 27);
  EXPECT_TRUE(g_protocols.modified);
  ASSERT_EQ(g_serial_host_log.messages.size(), 1u);
  EXPECT_NE(g_serial_host_log.messages[0].find("not saved"), std::string::npos);
  EXPECT_NE(g_protocols.lines.first, nullptr);
}

TEST(ComPortTable, LinesChooseDevicesAndBadLinesKeepTheDefault) {
  const std::string text =
      "# a note\n"
      "COM2 /dev/ttyUSB0\n"
      "com3\t/dev/serial/by-id/usb-adapter-port0  \r\n"
      "COM0 /dev/ttyUSB1\n"      // no COM0
      "COM10 /dev/ttyUSB2\n"     // COM1 followed by a 0: not a port line
      "COM4 ttyUSB3\n"           // not a path
      "COM5\n"                   // no device
      "\n"
      "  # COM6 /dev/ttyUSB4\n";  // a note, even indented
  std::vector<int> bad;
  const ComPortTable table = parse_com_port_table(text, &bad);
  // devices[0] is COM1. It keeps its default because the COM10 line must not be read as COM1 with
  // something after it.
  EXPECT_EQ(table.devices[0], "/dev/ttyS0");
  EXPECT_EQ(table.devices[1], "/dev/ttyUSB0");
  // The port name may be in small letters and a tab may part it from the device. Blanks and the
  // carriage return at the end are not part of the path.
  EXPECT_EQ(table.devices[2], "/dev/serial/by-id/usb-adapter-port0");
  EXPECT_EQ(table.devices[3], "/dev/ttyS3");
  EXPECT_EQ(table.devices[4], "/dev/ttyS4");
  EXPECT_EQ(table.devices[5], "/dev/ttyS5");
  // Bad lines are counted from 1. The empty line and the two notes are passed over without being
  // reported.
  EXPECT_EQ(bad, (std::vector<int>{4, 5, 6, 7}));
}

TEST(ComPortTable, TheShippedTableNamesTheUsualDevices) {
  const std::string text = read_file_bytes(BRENVIK_PROGRAM_DIR "/SerialPorts.txt");
  std::vector<int> bad;
  const ComPortTable table = parse_com_port_table(text, &bad);
  EXPECT_TRUE(bad.empty());
  for (int i = 0; i < PORT_COUNT; ++i)
    EXPECT_EQ(table.devices[i], "/dev/ttyS" + std::to_string(i));
  EXPECT_NE(text.find("dialout"), std::string::npos);
}

TEST(ProtocolCorpus, EveryInputReadsOrIsRefusedAndReadsAgainAfterWriting) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PROTOCOL_CORPUS_DIR)) {
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = read_file_bytes(entry.path().string());
    LineList list;
    const ProtocolReadResult result =
        read_protocol_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &list);
    // A result of zero or more must come with at least one protocol, even from a file cut short; a
    // negative one must leave the list empty.
    if (result >= 0) {
      ASSERT_NE(list.first, nullptr);
      const std::filesystem::path folder = make_test_folder("protocol_corpus");
      const std::string again = (folder / "again.KR4").string();
      std::string why;
      ASSERT_EQ(save_file_safely(again, [&](SaveFile* f) { return write_protocol_file(f, list.first); },
                                 &why),
                SAVE_OK);
      LineList reread;
      EXPECT_EQ(read_protocol_file(again, &reread), PROTOCOL_READ_OK);
      int named = 0;
      // Lines with an empty name are left out of the written file, so the reread list is held
      // against the named lines: three lines with one unnamed must read back as two.
      for (const TextLine* line = list.first; line != nullptr; line = line->next)
        named += line->text.empty() ? 0 : 1;
      EXPECT_EQ(count_lines_from(reread.first), named);
      free_list(reread.first);
      std::filesystem::remove_all(folder);
    } else {
      EXPECT_EQ(list.first, nullptr);
    }
    free_list(list.first);
  }
  // Keeps the test from passing on an empty corpus folder, where the loop would check nothing.
  EXPECT_GE(files, 4);
}

}  // namespace

// Transfers as the user sees them, on a pseudo-terminal pair with a scripted machine: the send's
// status window through holds, aborts and a machine that vanishes; the receive's status window
// with its idle notice, auto-save and hiding; the transfer-box request; the refusal of a port
// that cannot be opened; the report of the last transfers.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pages/folder_send.h"
#include "platform/run_signals.h"
#include "store/text_helpers.h"
#include "tests/pages/serial_ui_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

class SerialTransferTest : public SerialUiTest {
 protected:
  void TearDown() override {
    set_stop_signal_taken(0);  // a test that sent the program a signal to end
    SerialUiTest::TearDown();
  }
};

bool always() { return true; }

// A pseudo-terminal carries what the line holds (some tens of kilobytes) without the machine
// reading; more than that, and the send must wait.
constexpr size_t LINE_HOLDS_AT_MOST = 64 * 1024;

size_t first_difference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

TEST_F(SerialTransferTest, AnXoffMidSendHoldsTheFlowWithTheWaitingMessageUntilXon) {
  const std::string program = seeded_program(300 * 1024, 4);
  CommProtocol p = plain_protocol();
  p.handshake = HANDSHAKE_SOFTWARE;
  use_protocols({p});
  const std::string path = write_source("part.nc", program);
  std::string before, in_flight, during_hold, after;
  machine_.run([&](PtyMachine& m) {
    before = m.read_bytes(3000);
    m.send_xoff();
    in_flight = m.read_until_quiet(100);
    during_hold = m.read_until_quiet(300, 300);
    m.send_xon();
    after = m.read_bytes(program.size() - before.size() - in_flight.size());
  });
  answer_box("Finished Transmitting");
  EXPECT_EQ(send_to_port(protocol_line(), nullptr, nullptr, path.c_str()), 0);
  machine_.join();
  // What was on its way when the XOFF came arrives; then nothing until the XON.
  EXPECT_LT(in_flight.size(), LINE_HOLDS_AT_MOST);
  EXPECT_EQ(during_hold, "");
  const std::string received = before + in_flight + after;
  EXPECT_EQ(received.size(), program.size());
  EXPECT_EQ(first_difference(received, program), program.size());
  EXPECT_TRUE(status_showed(SERIAL_WAITING_TEXT));
  EXPECT_EQ(g_serial_link.last_bytes_sent, static_cast<int64_t>(program.size()));
  EXPECT_FALSE(transfer_active());
}

TEST_F(SerialTransferTest, AStalledMachineHoldsTheSendUntilItReadsAgainAndCtrlXAborts) {
  const std::string program = seeded_program(400 * 1024, 8);
  const std::string path = write_source("big.nc", program);
  std::string received;
  std::atomic<bool> stalled_again{false};
  machine_.run([&](PtyMachine& m) {
    received = m.read_bytes(2000);
    PtyMachine::sleep_ms(300);  // stops reading: the send fills what the line holds and waits
    // Reading again, the machine gets more than the line can hold: the send went on.
    received += m.read_bytes(LINE_HOLDS_AT_MOST + 10000);
    stalled_again = true;
    PtyMachine::sleep_ms(400);
    received += m.read_until_quiet(100);
  });
  const auto since = Clock::now();
  user_when([&] { return stalled_again && Clock::now() - since > std::chrono::milliseconds(200); },
            [] { headless_inject_keystroke('X', WINDOW_MOD_CTRL); });
  answer_box("transmission aborted");
  EXPECT_EQ(send_to_port(protocol_line(), nullptr, nullptr, path.c_str()), -1);
  machine_.join();
  // Nothing was lost or doubled on the way, and the send never ran past the machine.
  EXPECT_GT(received.size(), 2000 + LINE_HOLDS_AT_MOST);
  EXPECT_LT(received.size(), program.size());
  EXPECT_EQ(first_difference(received, program), received.size());
  EXPECT_LE(static_cast<size_t>(g_serial_link.last_bytes_sent), received.size() + LINE_HOLDS_AT_MOST);
  EXPECT_FALSE(transfer_active());
  EXPECT_TRUE(requested("dtr 0"));
  EXPECT_TRUE(requested("close"));
}

TEST_F(SerialTransferTest, AMachineGoneMidSendIsNamedWithTheBytesSentAndANextSendWorks) {
  const std::string program = seeded_program(100 * 1024, 9);
  const std::string path = write_source("big.nc", program);
  machine_.run([](PtyMachine& m) {
    m.read_bytes(3000);
    m.close_master();
  });
  answer_box("failed");
  EXPECT_EQ(send_to_port(protocol_line(), nullptr, nullptr, path.c_str()), -1);
  machine_.join();
  const std::string report = g_message_box.last_text;
  EXPECT_NE(report.find("COM1"), std::string::npos);
  EXPECT_NE(report.find(std::to_string(g_serial_link.last_bytes_sent) + " bytes"),
            std::string::npos);
  EXPECT_EQ(report.find("Finished"), std::string::npos);

  PtyMachine next;
  ASSERT_TRUE(next.ready());
  write_port_table(next.slave_path());
  answer_box("Finished Transmitting");
  EXPECT_EQ(send_to_port(protocol_line(), nullptr, nullptr, write_source("a.nc", "G1\r\n").c_str()),
            0);
  EXPECT_EQ(next.read_until_quiet(100), "G1\r\n");
}

TEST_F(SerialTransferTest, EscHidesTheSendAndTheTimerCarriesItToItsEnd) {
  const std::string program = seeded_program(5000, 12);
  push_input_code(KEY_ESC);
  EXPECT_EQ(send_to_port(protocol_line(), nullptr, nullptr, write_source("a.nc", program).c_str()),
            0);
  EXPECT_TRUE(g_serial_link.send_active);
  EXPECT_EQ(g_popups.current, nullptr);
  std::string received;
  for (int tick = 0; tick < 400 && g_serial_link.send_active; ++tick) {
    headless_advance_clock(TICK_MS);
    pump_messages();
    received += machine_.read_until_quiet(1, 5);
  }
  received += machine_.read_until_quiet(50);
  EXPECT_FALSE(g_serial_link.send_active);
  EXPECT_TRUE(received == program);
  // The end is told the next time the user turns to the link.
  ASSERT_EQ(g_serial_ui.notices.size(), 1u);
  answer_box("Finished transmitting");
  EXPECT_NE(choose_transfer_protocol(PROTOCOL_FOR_SEND), nullptr);
  EXPECT_TRUE(g_serial_ui.notices.empty());
}

// A signal to end, which no one is there to answer: a send stops as Ctrl+X stops it (the rest
// would hold the program's end for as long as the machine takes it), and a receive keeps what
// came, as Ctrl+F10 does. No box waits for a key on the way.
TEST_F(SerialTransferTest, ASignalToEndStopsASendAndTheBoxesAskNothing) {
  const std::string program = seeded_program(400 * 1024, 8);
  const std::string path = write_source("big.nc", program);
  std::string received;
  std::atomic<bool> stalled{false};
  machine_.run([&](PtyMachine& m) {
    received = m.read_bytes(2000);
    stalled = true;  // stops reading: the send waits for the machine
    PtyMachine::sleep_ms(400);
    received += m.read_until_quiet(100);
  });
  user_when([&] { return stalled.load(); }, [] { set_stop_signal_taken(SIGTERM); });
  EXPECT_EQ(send_to_port(protocol_line(), nullptr, nullptr, path.c_str()), -1);
  machine_.join();
  EXPECT_LT(received.size(), program.size());
  EXPECT_FALSE(transfer_active());
  EXPECT_TRUE(requested("close"));
}

TEST_F(SerialTransferTest, ASignalToEndKeepsWhatAReceiveBrought) {
  CommProtocol p = plain_protocol();
  p.handshake = HANDSHAKE_SOFTWARE;
  use_protocols({p});
  const std::string path = (folder_ / "received.nc").string();
  ASSERT_EQ(start_receive_into(protocol_line(), path), 0);
  machine_.write_bytes("G1 X1\r\nG1 X2\r\n");
  PtyMachine::sleep_ms(50);
  user_when([] { return g_serial_link.bytes_received >= 14; },
            [] { set_stop_signal_taken(SIGTERM); });
  EXPECT_EQ(serial_status(1), 0);
  EXPECT_EQ(read_file_bytes(path), "G1 X1\r\nG1 X2\r\n");
  EXPECT_FALSE(transfer_active());
}

class ReceiveSilenceTest : public SerialTransferTest, public ::testing::WithParamInterface<int> {};

// The virtual clock moves only in the status window's waits, after the machine has written.
TEST_P(ReceiveSilenceTest, IdleNoticeAtThreeSecondsAutoSaveAtTenOnlyPastFortyBytes) {
  const int bytes = GetParam();
  CommProtocol p = plain_protocol();
  p.handshake = HANDSHAKE_SOFTWARE;
  p.auto_save_seconds = 10;
  use_protocols({p});
  const std::string data = seeded_program(static_cast<size_t>(bytes), 1);
  const std::string path = (folder_ / "received.nc").string();
  ASSERT_EQ(start_receive_into(protocol_line(), path), 0);
  const uint32_t start = clock_now_ms();
  machine_.write_bytes(data);
  PtyMachine::sleep_ms(50);
  if (bytes > IDLE_SAVE_MIN_BYTES) {
    answer_box("seconds, so the receive ended");
  } else {
    // Never saved by itself: the user ends it after 12 quiet seconds.
    user_when([start] { return clock_now_ms() - start > 12000; },
              [] { headless_inject_keystroke(VK_F1 + 9, WINDOW_MOD_CTRL); });
    answer_box("Terminated!");
  }
  EXPECT_EQ(serial_status(1), 0);
  EXPECT_EQ(status_showed("No activity for 3 seconds..."), bytes > IDLE_SAVE_MIN_BYTES);
  EXPECT_EQ(read_file_bytes(path), data);
  if (bytes > IDLE_SAVE_MIN_BYTES) {
    EXPECT_NE(g_message_box.last_text.find(path), std::string::npos);
    EXPECT_LT(clock_now_ms() - start, 11000u);
  }
  EXPECT_FALSE(transfer_active());
}
INSTANTIATE_TEST_SUITE_P(Bytes, ReceiveSilenceTest, ::testing::Values(40, 41));

TEST_F(SerialTransferTest, EscHidesTheReceiveWhichGoesOnUntilItIsSaved) {
  CommProtocol p = plain_protocol();
  p.handshake = HANDSHAKE_SOFTWARE;
  use_protocols({p});
  const std::string path = (folder_ / "received.nc").string();
  ASSERT_EQ(start_receive_into(protocol_line(), path), 0);
  user_when(always, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
  EXPECT_EQ(serial_status(1), 1);
  EXPECT_TRUE(g_serial_link.receive_active);
  machine_.write_bytes("G1 X1\r\n");
  PtyMachine::sleep_ms(50);
  headless_advance_clock(TICK_MS);
  pump_messages();
  // Out of sight, the timer writes what came at once, into the receive's own file: the chosen
  // one is not there until the receive is kept.
  EXPECT_EQ(read_file_bytes(path + ".part"), "G1 X1\r\n");
  EXPECT_FALSE(std::filesystem::exists(path));
  machine_.write_bytes("G1 X2\r\n");
  PtyMachine::sleep_ms(50);
  user_when(always, [] { headless_inject_keystroke(VK_F1 + 9, WINDOW_MOD_CTRL); });
  answer_box("Terminated!");
  EXPECT_EQ(serial_status(1), 0);
  EXPECT_EQ(read_file_bytes(path), "G1 X1\r\nG1 X2\r\n");
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  EXPECT_EQ(g_serial_link.last_bytes_received, 14);
}

TEST_F(SerialTransferTest, CtrlXAbortsTheReceiveAndDeletesTheFile) {
  CommProtocol p = plain_protocol();
  p.handshake = HANDSHAKE_SOFTWARE;
  use_protocols({p});
  const std::string path = (folder_ / "received.nc").string();
  ASSERT_EQ(start_receive_into(protocol_line(), path), 0);
  machine_.write_bytes("G1\r\n");
  PtyMachine::sleep_ms(50);
  user_when([] { return g_serial_link.bytes_received > 0; },
            [] { headless_inject_keystroke('X', WINDOW_MOD_CTRL); });
  answer_box("Data collection aborted!");
  EXPECT_EQ(serial_status(1), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Receive from the machine as the user does it: the save dialog shows "Name: received.nc" with
// other programs in the folder, Enter takes that name, the file that is there is replaced only
// after a Yes, and only a receive the user keeps replaces it (the old one becomes the .BAK). A
// receive that fails, is aborted or brings nothing leaves every file byte for byte as it was.
TEST_F(SerialTransferTest, AReceiveReplacesTheChosenFileOnlyWhenTheUserKeepsWhatCame) {
  struct Case {
    const char* what;
    int port_index;       // 1: a port that cannot be opened
    std::string machine;  // what the machine sends
    int end_key;          // the key that ends the receive ('X' with Ctrl: abort; F10: keep)
    const char* box;      // the box that ends it all
    bool replaced;
  };
  const int ctrl_f10 = VK_F1 + 9;
  const Case cases[] = {
      {"kept", 0, "G1 X2\r\nM30\r\n", ctrl_f10, "Terminated!", true},
      {"aborted after data", 0, "G1 X9\r\n", 'X', "Data collection aborted!", false},
      {"kept before any byte", 0, "", ctrl_f10, "There's no data to save!", false},
      {"aborted before any byte", 0, "", 'X', "Data collection aborted!", false},
      {"the port cannot be opened", 1, "", 0, MISSING_PORT_DEVICE, false},
  };
  const std::string old_program = "G0 X1\r\n(old)\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommProtocol p = plain_protocol();
    p.handshake = HANDSHAKE_SOFTWARE;
    p.port_index = static_cast<uint8_t>(c.port_index);
    use_protocols({p});
    for (const char* name : {"received.nc.BAK", "received.nc.part"})
      std::filesystem::remove(folder_ / name);
    const std::string part = write_source("part.nc", "G0 X5\r\n");
    const std::string received = write_source("received.nc", old_program);
    reset_message_box();
    press(VK_RETURN);  // the name the dialog shows
    user_when([] { return g_message_box.shown_count > 0; }, [] { headless_inject_text("y"); });
    if (c.end_key != 0) {
      const std::string machine = c.machine;
      user_when([] { return g_serial_link.receive_active; }, [this, machine] {
        if (!machine.empty()) machine_.write_bytes(machine);
        PtyMachine::sleep_ms(50);
      });
      const int64_t wanted = static_cast<int64_t>(c.machine.size());
      const int end_key = c.end_key;
      user_when([wanted] { return g_serial_link.bytes_received >= wanted; }, [end_key] {
        headless_inject_keystroke(end_key, WINDOW_MOD_CTRL);
      });
    }
    answer_box(c.box);
    receive_from_machine();
    EXPECT_NE(g_message_box.last_text.find(c.box), std::string::npos) << g_message_box.last_text;
    EXPECT_FALSE(transfer_active());
    EXPECT_TRUE(user_steps().empty()) << "every step was taken";
    EXPECT_EQ(read_file_bytes(part), "G0 X5\r\n");
    EXPECT_EQ(read_file_bytes(received), c.replaced ? c.machine : old_program);
    EXPECT_EQ(std::filesystem::exists(folder_ / "received.nc.BAK"), c.replaced);
    if (c.replaced) {
      EXPECT_EQ(read_file_bytes((folder_ / "received.nc.BAK").string()), old_program);
    }
    EXPECT_FALSE(std::filesystem::exists(received + ".part"));
  }
}

// The file system refuses a file past `bytes` while it lives (a disc that fills, with no test
// mount): writes beyond fail with EFBIG instead of the signal.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  void (*old_handler_)(int) = nullptr;
};

// A receive into a file the user has that ends short of the user keeping it leaves that file
// byte for byte: what came lies beside it in its part file (unless Ctrl+X threw it away, as the
// status line says), and the message gives the bytes that are there on disk. Only a receive kept
// with Ctrl+F10 replaces the file, and says how many bytes it holds.
TEST_F(SerialTransferTest, AReceiveEndedShortLeavesTheUsersFileAndSetsWhatCameAside) {
  enum End { PEER_GONE, PEER_GONE_HIDDEN, DISC_FULL, CTRL_X, CTRL_F10, CTRL_F10_NAME_REFUSED };
  struct Case {
    const char* what;
    End end;
    size_t machine_bytes;  // what the machine sends before the end
    const char* box;       // the start of the message that ends it
    bool part_stays;       // what came is beside the file
    bool replaced;         // the user's file holds what came
  };
  constexpr rlim_t DISC_ROOM = 5000;
  const Case cases[] = {
      {"the machine vanishes", PEER_GONE, 7000, "The port COM1 failed.", true, false},
      {"the machine vanishes out of sight", PEER_GONE_HIDDEN, 7000, "The port COM1", true, false},
      {"the disc fills", DISC_FULL, 15519, "The received data could not be written", true, false},
      {"Ctrl+X", CTRL_X, 7000, "\n\x1d!!Data collection aborted!\nWhat came was discarded", false,
       false},
      {"Ctrl+F10", CTRL_F10, 7000,
       "\n\x1d!!Terminated! Data has been saved!\n7,000 bytes were saved", false, true},
      {"Ctrl+F10, the name refused", CTRL_F10_NAME_REFUSED, 7000,
       "\nThe received data could not take the name", true, false},
  };
  const std::string users = "%\r\nO0001 (the user's own)\r\nG0 X1\r\nM30\r\n%\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyMachine machine;  // each case its own cable, as one may be pulled
    ASSERT_TRUE(machine.ready());
    write_port_table(machine.slave_path());
    CommProtocol p = plain_protocol();
    p.handshake = HANDSHAKE_SOFTWARE;
    use_protocols({p});
    const std::string path = write_source("received.nc", users);
    const std::string part = path + ".part";
    std::filesystem::remove(part);
    std::filesystem::remove(folder_ / "received.nc.BAK");
    reset_message_box();
    g_serial_ui.notices.clear();
    const std::string data = seeded_program(c.machine_bytes, 7);
    ASSERT_EQ(start_receive_into(protocol_line(), path), 0);
    std::optional<FileSizeLimit> limit;
    if (c.end == DISC_FULL) limit.emplace(DISC_ROOM);
    if (c.end == CTRL_F10_NAME_REFUSED) fail_save_at_step(SAVE_STEP_NEW_NAMED);
    machine.run([data](PtyMachine& m) { m.write_bytes(data, 20000); });
    const auto all_came = [&c] {
      return g_serial_link.bytes_received >= static_cast<int64_t>(c.machine_bytes);
    };
    std::string message;
    std::string status;  // the status window as the user ends the receive
    if (c.end == PEER_GONE_HIDDEN) {
      user_when(always, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
      EXPECT_EQ(serial_status(1), 1);
      for (int tick = 0; tick < 400 && !all_came(); ++tick) {
        PtyMachine::sleep_ms(2);
        headless_advance_clock(TICK_MS);
        pump_messages();
      }
      machine.join();
      machine.close_master();
      for (int tick = 0; tick < 20 && g_serial_link.receive_active; ++tick) {
        headless_advance_clock(TICK_MS);
        pump_messages();
      }
      ASSERT_EQ(g_serial_ui.notices.size(), 1u);
      message = g_serial_ui.notices.front();
      // Told at once: the next read of the keys, by whatever loop runs, shows the words first.
      answer_box("The port COM1");
      type("a");
      EXPECT_EQ(wait_input_code(), 'a');
      EXPECT_TRUE(g_serial_ui.notices.empty()) << "the failure waits for the next transfer";
    } else {
      const End end = c.end;
      if (end != DISC_FULL) {
        user_when(all_came, [this, &machine, end, &status] {
          status = screen_text();
          machine.join();
          if (end == PEER_GONE) machine.close_master();
          if (end == CTRL_X) headless_inject_keystroke('X', WINDOW_MOD_CTRL);
          if (end == CTRL_F10 || end == CTRL_F10_NAME_REFUSED)
            headless_inject_keystroke(VK_F1 + 9, WINDOW_MOD_CTRL);
        });
      }
      answer_box(c.box);
      EXPECT_EQ(serial_status(1), 0);
      message = g_message_box.last_text;
    }
    machine.join();
    limit.reset();
    fail_save_at_step(0);
    EXPECT_FALSE(transfer_active());
    EXPECT_TRUE(user_steps().empty()) << "every step was taken";
    EXPECT_NE(message.find(c.box), std::string::npos) << message;
    if (c.end == CTRL_X) {
      // What the status window promised for Ctrl+X is what it did.
      EXPECT_NE(status.find("CTRL X  : Abort, DISCARD what came."), std::string::npos) << status;
    }
    EXPECT_TRUE(read_file_bytes(path) == (c.replaced ? data : users));
    EXPECT_EQ(std::filesystem::exists(folder_ / "received.nc.BAK"), c.replaced);
    ASSERT_EQ(std::filesystem::exists(part), c.part_stays);
    if (c.part_stays) {
      // The part holds what came, and the message counts what it holds.
      const std::string kept = read_file_bytes(part);
      EXPECT_TRUE(kept == data.substr(0, kept.size()));
      EXPECT_EQ(kept.size(), c.end == DISC_FULL ? DISC_ROOM : data.size());
      EXPECT_NE(message.find(format_thousands(static_cast<int64_t>(kept.size())) +
                             " bytes received are kept in\n" + part + "\n" + path +
                             "\nwas left as it was."),
                std::string::npos)
          << message;
    }
  }
}

TEST_F(SerialTransferTest, ATransferBoxIsAskedForTheProgramTheUserNames) {
  CommProtocol p = plain_protocol();
  p.handshake = HANDSHAKE_SOFTWARE;
  p.device_type = DEVICE_TRANSFER_BOX;
  use_protocols({p});
  user_when(always, [] { headless_inject_text("12"); });
  user_when(always, [] { headless_inject_keystroke(VK_RETURN, 0); });
  ASSERT_EQ(start_receive_into(protocol_line(), (folder_ / "r.nc").string()), 0);
  EXPECT_EQ(machine_.read_until_quiet(100), "%\r\nO8888\r\nN0012\r\nM30\r\n%\r\n\x11");
  end_receive(ReceiveEnd::DISCARD);
}

TEST_F(SerialTransferTest, APortThatCannotBeOpenedIsNamedWithTheSystemsReason) {
  CommProtocol p = plain_protocol();
  p.port_index = 1;  // COM2: a device that does not exist
  use_protocols({p});
  answer_box(MISSING_PORT_DEVICE);
  EXPECT_EQ(send_to_port(protocol_line(), nullptr, nullptr, write_source("a.nc", "G1").c_str()),
            -1);
  const std::string& text = g_message_box.last_text;
  EXPECT_NE(text.find("could not be opened"), std::string::npos);  // message 10103
  EXPECT_NE(text.find(std::string("COM2 (") + MISSING_PORT_DEVICE + "): No such file"),
            std::string::npos);
  EXPECT_FALSE(transfer_active());
}

TEST_F(SerialTransferTest, WithNothingRunningTheStatusReportsTheLastTransfers) {
  answer_box("There is no communication occurring!");
  EXPECT_EQ(serial_status(0), 0);
  EXPECT_NE(g_message_box.last_text.find("Bytes just received: \vNone"), std::string::npos);
  EXPECT_NE(g_message_box.last_text.find("Bytes just transmitted: \vNone"), std::string::npos);

  answer_box("Finished Transmitting");
  ASSERT_EQ(send_to_port(protocol_line(), nullptr, nullptr,
                         write_source("a.nc", std::string(1500, 'G')).c_str()),
            0);
  machine_.read_until_quiet(50);
  answer_box("There is no communication occurring!");
  serial_status(0);
  EXPECT_NE(g_message_box.last_text.find("Bytes just transmitted: \v1,500"), std::string::npos);
}

// A folder send takes the NC types only (not the .DOC, not the sub-folder), one file after the
// other in name order, with no finished notice between them.
TEST_F(SerialTransferTest, AFolderSendSendsItsNcFilesInTurn) {
  use_protocols({plain_protocol()});
  std::filesystem::create_directories(folder_ / "send" / "sub.nc");
  const std::string a = "G0X1\r\nG1Y2\r\n";
  const std::string b = "M30\r\n";
  write_source("send/b.TAP", b);
  write_source("send/a.nc", a);
  write_source("send/notes.doc", "not for the machine\r\n");
  write_source("send/README", "no extension\r\n");
  const std::string send = (folder_ / "send").string() + "/";
  EXPECT_EQ(folder_files_to_send(send, FOLDER_SEND_TYPES, nullptr),
            (std::vector<std::string>{send + "a.nc", send + "b.TAP"}));
  // An exclude list takes everything else as well.
  EXPECT_EQ(folder_files_to_send(send, "TAP", "DOC"),
            (std::vector<std::string>{send + "README", send + "a.nc", send + "b.TAP"}));
  std::string received;
  machine_.run([&](PtyMachine& m) { received = m.read_bytes(a.size() + b.size()); });
  EXPECT_EQ(send_folder_files(protocol_line(), send, FOLDER_SEND_TYPES, nullptr), 0);
  machine_.join();
  EXPECT_EQ(received, a + b);
  EXPECT_EQ(send_folder_files(protocol_line(), send, "XYZ", nullptr), 1);
}

}  // namespace

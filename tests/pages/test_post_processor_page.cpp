// The NC formats page, driven through the event queue: it opens on the job's format, a pick
// becomes the job's, the dialog edits a definition in place (the file read back by this test's
// own reader differs only in the edited bytes), Del asks first, unnamed entries never reach the
// file, and PgDn goes on with the next definition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nc/post_processor.h"
#include "nc/post_processor_page.h"
#include "pages/post_processor_page.h"
#include "records/job_settings.h"
#include "store/store_host.h"
#include "tests/pages/queued_user.h"
#include "tests/support/test_folder.h"
#include "screen/caret.h"
#include "tests/ui/form_fixture.h"
#include "ui/message_box.h"
#include "ui/popups.h"

namespace {

// ---- This test's own reader of the NC formats file ---------------------------------------------

struct StoredFormat {
  std::string name;
  int number = 0;
  // The 76 bytes that follow the number, kept raw so that a test can compare them byte by byte.
  std::vector<uint8_t> record;
  // Eight entries after a complete read, one for each code section; a section without lines is an
  // empty vector.
  std::vector<std::vector<std::string>> sections;
};

// Walks the file once with a single offset, `at`, and returns false at the first field that does
// not fit. Formats are appended to `out`, which is not cleared first, so a failed read leaves the
// formats completed before the bad one.
bool read_formats(const std::string& path, std::vector<StoredFormat>* out) {
  const std::string bytes = read_file_bytes(path);
  if (bytes.size() < 9 || bytes.compare(0, 9, "SI012699\r") != 0) return false;
  size_t at = 9;
  auto u8 = [&](uint8_t* v) {
    if (at + 1 > bytes.size()) return false;
    *v = static_cast<uint8_t>(bytes[at++]);
    return true;
  };
  // Low byte first and signed: the bytes 02 00 give 2, FF FF give -1. `at` moves only when both
  // bytes are there.
  auto i16 = [&](int* v) {
    if (at + 2 > bytes.size()) return false;
    *v = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
    at += 2;
    return true;
  };
  while (at < bytes.size()) {
    StoredFormat f;
    uint8_t n = 0;
    // The name has its length in front and a zero byte behind: for "Alpha" n is 5, six bytes must
    // remain, and `at` then moves on by six. The size test has to come before the look at the zero
    // byte, which would otherwise index past the end.
    if (!u8(&n) || at + n + 1 > bytes.size() || bytes[at + n] != '\0') return false;
    f.name = bytes.substr(at, n);
    at += n + 1;
    if (!i16(&f.number) || at + 76 > bytes.size()) return false;
    f.record.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + 76));
    at += 76;
    for (int s = 0; s < 8; ++s) {
      std::vector<std::string> lines;
      // A section is a run of lines with a length in front of each, ended by a length of 0, so an
      // empty section still takes two bytes and an empty line cannot be stored. A negative length
      // is turned away before the cast to size_t would make it huge.
      for (;;) {
        int length = 0;
        if (!i16(&length) || length < 0 || at + static_cast<size_t>(length) > bytes.size()) return false;
        if (length == 0) break;
        lines.push_back(bytes.substr(at, static_cast<size_t>(length)));
        at += static_cast<size_t>(length);
      }
      f.sections.push_back(lines);
    }
    out->push_back(f);
  }
  return true;
}

// ---- The fixture ----------------------------------------------------------------------------------

class PostPageTest : public FormTest, protected QueuedUser {
 protected:
  // The list window can still exist while a definition's dialog runs over it, so the list counts
  // as waiting only when no form is running. Without the second test a key meant for the list
  // could go to the dialog.
  static bool list_open() { return g_post_page.list_window != nullptr && g_field.running_form == nullptr; }
  static bool dialog_open() { return g_field.running_form != nullptr; }

  // Builds a two-format list, Alpha with number 1 and Beta with number 2, writes it to a fresh
  // folder and reads it back as the baseline. The page then starts from a list and a file that
  // agree.
  void SetUp() override {
    FormTest::SetUp();
    reset_post_page();
    reset_message_box();
    g_store_host.show_text_box = show_text_box;
    QueuedUser::start();
    folder_ = make_test_folder("post_page");
    free_post_processors();
    push_list();
    clear_current_list();
    default_post_processor("Alpha", 1);
    default_post_processor("Beta", 2);
    // The formats were built in the current list; here they pass to g_post_processors. The current
    // list is cleared before pop_list brings back the one that push_list put aside.
    g_post_processors.list = g_lists.current;
    clear_current_list();
    pop_list();
    g_post_processors.file_path = (folder_ / PP_FILE_NAME).string();
    ASSERT_EQ(save_post_processor_file(g_post_processors.file_path, g_post_processors.list.first), 0);
    // A failed assertion here ends SetUp, and gtest then skips the test body, so the tests may
    // index original_[0] and original_[1] without checking its size.
    ASSERT_TRUE(read_formats(g_post_processors.file_path, &original_));
    g_post_processors.changed = false;
    g_post_processors.read_in_part = false;
    g_job_settings = JobSettings{};
    g_job_settings.post_processor_number = 1;
    // Set to a nonzero value so that the tests expecting 0 afterwards show that the page cleared
    // it.
    g_job_settings.nc_state = 0x40;
  }
  void TearDown() override {
    QueuedUser::stop();
    reset_store_host();
    while (g_popups.current != nullptr) close_top_popup();
    free_post_processors();
    g_job_settings = JobSettings{};
    FormTest::TearDown();
  }

  // The names in memory, in list order; saved() gives what the file holds, and the two are checked
  // separately.
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const TextLine* e = g_post_processors.list.first; e != nullptr; e = e->next) out.push_back(e->text);
    return out;
  }
  // A failed read is reported without stopping the test, and the result may then be short. Callers
  // therefore assert the size before they index it.
  std::vector<StoredFormat> saved() const {
    std::vector<StoredFormat> formats;
    EXPECT_TRUE(read_formats(g_post_processors.file_path, &formats));
    return formats;
  }

  std::filesystem::path folder_;
  std::vector<StoredFormat> original_;
};

TEST_F(PostPageTest, APickBecomesTheJobsFormatAndChangesTheJob) {
  std::string opened_on;
  // The steps are queued before the page is called and run while it waits for input. They capture
  // locals by reference, so those locals must outlive the call to post_processor_page().
  when(list_open, [&] {
    opened_on = g_lists.cursor_line != nullptr ? g_lists.cursor_line->text : "";
    headless_inject_keystroke(VK_DOWN, 0);
  });
  press(VK_RETURN);
  TextLine* entry = post_processor_page();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(opened_on, "Alpha");
  EXPECT_EQ(entry->text, "Beta");
  EXPECT_EQ(g_job_settings.post_processor_number, 2);
  EXPECT_EQ(g_job_settings.post_processor, entry);
  EXPECT_NE(g_job_settings.job_changed & JOB_CHANGED, 0);
  EXPECT_EQ(g_job_settings.nc_state, 0);
  // The blank entry for a new format is gone and nothing was edited: the file stands.
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_FALSE(g_post_processors.changed);
}

TEST_F(PostPageTest, TheDialogEditsLineNumbersAndOnlyThatByteChangesInTheFile) {
  when(list_open, [] { headless_inject_keystroke(VK_RIGHT, 0); });
  // This Down waits until the dialog is running; with the three queued after it the cursor goes
  // four rows down from where the dialog opens.
  when(dialog_open, [] { headless_inject_keystroke(VK_DOWN, 0); });
  press(VK_DOWN);
  press(VK_DOWN);
  press(VK_DOWN);  // line numbers
  type("y");
  press(VK_ESCAPE);  // leaves the dialog
  when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });  // and the page
  post_processor_page();
  const std::vector<StoredFormat> formats = saved();
  ASSERT_EQ(formats.size(), 2u);
  // The expected record is the original with byte 3 set to 1, so a change to one of the other 75
  // bytes fails the comparison too.
  std::vector<uint8_t> expected = original_[0].record;
  expected[3] = 1;
  EXPECT_EQ(formats[0].record, expected);
  EXPECT_EQ(formats[0].sections, original_[0].sections);
  EXPECT_EQ(formats[1].record, original_[1].record);
  // The job keeps its format, whose program must be made again; the drawing is unchanged.
  EXPECT_EQ(g_job_settings.post_processor_number, 1);
  EXPECT_EQ(g_job_settings.nc_state, 0);
  EXPECT_EQ(g_job_settings.job_changed & JOB_CHANGED, 0);
}

TEST_F(PostPageTest, DelAsksAndTheFileIsWrittenWithoutTheFormat) {
  when(list_open, [] { headless_inject_keystroke(VK_DELETE, 0); });
  // The first Del is answered with no and the second with yes, so just one of the two may remove a
  // format: Alpha goes and Beta stays.
  type("n");
  when(list_open, [] { headless_inject_keystroke(VK_DELETE, 0); });
  type("y");
  when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
  post_processor_page();
  EXPECT_NE(g_message_box.last_text.find(POST_DELETE_QUESTION), std::string::npos);
  // The question names the format the cursor was on.
  EXPECT_NE(g_message_box.last_text.find("Alpha"), std::string::npos) << g_message_box.last_text;
  EXPECT_EQ(names(), std::vector<std::string>{"Beta"});
  const std::vector<StoredFormat> formats = saved();
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0].name, "Beta");
  EXPECT_EQ(formats[0].number, 2);
  // The job's format went: the first one left is the job's now.
  EXPECT_EQ(g_job_settings.post_processor_number, 2);
}

// While the list waits for a key, the cursor bar stands over the entry the key will act on, and
// follows it down.
TEST_F(PostPageTest, TheCursorBarMarksTheEntryTheKeysActOn) {
  // The defaults differ within each pair (-1 against -2), so a look that never ran fails the
  // comparisons instead of passing as equal.
  struct Seen {
    int caret_row = -1, cursor_row = -2, caret_column = -1, left_column = -2;
    bool shown = false;
  };
  Seen seen[2];
  const auto look = [](Seen* s) {
    const TextWindow* w = g_windows.active;
    s->caret_row = g_caret.row;
    s->caret_column = g_caret.column;
    // The window's cursor row counts from its top row while the caret's is compared as a screen
    // row, so the two are added: top row 5 and cursor row 1 give 6.
    s->cursor_row = w->top_row + w->cursor_row;
    s->left_column = w->left_column;
    s->shown = g_caret.state != CARET_IDLE;
  };
  // The look comes before the key is injected, so it sees the screen as it stands while the list
  // waits.
  when(list_open, [&] {
    look(&seen[0]);
    headless_inject_keystroke(VK_DOWN, 0);
  });
  when(list_open, [&] {
    look(&seen[1]);
    headless_inject_keystroke(VK_ESCAPE, 0);
  });
  post_processor_page();
  for (const Seen& s : seen) {
    EXPECT_TRUE(s.shown);
    EXPECT_EQ(s.caret_row, s.cursor_row);
    EXPECT_EQ(s.caret_column, s.left_column);
  }
  EXPECT_EQ(seen[1].caret_row, seen[0].caret_row + 1);
}

TEST_F(PostPageTest, DeletingEveryFormatLeavesABlankOneAndThenTheDefault) {
  // Stays -1 if the last step never runs.
  int blank_lines = -1;
  when(list_open, [] { headless_inject_keystroke(VK_DELETE, 0); });
  type("y");
  when(list_open, [] { headless_inject_keystroke(VK_DELETE, 0); });
  type("y");
  when(list_open, [&] {
    blank_lines = 0;
    for (const TextLine* e = g_lists.current.first; e != nullptr; e = e->next)
      blank_lines += e->text.empty() ? 1 : 0;
    // An empty list gives 0 - 1 = -1 and a list with one blank entry gives 1 - 0 = 1, so a list
    // with no entry cannot be mistaken for one with a blank entry.
    blank_lines -= g_lists.current.first == nullptr ? 1 : 0;
    headless_inject_keystroke(VK_ESCAPE, 0);
  });
  post_processor_page();
  EXPECT_EQ(blank_lines, 1);
  EXPECT_EQ(names(), std::vector<std::string>{PP_DEFAULT_NAME});
  const std::vector<StoredFormat> formats = saved();
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0].name, PP_DEFAULT_NAME);
}

TEST_F(PostPageTest, EnterOnTheBlankEntryIsRefusedAndANamelessFormatIsNeverWritten) {
  // The list shows Alpha, Beta and the blank entry, so two Downs are enough to reach the blank one
  // even from the top.
  when(list_open, [] { headless_inject_keystroke(VK_END, 0); });
  press(VK_DOWN);
  press(VK_DOWN);
  press(VK_RETURN);  // the blank entry: message 10100
  press(VK_SPACE);   // the box waits for a key
  // The refused Enter leaves the page open, so the script goes on from the list, with the cursor
  // still on the blank entry.
  when(list_open, [] { headless_inject_keystroke(VK_RIGHT, 0); });
  press(VK_DOWN);  // a definition is edited but never named
  type("y");
  press(VK_ESCAPE);
  when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
  // Leaving with Esc returns the format the job already had, number 1, and not the entry the
  // cursor was on.
  EXPECT_EQ(post_processor_page(), find_post_processor(1));
  EXPECT_NE(g_message_box.last_text.find("no name"), std::string::npos);
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(saved().size(), 2u);
}

TEST_F(PostPageTest, PgDnGoesOnWithTheNextFormatsDialog) {
  PostProcessorDef* beta = post_processor_def(g_post_processors.list.last);
  // Changed in memory only, after SetUp wrote the file. Byte 1 of the saved record holds this
  // mode, and the check at the end expects the plain absolute value there, not the marked one.
  beta->coordinate_mode = PP_COORDS_MARKED_ABSOLUTE;
  std::string second_name;
  when(list_open, [] { headless_inject_keystroke(VK_RIGHT, 0); });
  when(dialog_open, [] { headless_inject_keystroke(VK_NEXT, 0); });
  when(dialog_open, [&] {
    second_name = g_post_page.name;
    headless_inject_keystroke(VK_ESCAPE, 0);
  });
  when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
  post_processor_page();
  EXPECT_EQ(second_name, "Beta");
  const std::vector<StoredFormat> formats = saved();
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[1].record[1], PP_COORDS_ABSOLUTE);
}

TEST_F(PostPageTest, AFileReadInPartIsKeptAsBackupAndTheUserToldOnce) {
  // Taken before the page can write, as the backup must match the file from before the first save.
  const std::string before = read_file_bytes(g_post_processors.file_path);
  // Set once, outside the loop: the second round gets no notice because of what the first round
  // left behind, not because the test cleared the flag.
  g_post_processors.read_in_part = true;
  for (int round = 0; round < 2; ++round) {
    when(list_open, [] { headless_inject_keystroke(VK_DELETE, 0); });
    type("y");
    when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
    if (round == 0) press(VK_RETURN);  // the notice, the first time only
    // Clears the text left by the previous round, so the check below sees only what this call of
    // the page showed.
    reset_message_box();
    post_processor_page();
    // Comparing two truth values covers both rounds: the notice must appear in round 0 and must be
    // absent in round 1.
    EXPECT_EQ(g_message_box.last_text.find("only in part") != std::string::npos, round == 0);
    if (round == 0) {
      std::string backup = g_post_processors.file_path;
      backup += ".BAK";
      EXPECT_EQ(read_file_bytes(backup), before);
    }
  }
}

// The list operations themselves.
TEST_F(PostPageTest, TheListKeepsOneBlankEntryWithTheSmallestFreeNumber) {
  push_list();
  // The list functions work on the current list, so the formats are made current for the calls and
  // handed back afterwards.
  g_lists.current = g_post_processors.list;
  TextLine* blank = keep_blank_post_entry();
  ASSERT_NE(blank, nullptr);
  // Alpha and Beta hold 1 and 2, so 3 is the smallest number left.
  EXPECT_EQ(blank->id, 3);
  EXPECT_EQ(keep_blank_post_entry(), nullptr);
  // A name that starts with the byte 1 counts as unnamed. The hex escape ends before `h`, which is
  // no hex digit; a word starting with a to f would be drawn into the escape.
  set_line_text("\x01hidden", g_lists.current.first);
  // Two go: the blank entry and Alpha, whose name was just replaced.
  EXPECT_EQ(remove_unnamed_post_processors(), 2);
  // The removal took the first entry, so the list must be copied back; the old copy would still
  // point at the removed one.
  g_post_processors.list = g_lists.current;
  clear_current_list();
  pop_list();
  EXPECT_EQ(names(), std::vector<std::string>{"Beta"});
}

}  // namespace

namespace {

// Ctrl+F1 on a code row explains that section and its placeholders in a box.
TEST_F(PostPageTest, TheHelpKeyOnACodeRowExplainsItsSection) {
  struct Case {
    int downs;  // from the name row
    const char* says;
  };
  const Case cases[] = {{11, "STARTing code"}, {12, "Finished-With-Line code"},
                        {14, "TOOL CHANGE code"}, {16, "RESET-After-Line code"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // Emptied for each case so that the text of the case before cannot satisfy the check.
    g_message_box.last_text.clear();
    when(list_open, [] { headless_inject_keystroke(VK_RIGHT, 0); });
    when(dialog_open, [] { headless_inject_keystroke(VK_DOWN, 0); });
    // Starts at 1 because the step above already sends the first Down: for 11 rows the loop adds
    // 10.
    for (int k = 1; k < c.downs; ++k) press(VK_DOWN);
    press(VK_F1, WINDOW_MOD_CTRL);
    press(VK_RETURN);  // the box
    press(VK_ESCAPE);  // the dialog
    when(list_open, [] { headless_inject_keystroke(VK_ESCAPE, 0); });
    post_processor_page();
    EXPECT_NE(g_message_box.last_text.find(c.says), std::string::npos) << g_message_box.last_text;
  }
}

}  // namespace

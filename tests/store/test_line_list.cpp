/*
 * Exercises the store of text lines, a doubly linked list whose ends, cursor line, marked block,
 * stack, slots and sort settings all live in the global g_lists. A test builds the current list
 * from plain texts, runs one operation, and reads the chain back in both directions so that a
 * broken link shows as well as a wrong order. Building again forgets the earlier list without
 * freeing it, which is how a test gets a second chain: it must save that chain's ends first and
 * free it itself. Many tests run a table of cases and free the list after each one. The compare
 * hooks are also tried on single lines outside any list.
 */
#include "store/line_list.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "store/line_fold.h"
#include "tests/support/failing_allocation.h"

namespace {

using Texts = std::vector<std::string>;

// Every test starts from an empty store and frees what it leaves in the current list.
class LineListTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_list_store(); }
  // Frees the lines while g_lists.current still leads to them and resets the store after that.
  // Side chains, slots and stacked lists are not freed here, so a test that makes them has to free
  // them.
  void TearDown() override {
    free_current_list();
    reset_list_store();
  }
};

// Makes a fresh current list of the texts (the previous current list is forgotten, not freed).
void build(const Texts& texts) {
  clear_current_list();
  // A failed ASSERT returns from this helper only. The calling test goes on with a shorter list,
  // and its own expectations then fail too.
  for (const std::string& t : texts) ASSERT_NE(append_line(t.c_str()), nullptr);
}

// Texts of the chain from `line` on, after checking that every prev link mirrors a next link.
Texts chain_texts(const TextLine* line) {
  Texts out;
  // The first line is compared with its own prev, so a chain may be read from its middle without a
  // false report. From the second line on, prev has to be the line just visited.
  const TextLine* prev = line != nullptr ? line->prev : nullptr;
  for (; line != nullptr; line = line->next) {
    EXPECT_EQ(line->prev, prev) << "broken prev link at \"" << line->text << "\"";
    // text_length is a stored copy of the text's size, so each operation that changes a text must
    // keep the two in step.
    EXPECT_EQ(line->text_length, static_cast<int16_t>(line->text.size()));
    out.push_back(line->text);
    prev = line;
  }
  return out;
}

// Texts of the current list, checked both ways and against its ends.
Texts current_texts() {
  const LineList& c = g_lists.current;
  // An empty list has both ends null; one null end alone is an error.
  if (c.first == nullptr) {
    EXPECT_EQ(c.last, nullptr);
    return {};
  }
  // The true ends have nothing beyond them. This catches an operation that links a line in front
  // of first or behind last without moving that end.
  EXPECT_EQ(c.first->prev, nullptr);
  EXPECT_NE(c.last, nullptr);
  // EXPECT_NE does not stop the function, so a null last has to leave here before it is
  // dereferenced.
  if (c.last == nullptr) return {};
  EXPECT_EQ(c.last->next, nullptr);
  // Read once by next from first and once by prev from last. Equal results mean that both ends
  // belong to the same chain and that no line is reachable one way only.
  Texts forward = chain_texts(c.first);
  Texts backward;
  for (const TextLine* line = c.last; line != nullptr; line = line->prev)
    backward.insert(backward.begin(), line->text);
  EXPECT_EQ(forward, backward) << "the list reads differently from its last line";
  return forward;
}

// Gives a case without a name something to show in a trace: a list of a and b prints as [a][b],
// and an empty list prints as nothing.
std::string describe(const Texts& texts) {
  std::string out;
  for (const std::string& t : texts) out += "[" + t + "]";
  return out;
}

// A line's text, or "(none)" for no line, so that expectations read the same either way.
std::string text_of(const TextLine* line) { return line != nullptr ? line->text : "(none)"; }
// The overload for plain text lets a table hold null for "no line"; both overloads then give the
// same "(none)" and can be compared directly.
std::string text_of(const char* text) { return text != nullptr ? text : "(none)"; }

// Compare hooks are judged by sign alone, so a hook may return any positive or negative amount: 7
// becomes 1 and -3 becomes -1.
int sign(int v) { return (v > 0) - (v < 0); }

// ---- Creating lines -----------------------------------------------------------------------------

TEST_F(LineListTest, AppendBuildsListInOrderWithZeroedFields) {
  TextLine* a = append_line("alpha");
  // A null text makes an empty line, the same as "", while the extra bytes are still stored.
  TextLine* b = append_line(nullptr, LineExtra{1, 2, 3});
  TextLine* c = append_line("");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(current_texts(), (Texts{"alpha", "", ""}));
  EXPECT_EQ(g_lists.current.first, a);
  EXPECT_EQ(g_lists.current.last, c);
  EXPECT_EQ(a->text_length, 5);
  EXPECT_EQ(b->extra, (LineExtra{1, 2, 3}));
  for (const TextLine* line : {a, b, c}) {
    EXPECT_EQ(line->id, 0);
    EXPECT_EQ(line->kind, 0);
    EXPECT_EQ(line->state, 0);
    for (uint8_t byte : line->attributes) EXPECT_EQ(byte, 0);
  }
  EXPECT_EQ(b->text.c_str()[0], '\0');
}

TEST_F(LineListTest, InsertPlacesLineAndCopiesNeighbourAttributes) {
  struct Case {
    const char* name;
    Texts list;
    // An index and not a pointer, because the lines do not exist until the case's list has been
    // built.
    int after;  // index of the line to insert after; -1 for null
    Texts expected;
    bool copies;  // the new line takes after's attributes and low kind bits
  };
  const Case cases[] = {
      {"null after, empty list", {}, -1, {"new"}, false},
      {"null after, new head", {"a", "b"}, -1, {"new", "a", "b"}, false},
      {"after the middle", {"a", "b", "c"}, 1, {"a", "b", "new", "c"}, true},
      {"after the last line", {"a", "b"}, 1, {"a", "b", "new"}, true},
      {"after the only line", {"a"}, 0, {"a", "new"}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    build(k.list);
    TextLine* after = k.after < 0 ? nullptr : nth_line(k.after);
    for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next) {
      // Every line gets telling values in all the fields, so whichever neighbour is copied from, a
      // field that should have stayed zero shows up.
      line->kind = 0xF7;
      for (int i = 0; i < 16; ++i) line->attributes[i] = static_cast<uint8_t>(0x10 + i);
      line->id = 9;
      line->state = 0x21;
    }
    TextLine* line = insert_line("new", {}, after);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(current_texts(), k.expected);
    // Id and state belong to the neighbour alone: its 9 and 0x21 must not turn up in the new line.
    EXPECT_EQ(line->id, 0);
    EXPECT_EQ(line->state, 0);
    // Of the neighbour's 0xF7 only 0x07 is handed on, so the flags in the upper four bits do not
    // spread to a line inserted behind it.
    EXPECT_EQ(line->kind, k.copies ? 0x07 : 0);
    for (int i = 0; i < 16; ++i) {
      // Bytes 0 to 13 are copied and 14 and 15 start at zero, so 0x1D is the last value carried
      // over. The key in bytes 8 to 11 lies inside the copied part, so a line inserted after
      // another starts with that line's key.
      const uint8_t want = (k.copies && i < 14) ? static_cast<uint8_t>(0x10 + i) : 0;
      EXPECT_EQ(line->attributes[i], want) << "attribute byte " << i;
    }
    free_current_list();
  }
}

TEST_F(LineListTest, TextsOverSixteenBitsAreRefusedNotCut) {
  build({"a"});
  // The two texts lie on either side of the limit: LINE_TEXT_MAX characters are accepted and one
  // more is refused.
  const std::string longest(LINE_TEXT_MAX, 'x');
  const std::string too_long(LINE_TEXT_MAX + 1, 'x');
  EXPECT_EQ(append_line(too_long.c_str()), nullptr);
  EXPECT_EQ(insert_line(too_long.c_str(), {}, g_lists.current.first), nullptr);
  EXPECT_EQ(current_texts(), Texts{"a"});

  TextLine* line = append_line(longest.c_str());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text_length, LINE_TEXT_MAX);

  TextLine* first = g_lists.current.first;
  // Append and insert refuse with null, but set_line_text returns the line it was given. A caller
  // cannot tell a refusal from the result alone; the unchanged text shows it.
  EXPECT_EQ(set_line_text(too_long.c_str(), first), first);
  EXPECT_EQ(first->text, "a");
  EXPECT_EQ(first->text_length, 1);
}

// ---- Re-texting ---------------------------------------------------------------------------------

TEST_F(LineListTest, SetLineTextKeepsEveryReferenceValid) {
  build({"only"});
  TextLine* line = g_lists.current.first;
  g_lists.cursor_line = line;
  g_lists.block_start = line;
  g_lists.block_end = line;
  // The checks use the returned pointer, not the one passed in, so callers should do the same.
  // With a single line, both list ends, the cursor and both block ends all refer to it at once.
  TextLine* result = set_line_text("a much longer text than before", line);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(g_lists.current.first, result);
  EXPECT_EQ(g_lists.current.last, result);
  EXPECT_EQ(g_lists.cursor_line, result);
  EXPECT_EQ(g_lists.block_start, result);
  EXPECT_EQ(g_lists.block_end, result);
  EXPECT_EQ(current_texts(), Texts{"a much longer text than before"});
}

TEST_F(LineListTest, SetLineTextFromItsOwnText) {
  build({"before", "hello world", "after"});
  TextLine* line = nth_line(1);
  // The new text points into the line's own buffer: skipping the 6 characters of "hello " leaves
  // "world". The text must therefore be taken over before the old one is released or overwritten.
  set_line_text(line->text.c_str() + 6, line);
  EXPECT_EQ(current_texts(), (Texts{"before", "world", "after"}));
  set_line_text(line->text.c_str(), line);
  EXPECT_EQ(line->text, "world");
  // Null empties the line; the line itself stays in the list.
  set_line_text(nullptr, line);
  EXPECT_EQ(line->text, "");
  EXPECT_EQ(line->text_length, 0);
}

// ---- Deleting -----------------------------------------------------------------------------------

TEST_F(LineListTest, DeleteMovesCursorAndFixesEnds) {
  struct Case {
    const char* name;
    Texts list;
    int deleted;
    Texts expected;
    // The result and the cursor differ at the tail: nothing follows the deleted line, so the
    // result is null, yet the cursor falls back to the line before it. Both are null only when the
    // list becomes empty.
    const char* successor;  // text of the result, null for none
    const char* cursor;     // text of the cursor line afterwards, null for none
  };
  const Case cases[] = {
      {"middle", {"a", "b", "c"}, 1, {"a", "c"}, "c", "c"},
      {"head", {"a", "b", "c"}, 0, {"b", "c"}, "b", "b"},
      {"tail", {"a", "b", "c"}, 2, {"a", "b"}, nullptr, "b"},
      {"only line", {"a"}, 0, {}, nullptr, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    build(k.list);
    TextLine* victim = nth_line(k.deleted);
    g_lists.cursor_line = victim;
    TextLine* successor = delete_line(victim);
    EXPECT_EQ(current_texts(), k.expected);
    EXPECT_EQ(text_of(successor), text_of(k.successor));
    EXPECT_EQ(text_of(g_lists.cursor_line), text_of(k.cursor));
    free_current_list();
  }
}

TEST_F(LineListTest, DeleteLeavesOtherCursorAlone) {
  build({"a", "b", "c"});
  // The cursor is moved only when its own line is deleted; here it stands on a and b goes.
  g_lists.cursor_line = nth_line(0);
  delete_line(nth_line(1));
  EXPECT_EQ(g_lists.cursor_line, g_lists.current.first);
}

TEST_F(LineListTest, DeletedBlockEndIsForgottenNotLeftDangling) {
  build({"a", "b", "c", "d"});
  TextLine* start = nth_line(1);
  TextLine* end = nth_line(2);
  g_lists.block_start = start;
  g_lists.block_end = end;
  // A block end is set to null, not moved to a neighbour as the cursor is. The other end keeps its
  // line until that one is deleted as well, so code must expect a block with just one end.
  delete_line(start);
  EXPECT_EQ(g_lists.block_start, nullptr);
  EXPECT_EQ(g_lists.block_end, end);
  delete_line(end);
  EXPECT_EQ(g_lists.block_end, nullptr);
  EXPECT_EQ(current_texts(), (Texts{"a", "d"}));
}

TEST_F(LineListTest, DeleteLineOrLastReturnsNewTail) {
  build({"a", "b", "c"});
  // Deleting c leaves nothing behind it, so the new tail b is returned. Deleting a then returns
  // its successor, b again, and deleting b empties the list and returns null.
  TextLine* result = delete_line_or_last(g_lists.current.last);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result, g_lists.current.last);
  EXPECT_EQ(result->text, "b");
  result = delete_line_or_last(g_lists.current.first);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->text, "b");
  EXPECT_EQ(delete_line_or_last(g_lists.current.first), nullptr);
  EXPECT_EQ(current_texts(), Texts{});
}

TEST_F(LineListTest, FreeListFromAnyLineFreesTheWholeChain) {
  build({"a", "b", "c", "d"});
  // Starts at the third line, so the lines before it have to be found through prev. As the chain
  // is the current list, both of its ends are cleared too.
  free_list(nth_line(2));
  EXPECT_EQ(g_lists.current.first, nullptr);
  EXPECT_EQ(g_lists.current.last, nullptr);

  // A chain that is not the current list leaves the current list alone.
  build({"x", "y"});
  // The ends are copied before the next build forgets them; without the copy nothing would lead to
  // x and y any more.
  LineList other = g_lists.current;
  build({"kept"});
  free_list(other.last);
  EXPECT_EQ(current_texts(), Texts{"kept"});
}

// Lines live in blocks of nodes and a freed node is taken again: a long list spans many
// blocks, frees among its lines and new lines in their nodes leave every line whole, and the
// live count follows (it is what finds a list left unfreed, as the nodes stay reachable).
TEST_F(LineListTest, LinesAcrossManyBlocksStayWholeAsNodesAreFreedAndTakenAgain) {
  // Counts are compared with this starting value, so lines that were alive before the test do not
  // disturb it.
  const int64_t live_before = count_live_lines();
  Texts expected;
  clear_current_list();
  for (int i = 0; i < 5000; ++i) {
    // Text lengths vary by 0 to 39 characters and extra blocks by 0 to 6 bytes, so a mix-up
    // between neighbouring nodes shows in the contents.
    const std::string text = "line " + std::to_string(i) + std::string(i % 40, '#');
    TextLine* line = append_line(text.c_str(), LineExtra(i % 7, static_cast<uint8_t>(i)));
    ASSERT_NE(line, nullptr);
    line->id = static_cast<int16_t>(i);
    expected.push_back(text);
  }
  EXPECT_EQ(count_live_lines() - live_before, 5000);
  // Every third line freed, then as many again made at the end, in the freed nodes.
  int position = 0;
  // delete_line returns the next line, so the walk continues without touching the freed one.
  // Position counts the lines of the original list, whether they are freed or kept.
  for (TextLine* line = g_lists.current.first; line != nullptr; ++position)
    line = position % 3 == 0 ? delete_line(line) : line->next;
  Texts kept;
  for (size_t i = 0; i < expected.size(); ++i)
    if (i % 3 != 0) kept.push_back(expected[i]);
  // Positions 0, 3, ... 4998 make 1667 freed lines, so 3333 remain and the same number is added
  // again to return to 5000.
  for (int i = 0; i < 1667; ++i) {
    kept.push_back("again " + std::to_string(i));
    ASSERT_NE(append_line(kept.back().c_str()), nullptr);
  }
  EXPECT_EQ(count_live_lines() - live_before, static_cast<int64_t>(kept.size()));
  ASSERT_EQ(current_texts(), kept);
  position = 0;
  // Stops after the 3333 survivors, since the lines appended afterwards were given neither extra
  // bytes nor an id.
  for (const TextLine* line = g_lists.current.first; position < 3333; line = line->next) {
    // Two lines survive from every three. Position 0 gives 1, position 1 gives 2, position 2 gives
    // 4 and position 3 gives 5; the last one, 3332, gives 4999.
    const int i = position / 2 * 3 + 1 + position % 2;  // the kept lines' first positions
    EXPECT_EQ(line->extra, LineExtra(i % 7, static_cast<uint8_t>(i))) << line->text;
    EXPECT_EQ(line->id, i) << line->text;
    ++position;
  }
  free_current_list();
  EXPECT_EQ(count_live_lines(), live_before);
}

// Under the address sanitizer a freed line's node is poisoned, as a freed heap block is, so that
// a line read after delete_line is reported; the node taken again is whole to its new line.
TEST_F(LineListTest, AFreedLinesNodeIsPoisonedUntilTakenAgain) {
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature) && __has_feature(address_sanitizer)
  build({"a", "b"});
  TextLine* freed = g_lists.current.first;
  delete_line(freed);
  EXPECT_TRUE(__asan_address_is_poisoned(&freed->text));
  EXPECT_TRUE(__asan_address_is_poisoned(&freed->id));
  TextLine* again = append_line("c");
  // Reuse is last in, first out. The test depends on it: only when the same node comes back does
  // the next check prove that its poison was lifted.
  ASSERT_EQ(again, freed);  // the last freed node is the first taken
  // Null means that no byte of the whole node is still poisoned, so every field can be used and
  // not just the two tested above.
  EXPECT_EQ(__asan_region_is_poisoned(again, sizeof(TextLine)), nullptr);
  EXPECT_EQ(current_texts(), (Texts{"b", "c"}));
#else
  GTEST_SKIP() << "the poisoning is seen only under the address sanitizer";
#endif
}

// A line freed twice would go to two new lines and join two lists into one (a form's list freed
// by a caller that no longer owned it, then by its window, corrupted every list made after it):
// the second free ends the program with a word, as the heap the nodes came from before did,
// whatever reached the freed line.
TEST_F(LineListTest, ALineFreedTwiceEndsTheProgramWithAWord) {
  // In this style the test program is started anew for the dying statement, so the child does not
  // inherit threads or locks in an unknown state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* how;
    // A plain function pointer is enough because the lambdas below capture nothing; each builds
    // its own list in the process that is to die.
    void (*free_twice)();
  };
  const Case cases[] = {
      {"a line deleted twice",
       [] {
         build({"a", "b", "c"});
         // The tail is used, and the pointer is kept from before the first delete, as nothing in
         // the list leads to the line afterwards.
         TextLine* line = nth_line(2);
         delete_line(line);
         delete_line(line);
       }},
      {"a list freed from its first line and again from its last",
       [] {
         build({"a", "b", "c"});
         // The ends are copied because freeing the current list clears them in g_lists; the second
         // call needs the old last pointer.
         const LineList list = g_lists.current;
         free_list(list.first);
         free_list(list.last);
       }},
  };
  for (const Case& c : cases)
    EXPECT_DEATH(c.free_twice(), "a line was freed twice") << c.how;
}

TEST_F(LineListTest, DeletingPlaceholderFreesItsDetachedRun) {
  build({"run 1", "run 2", "run 3"});
  // Holds the run's ends while the next build makes the list in which the placeholder will stand.
  const LineList run = g_lists.current;
  build({"before", "after"});
  FoldRecord record{};
  record.fold_slot = 0;
  // Each line counts its text and one byte more: three times 5 + 1 makes 18.
  record.byte_count = 18;
  record.first_line = run.first;
  record.last_line = run.last;
  TextLine* placeholder = insert_line("\xfe", make_line_extra(record), g_lists.current.first);
  ASSERT_NE(placeholder, nullptr);
  // Set after the insertion, because insert_line gives the new line its kind. From here on the
  // line owns the run through its record, so the test must not free the run itself.
  placeholder->kind = LINE_KIND_PLACEHOLDER;
  delete_line(placeholder);  // the run's three lines go with it (a leak check sees the rest)
  EXPECT_EQ(current_texts(), (Texts{"before", "after"}));
}

TEST_F(LineListTest, DeleteCheckedLines) {
  struct Case {
    Texts list;
    // Indexes of the lines to check. The cases cover both ends, neighbours in the middle, all
    // lines and none, where removing a line while walking is most likely to go wrong.
    std::vector<int> checked;
    Texts expected;
  };
  const Case cases[] = {
      {{}, {}, {}},
      {{"a"}, {0}, {}},
      {{"a", "b", "c", "d"}, {0, 3}, {"b", "c"}},
      {{"a", "b", "c", "d"}, {1, 2}, {"a", "d"}},
      {{"a", "b", "c"}, {0, 1, 2}, {}},
      {{"a", "b"}, {}, {"a", "b"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(describe(k.list));
    build(k.list);
    // The redraw bit is set along with the check mark, so the functions must test the one bit and
    // not compare the whole state.
    for (int i : k.checked) nth_line(i)->state = LINE_STATE_CHECKED | LINE_STATE_REDRAW;
    EXPECT_EQ(count_checked_lines(), static_cast<int32_t>(k.checked.size()));
    // any_line_checked answers 0 or 1 whatever the number of checked lines, while the count and
    // the delete both give that number.
    EXPECT_EQ(any_line_checked(), k.checked.empty() ? 0 : 1);
    EXPECT_EQ(delete_checked_lines(), static_cast<int32_t>(k.checked.size()));
    EXPECT_EQ(current_texts(), k.expected);
    free_current_list();
  }
}

TEST_F(LineListTest, ClearLineStates) {
  build({"a", "b"});
  nth_line(0)->state = 0xFF;
  nth_line(1)->state = LINE_STATE_CHECKED;
  clear_line_states();
  EXPECT_EQ(nth_line(0)->state, 0);
  EXPECT_EQ(nth_line(1)->state, 0);
  EXPECT_EQ(any_line_checked(), 0);
}

// ---- List stack and slots -----------------------------------------------------------------------

TEST_F(LineListTest, StackRestoresEveryPushEvenBeyondEleven) {
  // Twelve lists of one line each; the twelfth push must not be lost.
  std::vector<LineList> lists;
  for (int i = 0; i < 12; ++i) {
    build({"list " + std::to_string(i)});
    lists.push_back(g_lists.current);
    // The result is the new depth of the stack, from 1 to 12.
    EXPECT_EQ(push_list(), i + 1);
    EXPECT_EQ(g_lists.current.first, lists.back().first) << "push keeps the list current";
  }
  // Forgets the current list, so the first pop has to bring the twelfth list back and cannot pass
  // just because it was still current.
  clear_current_list();
  for (int i = 11; i >= 0; --i) {
    ASSERT_EQ(pop_list(), 1) << "pop " << i;
    EXPECT_EQ(g_lists.current.first, lists[i].first);
    EXPECT_EQ(g_lists.current.last, lists[i].last);
  }
  LineList before = g_lists.current;
  // The thirteenth pop finds nothing, returns 0 and leaves the list restored by the last
  // successful pop in place.
  EXPECT_EQ(pop_list(), 0);
  EXPECT_EQ(g_lists.current.first, before.first);
  // Push and pop handle only the ends of a list, so the lines are still the test's to free. The
  // current list is then cleared, as it points to freed lines and TearDown would free them again.
  for (const LineList& list : lists) free_list(list.first);
  clear_current_list();
}

TEST_F(LineListTest, PopOfEmptyStackChangesNothing) {
  build({"a"});
  TextLine* first = g_lists.current.first;
  EXPECT_EQ(pop_list(), 0);
  EXPECT_EQ(g_lists.current.first, first);
  EXPECT_EQ(g_lists.current.last, first);
}

TEST_F(LineListTest, SlotsOutsideRangeAreRefused) {
  struct Case {
    int slot;
    int result;
  };
  // Valid slots are 0 to 15. The cases take the nearest number beyond each end, and INT_MIN for a
  // number far outside.
  const Case cases[] = {{-1, 0}, {16, 0}, {INT_MIN, 0}, {0, 1}, {LIST_SLOT_TOOLS, 1}, {15, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.slot);
    reset_list_store();
    build({"in slot"});
    const LineList list = g_lists.current;
    EXPECT_EQ(save_list_slot(k.slot), k.result);
    for (int n = 0; n < LIST_SLOT_COUNT; ++n) {
      const bool holds = k.result == 1 && n == k.slot;
      // Every slot is looked at, so a refused number that was written into some other slot is
      // found too. A slot holds the very same lines, not a copy of them.
      EXPECT_EQ(g_lists.slots[n].first, holds ? list.first : nullptr) << "slot " << n;
    }
    clear_current_list();
    EXPECT_EQ(load_list_slot(k.slot), k.result);
    // The current list was cleared just before, so after a refused load it must still be empty.
    EXPECT_EQ(g_lists.current.first, k.result ? list.first : nullptr);
    // Slot and current list may both point at these lines; they are freed once, through the saved
    // ends, and the current list is then forgotten.
    free_list(list.first);
    clear_current_list();
  }
}

// ---- Ends, counts and look-ups ------------------------------------------------------------------

TEST_F(LineListTest, FixEndsWalkStalePointersToTheTrueEnds) {
  EXPECT_EQ(fix_list_first(), nullptr);
  EXPECT_EQ(fix_list_last(), nullptr);
  build({"a", "b", "c", "d"});
  // The true ends are noted before the stored ones are spoiled, as they are the answer to compare
  // with.
  TextLine* a = nth_line(0);
  TextLine* d = nth_line(3);
  // With first moved inward to c, the way back to a leads through the prev links.
  g_lists.current.first = nth_line(2);
  g_lists.current.last = nth_line(1);
  EXPECT_EQ(fix_list_first(), a);
  EXPECT_EQ(fix_list_last(), d);
  EXPECT_EQ(g_lists.current.first, a);
  EXPECT_EQ(g_lists.current.last, d);
  // One end known is enough.
  g_lists.current.first = nullptr;
  // With first null, the search has to set out from last and walk back to a.
  EXPECT_EQ(fix_list_first(), a);
}

TEST_F(LineListTest, CountsAndNthLine) {
  struct Case {
    Texts list;
  };
  const Case cases[] = {{{}}, {{"one"}}, {{"a", "b", "c", "d", "e"}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(describe(k.list));
    build(k.list);
    const int32_t n = static_cast<int32_t>(k.list.size());
    EXPECT_EQ(count_current_lines(), n);
    EXPECT_EQ(count_lines_from(g_lists.current.first), n);
    EXPECT_EQ(count_visible_lines(), n);
    // Indexes run from 0 to n - 1; -1 and n give null. For the empty list this makes 0 a refused
    // index too.
    EXPECT_EQ(nth_line(-1), nullptr);
    EXPECT_EQ(nth_line(n), nullptr);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_NE(nth_line(i), nullptr);
      EXPECT_EQ(nth_line(i)->text, k.list[i]);
      // The count includes the line it starts from: in a list of five, index 0 gives 5 and index 4
      // gives 1.
      EXPECT_EQ(count_lines_from(nth_line(i)), n - i);
      EXPECT_EQ(list_head_of(nth_line(i)), g_lists.current.first);
    }
    free_current_list();
  }
  EXPECT_EQ(count_lines_from(nullptr), 0);
  EXPECT_EQ(list_head_of(nullptr), nullptr);
}

TEST_F(LineListTest, VisibleCountSkipsHiddenLinesButCountsTheFirst) {
  build({"hidden first", "a", "hidden", "hidden", "b"});
  nth_line(0)->kind = LINE_KIND_HIDDEN;
  // A second kind bit is set beside the hidden one, so the test for hidden must look at its own
  // bit only.
  nth_line(2)->kind = LINE_KIND_HIDDEN | LINE_KIND_PARAGRAPH;
  nth_line(3)->kind = LINE_KIND_HIDDEN;
  EXPECT_EQ(count_visible_lines(), 3);
  EXPECT_EQ(count_current_lines(), 5);
}

TEST_F(LineListTest, RenumberSetsIdsInListOrder) {
  EXPECT_EQ(renumber_lines(), 0);
  build({"a", "b", "c"});
  // All ids start out equal and wrong, so each of them must really be rewritten.
  for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next) line->id = 77;
  EXPECT_EQ(renumber_lines(), 3);
  EXPECT_EQ(nth_line(0)->id, 1);
  EXPECT_EQ(nth_line(1)->id, 2);
  EXPECT_EQ(nth_line(2)->id, 3);
}

TEST_F(LineListTest, RenumberOfALongListDoesNotWrapNegative) {
  clear_current_list();
  for (int i = 0; i < 40000; ++i) ASSERT_NE(append_line("x"), nullptr);
  EXPECT_EQ(renumber_lines(), 40000);
  // Ids are 16-bit numbers: index 32766 gets 32767, the largest one, and the 7233 lines behind it
  // get the same value instead of wrapping to negative. Beyond that point an id no longer names a
  // single line.
  EXPECT_EQ(nth_line(32766)->id, 32767);
  for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next)
    ASSERT_GT(line->id, 0);
  EXPECT_EQ(g_lists.current.last->id, INT16_MAX);
}

TEST_F(LineListTest, KeyIsLittleEndianInBytesEightToEleven) {
  build({"a", "b", "c"});
  TextLine* b = nth_line(1);
  set_line_key(b, 0x12345678);
  EXPECT_EQ(b->attributes[8], 0x78);
  EXPECT_EQ(b->attributes[9], 0x56);
  EXPECT_EQ(b->attributes[10], 0x34);
  EXPECT_EQ(b->attributes[11], 0x12);
  EXPECT_EQ(line_key(b), 0x12345678);
  // A negative key must come back with its sign after being put together from four bytes.
  set_line_key(nth_line(2), -2);
  EXPECT_EQ(line_key(nth_line(2)), -2);
  EXPECT_EQ(find_line_by_key(0x12345678), b);
  EXPECT_EQ(find_line_by_key(-2), nth_line(2));
  // Line a was never given a key. Its attribute bytes are zero, which reads as key 0, so a search
  // for 0 finds any line without a key.
  EXPECT_EQ(find_line_by_key(0), nth_line(0));
  EXPECT_EQ(find_line_by_key(5), nullptr);
}

// ---- Ids ----------------------------------------------------------------------------------------

TEST_F(LineListTest, FindLineById) {
  build({"a", "b", "c", "d"});
  const int16_t ids[] = {5, 7, 5, -1};
  for (int i = 0; i < 4; ++i) nth_line(i)->id = ids[i];
  EXPECT_EQ(find_line_by_id(5), nth_line(0));
  EXPECT_EQ(find_line_by_id(-1), nth_line(3));
  EXPECT_EQ(find_line_by_id(9), nullptr);
  EXPECT_EQ(find_line_by_id_from(nth_line(1), 5), nth_line(2));
  EXPECT_EQ(find_line_by_id_from(nullptr, 5), nullptr);
}

TEST_F(LineListTest, FirstUnusedLineId) {
  struct Case {
    // The expected result is the smallest free id from 1 up, whatever the order of the lines. With
    // -3, 0, 30000, 32767 and 1 taken it is 2: values below 1 use nothing up, and large ones do
    // not push the answer higher.
    std::vector<int16_t> ids;
    int16_t expected;
  };
  const Case cases[] = {
      {{}, 1},
      {{1, 2, 4}, 3},
      {{2, 3}, 1},
      {{4, 3, 2, 1}, 5},
      {{-3, 0, 30000, 32767, 1}, 2},
  };
  for (const Case& k : cases) {
    clear_current_list();
    for (int16_t id : k.ids) append_line("x")->id = id;
    std::string ids;
    for (int16_t id : k.ids) ids += std::to_string(id) + " ";
    EXPECT_EQ(first_unused_line_id(), k.expected) << "ids " << ids;
    free_current_list();
  }
}

TEST_F(LineListTest, FirstUnusedLineIdWhenAllAreTaken) {
  clear_current_list();
  // Ids are handed out from the highest down, so the list order is the reverse of the id order.
  for (int id = LINE_ID_LAST_FREE; id >= LINE_ID_FIRST_FREE; --id)
    append_line("x")->id = static_cast<int16_t>(id);
  // 0 means that no id is left, so a caller must check for it before giving the result to a line.
  EXPECT_EQ(first_unused_line_id(), 0);
  delete_line(find_line_by_id(LINE_ID_LAST_FREE));
  EXPECT_EQ(first_unused_line_id(), LINE_ID_LAST_FREE);
}

TEST_F(LineListTest, FindLineByExtraText) {
  build({"none", "path", "unterminated", "prefix"});
  // The text ends at the zero byte; the x behind it takes no part in the comparison.
  nth_line(1)->extra = LineExtra{'/', 't', 'm', 'p', 0, 'x'};
  nth_line(2)->extra = LineExtra{'/', 't', 'm', 'p', '2'};  // no zero byte in the block
  nth_line(3)->extra = LineExtra{'/', 't', 0};
  EXPECT_EQ(find_line_by_extra_text("/tmp", g_lists.current.first), nth_line(1));
  // Without a zero byte the end of the block ends the text, so the search must not read past the
  // five bytes stored.
  EXPECT_EQ(find_line_by_extra_text("/tmp2", g_lists.current.first), nth_line(2));
  EXPECT_EQ(find_line_by_extra_text("/tmp", nth_line(2)), nullptr);
  EXPECT_EQ(find_line_by_extra_text("/tmp22", g_lists.current.first), nullptr);
  // The first line has no extra bytes, which reads as the empty text. A null text, in contrast,
  // finds nothing.
  EXPECT_EQ(find_line_by_extra_text("", g_lists.current.first), nth_line(0));
  EXPECT_EQ(find_line_by_extra_text(nullptr, g_lists.current.first), nullptr);
}

// ---- Moving lines -------------------------------------------------------------------------------

TEST_F(LineListTest, MoveLineAfter) {
  struct Case {
    const char* name;
    Texts list;
    int line;
    int after;  // -1 for null
    Texts expected;
  };
  const Case cases[] = {
      {"to the front", {"a", "b", "c"}, 2, -1, {"c", "a", "b"}},
      {"behind the last", {"a", "b", "c"}, 0, 2, {"b", "c", "a"}},
      {"middle to end", {"a", "b", "c"}, 1, 2, {"a", "c", "b"}},
      {"head behind neighbour", {"a", "b"}, 0, 1, {"b", "a"}},
      {"onto itself", {"a", "b", "c"}, 1, 1, {"a", "b", "c"}},
      {"where it stands", {"a", "b", "c"}, 1, 0, {"a", "b", "c"}},
      {"first to the front", {"a", "b", "c"}, 0, -1, {"a", "b", "c"}},
      {"single line", {"a"}, 0, -1, {"a"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    build(k.list);
    TextLine* line = nth_line(k.line);
    EXPECT_EQ(move_line_after(line, k.after < 0 ? nullptr : nth_line(k.after)), line);
    EXPECT_EQ(current_texts(), k.expected);
    free_current_list();
  }
  EXPECT_EQ(move_line_after(nullptr, nullptr), nullptr);
}

TEST_F(LineListTest, MoveLineToListBuildsSideChainInOrder) {
  build({"a", "b", "c", "d"});
  TextLine* side = nullptr;
  // The result is the moved line, which serves as the place to insert the next one after. That
  // makes the side chain grow in the order of the calls: a, d, b and then c.
  side = move_line_to_list(nth_line(0), side);  // the head
  side = move_line_to_list(g_lists.current.last, side);  // the tail
  side = move_line_to_list(nth_line(0), side);
  EXPECT_EQ(current_texts(), Texts{"c"});
  // side points at the line moved last, so the head has to be looked up before the chain can be
  // read from its start.
  EXPECT_EQ(chain_texts(list_head_of(side)), (Texts{"a", "d", "b"}));
  side = move_line_to_list(g_lists.current.first, side);  // the only line
  EXPECT_EQ(current_texts(), Texts{});
  EXPECT_EQ(chain_texts(list_head_of(side)), (Texts{"a", "d", "b", "c"}));
  EXPECT_EQ(move_line_to_list(nullptr, side), side);
  free_list(side);
}

TEST_F(LineListTest, MoveLineToListInsertsIntoTheMiddleOfAChain) {
  build({"x", "y"});
  const LineList other = g_lists.current;
  build({"m"});
  move_line_to_list(g_lists.current.first, other.first);
  // The line goes directly behind the given one, and what followed is linked on after it; y must
  // not be lost.
  EXPECT_EQ(chain_texts(other.first), (Texts{"x", "m", "y"}));
  EXPECT_EQ(current_texts(), Texts{});
  free_list(other.first);
}

TEST_F(LineListTest, MovedLineWithNullAfterStandsAlone) {
  build({"a", "b"});
  TextLine* line = move_line_to_list(nth_line(0), nullptr);
  // The old neighbour b must no longer be reachable from the moved line, or freeing the line would
  // free the current list as well.
  EXPECT_EQ(line->prev, nullptr);
  EXPECT_EQ(line->next, nullptr);
  EXPECT_EQ(current_texts(), Texts{"b"});
  free_list(line);
}

TEST_F(LineListTest, TakeLineIntoList) {
  struct Case {
    const char* name;
    Texts chain;
    int taken;
    Texts current;
    int after;  // -1 for null
    Texts expected_current;
    Texts expected_chain;  // read from the reported chain head
    const char* successor;
  };
  const Case cases[] = {
      {"into an empty list", {"x", "y", "z"}, 1, {}, -1, {"y"}, {"x", "z"}, "z"},
      {"chain head to the front", {"x", "y"}, 0, {"a", "b"}, -1, {"x", "a", "b"}, {"y"}, "y"},
      {"chain tail behind the last", {"x", "y"}, 1, {"a", "b"}, 1, {"a", "b", "y"}, {"x"}, nullptr},
      {"only line of its chain", {"x"}, 0, {"a", "b"}, 0, {"a", "x", "b"}, {}, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    build(k.chain);
    TextLine* taken = nth_line(k.taken);
    build(k.current);
    // An impossible pointer that must never be followed: it proves that the function writes the
    // chain's head in every case, null included when the only line is taken.
    TextLine* chain_first = reinterpret_cast<TextLine*>(1);
    TextLine* successor = take_line_into_list(taken, k.after < 0 ? nullptr : nth_line(k.after),
                                              &chain_first);
    EXPECT_EQ(current_texts(), k.expected_current);
    EXPECT_EQ(chain_texts(chain_first), k.expected_chain);
    // The successor is the line that followed in the old chain, so a caller can go on walking
    // there although the taken line now links into another list.
    EXPECT_EQ(text_of(successor), text_of(k.successor));
    // In an empty current list the taken line is alone and must have dropped both links to its old
    // chain.
    if (k.current.empty()) {
      EXPECT_EQ(taken->prev, nullptr);
      EXPECT_EQ(taken->next, nullptr);
    }
    // What is left of the old chain is not part of the current list and is freed apart from it;
    // for the case of a single line this is a null list.
    free_list(chain_first);
    free_current_list();
  }
  TextLine* chain_first = nullptr;
  EXPECT_EQ(take_line_into_list(nullptr, nullptr, &chain_first), nullptr);
}

// ---- Appending chains ---------------------------------------------------------------------------

TEST_F(LineListTest, AppendListOfJoinsTheWholeChain) {
  struct Case {
    const char* name;
    Texts current;
    Texts chain;
    // Any line of the chain may be passed: y out of x, y, z still brings x along.
    int given;  // which line of the chain is passed
    Texts expected;
  };
  const Case cases[] = {
      {"onto an empty list", {}, {"x", "y"}, 1, {"x", "y"}},
      {"onto a list", {"a"}, {"x", "y", "z"}, 1, {"a", "x", "y", "z"}},
      {"a chain of one", {"a", "b"}, {"x"}, 0, {"a", "b", "x"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    build(k.chain);
    TextLine* given = nth_line(k.given);
    build(k.current);
    append_list_of(given);
    EXPECT_EQ(current_texts(), k.expected);
    free_current_list();
  }
}

TEST_F(LineListTest, AppendingTheCurrentListToItselfMakesNoRing) {
  build({"a", "b", "c"});
  append_list_of(nth_line(1));
  // Joining a list to itself would link its last line to its first, and every later walk would run
  // forever. All four ways of appending must leave the list alone in that case.
  append_chain(g_lists.current.first, g_lists.current.last);
  EXPECT_EQ(current_texts(), (Texts{"a", "b", "c"}));
  EXPECT_EQ(append_chain_to_list_of(nth_line(0), nth_line(2)), g_lists.current.last);
  EXPECT_EQ(current_texts(), (Texts{"a", "b", "c"}));
  EXPECT_EQ(append_current_list_to(nth_line(1)), g_lists.current.last);
  EXPECT_EQ(current_texts(), (Texts{"a", "b", "c"}));
}

TEST_F(LineListTest, AppendChainIgnoresNullEnds) {
  build({"a"});
  // With one end missing the chain cannot be joined, so the call has to change nothing, not even
  // the other end.
  append_chain(nullptr, g_lists.current.first);
  append_chain(g_lists.current.first, nullptr);
  append_list_of(nullptr);
  EXPECT_EQ(current_texts(), Texts{"a"});
}

TEST_F(LineListTest, AppendChainToListOfLeavesCurrentListAndStackAlone) {
  build({"t1", "t2"});
  const LineList target = g_lists.current;
  build({"x", "y"});
  TextLine* chain_middle = nth_line(1);
  build({"current"});
  // Returns the last line of the joined chain, which is the place to append to next time.
  TextLine* last = append_chain_to_list_of(chain_middle, target.first);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->text, "y");
  EXPECT_EQ(chain_texts(target.first), (Texts{"t1", "t2", "x", "y"}));
  EXPECT_EQ(current_texts(), Texts{"current"});
  // The operation works on two lists that are not current, and it must not leave a saved list
  // behind on the stack.
  EXPECT_TRUE(g_lists.stack.empty());
  free_list(target.first);
}

TEST_F(LineListTest, AppendCurrentListTo) {
  build({"t1", "t2"});
  const LineList target = g_lists.current;
  build({"a", "b"});
  TextLine* last = append_current_list_to(target.first);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->text, "b");
  // The lines now belong to the target, so the current list lets go of them; otherwise they would
  // be freed twice.
  EXPECT_EQ(g_lists.current.first, nullptr);
  EXPECT_EQ(g_lists.current.last, nullptr);
  EXPECT_EQ(chain_texts(target.first), (Texts{"t1", "t2", "a", "b"}));

  // An empty current list leaves the target as it was.
  EXPECT_EQ(append_current_list_to(target.first), last);
  EXPECT_EQ(count_lines_from(target.first), 4);
  free_list(target.first);

  // No target: the current list is forgotten and handed back by its last line.
  build({"c", "d"});
  // The returned last line is the only way left to reach these lines, so the caller must keep it
  // and free the chain through it.
  last = append_current_list_to(nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->text, "d");
  EXPECT_EQ(g_lists.current.first, nullptr);
  free_list(last);
}

// ---- Sorting ------------------------------------------------------------------------------------

TEST_F(LineListTest, SortListByText) {
  struct Case {
    Texts list;
    Texts expected;
  };
  // The literal for the line with a code byte is split because a hex escape takes in all the hex
  // digits that follow, and b is one of them. The code is ignored in the order, so the line lands
  // between a and c.
  const Case cases[] = {
      {{}, {}},
      {{"only"}, {"only"}},
      {{"b", "a"}, {"a", "b"}},
      {{"a", "b"}, {"a", "b"}},
      {{"c", "a", "b", "a", "c"}, {"a", "a", "b", "c", "c"}},
      {{"\x0b" "b", "a", "c"}, {"a", "\x0b" "b", "c"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(describe(k.list));
    build(k.list);
    sort_list(compare_line_texts);
    EXPECT_EQ(current_texts(), k.expected);
    free_current_list();
  }
}

TEST_F(LineListTest, SortOfOneLineLeavesItsIdAlone) {
  build({"only"});
  g_lists.current.first->id = 42;
  sort_list(compare_line_texts);
  // A list of one line is left as it is, without the renumbering that follows a sort of two or
  // more.
  EXPECT_EQ(g_lists.current.first->id, 42);
}

TEST_F(LineListTest, SortWithAllKeysEqualKeepsEveryLine) {
  clear_current_list();
  for (int i = 0; i < 50; ++i) append_line(std::to_string(i).c_str());
  // No key was set, so all of them read as 0 and every comparison is a tie. Treating equal lines
  // as one would lose lines here.
  sort_list(compare_line_keys);
  Texts texts = current_texts();
  ASSERT_EQ(texts.size(), 50u);
  std::sort(texts.begin(), texts.end());
  // After sorting the texts, a line that appears twice would stand next to itself; together with
  // the count of 50 this shows that each line is there exactly once.
  for (int i = 1; i < 50; ++i) EXPECT_NE(texts[i - 1], texts[i]);
}

// Seeded random lists sorted by key: same order as a stable sort of the same keys, all links
// intact, ids renumbered 1..n. Every route gives it: the compare hook, the key read once per
// line, and the chain sort the hook falls back to when there is no memory for an array of the
// lines; and a list already in order stays as it is.
int64_t key_of_line(const TextLine* line) { return line_key(line); }

TEST_F(LineListTest, SortMatchesStableSortOnRandomLists) {
  enum class Route { HOOK, KEY, NO_MEMORY };
  // A fixed seed makes every run use the same lists, so a failure can be repeated.
  std::mt19937 random(12345);
  const int sizes[] = {2, 3, 10, 11, 12, 37, 500, 2000};
  for (const Route route : {Route::HOOK, Route::KEY, Route::NO_MEMORY}) {
    for (int size : sizes) {
      // A range of 3 gives the keys -1, 0 and 1 and so plenty of ties, which test that equal lines
      // keep their order. The wide range gives mostly different keys.
      for (int range : {3, 1000000}) {
        for (const bool in_order : {false, true}) {
          SCOPED_TRACE("route " + std::to_string(static_cast<int>(route)) + " size " +
                       std::to_string(size) + " key range " + std::to_string(range) +
                       (in_order ? " in order" : ""));
          clear_current_list();
          std::vector<std::pair<int32_t, std::string>> expected;
          for (int i = 0; i < size; ++i) {
            // The ordered variant uses i / 3, that is 0, 0, 0, 1, 1, 1 and so on, so it holds ties
            // as well.
            const int32_t key =
                in_order ? i / 3 : static_cast<int32_t>(random() % range) - range / 2;
            expected.emplace_back(key, std::to_string(i));
          }
          for (const auto& [key, text] : expected) set_line_key(append_line(text.c_str()), key);
          std::stable_sort(expected.begin(), expected.end(),
                           [](const auto& a, const auto& b) { return a.first < b.first; });
          // Set as late as possible, after the list and the expected order were built, so that the
          // first allocation to fail is the one made by the sort.
          if (route == Route::NO_MEMORY) g_fail_allocation_from = 1;  // the array's first room
          if (route == Route::KEY) sort_list_by_key(compare_line_keys, key_of_line);
          else sort_list(compare_line_keys);
          // A value still at 1 would mean that no allocation was tried and the fallback never ran.
          // On the other routes it is 0 from the start.
          EXPECT_EQ(g_fail_allocation_from, 0u) << "the sort's array was never asked for";
          // Cleared before the next vectors are filled, or a failure left waiting would hit the
          // test's own allocations.
          g_fail_allocation_from = 0;
          Texts want;
          for (const auto& e : expected) want.push_back(e.second);
          EXPECT_EQ(current_texts(), want);
          int16_t id = 1;
          for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next)
            ASSERT_EQ(line->id, id++);
          free_current_list();
        }
      }
    }
  }
}

TEST_F(LineListTest, SortKeepsIdsWhenAsked) {
  build({"c", "a", "b"});
  nth_line(0)->id = 30;
  nth_line(1)->id = 10;
  nth_line(2)->id = 20;
  // While this is set a sort leaves the ids alone, so they travel with their lines: a keeps 10, b
  // keeps 20 and c keeps 30. It is global, so it is put back at once.
  g_lists.keep_ids = 1;
  sort_list(compare_line_texts);
  g_lists.keep_ids = 0;
  EXPECT_EQ(current_texts(), (Texts{"a", "b", "c"}));
  EXPECT_EQ(nth_line(0)->id, 10);
  EXPECT_EQ(nth_line(1)->id, 20);
  EXPECT_EQ(nth_line(2)->id, 30);

  // The old ids decide the order first, and only then are they replaced by 1 to 3.
  sort_list(compare_line_ids);
  EXPECT_EQ(nth_line(0)->id, 1);
  EXPECT_EQ(nth_line(2)->id, 3);
}

TEST_F(LineListTest, SortRangeTouchesOnlyTheRange) {
  struct Case {
    const char* name;
    int first;
    int last;
    Texts expected;
  };
  const Case cases[] = {
      {"middle", 1, 3, {"z", "a", "b", "c", "y"}},
      {"from the head", 0, 2, {"b", "c", "z", "a", "y"}},
      {"to the tail", 2, 4, {"z", "c", "a", "b", "y"}},
      {"given backwards", 3, 1, {"z", "c", "b", "a", "y"}},
      {"one line", 2, 2, {"z", "c", "b", "a", "y"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    build({"z", "c", "b", "a", "y"});
    // sort_range takes no hook as an argument; it uses the one stored in g_lists, which has to be
    // set before the call.
    g_lists.compare = compare_line_texts;
    g_lists.keep_ids = 1;
    // Both ends are included, and the lines outside must be linked to whichever lines now stand at
    // the edges. When the last line given comes before the first, nothing is sorted.
    sort_range(nth_line(k.first), nth_line(k.last));
    g_lists.keep_ids = 0;
    EXPECT_EQ(current_texts(), k.expected);
    // The mark for a sort in progress must be down again on every way out, including the calls
    // that sort nothing.
    EXPECT_EQ(g_lists.sorting, 0);
    free_current_list();
  }
}

TEST_F(LineListTest, SortKeepsCursorAndBlockOnTheirLines) {
  build({"c", "a", "b"});
  TextLine* a = nth_line(1);
  TextLine* c = nth_line(0);
  g_lists.cursor_line = a;
  g_lists.block_start = c;
  sort_list(compare_line_texts);
  // Sorting relinks the lines and does not exchange their contents, so pointers held elsewhere
  // still mean the same text: a is now first and c last.
  EXPECT_EQ(g_lists.cursor_line, a);
  EXPECT_EQ(g_lists.cursor_line, g_lists.current.first);
  EXPECT_EQ(g_lists.block_start, g_lists.current.last);
}

TEST_F(LineListTest, SortIgnoresNullHookAndNullRange) {
  build({"b", "a"});
  sort_list(nullptr);
  g_lists.compare = compare_line_texts;
  // The hook is valid here, so it is the missing end alone that makes the call do nothing.
  sort_range(nullptr, g_lists.current.last);
  sort_range(g_lists.current.first, nullptr);
  EXPECT_EQ(current_texts(), (Texts{"b", "a"}));
}

// ---- Compare hooks ------------------------------------------------------------------------------

struct TextCompareCase {
  const char* a;
  const char* b;
  // Expected for a against b; the check derives the opposite order from it, so a case is written
  // only one way round.
  int expected_sign;
};

void check_text_hook(LineCompare hook, const TextCompareCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const TextCompareCase& k = cases[i];
    // The two lines stand outside any list and only their text is filled in, so a hook tested this
    // way must not need neighbours.
    TextLine a;
    TextLine b;
    a.text = k.a;
    b.text = k.b;
    EXPECT_EQ(sign(hook(&a, &b)), k.expected_sign) << "\"" << k.a << "\" vs \"" << k.b << "\"";
    // Swapping the lines must flip the sign and keep a tie a tie. A hook that broke this would
    // make the result of a sort depend on which pairs it happens to compare.
    EXPECT_EQ(sign(hook(&b, &a)), -k.expected_sign) << "\"" << k.b << "\" vs \"" << k.a << "\"";
  }
}

TEST(LineCompareTest, TextsSkipInBandCodes) {
  // Two sorts of codes appear: \x0b and \x0e are skipped alone, \x08 and \x01 together with the
  // byte behind them. That is why \x08 before "Za" leaves just "a".
  const TextCompareCase cases[] = {
      {"\x0b" "b", "a", 1},
      {"\x0b" "b", "b", 0},
      {"\x08" "Za", "a", 0},     // an escape pair is skipped as a whole
      {"\x01" "zb", "b", 0},
      {"a\x0e" "c", "ac", 0},
      {"ab", "abc", -1},         // a prefix sorts first
      {"", "", 0},
      {"", "a", -1},
      {"B", "a", -1},            // plain byte order, case counts
      {"\xe9", "z", 1},          // bytes compare unsigned
      {"\x08", "", 0},           // an escape byte at the end ends the text
  };
  check_text_hook(compare_line_texts, cases, std::size(cases));
}

TEST(LineCompareTest, TextsIgnoringCase) {
  // The accented pairs lie 0x20 apart, as \xc9 and \xe9 do, but \x8a and \x9a only 0x10. \xd7 and
  // \xf7 are 0x20 apart too and must still differ, so adding a fixed distance is not enough to
  // fold case.
  const TextCompareCase cases[] = {
      {"abc", "ABC", 0},
      {"a", "B", -1},
      {"ab", "AB c", -1},
      {"\xc9t\xe9", "\xe9T\xc9", 0},  // accented capitals fold to their small letters
      {"\x8a", "\x9a", 0},
      {"\xd7", "\xf7", -1},           // the multiplication sign is no letter
      {"", "", 0},
  };
  check_text_hook(compare_texts_from_column, cases, std::size(cases));
}

TEST(LineCompareTest, KeysCompareWithoutOverflow) {
  struct Case {
    int32_t a;
    int32_t b;
    int expected_sign;
  };
  // Subtracting the keys would leave the 32-bit range in the first two cases, INT32_MIN against
  // INT32_MAX and INT32_MAX against -1, and could give the wrong sign.
  const Case cases[] = {
      {INT32_MIN, INT32_MAX, -1}, {INT32_MAX, -1, 1}, {5, 5, 0}, {-3, 2, -1}};
  for (const Case& k : cases) {
    TextLine a;
    TextLine b;
    set_line_key(&a, k.a);
    set_line_key(&b, k.b);
    EXPECT_EQ(sign(compare_line_keys(&a, &b)), k.expected_sign) << k.a << " vs " << k.b;
  }
}

TEST(LineCompareTest, IdsAndNullLines) {
  TextLine a;
  TextLine b;
  a.id = -32768;
  b.id = 32767;
  EXPECT_LT(compare_line_ids(&a, &b), 0);
  EXPECT_GT(compare_line_ids(&b, &a), 0);
  for (LineCompare hook :
       {compare_line_ids, compare_line_keys, compare_line_texts, compare_texts_from_column}) {
    // A null line sorts before any real one and equals another null, in the same way for all four
    // hooks.
    EXPECT_EQ(hook(nullptr, nullptr), 0);
    EXPECT_LT(hook(nullptr, &a), 0);
    EXPECT_GT(hook(&a, nullptr), 0);
  }
}

// ---- Null arguments and the extra block --------------------------------------------------------

TEST_F(LineListTest, NullArgumentsAndEmptyListsAreHarmless) {
  EXPECT_EQ(delete_line(nullptr), nullptr);
  EXPECT_EQ(delete_line_or_last(nullptr), nullptr);
  free_list(nullptr);
  free_current_list();
  EXPECT_EQ(set_line_text("x", nullptr), nullptr);
  EXPECT_EQ(delete_checked_lines(), 0);
  EXPECT_EQ(count_current_lines(), 0);
  EXPECT_EQ(count_visible_lines(), 0);
  EXPECT_EQ(count_checked_lines(), 0);
  EXPECT_EQ(any_line_checked(), 0);
  clear_line_states();
  EXPECT_EQ(nth_line(0), nullptr);
  // Key 0 matches any line without a key, but in an empty list there is no line to match.
  EXPECT_EQ(find_line_by_key(0), nullptr);
  EXPECT_EQ(find_line_by_id(0), nullptr);
  EXPECT_EQ(find_line_by_extra_text("x", nullptr), nullptr);
  // A missing line reads as key 0, the same as a line whose key was never set.
  EXPECT_EQ(line_key(nullptr), 0);
  set_line_key(nullptr, 1);
  sort_list(compare_line_texts);
  EXPECT_EQ(current_texts(), Texts{});
}

TEST_F(LineListTest, TypedExtraRecords) {
  struct Record {
    int32_t count;
    float x;
  };
  // The second argument asks for 8 bytes behind the record, so the block is larger than the type
  // that is read from it.
  TextLine* line = append_line("item", make_line_extra(Record{3, 1.5f}, 8));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->extra.size(), sizeof(Record) + 8);
  Record* record = line_extra_as<Record>(line);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->count, 3);
  EXPECT_EQ(record->x, 1.5f);
  // The pointer leads into the line's own block, so the change is seen by the next read, here
  // through the overload for a const line.
  record->count = 4;
  EXPECT_EQ(line_extra_as<Record>(static_cast<const TextLine*>(line))->count, 4);

  TextLine* bare = append_line("bare");
  EXPECT_EQ(line_extra_as<Record>(bare), nullptr);
  // One byte short of a full record must give null like an empty block does; otherwise the last
  // field would be read past the end. Callers therefore have to test the pointer.
  bare->extra = LineExtra(sizeof(Record) - 1, 0);
  EXPECT_EQ(line_extra_as<Record>(bare), nullptr);
  EXPECT_EQ(line_extra_as<Record>(static_cast<TextLine*>(nullptr)), nullptr);
}

}  // namespace

// The gate every read of the event queue passes for the job's save key: the innermost running
// state decides whether the key is read or refused with its word.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/pump.h"
#include "screen/event_queue.h"
#include "screen/main_form.h"
#include "screen/save_key.h"

namespace {

constexpr char REFUSED_A[] = "refused a";
constexpr char REFUSED_B[] = "refused b";

std::vector<std::string> g_words;  // the words shown, in order
std::vector<int> g_read_by_box;    // what the box read while its word stood

void record_word(const char* text) { g_words.push_back(text); }

// A box that waits for its key, as the program's word does.
void record_word_and_wait(const char* text) {
  g_words.push_back(text);
  g_read_by_box.push_back(wait_input_code());
}

class SaveKeyGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_headless();
    reset_pump();
    reset_event_queue();
    reset_save_key_gate();
    g_save_key.show_refusal = record_word;
    g_words.clear();
    g_read_by_box.clear();
    g_form.idle_state = 0;
  }
  void TearDown() override {
    reset_pump();
    reset_event_queue();
    reset_save_key_gate();
    g_save_key.show_refusal = nullptr;
    g_form.idle_state = 1;
  }
};

// Nested states, innermost last (null: a state that reads the key itself): the codes read after
// 'a', Ctrl+S, 'b' were posted, and the words shown.
TEST_F(SaveKeyGateTest, TheInnermostStateReadsOrRefusesTheKey) {
  struct Case {
    const char* name;
    std::vector<const char*> scopes;
    std::vector<int> read;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"a page", {}, {'a', SAVE_KEY, 'b'}, {}},
      {"a state that refuses", {REFUSED_A}, {'a', 'b'}, {REFUSED_A}},
      {"one that reads inside one that refuses", {REFUSED_A, nullptr}, {'a', SAVE_KEY, 'b'}, {}},
      {"one that refuses inside one that reads", {nullptr, REFUSED_B}, {'a', 'b'}, {REFUSED_B}},
      {"the innermost refusal's words", {REFUSED_A, REFUSED_B}, {'a', 'b'}, {REFUSED_B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_event_queue();
    g_words.clear();
    std::vector<std::unique_ptr<SaveKeyScope>> scopes;
    for (const char* s : c.scopes) scopes.push_back(std::make_unique<SaveKeyScope>(s));
    for (int code : {int{'a'}, int{SAVE_KEY}, int{'b'}}) push_input_code(static_cast<EventCode>(code));
    std::vector<int> read;
    for (size_t i = 0; i < c.read.size(); ++i) read.push_back(wait_input_code());
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(g_words, c.words);
    EXPECT_EQ(pending_input_count(), 0);
    while (!scopes.empty()) scopes.pop_back();
    EXPECT_TRUE(g_save_key.scopes.empty());
  }
}

// A poll that takes a refused key finds nothing; the next poll takes what follows it.
TEST_F(SaveKeyGateTest, APollTakesNothingForARefusedKey) {
  const SaveKeyScope refused(REFUSED_A);
  push_input_code(SAVE_KEY);
  push_input_code('x');
  EXPECT_EQ(poll_input_code(0), 0);
  EXPECT_EQ(poll_input_code(0), 'x');
  EXPECT_EQ(g_words, std::vector<std::string>{REFUSED_A});
}

// The word's own box reads its key through the same queue: a Ctrl+S there closes it, and is not
// refused again.
TEST_F(SaveKeyGateTest, TheWordsBoxReadsItsOwnKey) {
  g_save_key.show_refusal = record_word_and_wait;
  const SaveKeyScope refused(REFUSED_A);
  push_input_code(SAVE_KEY);
  push_input_code(SAVE_KEY);
  push_input_code('y');
  EXPECT_EQ(wait_input_code(), 'y');
  EXPECT_EQ(g_words, std::vector<std::string>{REFUSED_A});
  EXPECT_EQ(g_read_by_box, std::vector<int>{SAVE_KEY});
}

// Unconnected (no way to show a word), the key passes as it is.
TEST_F(SaveKeyGateTest, WithoutAWayToShowTheWordTheKeyPasses) {
  g_save_key.show_refusal = nullptr;
  const SaveKeyScope refused(REFUSED_A);
  push_input_code(SAVE_KEY);
  EXPECT_EQ(wait_input_code(), SAVE_KEY);
}

}  // namespace

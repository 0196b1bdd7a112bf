// The one reading of every tool's command line: names, options with their values, and "--".
#include "platform/command_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Reads `line` the way a tool does, taking a value after every option listed in `with_value`;
// each word read is written as "name:W", "option:W" or "option:W=V", and "option:W=?" when the
// value is missing.
std::vector<std::string> read_words(std::vector<std::string> line,
                                    const std::vector<std::string>& with_value = {"--out"}) {
  line.insert(line.begin(), "tool");
  std::vector<char*> argv;
  for (std::string& word : line) argv.push_back(word.data());
  CommandWords words(static_cast<int>(argv.size()), argv.data());
  std::vector<std::string> read;
  while (words.next_word()) {
    std::string entry = (words.is_name() ? "name:" : "option:") + words.word();
    const bool takes_value =
        !words.is_name() &&
        std::find(with_value.begin(), with_value.end(), words.word()) != with_value.end();
    if (takes_value) {
      std::string value;
      entry += "=" + (words.take_value(&value) ? value : std::string("?"));
    }
    read.push_back(entry);
  }
  return read;
}

TEST(CommandWords, NamesOptionsAndValuesAreSortedOneWay) {
  struct Case {
    std::vector<std::string> line;
    std::vector<std::string> read;
  };
  const Case cases[] = {
      {{}, {}},
      {{"in.job", "out.nc"}, {"name:in.job", "name:out.nc"}},
      // "-" is standard input or output, and an empty word is a (bad) name, never an option.
      {{"-", ""}, {"name:-", "name:"}},
      {{"--dxf", "in.job", "-h"}, {"option:--dxf", "name:in.job", "option:-h"}},
      // A value is the next word whatever it looks like, so a negative number can be one.
      {{"--out", "-5", "x"}, {"option:--out=-5", "name:x"}},
      {{"--out"}, {"option:--out=?"}},
      // After "--" every word is a name, a second "--" too.
      {{"--", "--help", "-", "--"}, {"name:--help", "name:-", "name:--"}},
      {{"a", "--", "-b"}, {"name:a", "name:-b"}},
      // A "--" taken as an option's value does not end the options.
      {{"--out", "--", "-x"}, {"option:--out=--", "option:-x"}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& word : c.line) line += "[" + word + "] ";
    EXPECT_EQ(read_words(c.line), c.read) << line;
  }
}

TEST(CommandWords, OnlyASoleWordIsTheOnlyWord) {
  std::string tool = "tool", help = "--help", name = "x";
  char* alone[] = {tool.data(), help.data()};
  CommandWords one(2, alone);
  ASSERT_TRUE(one.next_word());
  EXPECT_TRUE(one.is_only_word());
  char* with_name[] = {tool.data(), help.data(), name.data()};
  CommandWords two(3, with_name);
  while (two.next_word()) EXPECT_FALSE(two.is_only_word()) << two.word();
}

}  // namespace

namespace {

// Whether any word of `line` asks for the help, read as a tool reads it.
bool line_asks_for_help(std::vector<std::string> line) {
  line.insert(line.begin(), "tool");
  std::vector<char*> argv;
  for (std::string& word : line) argv.push_back(word.data());
  CommandWords words(static_cast<int>(argv.size()), argv.data());
  bool asked = false;
  while (words.next_word()) asked = asked || words.asks_for_help();
  return asked;
}

// Help is a command line of its own: a help word beside a run's words never ends that run well.
TEST(CommandWords, OnlyAHelpWordAloneAsksForHelp) {
  struct Case {
    std::vector<std::string> line;
    bool help;
  };
  const Case cases[] = {
      {{"--help"}, true},
      {{"-h"}, true},
      {{"--help", "x"}, false},
      {{"x", "-h"}, false},
      {{"--", "--help"}, false},
      {{"-help"}, false},
      {{"--h"}, false},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& word : c.line) line += "[" + word + "] ";
    EXPECT_EQ(line_asks_for_help(c.line), c.help) << line;
  }
}

}  // namespace

namespace {

// An option's number is the whole word, within its bounds; anything else leaves the value as it
// was.
TEST(CommandWords, AnOptionsNumberIsTheWholeWordWithinItsBounds) {
  struct Case {
    const char* text;
    int low, high;
    bool read;
    int value;  // what the value holds after the reading (it starts at -99)
  };
  const Case cases[] = {
      {"7", 0, 9, true, 7},
      {"0", 0, 9, true, 0},
      {"-3", -5, 5, true, -3},
      {"10", 0, 9, false, -99},
      {"-1", 0, 9, false, -99},
      {"", 0, 9, false, -99},
      {"3x", 0, 9, false, -99},
      {"x3", 0, 9, false, -99},
      {"2.5", 0, 9, false, -99},
      {"99999999999999999999", 0, 2147483647, false, -99},
  };
  for (const Case& c : cases) {
    int value = -99;
    EXPECT_EQ(read_option_number(c.text, c.low, c.high, &value), c.read) << "[" << c.text << "]";
    EXPECT_EQ(value, c.value) << "[" << c.text << "]";
  }
}

}  // namespace

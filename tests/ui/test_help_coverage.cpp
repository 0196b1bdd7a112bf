// What the shipped help covers: a topic for every page, a section for every menu that has a
// Help entry, and every key the README names.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "screen/boxes.h"
#include "tests/support/help_keys.h"
#include "ui/standard_dialogs.h"

namespace {

// A file that can't be opened gives an empty string and no error, so the tests below first assert
// that they found something. Binary mode keeps the line ends as stored.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string shipped_help() { return read_file(std::string(BRENVIK_PROGRAM_DIR) + "/" + HELP_FILE_NAME); }

// The id runs from after the tilde to the first space: "~12 Title" has its space at 3, so two
// characters, "12", are taken. Without a space the rest of the line is the id. A set hides
// repeats, so a count of 1 proves presence, not uniqueness.
std::set<std::string> topic_ids(const std::string& help) {
  std::set<std::string> ids;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind('~', 0) == 0) ids.insert(line.substr(1, line.find(' ') - 1));
  return ids;
}

// A catalogue text without its colour codes.
std::string plain(std::string text) {
  // The codes are matched as spelled in the catalogue's source text, a backslash and its letters,
  // not as control bytes.
  for (const char* code : {"\\v", "\\x13", "\\f", "\\x0b", "\\x0c"}) {
    for (size_t at = text.find(code); at != std::string::npos; at = text.find(code))
      text.erase(at, std::string(code).size());
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

TEST(HelpCoverage, EveryPageHasItsTopic) {
  const std::set<std::string> ids = topic_ids(shipped_help());
  ASSERT_EQ(ids.count(HELP_CONTENTS_TOPIC), 1u);
  for (int page = PAGE_JOB_SETUP; page <= PAGE_LAST; ++page)
    EXPECT_EQ(ids.count(help_topic_of_page(page)), 1u) << page << " " << help_topic_of_page(page);
}

// Every menu of the catalogue (the MSG_MENU_ numbers) whose items hold Help (7) or the keys'
// help (35) is described under a heading "The TITLE menu" in the help.
TEST(HelpCoverage, EveryMenuWithAHelpEntryHasItsSection) {
  // The menu numbers come from the header's text, so a new constant joins the test by itself if it
  // keeps this exact spelling, single spaces and decimal digits.
  const std::string ids = read_file(std::string(BRENVIK_SOURCE_DIR) + "/store/message_ids.h");
  std::set<int> menus;
  const std::regex menu_id("constexpr int MSG_MENU_\\w+ = (\\d+);");
  for (std::sregex_iterator i(ids.begin(), ids.end(), menu_id), end; i != end; ++i)
    menus.insert(std::stoi((*i)[1]));
  ASSERT_FALSE(menus.empty());

  std::map<int, std::vector<std::string>> messages;
  std::istringstream catalogue(read_file(std::string(BRENVIK_SOURCE_DIR) + "/data/messages.txt"));
  int number = -1;
  for (std::string line; std::getline(catalogue, line);) {
    if (line.rfind('~', 0) == 0) {
      number = std::stoi(line.substr(1));
      continue;
    }
    // Lines ahead of the first number are dropped. What remains has the title in front and the
    // items from index 1.
    if (number >= 0 && !line.empty() && line[0] != '#') messages[number].push_back(line);
  }

  const std::string help = shipped_help();
  int with_help = 0;
  for (const int menu : menus) {
    // A menu missing from the catalogue gets an empty entry here, which the next assertion
    // reports.
    const std::vector<std::string>& lines = messages[menu];
    ASSERT_FALSE(lines.empty()) << menu;
    bool has_help = false;
    for (size_t k = 1; k < lines.size(); ++k) {
      const std::string item = plain(lines[k]);
      has_help = has_help || item == "7 Help" || item.rfind("35 Help", 0) == 0;
    }
    if (!has_help) continue;
    ++with_help;
    std::string title = plain(lines.front());
    if (title.size() < 5 || title.compare(title.size() - 5, 5, " menu") != 0) title += " menu";
    // The underline must reach the heading's length: "File" becomes "File menu", 9 characters,
    // plus 4 for "The " makes 13 dashes.
    const std::string heading = "The " + title + "\n" + std::string(title.size() + 4, '-');
    EXPECT_NE(help.find(heading), std::string::npos) << "menu " << menu << ": " << heading;
  }
  // Keeps the test from passing because no Help entries were recognised.
  EXPECT_GE(with_help, 5);
}

TEST(HelpCoverage, EveryKeyTheReadmeNamesIsInTheHelp) {
  const std::string readme = read_file(std::string(BRENVIK_SOURCE_DIR) + "/README.md");
  const std::set<std::string> help =
      named_keys(read_file(std::string(BRENVIK_SOURCE_DIR) + "/data/help.txt"));
  const std::set<std::string> keys = named_keys(readme);
  EXPECT_GT(keys.size(), 5u);
  for (const std::string& k : keys) EXPECT_EQ(help.count(k), 1u) << k;
}

// The rule itself: a key in prose is no key named.
TEST(HelpCoverage, AKeyIsNamedOnlyInBackticks) {
  // Enter stands only in prose, so its absence from the result proves the rule; Esc counts through
  // its later backticks.
  EXPECT_EQ(named_keys("Escape the Esc, Enter here; press `Ctrl+N` or `Esc` then `e`"),
            (std::set<std::string>{"Ctrl+N", "Esc", "e"}));
  // Backticks alone are not enough: a longer word, a modifier without a key and numbers name no
  // key.
  EXPECT_TRUE(named_keys("`Escape` `Ctrl+` `1.2,-4.5` `0`").empty());
}

}  // namespace

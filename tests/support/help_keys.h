// The keys the help's readable source (or the README) names, read as they write a key: a key
// stands in backticks ("`Esc`", "`Shift+Ctrl+Z`"), never as the same letters in prose ("Esc" in
// "Escape"). A digit in backticks is a typed value, not a key.
#pragma once

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

// The keys a text names.
inline std::set<std::string> named_keys(const std::string& text) {
  static const std::regex key(
      "`((?:(?:Shift|Ctrl|Alt)\\+)*(?:F\\d{1,2}|Esc|Enter|Tab|Space|Backspace|Insert|Delete|Del|"
      "PgUp|PgDn|Home|End|Up|Down|Left|Right|[A-Za-z]))`");
  std::set<std::string> keys;
  for (std::sregex_iterator i(text.begin(), text.end(), key), end; i != end; ++i)
    keys.insert((*i)[1]);
  return keys;
}

// The text of each topic of the help's source ("= ID Title" starts one), by its ID; notes
// ("# ...") are left out.
inline std::map<std::string, std::string> help_source_topics(const std::string& source) {
  std::map<std::string, std::string> topics;
  std::string id;
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("= ", 0) == 0) {
      id = line.substr(2, line.find(' ', 2) - 2);
    } else if (!id.empty() && line.rfind('#', 0) != 0) {
      topics[id] += line + "\n";
    }
  }
  return topics;
}

// The text under a heading ("== HEADING") of a topic, up to the next heading.
inline std::string help_section(const std::string& topic, const std::string& heading) {
  const size_t at = topic.find("== " + heading + "\n");
  if (at == std::string::npos) return "";
  const size_t from = topic.find('\n', at) + 1;
  const size_t to = topic.find("\n== ", from);
  return topic.substr(from, to == std::string::npos ? std::string::npos : to - from + 1);
}

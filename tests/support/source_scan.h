// Architecture tests: each invariant of the program has one home (the one save, the number
// reader, the unit factor, the value gate, the listed tool, the run folder), and a test that
// scans the program's own sources fails, naming file and line, where a path of the home's class
// goes around it. A short allow-list says why each place that may do the home's work does it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// One line of a program source whose code matched a pattern.
struct SourceMatch {
  std::string file;  // from the source root, '/'-separated: "platform/files.cpp"
  int line = 0;      // 1-based
  std::string text;  // the line as written, trimmed
};

// A place that may do what the home otherwise does alone.
struct AllowedPlace {
  std::string file;  // from the source root; a name ending in '/' allows a whole folder
  std::string why;   // one sentence; an entry without a reason is refused
};

// What a scan looks at in a line: comments never count; string and character literals count
// only where a pattern looks for them (a file name, a message).
enum class ScanText { CODE, CODE_AND_STRINGS };

// The source folders of the program, read from the top CMakeLists.txt's BRENVIK_FOLDERS, so a
// folder that joins the build joins every scan.
inline std::vector<std::string> list_source_folders() {
  std::ifstream in(BRENVIK_SOURCE_DIR "/CMakeLists.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t start = text.find("set(BRENVIK_FOLDERS");
  const std::size_t end = text.find(')', start);
  std::vector<std::string> folders;
  if (start == std::string::npos || end == std::string::npos) return folders;
  std::istringstream words(text.substr(start + 19, end - start - 19));
  for (std::string word; words >> word;) folders.push_back(word);
  return folders;
}

// Every .cpp and .h of the program's source folders (not tests/ nor bench/), sorted.
inline std::vector<std::string> list_program_sources() {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (const std::string& folder : list_source_folders()) {
    const fs::path root = fs::path(BRENVIK_SOURCE_DIR) / folder;
    if (!fs::is_directory(root)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      files.push_back(fs::relative(entry.path(), BRENVIK_SOURCE_DIR).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The source with its comments blanked, and its string and character literals too unless
// `keep` asks for them; every newline stays, so line numbers hold.
inline std::string blank_comments(const std::string& source, ScanText keep) {
  std::string out = source;
  enum { CODE, LINE_COMMENT, BLOCK_COMMENT, STRING, CHAR } state = CODE;
  const bool blank_literals = keep == ScanText::CODE;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = source[i];
    const char next = i + 1 < source.size() ? source[i + 1] : '\0';
    switch (state) {
      case CODE:
        if (c == '/' && next == '/') {
          state = LINE_COMMENT;
          out[i] = ' ';
        } else if (c == '/' && next == '*') {
          state = BLOCK_COMMENT;
          out[i] = ' ';
        } else if (c == '"') {
          state = STRING;
        } else if (c == '\'') {
          state = CHAR;
        }
        break;
      case LINE_COMMENT:
        if (c == '\n') state = CODE; else out[i] = ' ';
        break;
      case BLOCK_COMMENT:
        if (c == '*' && next == '/') {
          out[i] = out[i + 1] = ' ';
          ++i;
          state = CODE;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        break;
      case STRING:
      case CHAR:
        if (c == '\\') {
          if (blank_literals) out[i] = ' ';
          if (blank_literals && i + 1 < out.size() && next != '\n') out[i + 1] = ' ';
          ++i;
        } else if ((state == STRING && c == '"') || (state == CHAR && c == '\'')) {
          state = CODE;
        } else if (blank_literals && c != '\n') {
          out[i] = ' ';
        }
        break;
    }
  }
  return out;
}

// The lines of the program's sources whose code (see ScanText) matches `pattern`.
inline std::vector<SourceMatch> find_in_program_sources(const std::regex& pattern,
                                                        ScanText scan = ScanText::CODE) {
  std::vector<SourceMatch> matches;
  for (const std::string& file : list_program_sources()) {
    std::ifstream in(std::string(BRENVIK_SOURCE_DIR "/") + file, std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    std::istringstream code_lines(blank_comments(source, scan));
    std::istringstream raw_lines(source);
    std::string code, raw;
    for (int line = 1; std::getline(code_lines, code) && std::getline(raw_lines, raw); ++line) {
      if (!std::regex_search(code, pattern)) continue;
      const std::size_t first = raw.find_first_not_of(" \t");
      matches.push_back({file, line, first == std::string::npos ? raw : raw.substr(first)});
    }
  }
  return matches;
}

// What the matches leave once the allowed places are taken out, a "file:line: text" line each;
// also every allowed place that no longer matches anything (a stale entry would let the next
// bypass in unseen) and every entry without a reason. Empty when the home holds.
inline std::string list_bypasses(const std::vector<SourceMatch>& matches,
                                 const std::vector<AllowedPlace>& allowed) {
  std::string report;
  std::map<std::string, int> uses;
  for (const AllowedPlace& place : allowed) {
    uses[place.file] = 0;
    if (place.why.empty()) report += "allowed without a reason: " + place.file + "\n";
  }
  for (const SourceMatch& match : matches) {
    bool is_allowed = false;
    for (const AllowedPlace& place : allowed) {
      const bool folder = !place.file.empty() && place.file.back() == '/';
      if (folder ? match.file.rfind(place.file, 0) == 0 : match.file == place.file) {
        ++uses[place.file];
        is_allowed = true;
      }
    }
    if (!is_allowed)
      report += match.file + ":" + std::to_string(match.line) + ": " + match.text + "\n";
  }
  for (const auto& [file, count] : uses)
    if (count == 0) report += "allowed but no longer found (remove the entry): " + file + "\n";
  return report;
}

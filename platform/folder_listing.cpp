/*
 * Turns the raw entries of list_folder into what a file browser shows, and works out folder paths.
 * Listing a folder and looking up a typed name both read the whole folder with "*", filter in
 * memory and go through sort_folder_entries, so the two agree on what comes first. parent_folder
 * and absolute_path work on the text alone, while folder_exists and working_folder ask the system.
 * Nothing is kept between calls.
 */
#include "platform/folder_listing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Bytes outside A to Z come back unchanged, those of UTF-8 letters included, so the order does not
// depend on the locale.
unsigned char lower_ascii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Negative, zero or positive as a sorts before, with or after b ignoring ASCII case.
int compare_ignoring_case(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int d = lower_ascii(static_cast<unsigned char>(a[i])) -
                  lower_ascii(static_cast<unsigned char>(b[i]));
    if (d != 0) return d;
  }
  // One name begins the other, or they are equal but for case: the shorter sorts first. "Plate"
  // against "plate7" gives 5 - 6 = -1.
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

std::string trim_blanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> split_filter_patterns(const std::string& patterns) {
  std::vector<std::string> result;
  size_t start = 0;
  // start may equal the size once: an empty text or one ending in ';' then yields an empty last
  // piece, which is dropped below. The next start is past the size and ends the loop.
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    const std::string pattern = trim_blanks(patterns.substr(start, end - start));
    if (!pattern.empty()) result.push_back(pattern);
    start = end + 1;
  }
  // Text of nothing but blanks and ';' ends here too, so callers always get at least one pattern.
  if (result.empty()) result.push_back("*.*");
  return result;
}

bool matches_any_pattern(const std::vector<std::string>& patterns, const std::string& name) {
  for (const std::string& pattern : patterns)
    if (wildcard_match(pattern, name)) return true;
  return false;
}

bool name_has_extension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // Comparing with start keeps a folder's dot from counting: in "a.b/c" the dot is at 1 and the
  // name starts at 4, so the answer is false.
  return dot != std::string::npos && dot > start && dot + 1 < path.size();
}

std::string find_file_by_patterns(const std::string& path,
                                  const std::vector<std::string>& patterns) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  const std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (stem.empty() || name_has_extension(stem)) return "";
  std::vector<FolderEntry> entries;
  if (!list_folder(folder, "*", &entries)) return "";
  sort_folder_entries(&entries);
  // The dot belongs to the prefix, so "plate7" does not find "plate70.nc". This comparison minds
  // case, unlike the pattern match after it.
  const std::string head = stem + ".";
  // Patterns are the outer loop, so their order outranks the names': with "*.tap" before "*.nc",
  // plate7.tap is returned although plate7.nc sorts earlier.
  for (const std::string& pattern : patterns) {
    for (const FolderEntry& entry : entries) {
      if (entry.is_folder || entry.name.size() <= head.size() ||
          entry.name.compare(0, head.size(), head) != 0)
        continue;
      if (wildcard_match(pattern, entry.name)) return folder + entry.name;
    }
  }
  return "";
}

void sort_folder_entries(std::vector<FolderEntry>* entries) {
  std::stable_sort(entries->begin(), entries->end(),
                   [](const FolderEntry& a, const FolderEntry& b) {
                     if (a.is_folder != b.is_folder) return a.is_folder;
                     const int d = compare_ignoring_case(a.name, b.name);
                     // Names that differ only in case fall back to their bytes, which puts "A.nc"
                     // before "a.nc" whatever order the folder gave them in.
                     return d != 0 ? d < 0 : a.name < b.name;
                   });
}

bool list_browser_folder(const std::string& folder, const std::vector<std::string>& patterns,
                         bool folders_only, std::vector<FolderEntry>* entries) {
  // Read into a local list first, so that the caller's entries stay as they were when the folder
  // cannot be read.
  std::vector<FolderEntry> all;
  if (!list_folder(folder, "*", &all)) return false;
  entries->clear();
  for (const FolderEntry& entry : all) {
    if (entry.name.empty() || entry.name[0] == '.') continue;
    if (!entry.is_folder && (folders_only || !matches_any_pattern(patterns, entry.name))) continue;
    entries->push_back(entry);
  }
  sort_folder_entries(entries);
  return true;
}

bool folder_exists(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string working_folder() {
  std::vector<char> buffer(4096);
  // A working folder deeper than the buffer: grow it rather than give a cut path.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // Only ERANGE means the buffer was too small. It doubles from 4096 bytes up to 2 MiB; if that
    // is still too small, or on another error, the root is the answer.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
  std::string folder = buffer.data();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string parent_folder(const std::string& folder) {
  std::string text = folder;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const size_t slash = text.rfind('/');
  // "/a" has its only slash at 0 and gives the root, as does a name with no slash at all.
  if (slash == std::string::npos || slash == 0) return "/";
  return text.substr(0, slash + 1);
}

std::string absolute_path(const std::string& base, const std::string& text) {
  // The doubled slash after a base that ends in '/' does no harm, as empty parts are dropped:
  // "/a/b/" with "../c" becomes "/a/b//../c" and ends as "/a/c".
  const std::string whole = (!text.empty() && text[0] == '/') ? text : base + "/" + text;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(start, end - start);
    if (part == "..") {
      // At the root ".." has nothing to remove and is ignored. Elsewhere it removes the part
      // written before it, even where that part is a symbolic link leading to another place.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  // The parts no longer show how the text ended, so the text itself is asked. The size checks keep
  // the subtractions from wrapping below zero, and the slash in "/.." keeps a name such as "a.."
  // from counting as a folder.
  const bool names_folder = text.empty() || text.back() == '/' || text == "." || text == ".." ||
                            (text.size() >= 2 && text.compare(text.size() - 2, 2, "/.") == 0) ||
                            (text.size() >= 3 && text.compare(text.size() - 3, 3, "/..") == 0);
  if (path.empty() || names_folder) path += "/";
  return path;
}

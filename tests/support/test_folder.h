// Files for tests: a fresh folder of the running test's own under the system's temporary
// folder, and whole files read and written byte for byte.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

// A new, empty folder for the running test, named after `prefix`, the test and a random
// number, so that test binaries run side by side (ctest -j, several build folders) never share
// one. The caller removes it when the test ends.
inline std::filesystem::path make_test_folder(const std::string& prefix) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = prefix + "_" + info->test_suite_name() + "_" + info->name() + "_" +
                     std::to_string(std::random_device()());
  std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests name their cases a/b
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// The whole file; empty when it cannot be read.
inline std::string read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file name of exactly `bytes` bytes that ends in `extension`: CJK characters of three bytes
// each (or ASCII letters), made up to the length with ASCII letters.
inline std::string name_of_bytes(size_t bytes, const std::string& extension, bool multibyte) {
  const std::string character = multibyte ? "\xe5\xad\x97" : "a";
  std::string name;
  while (name.size() + character.size() + extension.size() <= bytes) name += character;
  while (name.size() + extension.size() < bytes) name += 'a';
  return name + extension;
}

// Replaces the file's bytes with `size` bytes at `data`, the file made when missing (nothing
// happens when it cannot be opened, as with an output stream). The file is written over and then
// cut to its new length, never emptied first: a file system that keeps its writes back (ext4)
// writes an emptied file's blocks out when it is closed, and the next emptying waits for them on
// the disc; a test that rewrote one file a few thousand times spent most of its time so.
inline void rewrite_file(const std::string& path, const void* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const char* at = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, at + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // A pipe or a device has no length to cut: there the bytes written are all.
  [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(size));
  ::close(fd);
}

// Replaces the file with the bytes.
inline void write_file_bytes(const std::string& path, const std::string& bytes) {
  rewrite_file(path, bytes.data(), bytes.size());
}

// Writes an NC file of `lines` numbered lines with CR LF ends, longer than the editor reads at
// once from some 2,000 lines on; its bytes come back.
inline std::string write_numbered_nc_file(const std::string& path, int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n)
    text += "N" + std::to_string(n) + " G01 X" + std::to_string(n) + "\r\n";
  write_file_bytes(path, text);
  return text;
}

// Copies the built program's data files (not its programs, not the start-up KR_INIT_ files)
// into `folder`, so that what a run saves (preferences, palette) never reaches another test or
// a later build's runs.
inline void copy_program_data_files(const std::filesystem::path& from,
                                    const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    const std::string name = entry.path().filename().string();
    const bool executable =
        (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
    if (!entry.is_regular_file() || executable || name.rfind("KR_INIT_", 0) == 0) continue;
    fs::copy_file(entry.path(), folder / name);
  }
}

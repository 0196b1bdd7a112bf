#!/usr/bin/python3
"""The plant table: every spelling of a bypass found so far, each planted in a copy of a program
file, compiled with that file's own compile command and parsed as the build parses it. The check
of the homes by the compiler's view (tests/support/homes) must name each plant's home, file and
line; every call plant must be named by the object's symbols alone too (with the syntax tree
left out, the object's line table gives the line); and the look-alikes beside them must leave
it quiet. A spelling found anew joins the table, and the check is mended until it names it.

    home_plants.py --build BUILD_FOLDER
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

from tests.support.homes import build_view, homes  # noqa: E402
from tests.support.homes.check_homes import judge_tree  # noqa: E402

# The plants go into a file of each kind: one no home allows anything, and files where a home
# allows one function (a call kept by the save's home, a number reader), whose other functions
# are held all the same.
FILES = ["commands/align_items.cpp", "platform/folder_scan.cpp", "ui/entry_line.cpp"]

# What the plants use that the file does not include.
PRELUDE = """
#include <bit>
#include <charconv>
#include <ratio>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <cwchar>
#include <iterator>
#include <locale>
#include <fcntl.h>
#include <dlfcn.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <SDL2/SDL.h>
#include "platform/process.h"
#include "platform/files.h"
#include "records/cam_params.h"
#include "records/job_settings.h"
#include "nc/post_gm.h"
#include "geometry/contour_kernel.h"
#include "geometry/geometry2d.h"
#include "screen/event_queue.h"
#include "screen/type_ahead.h"
"""


class Plant:
    def __init__(self, what, home, code, call=False):
        self.what, self.home, self.code, self.call = what, home, code, call


SAVE, WRITERS, NUMBER, UNITS, TOOL, WORDS, WORD_WRITERS, CENTRE, TYPE_AHEAD = (
    "the one save", "the save's own writers", "the number reader", "the unit factor",
    "the listed tool", "the NC words", "the NC word writers", "the arc's centre",
    "the type-ahead rule")
DIGITS, DRAINS = "the number reader's digits", "the type-ahead rule (a queue read empty)"

# Each plant's code marks the line the check must name with /*HERE*/; "planted" in a name is
# made unique per plant.
PLANTS = [
    # -- the one save
    Plant("fopen's mode on the next line", SAVE,
          "void planted(const std::string& p) {\n"
          "  FILE* f = std::fopen(p.c_str(), /*HERE*/\n"
          "                       \"wb\");\n"
          "  std::fclose(f);\n"
          "}\n", call=True),
    Plant("fopen with a mode variable", SAVE,
          "void planted(const char* p) {\n"
          "  const char* mode = std::getenv(\"MODE\");\n"
          "  FILE* f = fopen(p, mode); /*HERE*/\n"
          "  std::fclose(f);\n"
          "}\n", call=True),
    Plant("the file system's copy", SAVE,
          "void planted(const std::string& a, const std::string& b) {\n"
          "  std::filesystem::copy_file(a, b); /*HERE*/\n"
          "}\n", call=True),
    Plant("the file system's copy through an alias", SAVE,
          "namespace planted_files = std::filesystem;\n"
          "void planted(const planted_files::path& a, const planted_files::path& b) {\n"
          "  planted_files::copy_file(a, b); /*HERE*/\n"
          "}\n", call=True),
    Plant("freopen", SAVE,
          "void planted(const char* p) { std::freopen(p, \"w\", stdout); /*HERE*/ }\n", call=True),
    Plant("a shell's mv", SAVE,
          "int planted() {\n"
          "  return std::system(\"mv a b\"); /*HERE*/\n"
          "}\n", call=True),
    Plant("a macro around fopen", SAVE,
          "#define PLANTED_OPEN_FOR_WRITING(path) std::fopen(path, \"wb\")\n"
          "void planted(const char* p) {\n"
          "  FILE* f = PLANTED_OPEN_FOR_WRITING(p); /*HERE*/\n"
          "  std::fclose(f);\n"
          "}\n", call=True),
    Plant("a rename through a pointer", SAVE,
          "int planted(const char* a, const char* b) {\n"
          "  int (*move)(const char*, const char*) = &std::rename; /*HERE*/\n"
          "  return move(a, b);\n"
          "}\n", call=True),
    Plant("a removal in a lambda", SAVE,
          "void planted(const char* p) {\n"
          "  auto drop = [](const char* q) { ::unlink(q); }; /*HERE*/\n"
          "  drop(p);\n"
          "}\n", call=True),
    Plant("a write in a template", SAVE,
          "template <class Path> void planted_write(const Path& p) {\n"
          "  std::ofstream out(p); /*HERE*/\n"
          "  out << 1;\n"
          "}\n"
          "void planted(const std::string& p) { planted_write(p); }\n", call=True),
    Plant("a descriptor opened with O_TRUNC", SAVE,
          "int planted(const char* p) {\n"
          "  return ::open(p, O_WRONLY | O_CREAT | O_TRUNC, 0600); /*HERE*/\n"
          "}\n", call=True),
    # The stream is made inside the library's template, where no call of the program is seen:
    # the object's symbols name it.
    Plant("an output stream made by make_unique", SAVE,
          "void planted(const std::string& p) {\n"
          "  auto out = std::make_unique<std::ofstream>(p); /*HERE*/\n"
          "  *out << 1;\n"
          "}\n", call=True),
    Plant("an input stream opened to write", SAVE,
          "void planted(const std::string& p) {\n"
          "  std::ifstream in(p, std::ios::in | std::ios::out); /*HERE*/\n"
          "}\n", call=True),
    Plant("truncate", SAVE,
          "int planted(const char* p) { return ::truncate(p, 0); /*HERE*/ }\n", call=True),
    Plant("link", SAVE,
          "int planted(const char* a, const char* b) { return ::link(a, b); /*HERE*/ }\n",
          call=True),
    Plant("the kernel asked by number to open a file to write", SAVE,
          "long planted(const char* p) {\n"
          "  return syscall(SYS_openat, AT_FDCWD, p, O_WRONLY | O_CREAT, 0644); /*HERE*/\n"
          "}\n", call=True),
    Plant("the kernel asked by number to rename", SAVE,
          "long planted(const char* a, const char* b) {\n"
          "  return syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, 0); /*HERE*/\n"
          "}\n", call=True),
    Plant("fopen looked up by its name", SAVE,
          "FILE* planted(const char* p) {\n"
          "  void* found = dlsym(RTLD_DEFAULT, \"fopen\"); /*HERE*/\n"
          "  return reinterpret_cast<FILE* (*)(const char*, const char*)>(found)(p, \"w\");\n"
          "}\n", call=True),
    Plant("cp run through the platform's runner", SAVE,
          "void planted(const std::string& a, const std::string& b) {\n"
          "  run_process(\"cp\", {a, b}); /*HERE*/\n"
          "}\n", call=True),
    Plant("a data file opened to write", WRITERS,
          "void planted(const std::string& n) {\n"
          "  FILE* f = open_data_file(n, true); /*HERE*/\n"
          "  std::fclose(f);\n"
          "}\n", call=True),
    Plant("a working file opened from another folder", WRITERS,
          "void planted(const std::string& p) { std::fclose(open_work_file(p)); /*HERE*/ }\n",
          call=True),
    Plant("a file made new from another folder", WRITERS,
          "void planted(const std::string& p) { std::fclose(create_new_file(p)); /*HERE*/ }\n",
          call=True),
    Plant("a move that never replaces, from another folder", WRITERS,
          "bool planted(const std::string& a, const std::string& b) {\n"
          "  return file_move_no_replace(a, b) == MOVE_OK; /*HERE*/\n"
          "}\n", call=True),
    # -- the number reader
    Plant("a string stream's number", NUMBER,
          "double planted(const std::string& typed) {\n"
          "  double v = 0;\n"
          "  std::istringstream(typed) >> v; /*HERE*/\n"
          "  return v;\n"
          "}\n", call=True),
    Plant("the string conversion", NUMBER,
          "double planted(const std::string& typed) { return std::stod(typed); /*HERE*/ }\n",
          call=True),
    # A whole number's from_chars is a template the compiler writes out in place: no symbol
    # is left to see, and the syntax tree names it.
    Plant("from_chars into a whole number", NUMBER,
          "int planted(const char* a, const char* b) {\n"
          "  int v = 0;\n"
          "  std::from_chars(a, b, v); /*HERE*/\n"
          "  return v;\n"
          "}\n"),
    Plant("strtod through a pointer", NUMBER,
          "double planted(const char* t) {\n"
          "  double (*read)(const char*, char**) = std::strtod; /*HERE*/\n"
          "  return read(t, nullptr);\n"
          "}\n", call=True),
    Plant("sscanf in a template", NUMBER,
          "template <class T> T planted_scan(const char* t) {\n"
          "  T v{};\n"
          "  std::sscanf(t, \"%lf\", &v); /*HERE*/\n"
          "  return v;\n"
          "}\n"
          "double planted(const char* t) { return planted_scan<double>(t); }\n", call=True),
    Plant("a wide text's number", NUMBER,
          "double planted(const wchar_t* t) { return std::wcstod(t, nullptr); /*HERE*/ }\n",
          call=True),
    Plant("a number read in a locale of its own", NUMBER,
          "double planted(const char* t, locale_t l) { return strtod_l(t, nullptr, l); /*HERE*/ }\n",
          call=True),
    Plant("the BSD spelling of a long long's reader", NUMBER,
          "long long planted(const char* t) { return strtoq(t, nullptr, 10); /*HERE*/ }\n",
          call=True),
    Plant("a locale's number reader", NUMBER,
          "double planted(std::istream& in) {\n"
          "  double v = 0;\n"
          "  std::ios_base::iostate state{};\n"
          "  std::use_facet<std::num_get<char>>(in.getloc()).get(std::istreambuf_iterator<char>(in), /*HERE*/\n"
          "      std::istreambuf_iterator<char>(), in, state, v);\n"
          "  return v;\n"
          "}\n", call=True),
    Plant("a stream's numbers read by an iterator", NUMBER,
          "double planted(std::istream& in) {\n"
          "  std::istream_iterator<double> numbers(in); /*HERE*/\n"
          "  return *numbers;\n"
          "}\n", call=True),
    # -- the unit factor
    Plant("the unit factor in two literals", UNITS,
          "double planted(double inches) {\n"
          "  return inches * 2.54 * 10.0; /*HERE*/\n"
          "}\n"),
    Plant("the unit factor divided out", UNITS,
          "constexpr double PLANTED_FACTOR = 254.0 / 10.0; /*HERE*/\n"),
    Plant("the unit factor from whole numbers", UNITS,
          "double planted(double inches) {\n"
          "  return inches * 254 / 10; /*HERE*/\n"
          "}\n"),
    Plant("the unit factor in a macro", UNITS,
          "#define PLANTED_PER_INCH 25.4\n"
          "double planted(double inches) {\n"
          "  return inches * PLANTED_PER_INCH; /*HERE*/\n"
          "}\n"),
    Plant("the unit factor's inverse, rounded", UNITS,
          "float planted(float mm) { return mm * 0.03937f; /*HERE*/ }\n"),
    # -- the arc's centre
    Plant("an arc's centre from its chord and radius", CENTRE,
          "void planted(double* cx, double* cy) {\n"
          "  arc_centre_from_chord(0, 0, 2, 0, 1, 5, 1.0, cx, cy); /*HERE*/\n"
          "}\n", call=True),
    Plant("an arc's centre fitted to its radius through a pointer", CENTRE,
          "int planted(LinkRecord* arc, const PointF* side) {\n"
          "  int (*fit)(LinkRecord*, const PointF*, int) = fit_arc_centre; /*HERE*/\n"
          "  return fit(arc, side, FIT_CENTRE_NEAR_POINT);\n"
          "}\n", call=True),
    # -- the listed tool: a block's number is a type only its home makes; the ways of writing a
    # plain number into a block are compiled in tests/records/test_listed_tool_number.cpp, each
    # refused by the compiler.
    Plant("a tool number written through a byte pointer", TOOL,
          "void planted(CamToolBlock& block) {\n"
          "  reinterpret_cast<uint8_t*>(&block)[22] = 7; /*HERE*/\n"
          "}\n"),
    Plant("a tool number written through a char pointer made by a C cast", TOOL,
          "void planted(CamToolBlock* block) {\n"
          "  char* bytes = (char*)block; /*HERE*/\n"
          "  bytes[22] = 7;\n"
          "}\n"),
    Plant("a tool number written through std::byte in a whole set of blocks", TOOL,
          "void planted(CamParams* p) {\n"
          "  auto* b = reinterpret_cast<std::byte*>(p); /*HERE*/\n"
          "  b[22] = std::byte{7};\n"
          "}\n"),
    Plant("a tool number copied into a block at an offset", TOOL,
          "void planted(CamToolBlock& block, int16_t n) {\n"
          "  std::memcpy(reinterpret_cast<char*>(&block) + 22, &n, sizeof n); /*HERE*/\n"
          "}\n"),
    Plant("a block made a void pointer on the way to bytes", TOOL,
          "void planted(CamToolBlock& block) {\n"
          "  void* raw = static_cast<void*>(&block); /*HERE*/\n"
          "  static_cast<unsigned char*>(raw)[22] = 7;\n"
          "}\n"),
    Plant("a block taken as an array of bytes by reference", TOOL,
          "void planted(CamToolBlock& block) {\n"
          "  reinterpret_cast<unsigned char(&)[sizeof block]>(block)[22] = 7; /*HERE*/\n"
          "}\n"),
    Plant("a block's address kept as a whole number", TOOL,
          "void planted(CamToolBlock& block) {\n"
          "  const uintptr_t at = reinterpret_cast<uintptr_t>(&block); /*HERE*/\n"
          "  reinterpret_cast<uint8_t*>(at)[22] = 7;\n"
          "}\n"),
    Plant("a block's address made a void pointer without a cast", TOOL,
          "void planted(CamParams* p) {\n"
          "  void* raw = p; /*HERE*/\n"
          "  static_cast<uint8_t*>(raw)[22] = 7;\n"
          "}\n"),
    # -- numbers read digit by digit
    Plant("a digit loop", DIGITS,
          "long planted(const char* t) {\n"
          "  long v = 0;\n"
          "  for (; *t >= '0' && *t <= '9'; ++t) v = v * 10 + (*t - '0'); /*HERE*/\n"
          "  return v;\n"
          "}\n"),
    Plant("a digit loop without parentheses", DIGITS,
          "int planted(const std::string& t) {\n"
          "  int v = 0;\n"
          "  for (char c : t) v = v * 10 + c - '0'; /*HERE*/\n"
          "  return v;\n"
          "}\n"),
    Plant("a digit taken as its code less 48", DIGITS,
          "int planted(const std::string& t) {\n"
          "  int v = 0;\n"
          "  for (const char c : t) v = v * 10 + (c - 48); /*HERE*/\n"
          "  return v;\n"
          "}\n"),
    Plant("a digit's bits flipped", DIGITS,
          "int planted(unsigned char c) { return c ^ '0'; /*HERE*/ }\n"),
    # -- the unit factor in other spellings
    Plant("the unit factor from a named whole number", UNITS,
          "constexpr int PLANTED_TENTHS = 254;\n"
          "double planted(double inches) {\n"
          "  return inches * PLANTED_TENTHS / 10; /*HERE*/\n"
          "}\n"),
    Plant("the unit factor as a ratio type", UNITS,
          "using PlantedInch = std::ratio<127, 5>; /*HERE*/\n"),
    Plant("the unit factor from a ratio's members", UNITS,
          "double planted(double inches) {\n"
          "  return inches * std::ratio<127, 5>::num / std::ratio<127, 5>::den; /*HERE*/\n"
          "}\n"),
    Plant("the unit factor from a table", UNITS,
          "constexpr double PLANTED_SCALE[] = {127.0, 5.0};\n"
          "double planted(double inches) {\n"
          "  return inches * PLANTED_SCALE[0] / PLANTED_SCALE[1]; /*HERE*/\n"
          "}\n"),
    Plant("the unit factor as a double's bit pattern", UNITS,
          "double planted(double inches) {\n"
          "  return inches * std::bit_cast<double>(0x4039666666666666ULL); /*HERE*/\n"
          "}\n"),
    Plant("the unit factor as a float's bit pattern", UNITS,
          "float planted(float inches) {\n"
          "  const uint32_t bits = 0x41CB3333u; /*HERE*/\n"
          "  float factor;\n"
          "  std::memcpy(&factor, &bits, sizeof factor);\n"
          "  return inches * factor;\n"
          "}\n"),
    Plant("the unit factor as a sum", UNITS,
          "double planted(double inches) { return inches * (25 + 0.4); /*HERE*/ }\n"),
    # -- the NC words
    Plant("a word letter joined to a number's text", WORDS,
          "std::string planted(double x) {\n"
          "  return \"X\" + std::to_string(x); /*HERE*/\n"
          "}\n"),
    Plant("a word letter handed to %c", WORDS,
          "void planted(char* b, size_t n, double x) {\n"
          "  std::snprintf(b, n, \"%c%.3f\", /*HERE*/\n"
          "                'X', x);\n"
          "}\n"),
    Plant("a word letter streamed", WORDS,
          "void planted(std::ostream& s, double f) {\n"
          "  s << 'F' << f; /*HERE*/\n"
          "}\n"),
    Plant("a long double's conversion", WORDS,
          "void planted(char* b, size_t n, double x) { std::snprintf(b, n, \"X%.4lf\", x); /*HERE*/ }\n"),
    Plant("a line number with zeros and a long", WORDS,
          "void planted(char* b, size_t n, long k) { std::snprintf(b, n, \"N%05ld\", k); /*HERE*/ }\n"),
    Plant("a numbered argument", WORDS,
          "void planted(char* b, size_t n, double x) { std::snprintf(b, n, \"X%1$.4f\", x); /*HERE*/ }\n"),
    Plant("a letter appended on its own", WORDS,
          "void planted(std::string& line, const char* buf) {\n"
          "  line += 'X'; /*HERE*/\n"
          "  line += buf;\n"
          "}\n"),
    Plant("a table of letters", WORDS,
          "constexpr char PLANTED_AXES[] = {'X', 'Y', 'Z'};\n"
          "void planted(std::string& line, int axis, const char* value) {\n"
          "  line += PLANTED_AXES[axis]; /*HERE*/\n"
          "  line += value;\n"
          "}\n"),
    Plant("a table of letters handed to %c", WORDS,
          "constexpr char PLANTED_LETTERS[] = \"XYZ\";\n"
          "void planted(char* b, size_t n, int axis, double v) {\n"
          "  std::snprintf(b, n, \"%c%.3f\", PLANTED_LETTERS[axis], v); /*HERE*/\n"
          "}\n"),
    Plant("a motion and its letter made a string", WORDS,
          "std::string planted(const char* buf) {\n"
          "  return std::string(\"G1 X\") + buf; /*HERE*/\n"
          "}\n"),
    Plant("a letter appended by append", WORDS,
          "void planted(std::string& line, const std::string& value) {\n"
          "  line.append(\"Z\"); /*HERE*/\n"
          "  line.append(value);\n"
          "}\n"),
    Plant("a letter handed to %s", WORDS,
          "void planted(char* b, size_t n, double v) {\n"
          "  std::snprintf(b, n, \"%s%.4f\", \"X\", v); /*HERE*/\n"
          "}\n"),
    # A word writer called from another folder no longer compiles: the gate's makers are private
    # to the writers it names (the NC words' compile table, tests/nc/compile_fail).
    # -- the type-ahead rule
    Plant("the event queue emptied by a command", TYPE_AHEAD,
          "void planted() { flush_input(); /*HERE*/ }\n", call=True),
    Plant("the event queue emptied through a pointer", TYPE_AHEAD,
          "void planted() {\n"
          "  void (*empty)() = &flush_input; /*HERE*/\n"
          "  empty();\n"
          "}\n", call=True),
    Plant("the window system's queue emptied", TYPE_AHEAD,
          "void planted() { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); /*HERE*/ }\n", call=True),
    Plant("the window system's queue taken out", TYPE_AHEAD,
          "int planted() {\n"
          "  SDL_Event events[64];\n"
          "  return SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT); /*HERE*/\n"
          "}\n", call=True),
    Plant("the event queue read empty by a loop with no body", DRAINS,
          "void planted() {\n"
          "  while (poll_input_code(0) != 0) { } /*HERE*/\n"
          "}\n"),
    Plant("the event queue read empty by a loop that throws each code away", DRAINS,
          "void planted() {\n"
          "  while (pending_input_count() > 0) wait_input_code(); /*HERE*/\n"
          "}\n"),
    Plant("the event queue read until it is empty", DRAINS,
          "void planted() {\n"
          "  for (;;) {\n"
          "    if (poll_input_code(0) == 0) break; /*HERE*/\n"
          "  }\n"
          "}\n"),
    Plant("the window system's queue read empty", DRAINS,
          "void planted() {\n"
          "  SDL_Event e;\n"
          "  do {\n"
          "  } while (SDL_PollEvent(&e)); /*HERE*/\n"
          "}\n"),
    Plant("the pending codes picked to drop by a rule of their own", TYPE_AHEAD,
          "bool planted_rule(EventCode, bool) { return true; }\n"
          "void planted() { drop_pending_codes(&planted_rule); /*HERE*/ }\n", call=True),
]

# Code that only looks like a bypass; the check must leave each quiet.
LOOK_ALIKES = [
    ("the keys typed ahead dropped through their home",
     "void planted() { drop_type_ahead(); }\n"),
    ("an arc's centre fitted to its ends from the centre it came with",
     "void planted(double* cx, double* cy) { fit_arc_centre_to_chord(0, 0, 2, 0, 1, 0.1, 1.0, cx, cy); }\n"),
    ("a file opened to read",
     "void planted(const char* p) { FILE* f = std::fopen(p,\n \"rb\"); std::fclose(f); }\n"),
    ("the algorithm remove",
     "void planted(std::string& t) { t.erase(std::remove(t.begin(), t.end(), 'x'), t.end()); }\n"),
    ("a variable named copy",
     "void planted(const char* text) { std::string copy(text); (void)copy; }\n"),
    ("a descriptor opened to read",
     "int planted(const char* p) { return ::open(p, O_RDONLY | O_CLOEXEC); }\n"),
    ("an input stream opened to read",
     "bool planted(const std::string& p) { std::ifstream in(p, std::ios::binary); return in.good(); }\n"),
    ("a data file opened to read",
     "void planted(const std::string& n) { std::fclose(open_data_file(n, false)); }\n"),
    ("the factor's home by name",
     "double planted(double inches) { return inches * MILLIMETRES_PER_INCH; }\n"),
    ("numbers near the factor",
     "double planted() { return 125.4 + 25.45 + 254; }\n"),
    ("a letter worked out",
     "char planted(int drive) { return static_cast<char>('A' + drive); }\n"),
    ("a unit's letter after a value",
     "std::string planted(int rows) { return std::to_string(rows) + \"R\"; }\n"),
    ("a file name's last letter",
     "std::string planted(const std::string& name) { return name + \".Q2F\"; }\n"),
    ("a character of a caption before a value",
     "void planted(char* b, size_t n, double v) { std::snprintf(b, n, \"%c%.3f\", '\\x10', v); }\n"),
    ("a tool number cleared",
     "void planted(CamToolBlock* block) { block->tool_number = {}; }\n"),
    ("a tool number read",
     "int planted(const CamToolBlock& block) { int16_t n = block.tool_number; return n + 1; }\n"),
    ("a tool number by a constant reference",
     "int planted(const CamToolBlock& b) { const int16_t& n = b.tool_number; return n; }\n"),
    ("a tool block copied from another",
     "void planted(CamParams* p, const CamParams& q) { p->finishing = q.finishing; }\n"),
    ("a tool block copied from one of two",
     "void planted(CamParams* p, bool f) { p->finishing = f ? p->roughing : p->finishing; }\n"),
    ("a string stream read into a word",
     "void planted(const std::string& t) { std::istringstream words(t); std::string w; words >> w; }\n"),
    ("a message naming a sheet",
     "void planted(char* b, size_t n, int sheet) { std::snprintf(b, n, \"Sheet A%d\", sheet); }\n"),
    ("a message naming a tool",
     "std::string planted(int tool) {\n"
     "  char b[64];\n"
     "  std::snprintf(b, sizeof b, \"Tool T%d is not in the tool list\", tool);\n"
     "  return b;\n"
     "}\n"),
    ("a digit written from its value",
     "char planted(int d) { return static_cast<char>('0' + d); }\n"),
    ("a letter's place in the alphabet",
     "int planted(char c) { return c - 'A'; }\n"),
    ("a whole number that is not a factor's bits",
     "unsigned planted() { return 0x41CB0000u + 254u; }\n"),
    ("a sum near the factor",
     "double planted(double v) { return v * 25.0 + 0.4; }\n"),
    ("a named whole number used as a count",
     "constexpr int PLANTED_COUNT = 254;\n"
     "int planted(int k) { return k * PLANTED_COUNT / 10; }\n"),
    ("a ratio of seconds",
     "using PlantedTicks = std::ratio<1, 1000>;\n"),
    ("the event queue read one code at a time, kept",
     "int planted(EventCode* kept, int most) {\n"
     "  int n = 0;\n"
     "  for (EventCode c = poll_input_code(0); c != 0 && n < most; c = poll_input_code(0)) kept[n++] = c;\n"
     "  return n;\n"
     "}\n"),
    ("a block's bytes read",
     "int planted(const CamToolBlock& block) { return reinterpret_cast<const uint8_t*>(&block)[0]; }\n"),
    ("a block's address handed on as itself",
     "const void* planted(const CamParams* p) { const CamParams* same = p; return same; }\n"),
    ("two words read from a stream",
     "void planted(std::istream& in) { std::string first, second; in >> first >> second; }\n"),
]


def assemble(original):
    """The copy: the file, the prelude, then each plant and look-alike with its lines:
    (text, [(plant, line)], [(what, first line, last line)])."""
    text = original if original.endswith("\n") else original + "\n"
    text += PRELUDE
    marked, quiet = [], []
    for n, plant in enumerate(PLANTS):
        code = re.sub(r"\bplanted\b", "planted_%d" % n, plant.code)
        code = code.replace("planted_write", "planted_write_%d" % n)
        code = code.replace("planted_scan", "planted_scan_%d" % n)
        at = code.index("/*HERE*/")
        first = text.count("\n") + 1
        line = first + code.count("\n", 0, at)
        text += code
        marked.append((plant, line, first, text.count("\n")))
    for n, (what, code) in enumerate(LOOK_ALIKES):
        code = re.sub(r"\bplanted\b", "look_alike_%d" % n, code)
        first = text.count("\n") + 1
        text += code
        quiet.append((what, first, text.count("\n")))
    return text, marked, quiet


def compile_copy(view, path, text, folder):
    """The copy compiled as the build compiles the file: its object, or (None, why)."""
    source = view.by_path()[path]
    copy = os.path.join(folder, os.path.basename(path))
    with open(copy, "w", encoding="utf-8") as f:
        # The object's line table names the file the copy stands for.
        f.write('#line 1 "%s"\n' % os.path.join(view.root, path))
        f.write(text)
    obj = copy + ".o"
    words = list(source.words)
    out = []
    skip = False
    for i, word in enumerate(words):
        if skip:
            skip = False
            continue
        if word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if word in ("-c", "-Werror", "-MD", "-MMD") or word == os.path.join(view.root, path) or \
                os.path.normpath(os.path.join(source.directory, word)) == os.path.join(view.root, path):
            continue
        out.append(word)
    # The launcher (ccache) is left out: the copy is compiled once.
    while out and os.path.basename(out[0]) in ("ccache", "env") or (out and "=" in out[0]):
        out.pop(0)
    # Full debug information whatever the build keeps (a build of line tables alone has no
    # inlined calls to tell a call's line through a library's inline function).
    command = out + ["-w", "-g", "-iquote", os.path.dirname(os.path.join(view.root, path)),
                     "-c", copy, "-o", obj]
    made = subprocess.run(command, cwd=source.directory, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    if made.returncode != 0:
        return None, made.stdout[-3000:]
    return obj, ""


def named(findings, path, line, home=None):
    return [f for f in findings if f.file == path and f.line == line and (home is None or f.home == home)]


def plant_into(view, path):
    """The failures of the plants and look-alikes in a copy of the file; (failures, seconds)."""
    with open(os.path.join(view.root, path), encoding="utf-8") as f:
        text, marked, quiet = assemble(f.read())
    failures = []
    with tempfile.TemporaryDirectory(prefix="home-plants-") as folder:
        obj, why = compile_copy(view, path, text, folder)
        if obj is None:
            return ["the planted copy of %s does not compile:\n%s" % (path, why)], 0.0
        judge, _, seconds = judge_tree(view.build, 1, replaced={path: text}, only={path},
                                       objects={path: obj}, check_stale=False)
        findings = judge.findings
        # The objects alone: the syntax tree's facts left out.
        alone = homes.Judge(view.root, judge.homes, [], {}, {path: obj}, {path: text})
        alone.run(check_stale=False)
    for plant, line, first, last in marked:
        if not named(findings, path, line, plant.home):
            failures.append("%s: %s:%d not named by %s; what was named there: %s" % (
                plant.what, path, line, plant.home,
                [(f.home, f.what) for f in named(findings, path, line)] or "nothing"))
        # The line table gives the line of the instruction that makes the call, which the
        # optimiser may have moved to the next statement of the plant (a pointer's call).
        if plant.call and not [f for f in alone.findings if f.home == plant.home and
                               f.file == path and first <= f.line <= last]:
            failures.append("%s: %s:%d-%d not named by the object's symbols alone; they named: %s" % (
                plant.what, path, first, last,
                sorted({(f.line, f.what) for f in alone.findings if f.home == plant.home})))
    for what, first, last in quiet:
        noisy = [f for f in findings if f.file == path and first <= f.line <= last]
        if noisy:
            failures.append("%s (look-alike, lines %d-%d of %s) was named: %s" % (
                what, first, last, path, [(f.line, f.home, f.what) for f in noisy]))
    # No finding without its line.
    for f in findings + alone.findings:
        if f.file == path and f.line <= 0:
            failures.append("%s named without a line: %s" % (path, f.what))
    print("%d plants, %d look-alikes in %s, %.1f s" % (len(marked), len(quiet), path, seconds))
    return failures, seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("files", nargs="*", help="the program files to plant into (all kinds)")
    args = parser.parse_args()
    view = build_view.BuildView(args.build)
    failures = []
    for path in args.files or FILES:
        failures += plant_into(view, path)[0]
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print("every plant is named with its file and line; every look-alike is left alone")
    return 0


if __name__ == "__main__":
    sys.exit(main())

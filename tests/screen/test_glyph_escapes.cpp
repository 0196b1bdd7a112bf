// Every glyph the program draws through a glyph escape (0x08, c) is in the interface font: the
// program's own texts are read from its sources and its message catalogue, each escape found is
// looked up in every face of the built font, and a glyph with no pixel set is named with the
// texts that draw it. Drawn through the text output, the picker stands in its cell.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/font.h"
#include "screen/display_mode.h"
#include "screen/text_output.h"
#include "tests/screen/screen_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr char ESCAPE = 0x08;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One escape sequence of a C++ literal after its backslash, as the compiler reads it (a hex
// escape takes every hex digit that follows); *i moves past it.
char cpp_escape(const std::string& s, size_t* i) {
  const char e = s[(*i)++];
  switch (e) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case 'x': {
      int value = 0;
      while (*i < s.size() && hex_digit(s[*i]) >= 0) value = value * 16 + hex_digit(s[(*i)++]);
      return static_cast<char>(value);
    }
    default:
      if (e >= '0' && e <= '7') {
        int value = e - '0';
        for (int k = 0; k < 2 && *i < s.size() && s[*i] >= '0' && s[*i] <= '7'; ++k)
          value = value * 8 + (s[(*i)++] - '0');
        return static_cast<char>(value);
      }
      return e;  // \\ \" \' \?
  }
}

// The string literals of a C++ source, adjacent ones joined as the compiler joins them; comments
// and character literals are passed over. Each with the line it starts on.
std::vector<std::pair<int, std::string>> cpp_string_literals(const std::string& s) {
  std::vector<std::pair<int, std::string>> found;
  int line = 1;
  bool joinable = false;  // only blanks since the last literal ended
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '\n') ++line;
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t end = s.find("*/", i + 2);
      for (size_t k = i; k < std::min(end, s.size()); ++k) line += s[k] == '\n';
      i = end == std::string::npos ? s.size() : end + 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      const bool text = c == '"';
      const int start_line = line;
      std::string value;
      for (++i; i < s.size() && s[i] != c;) {
        if (s[i] == '\\' && i + 1 < s.size()) {
          ++i;
          value += cpp_escape(s, &i);
        } else {
          line += s[i] == '\n';
          value += s[i++];
        }
      }
      ++i;
      if (!text) {
        joinable = false;
        continue;
      }
      if (joinable && !found.empty()) found.back().second += value;
      else found.emplace_back(start_line, value);
      joinable = true;
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(c))) joinable = false;
    ++i;
  }
  return found;
}

// The message texts of a catalogue source: every line but comments, with the catalogue's own
// escape for the glyph escape.
std::vector<std::pair<int, std::string>> catalogue_texts(const std::string& s) {
  std::vector<std::pair<int, std::string>> found;
  std::istringstream in(s);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (text.empty() || text[0] == '#') continue;
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\\' && i + 1 < text.size()) {
        value += text[i + 1] == 'b' ? ESCAPE : text[i + 1];
        ++i;
      } else {
        value += text[i];
      }
    }
    found.emplace_back(line, value);
  }
  return found;
}

// Glyph escapes of a text: the byte after each 0x08. A 0x08 before a printf conversion ("%c")
// takes its byte when the text is formatted and is not one of them.
void collect_escapes(const std::string& text, const std::string& where,
                     std::map<uint8_t, std::set<std::string>>* uses) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != ESCAPE) continue;
    if (text[i + 1] == '%' && i + 2 < text.size() && std::isalpha(static_cast<unsigned char>(text[i + 2])))
      continue;
    (*uses)[static_cast<uint8_t>(text[i + 1])].insert(where);
    ++i;
  }
}

// Every glyph escape of the program's sources and catalogues, with where each stands.
std::map<uint8_t, std::set<std::string>> program_glyph_escapes() {
  std::map<uint8_t, std::set<std::string>> uses;
  const fs::path root = BRENVIK_SOURCE_DIR;
  std::istringstream folders(BRENVIK_SOURCE_FOLDERS);
  std::string folder;
  while (std::getline(folders, folder, ',')) {
    if (!fs::is_directory(root / folder)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
      const fs::path& path = entry.path();
      const std::string name = path.filename().string();
      const std::string where = fs::relative(path, root).string();
      if (path.extension() == ".cpp" || path.extension() == ".h") {
        for (const auto& [line, text] : cpp_string_literals(read_text(path)))
          collect_escapes(text, where + ":" + std::to_string(line), &uses);
      } else if (name.rfind("messages", 0) == 0 && path.extension() == ".txt") {
        for (const auto& [line, text] : catalogue_texts(read_text(path)))
          collect_escapes(text, where + ":" + std::to_string(line), &uses);
      }
    }
  }
  return uses;
}

bool glyph_has_pixels(const FontFace& face, uint8_t code) {
  for (int y = 0; y < face.cell_height; ++y)
    for (int x = 0; x < face.cell_width; ++x)
      if (font_glyph_pixel(face, code, x, y)) return true;
  return false;
}

TEST(GlyphEscapes, EveryGlyphTheProgramDrawsHasPixelsInEveryFace) {
  BitmapFont font;
  std::string error;
  ASSERT_TRUE(font_load(BRENVIK_PROGRAM_DIR "/Q5_FONT.FON", &font, &error)) << error;
  ASSERT_FALSE(font.faces.empty());
  std::map<uint8_t, std::set<std::string>> uses = program_glyph_escapes();
  // The finder itself: the picker of the layer buttons and the check boxes of the lists.
  ASSERT_TRUE(uses.count('A') && uses.count('<') && uses.count('@'));
  // Control characters in a text are shown as the glyphs of their codes.
  for (int c = 0; c < 32; ++c) uses[static_cast<uint8_t>(c + 33)].insert("a control character");
  for (const auto& [byte, where] : uses) {
    const uint8_t glyph = escaped_glyph(byte);
    for (const FontFace& face : font.faces) {
      if (glyph_has_pixels(face, glyph)) continue;
      std::string places;
      for (const std::string& w : where) places += "\n  " + w;
      ADD_FAILURE() << "glyph " << int(glyph) << " (escape byte '" << char(byte) << "') is blank in "
                    << face.name << "; drawn by:" << places;
    }
  }
}

// The picker drawn as a button caption draws it: its cell is not left as the background.
using GlyphEscapeDrawing = ScreenFixture;

TEST_F(GlyphEscapeDrawing, ThePickerIsDrawnInItsCell) {
  const int cw = g_display.current.cell_width;
  const int ch = g_display.current.cell_height;
  for (const char* text : {"File \f\bA", "\x08" "A:"}) {
    SCOPED_TRACE(text);
    clear_screen();
    draw_text(2, 0, text);
    const int column = text[0] == ESCAPE ? 0 : 5;
    const uint32_t background = pixel(column * cw, 2 * ch);
    int drawn = 0;
    for (int y = 2 * ch; y < 3 * ch; ++y)
      for (int x = column * cw; x < (column + 1) * cw; ++x) drawn += pixel(x, y) != background;
    EXPECT_GT(drawn, 0) << "the picker's cell is blank";
  }
}

}  // namespace

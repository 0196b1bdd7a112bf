/*
 * Keeps the registered stroke fonts and reads their data in stages. Registration checks a whole
 * compiled font but keeps little of it; font_with_table later reads the glyph table, and
 * load_font_stream the strokes that font_glyph points into. Two bits in a font's state tell which
 * part is missing, and unload_fonts sets them again. Problems gather in g_fonts until
 * report_font_problems shows and clears them.
 */
#include "text/stroke_fonts.h"

#include <algorithm>

#include "text/text_host.h"
#include "store/text_helpers.h"

FontRegistry g_fonts;

// Frees the registered StrokeFont objects, so pointers obtained from find_font or font_with_table
// must not be used afterwards.
void reset_font_registry() { g_fonts = FontRegistry{}; }

namespace {

StrokeFont* registered(int16_t number) {
  for (auto& font : g_fonts.fonts)
    if (font->number == number) return font.get();
  return nullptr;
}

bool resident(int16_t number) { return number == 0 || number == 1; }

// Reads a registered font from its compiled bytes: those held in memory, else its file.
int read_registered_font(const StrokeFont* font, const std::string& folder, std::string* title,
                         StrokeFontTable* table, std::vector<uint8_t>* stream) {
  if (font->held.empty())
    return read_stroke_font_file(folder, font->file_name, font->number, title, table, stream);
  if (title != nullptr) {
    // read_stroke_font has no title argument, so for held bytes the title takes a read of its own.
    const int result = read_stroke_font_title(font->held.data(), font->held.size(), title);
    if (result != FONT_FILE_OK) return result;
  }
  return read_stroke_font(font->held.data(), font->held.size(), font->number, table, stream);
}

bool load_table(StrokeFont* font) {
  // No stream is asked for, so just the table bit is cleared below. After a failure that bit stays
  // set and the next call tries again.
  const int result = read_registered_font(font, g_fonts.folder, nullptr, &font->table, nullptr);
  if (result != FONT_FILE_OK) return false;
  font->table.name = font->file_name;
  font->state &= static_cast<uint8_t>(~FONT_TABLE_NOT_LOADED);
  return true;
}

}  // namespace

void note_font_problem(const std::string& name, int result) {
  g_fonts.problems.push_back("font " + name + ": " + font_file_result_text(result));
}

void report_font_problems() {
  if (g_fonts.held_count > 0) {
    const std::string line =
        "The compiled fonts in " + g_fonts.held_folder + " could not be refreshed (" +
        std::to_string(g_fonts.held_count) +
        (g_fonts.held_count == 1 ? " font is" : " fonts are") +
        " compiled anew at every start): " + g_fonts.held_reason;
    // The line is already built, so the count and reason can go before the message is shown.
    g_fonts.held_count = 0;
    g_fonts.held_reason.clear();
    text_show_message(line.c_str());
  }
  if (g_fonts.problems.empty()) return;
  std::string text = "These fonts cannot be used; their texts are drawn in font 0:\n";
  for (const std::string& line : g_fonts.problems) text += line + "\n";
  g_fonts.problems.clear();
  text_show_message(text.c_str());
}

namespace {

// Registers a font from folder/name.Q2_, or from `held`, its compiled bytes, when not empty.
int register_stroke_font(const std::string& folder, const std::string& name,
                         std::vector<uint8_t> held) {
  const int16_t number = font_number_of(name);
  if (registered(number) != nullptr) return 0;
  if (g_fonts.folder.empty()) g_fonts.folder = folder;
  auto font = std::make_unique<StrokeFont>();
  font->number = number;
  font->file_name = name;
  font->held = std::move(held);
  // The whole file is checked now, so a damaged font is named at start-up, not when drawn.
  StrokeFontTable table;
  // For fonts other than 0 and 1 the table and stream are dropped on return: the read serves as a
  // check, and the state keeps both not-loaded bits.
  std::vector<uint8_t> stream;
  const int result = read_registered_font(font.get(), folder, &font->title, &table, &stream);
  if (result != FONT_FILE_OK) {
    note_font_problem(name, result);
    return 0;
  }
  if (resident(number)) {
    font->table = std::move(table);
    font->table.name = name;
    font->state = FONT_STREAM_NOT_LOADED;
  }
  g_fonts.fonts.push_back(std::move(font));
  return 1;
}

}  // namespace

int load_stroke_font(const std::string& folder, const std::string& name) {
  return register_stroke_font(folder, name, {});
}

int compile_and_load_stroke_font(const std::string& folder, const std::string& name) {
  std::vector<uint8_t> held;
  std::string why;
  const int result = compile_stroke_font(folder, name, &held, &why);
  if (result != FONT_FILE_OK) {
    note_font_problem(name, result);
    return 0;
  }
  if (!held.empty()) {
    // The font is the one just compiled; only the folder's copy of it stays behind.
    if (g_fonts.held_count++ == 0) {
      // The first folder and reason are kept; later fonts just raise the count shown in the
      // message.
      g_fonts.held_folder = folder;
      g_fonts.held_reason = why;
    }
  }
  return register_stroke_font(folder, name, std::move(held));
}

StrokeFont* find_font(int16_t font_number) {
  StrokeFont* font = registered(font_number);
  if (font != nullptr) return font;
  return registered(0);
}

StrokeFont* font_with_table(int16_t font_number) {
  StrokeFont* font = find_font(font_number);
  if (font == nullptr) return nullptr;
  // Font 0 steps in for an unregistered number, but not for a registered font whose table cannot
  // be read: that gives null.
  if ((font->state & FONT_TABLE_NOT_LOADED) != 0 && !load_table(font)) return nullptr;
  return font;
}

bool load_font_stream(StrokeFont* font) {
  if ((font->state & FONT_STREAM_NOT_LOADED) == 0) return true;
  StrokeFontTable table;
  // The stream goes straight into the font, while the table is read anew into a local and replaces
  // the old one on success. After a failure the stream bit is still set, so font_glyph keeps
  // answering null.
  if (read_registered_font(font, g_fonts.folder, nullptr, &table, &font->stream) != FONT_FILE_OK)
    return false;
  table.name = font->file_name;
  font->table = std::move(table);
  font->state = 0;
  return true;
}

void unload_fonts() {
  for (auto& font : g_fonts.fonts) {
    font->stream.clear();
    // clear() alone keeps the capacity. Glyph pointers handed out by font_glyph are invalid from
    // here on.
    font->stream.shrink_to_fit();
    if (resident(font->number)) {
      // The mask keeps the table bit as it was: state 0 becomes 1, stream missing and table
      // present.
      font->state = (font->state & FONT_TABLE_NOT_LOADED) | FONT_STREAM_NOT_LOADED;
    } else {
      font->table = StrokeFontTable{};
      font->state = FONT_STREAM_NOT_LOADED | FONT_TABLE_NOT_LOADED;
    }
  }
}

const uint8_t* font_glyph(const StrokeFont* font, int code) {
  if (font == nullptr || (font->state & FONT_STREAM_NOT_LOADED) != 0) return nullptr;
  if (code < FONT_FIRST_GLYPH_CODE || code > FONT_LAST_CODE) return nullptr;
  const int32_t offset = font->table.offset[code - FONT_FIRST_CODE];
  // An offset of 0 or less means no glyph, and one at or past the end of the stream is refused.
  if (offset <= 0 || static_cast<size_t>(offset) >= font->stream.size()) return nullptr;
  return font->stream.data() + offset;
}

float font_advance(const StrokeFont* font, int code) {
  // Needs the table but not the stream, so a text can be measured before its strokes are loaded.
  if (font == nullptr || code < FONT_FIRST_CODE || code > FONT_LAST_CODE) return 0.0f;
  return font->table.advance[code - FONT_FIRST_CODE];
}

bool font_is_single_stroke(int16_t /*font_number*/, bool truetype) { return !truetype; }

void append_font_list_lines() {
  for (auto& font : g_fonts.fonts) {
    const std::string text =
        resident(font->number) ? font->title : font->title + "\n" + font->file_name;
    TextLine* line = append_line(text.c_str());
    if (line == nullptr) return;
    line->id = font->number;
    line->state = font->state;
  }
}

int append_symbol_font_lines() {
  int count = 0;
  for (auto& font : g_fonts.fonts) {
    if (font->number < FONT_NUMBER_SYMBOL_BASE) continue;
    TextLine* line = append_line(font->title.c_str());
    if (line == nullptr) break;
    line->id = font->number;
    ++count;
  }
  return count;
}

int compare_font_names(const TextLine* a, const TextLine* b) {
  return compare_font_titles(a->text, b->text);
}

int compare_font_titles(const std::string& x, const std::string& y) {
  const size_t n = std::min(x.size(), y.size());
  for (size_t k = 0; k < n; ++k) {
    // The cast keeps bytes above 127 from reaching tolower as negative values, which it does not
    // allow.
    const int cx = std::tolower(static_cast<unsigned char>(x[k]));
    const int cy = std::tolower(static_cast<unsigned char>(y[k]));
    if (cx != cy) return cx - cy;
  }
  // When one name begins the other, the shorter comes first: "Ab" against "abc" gives 2 - 3 = -1.
  return static_cast<int>(x.size()) - static_cast<int>(y.size());
}


/*
 * Lets the user pick a TrueType face from a list and writes the choice into a font description.
 * The listed faces are first reduced to distinct combinations of family, weight and italic, and
 * each becomes a line whose id is its place in that vector. The id that comes back indexes the
 * same vector, so its order must not change in between. The description is written only for a
 * valid id, and the result is then 1, otherwise 0.
 */
#include "pages/text_fonts.h"

#include <algorithm>
#include <cstring>

#include "editor/font_picker.h"
#include "platform/truetype.h"
#include "screen/text_output.h"
#include "store/line_list.h"
#include "store/record_bytes.h"
#include "text/stroke_fonts.h"
#include "text/truetype_faces.h"
#include "ui/message_box.h"
#include "screen/main_form.h"

namespace {

constexpr int WEIGHT_NORMAL = 400;
constexpr int WEIGHT_BOLD = 700;

std::string first_name(const std::string& names) { return names.substr(0, names.find(',')); }

bool has_word(const std::string& style, const char* word) {
  return style.find(word) != std::string::npos;
}

}  // namespace

std::vector<TrueTypeChoice> truetype_choices() {
  std::vector<TrueTypeChoice> out;
  for (const TrueTypeFaceName& face : list_truetype_faces()) {
    TrueTypeChoice c;
    c.family = first_name(face.family);
    const std::string style = first_name(face.style);
    // A name that fills the whole field is dropped too, as it would leave no room for a
    // terminating null.
    if (c.family.empty() || c.family.size() >= LOG_FONT_FACE_SIZE) continue;
    c.weight = has_word(style, "Bold") ? WEIGHT_BOLD : WEIGHT_NORMAL;
    c.italic = has_word(style, "Italic") || has_word(style, "Oblique");
    c.line = c.family + (c.weight == WEIGHT_BOLD ? " Bold" : "") + (c.italic ? " Italic" : "");
    // Styles differing in other words fall together: "Bold" and "Condensed Bold" of one family
    // give one line.
    const bool known = std::any_of(out.begin(), out.end(), [&](const TrueTypeChoice& o) {
      return o.family == c.family && o.weight == c.weight && o.italic == c.italic;
    });
    if (!known) out.push_back(c);
  }
  return out;
}

// The line of the face a description names (its family, weight and italic), or the first.
static int line_of_description(const std::vector<TrueTypeChoice>& faces,
                               const uint8_t log_font[TL_LOG_FONT_SIZE]) {
  const char* face = reinterpret_cast<const char*>(log_font + LOG_FONT_FACE);
  // The length is bounded because a name filling the field has no terminator.
  const std::string family(face, strnlen(face, LOG_FONT_FACE_SIZE));
  // Reduced to the two weights truetype_choices produces, or 600 or 900 would match no line.
  const int weight = get_i32_le(log_font + LOG_FONT_WEIGHT) >= WEIGHT_BOLD ? WEIGHT_BOLD
                                                                           : WEIGHT_NORMAL;
  const bool italic = log_font[LOG_FONT_ITALIC] != 0;
  for (size_t k = 0; k < faces.size(); ++k)
    if (faces[k].family == family && faces[k].weight == weight && faces[k].italic == italic)
      return static_cast<int>(k);
  return FONT_LIST_FIRST_LINE;
}

int choose_truetype_font(uint8_t log_font[TL_LOG_FONT_SIZE]) {
  const std::vector<TrueTypeChoice> faces = truetype_choices();
  if (faces.empty()) {
    show_text_box(NO_TRUETYPE_FACES, TEXTBOX_PRESS_A_KEY);
    return 0;
  }
  push_list();
  clear_current_list();
  for (size_t k = 0; k < faces.size(); ++k) {
    TextLine* line = append_line(faces[k].line.c_str());
    if (line != nullptr) line->id = static_cast<int16_t>(std::min<size_t>(k, INT16_MAX));
  }
  const int id = run_font_list(TRUETYPE_LIST_TITLE, line_of_description(faces, log_font));
  // Taking the larger value keeps a stronger redraw that is already pending.
  g_form.redraw_level = std::max<uint8_t>(g_form.redraw_level, 1);
  if (id < 0 || static_cast<size_t>(id) >= faces.size()) return 0;
  const TrueTypeChoice& c = faces[static_cast<size_t>(id)];
  set_truetype_description(log_font, c.family.c_str(), c.weight, c.italic);
  return 1;
}

// The TrueType list of the font field: the faces it offers are fontconfig's scalable faces as
// fontconfig's own tool lists them, and the line the user chooses gives its own face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pages/text_fonts.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "screen/pointer.h"
#include "store/catalogue.h"
#include "tests/editor/drawing_window.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/idle_typist.h"
#include "text/truetype_faces.h"
#include "ui/text_window.h"

namespace {

// fc-list's faces, its escapes undone: the first family name of each (the one a stored
// description names), the families a description can hold.
std::set<std::string> fc_list_families() {
  std::set<std::string> out;
  FILE* pipe = popen("fc-list :outline=true family 2>/dev/null", "r");
  if (pipe == nullptr) return out;
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string family;
    for (const char* p = buffer; *p != '\0' && *p != '\n' && *p != '\r'; ++p) {
      if (*p == '\\' && p[1] != '\0') {
        family += *++p;
        continue;
      }
      if (*p == ',') break;
      family += *p;
    }
    if (!family.empty() && family.size() < LOG_FONT_FACE_SIZE) out.insert(family);
  }
  EXPECT_EQ(pclose(pipe), 0) << "fc-list is part of fontconfig";
  return out;
}

// The first name of one of fc-list's comma-separated lists, its escapes undone.
std::string first_fc_name(const std::string& names) {
  std::string out;
  for (size_t k = 0; k < names.size(); ++k) {
    if (names[k] == '\\' && k + 1 < names.size()) {
      out += names[++k];
      continue;
    }
    if (names[k] == ',') break;
    out += names[k];
  }
  return out;
}

// fc-list's faces by family and style, as the 60-byte description can name them: the first
// family, bold when the first style says so, italic when it says italic or oblique. Written as
// the list writes its lines.
std::set<std::string> fc_list_descriptions() {
  std::set<std::string> out;
  FILE* pipe = popen("fc-list :outline=true family style 2>/dev/null", "r");
  if (pipe == nullptr) return out;
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const size_t style_at = line.find(":style=");
    const std::string family = first_fc_name(line.substr(0, style_at));
    const std::string style =
        style_at == std::string::npos ? "" : first_fc_name(line.substr(style_at + 7));
    if (family.empty() || family.size() >= LOG_FONT_FACE_SIZE) continue;
    const bool bold = style.find("Bold") != std::string::npos;
    const bool italic =
        style.find("Italic") != std::string::npos || style.find("Oblique") != std::string::npos;
    out.insert(family + (bold ? " Bold" : "") + (italic ? " Italic" : ""));
  }
  EXPECT_EQ(pclose(pipe), 0) << "fc-list is part of fontconfig";
  return out;
}

std::string face_of(const uint8_t* log_font) {
  const char* face = reinterpret_cast<const char*>(log_font + LOG_FONT_FACE);
  return std::string(face, strnlen(face, LOG_FONT_FACE_SIZE));
}

// The description holds the face of `choice`: its family, weight and slant.
void expect_face_chosen(const uint8_t* log_font, const TrueTypeChoice& choice) {
  EXPECT_EQ(face_of(log_font), choice.family);
  int32_t weight = 0;
  std::memcpy(&weight, log_font + LOG_FONT_WEIGHT, sizeof weight);
  EXPECT_EQ(weight, choice.weight);
  EXPECT_EQ(log_font[LOG_FONT_ITALIC] != 0, choice.italic);
}

// Whether the font list is the window waiting for keys.
bool truetype_list_waits() {
  return g_windows.active != nullptr &&
         std::string(g_windows.active->title) == TRUETYPE_LIST_TITLE;
}

class TrueTypeListTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    open_screen(1024, 768);
    layout_paint_boxes();
    start_typist();
    reset_catalogue();
    set_program_folder_for_tests(BRENVIK_PROGRAM_DIR);
    ASSERT_GT(open_catalogue(), 0);
    drawing_window_ = open_drawing_window();
  }
  void TearDown() override {
    pump_set_idle_handler(nullptr);
    while (poll_input_code(0) != 0) {
    }
    close_drawing_window(drawing_window_);
    reset_catalogue();
    set_program_folder_for_tests("");
    EditorFixture::TearDown();
  }
  // Runs the list: `keys` once it waits; the lines it showed go to *lines.
  static int choose(const std::vector<int>& keys, std::vector<std::string>* lines,
                    uint8_t* log_font) {
    g_typist.steps.push_back(typist_step_when(
        truetype_list_waits,
        [lines] {
          for (const TextLine* line = g_lists.current.first; line != nullptr; line = line->next)
            lines->push_back(line->text);
        }));
    for (int key : keys) typist_key(key);
    return choose_truetype_font(log_font);
  }

  TextLine* drawing_window_ = nullptr;
};

TEST_F(TrueTypeListTest, TheListOffersFontconfigsFacesAndTheChosenLineGivesItsFace) {
  const std::vector<TrueTypeChoice> choices = truetype_choices();
  if (choices.empty()) GTEST_SKIP() << "no scalable face on this system";
  // The families offered are fontconfig's, each once or more (one line per weight and slant).
  std::set<std::string> families;
  for (const TrueTypeChoice& c : choices) families.insert(c.family);
  EXPECT_EQ(families, fc_list_families());
  // Each line is one face fontconfig lists by family and style, each such face has its line,
  // and no line comes twice.
  std::set<std::string> lines_offered;
  for (const TrueTypeChoice& c : choices) {
    EXPECT_TRUE(lines_offered.insert(c.line).second) << c.line << " twice";
    EXPECT_EQ(c.line, c.family + (c.weight >= 700 ? " Bold" : "") + (c.italic ? " Italic" : ""));
  }
  EXPECT_EQ(lines_offered, fc_list_descriptions());

  // The window shows those lines; the first and the last line each give their own face.
  struct Case {
    std::vector<int> keys;
    size_t index;
  };
  std::vector<int> to_last(choices.size(), VK_DOWN);
  to_last.push_back(VK_RETURN);
  for (const Case& c : {Case{{VK_RETURN}, 0}, Case{{VK_DOWN, VK_RETURN}, 1},
                        Case{to_last, choices.size() - 1}}) {
    SCOPED_TRACE(c.index);
    uint8_t log_font[TL_LOG_FONT_SIZE] = {};
    std::vector<std::string> lines;
    ASSERT_EQ(choose(c.keys, &lines, log_font), 1);
    ASSERT_EQ(lines.size(), choices.size());
    for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k], choices[k].line);
    expect_face_chosen(log_font, choices[c.index]);
  }

  // Esc leaves the description as it was.
  uint8_t kept[TL_LOG_FONT_SIZE] = {1, 2, 3};
  std::vector<std::string> lines;
  EXPECT_EQ(choose({VK_ESCAPE}, &lines, kept), 0);
  EXPECT_EQ(kept[0], 1);
  EXPECT_EQ(kept[2], 3);
}

// The list opened for a text's face stands on that face's line: Enter, taken as "keep it",
// keeps the face, weight and slant the text had. Faces from the top, the middle and the end of
// the list, and a bold or italic one when the system has one.
TEST_F(TrueTypeListTest, TheListOpensOnTheTextsOwnFace) {
  const std::vector<TrueTypeChoice> choices = truetype_choices();
  if (choices.empty()) GTEST_SKIP() << "no scalable face on this system";
  std::vector<size_t> asked = {0, choices.size() / 2, choices.size() - 1};
  for (size_t k = 0; k < choices.size(); ++k)
    if (choices[k].weight >= 700 || choices[k].italic) {
      asked.push_back(k);
      break;
    }
  for (const size_t index : asked) {
    const TrueTypeChoice& face = choices[index];
    SCOPED_TRACE(face.line);
    uint8_t log_font[TL_LOG_FONT_SIZE] = {};
    set_truetype_description(log_font, face.family.c_str(), face.weight, face.italic);
    std::string under_bar;
    g_typist.steps.push_back(typist_step_when(
        truetype_list_waits,
        [&under_bar] {
          under_bar = g_lists.cursor_line != nullptr ? g_lists.cursor_line->text : "";
          headless_inject_keystroke(VK_RETURN, 0);
        }));
    ASSERT_EQ(choose_truetype_font(log_font), 1);
    EXPECT_EQ(under_bar, face.line);
    expect_face_chosen(log_font, face);
  }
}

// The face typed while the program was behind is the face chosen. The question before the list
// brings the pointer onto itself, and on a busy machine the window reports that move of the
// program's after the letters typed meanwhile: read as a motion of the hand, it moved the list's
// cursor under the pointer, over the line the letters had found, and Enter chose another face.
TEST_F(TrueTypeListTest, AFaceTypedWhileTheProgramWasBehindIsTheFaceChosen) {
  const std::vector<TrueTypeChoice> choices = truetype_choices();
  const auto sans = std::find_if(choices.begin(), choices.end(),
                                 [](const TrueTypeChoice& c) { return c.line == "DejaVu Sans"; });
  if (sans == choices.end()) GTEST_SKIP() << "no DejaVu Sans on this system";
  // The hand's pointer in the window, as on the click that asked for the font.
  headless_inject_mouse_move(40, 40);
  while (poll_input_code(0) != 0) {
  }
  // Where the list stands: the program's move falls on its second row, away from the middle row
  // the search brings the found line to.
  int pointer_x = 0;
  int pointer_y = 0;
  g_typist.steps.push_back(typist_step_when(
      truetype_list_waits,
      [&pointer_x, &pointer_y] {
        const TextWindow* list = g_windows.active;
        pointer_x = (list->left_column + list->columns / 2) * g_display.current.cell_width;
        pointer_y = (list->top_row + 1) * g_display.current.cell_height +
                    g_display.current.cell_height / 2;
        headless_inject_keystroke(VK_ESCAPE, 0);
      }));
  uint8_t log_font[TL_LOG_FONT_SIZE] = {};
  ASSERT_EQ(choose_truetype_font(log_font), 0);
  ASSERT_GT(pointer_y, 0);

  // The letters are in the queue before the program's move comes back: the program brings the
  // pointer there as the question does.
  headless_inject_text("DejaVu Sans");
  glide_pointer(pointer_x, pointer_y);
  g_typist.steps.push_back(typist_step_when(
      truetype_list_waits,
      [] { headless_inject_keystroke(VK_RETURN, 0); }));
  ASSERT_EQ(choose_truetype_font(log_font), 1);
  expect_face_chosen(log_font, *sans);
}

// The hand leaves the window while the list is open, after the letters that found the face: the
// program lets go of the pointer and puts the system cursor where its pointer stood, over another
// line. The window reports that move of the program's as a motion inside; read as the hand coming
// back, it took the pointer back and moved the list's cursor under it, and Enter chose the face
// beside the one typed.
TEST_F(TrueTypeListTest, TheProgramsMoveAsTheHandLeavesTheWindowKeepsTheFaceTyped) {
  const std::vector<TrueTypeChoice> choices = truetype_choices();
  const auto sans = std::find_if(choices.begin(), choices.end(),
                                 [](const TrueTypeChoice& c) { return c.line == "DejaVu Sans"; });
  if (sans == choices.end()) GTEST_SKIP() << "no DejaVu Sans on this system";
  // The hand's pointer comes onto the list's second row, away from the middle row the search
  // brings the found line to; the letters follow, and the hand leaves over the window's left edge.
  g_typist.steps.push_back(typist_step_when(
      truetype_list_waits,
      [] {
        const TextWindow* list = g_windows.active;
        const int y = (list->top_row + 1) * g_display.current.cell_height +
                      g_display.current.cell_height / 2;
        headless_inject_mouse_move((list->left_column + list->columns / 2) *
                                       g_display.current.cell_width, y);
        headless_inject_text("DejaVu Sans");
      }));
  g_typist.steps.push_back(typist_step_when(
      truetype_list_waits,
      [] { headless_inject_mouse_move(-5, g_pointer.wanted_y); }));
  g_typist.steps.push_back(typist_step_when(
      truetype_list_waits,
      [] { headless_inject_keystroke(VK_RETURN, 0); }));
  uint8_t log_font[TL_LOG_FONT_SIZE] = {};
  ASSERT_EQ(choose_truetype_font(log_font), 1);
  expect_face_chosen(log_font, *sans);
}

}  // namespace

// Every dialog form of the message catalogue shows whole: each form the code names is opened in
// the display modes of three window sizes (each with its own faces), from the inch and the metric
// catalogue, and every text that its window's frame or the screen's edge cuts is reported: a
// label, the title, a field's help line in the status rows. A form also leaves room for values
// right of its widest label.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ui/form_fixture.h"

namespace {

// The fewest cells a form keeps for values right of its labels: a length such as "-12.345".
constexpr int LEAST_VALUE_CELLS = 7;

struct NamedForm {
  std::string name;
  int message;
};

// The forms the code names: MSG_FORM_<NAME> of store/message_ids.h.
std::vector<NamedForm> named_forms() {
  std::ifstream file(std::filesystem::path(BRENVIK_SOURCE_DIR) / "store" / "message_ids.h");
  std::stringstream text;
  text << file.rdbuf();
  const std::string source = text.str();
  const std::regex form(R"(constexpr\s+int\s+(MSG_FORM_[A-Z0-9_]+)\s*=\s*(\d+)\s*;)");
  std::vector<NamedForm> forms;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), form);
       it != std::sregex_iterator(); ++it)
    forms.push_back({(*it)[1].str(), std::stoi((*it)[2].str())});
  return forms;
}

std::vector<std::string> g_cuts;
const char* g_form_name = "";
int g_forms_seen = 0;  // forms whose handler saw them drawn

void note_cut(const char* what, const char* text, int pixel_y) {
  std::string shown;
  for (const char* p = text; *p != '\0' && *p != '\n'; ++p) {
    const uint8_t b = static_cast<uint8_t>(*p);
    if ((b == TC_GLYPH || b <= TC_ESCAPE_LAST) && p[1] != '\0') ++p;
    else if (b >= 32) shown += *p;
  }
  g_cuts.push_back(std::string(g_form_name) + ": \"" + shown + "\" cut by " + what +
                   " (pixel row " + std::to_string(pixel_y) + ")");
}

// The form's handler: on its second call (the form is drawn) every field's help is shown in
// turn, as moving the cursor down the form shows it, and the form is left.
EventCode look_and_leave() {
  if (begin_field_handler() != 0) return 0;
  ++g_forms_seen;
  TextWindow* w = g_windows.active;
  const int room = w->right_column - find_value_column() + 1;
  if (room < LEAST_VALUE_CELLS)
    g_cuts.push_back(std::string(g_form_name) + ": " + std::to_string(room) +
                     " cells for values right of its labels");
  for (TextLine* line = w->first_line; line != nullptr; line = line->next)
    if (!line->extra.empty() && line->extra.back() == 0)
      show_help_text_line(reinterpret_cast<const char*>(line->extra.data()));
  return KEY_ESC;
}

class FormLabelsFit : public FormTest {
 protected:
  void TearDown() override {
    set_text_cut_hook(nullptr);
    g_catalogue.file_name = CATALOGUE_FILE_NAME;
    FormTest::TearDown();
  }

  // The screen anew at a window size, its display mode fitted to it.
  static void open_screen(int width, int height) {
    window_close();
    headless_set_displays({{WindowRect{0, 0, width, height}, WindowRect{0, 0, width, height}}});
    std::string error;
    ASSERT_TRUE(window_open(width, height, "test", &error)) << error;
    set_screen_canvas(window_surface());
    apply_display_mode(DISPLAY_CHOICE_OWN_SIZE);
    pump_messages();
    flush_input();
    g_form.redraw_level = 0;
  }
};

TEST_F(FormLabelsFit, EveryCatalogueFormInEveryDisplayMode) {
  const std::vector<NamedForm> forms = named_forms();
  ASSERT_GT(forms.size(), 50u);
  constexpr int SIZES[][2] = {{800, 600}, {1024, 768}, {1280, 1024}};
  set_text_cut_hook(note_cut);
  for (const char* catalogue : {CATALOGUE_FILE_NAME, CATALOGUE_METRIC_FILE_NAME}) {
    reset_catalogue();
    g_catalogue.file_name = catalogue;
    ASSERT_GT(open_catalogue(), 0) << catalogue;
    for (const auto& size : SIZES) {
      open_screen(size[0], size[1]);
      for (const NamedForm& form : forms) {
        const std::string name = form.name + " (" + std::to_string(form.message) + ") at " +
                                 std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                                 " from " + catalogue;
        g_form_name = name.c_str();
        clear_screen();
        run_dialog(form.message, look_and_leave);
      }
    }
  }
  EXPECT_EQ(g_forms_seen, static_cast<int>(2 * std::size(SIZES) * forms.size()));
  std::string report;
  for (const std::string& cut : g_cuts) report += cut + "\n";
  EXPECT_EQ(report, "") << "texts of the catalogue forms that do not show whole";
}

}  // namespace

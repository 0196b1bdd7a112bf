/*
 * Lets the user pick destination, paper and orientation in a form, asks for the PDF file's name
 * and reports where the pages went. run_printer_setup copies the choices of g_printer into
 * g_setup_form, and the field handler edits and draws that copy while the dialog runs. An accepted
 * copy goes back into g_printer and stays there only when the printer can be measured. The
 * destination pick list holds plain pointers into g_setup_form's strings, so these must not change
 * while the form is open.
 */
#include "print/printer_setup_form.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/cp1252.h"
#include "print/page_geometry.h"
#include "print/text_print.h"
#include "store/message_ids.h"
#include "ui/dialog_form.h"
#include "ui/field_flags.h"
#include "ui/message_box.h"
#include "ui/run_window.h"
#include "ui/settings_fields.h"
#include "ui/text_window.h"

namespace {

constexpr int ROW_DESTINATION = 1;
constexpr int ROW_PAPER = 2;
constexpr int ROW_ORIENTATION = 3;
static_assert(FORM_PRINTER_SETUP_FIELDS == ROW_ORIENTATION + 1);
constexpr int NAME_WIDTH = 30;
constexpr int ORIENTATION_WIDTH = 10;
constexpr char ORIENTATION_LETTERS[] = "PL";
const char* const ORIENTATIONS[] = {"Portrait", "Landscape"};
constexpr int PDF_NAME_BYTES = 250;
constexpr char PDF_NAME_PROMPT[] = "\x1d!!Name of the PDF file:\n\n\n";
constexpr char PDF_NAME_TITLE[] = "ESC: no printing";

// The choices while the form runs: names kept alive for the pick lists.
struct SetupFormState {
  std::vector<std::string> destinations;
  std::vector<const char*> destination_names;  // null-ended, into destinations
  std::vector<const char*> paper_names;        // null-ended
  uint8_t destination = 0;
  uint8_t paper = 0;
  uint8_t landscape = 0;
};
SetupFormState g_setup_form;

// Row 0 is the OK and Cancel pair; each other row edits one byte of g_setup_form. The pick lists
// are placed by screen row, so the window's top row is added: top row 5 and row 2 give 7.
EventCode edit_setup_row(int row) {
  SetupFormState& s = g_setup_form;
  const TextWindow* w = g_windows.active;
  const int list_row = w != nullptr ? w->top_row + row : row;
  const int list_column = g_field.value_column;
  switch (row) {
    case 0: return ok_cancel_field();
    case ROW_DESTINATION:
      return pick_string_field(s.destination_names.data(), nullptr, list_row, list_column,
                               &s.destination, NAME_WIDTH, nullptr);
    case ROW_PAPER:
      return pick_string_field(s.paper_names.data(), nullptr, list_row, list_column, &s.paper,
                               NAME_WIDTH, nullptr);
    case ROW_ORIENTATION:
      return cycle_list_field(ORIENTATION_LETTERS, &s.landscape, 0, ORIENTATION_WIDTH);
    default: return 0;
  }
}

void show_setup() {
  const SetupFormState& s = g_setup_form;
  skip_field_display();
  show_field_text(s.destination_names[s.destination], NAME_WIDTH);
  show_field_text(s.paper_names[s.paper], NAME_WIDTH);
  show_choice_value(ORIENTATIONS, s.landscape, ORIENTATION_WIDTH);
  draw_ok_cancel();
}

}  // namespace

EventCode printer_setup_field() {
  const EventCode result = edit_current_field(edit_setup_row);
  show_every_field(show_setup);
  return end_field_handler(result);
}

int run_printer_setup() {
  SetupFormState& s = g_setup_form;
  s = SetupFormState();
  const std::string current =
      g_printer.setup_chosen ? g_printer.setup.destination : print_default_destination();
  for (const PrintDestination& d : print_destinations()) {
    // The index is taken before push_back, so it is the place the name is about to get. A current
    // destination that is not listed leaves 0, the first entry.
    if (d.name == current) s.destination = static_cast<uint8_t>(s.destinations.size());
    s.destinations.push_back(d.name);
    if (s.destinations.size() >= 250) break;  // a pick list's index is a byte
  }
  // Taken only when the list is complete: a vector that grows moves its strings, and c_str()
  // pointers taken earlier could then dangle.
  for (const std::string& name : s.destinations) s.destination_names.push_back(name.c_str());
  s.destination_names.push_back(nullptr);
  for (const PrintPaper& paper : print_papers()) {
    if (find_print_paper(g_printer.setup.paper) == &paper)
      s.paper = static_cast<uint8_t>(s.paper_names.size());
    s.paper_names.push_back(paper.name);
  }
  s.paper_names.push_back(nullptr);
  s.landscape = g_printer.setup.landscape ? 1 : 0;
  g_field.next_form_place.label_width = widest_form_label(MSG_FORM_PRINTER_SETUP);
  if (run_dialog(MSG_FORM_PRINTER_SETUP, printer_setup_field) != 1) return 0;
  // The copy holds the whole choice, measurements included, because measure_printer writes to caps
  // and last_error too. The error text must be built before the copy is put back, which replaces
  // last_error.
  const PrinterChoice before = g_printer;
  g_printer.setup.destination = s.destinations[s.destination];
  g_printer.setup.paper = s.paper_names[s.paper];
  g_printer.setup.landscape = s.landscape != 0;
  g_printer.setup_chosen = true;
  if (measure_printer() != 0) {
    const std::string text = std::string(PRINTER_FAILED_TEXT) + "\n" + g_printer.last_error;
    g_printer = before;
    show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY);
    return 0;
  }
  return 1;
}

bool ask_pdf_file_name(const std::string& proposal) {
  if (g_printer.setup.destination != PRINT_DESTINATION_FILE) return true;
  char name[PDF_NAME_BYTES + 1] = "";
  // strncpy adds no closing zero to a proposal that fills the limit; the array's zeroed extra byte
  // ends it.
  std::strncpy(name, proposal.c_str(), PDF_NAME_BYTES);
  for (;;) {
    const int ended = message_box(12, MSGBOX_CENTRE, 64, PDF_NAME_PROMPT, 0, name,
                                  -PDF_NAME_BYTES, nullptr, 0, PDF_NAME_TITLE);
    if (ended == KEY_ESC || ended == EVENT_QUIT || ended == EVENT_REDRAW) return false;
    std::string path = name;
    while (!path.empty() && path.back() == ' ') path.pop_back();
    if (path.empty()) continue;  // a blank name is asked again
    // The test is case-sensitive and keeps other endings: "plan" becomes "plan.pdf", "plan.txt"
    // becomes "plan.txt.pdf".
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".pdf") != 0) path += ".pdf";
    g_printer.setup.file_path = path;
    return true;
  }
}

void tell_print_done(const std::string& saved_but) {
  const PrintSetup& s = g_printer.setup;
  std::string text;
  if (s.destination == PRINT_DESTINATION_FILE) {
    std::error_code ignored;
    // With an error code given, a failure yields an empty path, and the name as stored is shown
    // then.
    const std::filesystem::path full = std::filesystem::absolute(s.file_path, ignored);
    text = "The pages were written to\n" +
           cp1252_from_utf8(full.empty() ? s.file_path : full.string(), '?');
  } else {
    text = "The pages were handed to the printer " + s.destination + ".";
  }
  if (!saved_but.empty()) text += "\n\n" + cp1252_from_utf8(saved_but, '?');
  show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY);
}

// The printer set-up, drawn in cells like every other form: where the pages go ("PDF file" or a
// CUPS queue), the paper and its orientation. It stands in place of a system print dialog, and
// the name of a PDF file is asked when a print starts.
#pragma once

#include <string>

#include "platform/canvas.h"
#include "screen/event_queue.h"

// Runs the set-up form over g_printer: 1 when the user accepted a printer that could be measured
// (it is then the printer of this print), 0 when cancelled or when the printer chosen failed (the
// user was told why; the printer before is kept).
int run_printer_setup();
// The form's field handler.
EventCode printer_setup_field();

// Asks the name of the PDF file when the pages go to one, preset with `proposal`; true with the
// name stored in g_printer.setup.file_path, false when the user cancelled. A queue asks nothing.
bool ask_pdf_file_name(const std::string& proposal);
// Tells where a finished print went: the PDF file's full name, or the queue it was handed to.
void tell_print_done();

// The screen under a print's options dialog, kept before the dialog opens. The dialog is too big
// to keep what it covers, and the page is drawn again only when the print is over: put back as
// soon as the dialog is closed with OK, the page stands whole under what the print shows next
// (the PDF's name, the printing, the word that the pages were written), not the dialog's remains.
struct ScreenUnderDialog {
  CanvasSaveUnder pixels;  // the whole screen, the pointer taken off
};
void keep_screen_under_dialog(ScreenUnderDialog* kept);
// Puts it back; nothing when the screen changed its size meanwhile (the page is drawn anew then).
void put_back_screen_under_dialog(const ScreenUnderDialog& kept);

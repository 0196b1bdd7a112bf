/*
 * Handles the fields of forms that ask for a single number: row 1 edits g_dialog_number in place
 * and checks it against g_dialog_number_range, while other rows go to the OK/Cancel handler.
 */
#include "ui/one_number_form.h"

#include "store/message_ids.h"
#include "ui/dialog_form.h"
#include "ui/settings_fields.h"
#include "ui/text_window.h"

namespace {

constexpr int NUMBER_FIELD_WIDTH = 9;
constexpr int ROW_NUMBER = 1;
// Both forms must keep a field count of 2, or the build stops here.
static_assert(FORM_GO_TO_LINE_FIELDS == ROW_NUMBER + 1);
static_assert(FORM_MACHINING_GROUP_FIELDS == ROW_NUMBER + 1);

}  // namespace

EventCode one_number_dialog_field() {
  EventCode (*const edit)(int row) = [](int row) -> EventCode {
    if (row != ROW_NUMBER) return ok_cancel_field();
    // Taken before the edit, which writes straight into g_dialog_number; afterwards the old value
    // could no longer be handed to the range check.
    const int32_t before = g_dialog_number;
    const EventCode r = edit_value_field({&g_dialog_number, 0}, FIELD_LONG, FIELD_OPTIONS_USUAL,
                                         NUMBER_FIELD_WIDTH);
    if (refuse_value_outside_range(&g_dialog_number, before, g_dialog_number_range.least,
                                   g_dialog_number_range.most, r))
      return refused_entry_result(r);
    return r;
  };
  const EventCode result = edit_current_field(edit);
  // Only a changed number is drawn again.
  draw_flagged_values([] {
    skip_field_display();
    // Uses the same width as the edit.
    show_int_value(g_dialog_number, NUMBER_FIELD_WIDTH);
    draw_ok_cancel();
  });
  return end_field_handler(result);
}

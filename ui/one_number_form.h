// The forms that ask for one number (go to line, machining group): an OK/CANCEL bar and a long
// integer field. The caller sets g_dialog_number before run_dialog and reads it after.
#pragma once

#include <climits>
#include <cstdint>

#include "screen/event_queue.h"

inline int32_t g_dialog_number = 0;
// The range the number may take; a number typed outside it is refused with a word
// (refuse_value_outside_range), and the field keeps the number it had. The caller sets it with
// g_dialog_number; every range by default.
struct DialogNumberRange {
  int32_t least = INT32_MIN;
  int32_t most = INT32_MAX;
};
inline DialogNumberRange g_dialog_number_range;

// The field handler of both forms.
EventCode one_number_dialog_field();

// Settings input fields: the editors that a form's field handler runs on its current field (a
// typed number or text, a pick list, a letter cycle, an optional number, a file, a folder, a
// multi-line code text), the inline calculator of number fields, and the conversion of a field's
// value to and from its text. They all work on the running form's current field (display row,
// value column, width) and report alike:
//   FIELD_CHANGED (-13)    the value was changed and stored (Enter, a hot letter, a pick, the
//                          calculator)
//   other negative values  changed and stored; the negated key that ended the edit (-339: Del
//                          cleared it)
//   -27                    a file or folder choice was cancelled
//   0                      nothing to do; the form goes on with the same field
//   positive               the value stays; the key or event that ended the field, for the
//                          handler to pass on
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "screen/event_queue.h"
#include "ui/field_flags.h"

struct FileRecord;
struct TextLine;

// What a field holds and the entry rules are the bits of ui/field_flags.h.

// Entry flags of a file or folder typed anew: a path with the caret at its start.
constexpr uint32_t FIELD_PATH_NEW = FIELD_PATH | FIELD_CARET_AT_START;
constexpr uint32_t FIELD_NUMBER_TYPES = FIELD_INTEGER_TYPES | FIELD_FLOAT;

// The option word's meanings in edit_value_field beyond the exit keys of the entry line.
constexpr uint16_t FIELD_EXIT_BLANK = 0x2;       // a blank ends the field (returned as 32)
constexpr uint16_t FIELD_PASTE_REPLACES = 0x200; // Ins and a paste empty the text first
constexpr uint16_t FIELD_OPTIONS_USUAL = EXIT_PAGE_KEYS | EXIT_UP | EXIT_DOWN;

enum class FieldType : uint8_t { SHORT, LONG, BYTE, HEX, FLOAT, CHARACTER, TEXT };
FieldType field_type(uint32_t flags);

// A field's value: where it lives and, for a text, how many bytes its buffer holds (with the
// closing zero). Editors write only the bytes of the value's type.
struct FieldValue {
  void* data = nullptr;
  size_t capacity = 0;  // text fields only
};

// ---- The editors ----------------------------------------------------------------------------

EventCode edit_value_field(FieldValue value, uint32_t flags, uint16_t options, int width);
// A pick list over a null-ended array (hot letters given, or from the highlight codes); a
// negative width lists in the medium font. Without strings the picture grid is shown.
EventCode pick_list_field(const char* const* strings, const char* title, int row, int column,
                          uint8_t* index, int width, const char* letters, int picture,
                          int picture_columns, int picture_rows);
EventCode pick_string_field(const char* const* strings, const char* title, int row, int column,
                            uint8_t* index, int width, const char* letters);
// The value is base + the index of a letter: a letter chooses, a blank or Enter goes on.
EventCode cycle_list_field(const char* letters, uint8_t* value, uint8_t base, int width);
// A float whose FIELD_UNSET means "not given", edited as 0.
EventCode optional_float_field(float* value, uint32_t flags, int width);
EventCode file_name_field(int width, const char* filter, std::string* path);
// A typed path split into a file record: its folder is taken only when that folder exists; the
// name becomes the record's name; an extension the name has becomes the record's (and, with a
// dialog, the dialog's extension text), a name without one gets the record's ("report" with
// ".NC" gives "report.NC"). The record's full path follows its folder and name. With a dialog
// the values of form fields 1-3 are drawn again (field 4's not). Afterwards *path holds the
// name without its extension. A path that is empty or starts with a control character does
// nothing.
void set_file_record_path(std::string* path, FileRecord* record, std::string* dialog_extension);
EventCode directory_field(std::string* folder, int width);
EventCode code_text_field(int width, int help_topic, TextLine** lines, const char* title,
                          int editor_width, int editor_height);
// Display pass: the multi-line text on one field row.
void draw_code_text_field(int width, const TextLine* first);

// ---- The calculator and numbers ------------------------------------------------------------

// field_calculator (ui/field_flags.h) asks for "a op b" and stores the result.
// "a op b" with op one of * / + -, each number read by the one number reader and nothing else
// in the text but blanks; false (*result untouched, *why in words when given) when the text is
// not that, on a division by zero, or when the result is beyond the largest typed number.
bool calculate_expression(const char* text, double* result, std::string* why = nullptr);
// Asks in the calculator's box for a sum starting from `start`: true with the result; false when
// cancelled or when the text is no sum (said, with `what_stays`: "the field keeps 5").
bool ask_field_calculation(const std::string& start, const std::string& what_stays, double* result);
// The calculator on a number field of any type, started from its value: FIELD_CHANGED when the
// field took the result as it takes a typed number, else 0 (cancelled, no sum, or the result
// refused with a word and the value kept).
EventCode calculate_into_field(FieldValue value, uint32_t flags);
// Digits, '.' and a sign (only first), thousands commas skipped; 0 when nothing is a number.
double parse_number(const char* text);
// The same, and in *used how many characters of the text (leading blanks and thousands commas
// included) the number took.
double read_number_prefix(const char* text, size_t* used);
// The first character that can start a number; null when there is none.
const char* skip_to_number(const char* text);

// ---- Values and texts -----------------------------------------------------------------------

void store_field_text(FieldValue destination, uint32_t flags, const char* text);
// Why a number field does not take a typed text as its value, in words ("\"1.2.3\" is not a
// number as it stands", "\"-1\" cannot be negative here", "\"6.5\" is not a whole number",
// "Nothing was typed"); "" when the text, blanks around it aside, is one number whole that the
// field's type keeps as typed (or the field holds text). A unit typed behind the number is not
// taken: the words name the unit the form's lengths are typed in.
std::string typed_number_refusal(const char* text, uint32_t flags);
// The one reading of a number typed for a field of `flags`: true with *value (when given) when
// the field takes the text; else the refusal is told in a box that stays until a key or a click,
// with what stays ("...: the angle stays 30."), and false.
bool read_typed_field_number(const char* text, uint32_t flags, const std::string& what_stays,
                             double* value);
// Every typed value's way into its field: a number the field takes is stored; a text it does
// not take is refused with a word and the field keeps its value (false then), so that the field
// never holds a number other than the one typed.
bool store_typed_field_text(FieldValue destination, uint32_t flags, const char* text);
// An editor's result after its text was refused: the value stayed, so a changed result becomes
// the key that ended the edit, for the form to go on as without a change; Enter's (which is
// FIELD_CHANGED) becomes 0, the field going on where it is.
EventCode refused_entry_result(EventCode result);
// The one way a reading note reaches the hand, for number fields and for the typed values of the
// commands alike: a box that stays until a key or a click; an empty note shows nothing.
void tell_reading_note(const std::string& note);
// A typed text with no digit in it (nothing typed included) holds no number: the field keeps
// the value it showed, and that is told ("\"abc\" is no number: the angle stays 30.", "Nothing
// was typed: ..."), `what_stays` naming what is kept. False after the word; true, saying
// nothing, for a text that holds a number.
bool typed_text_holds_number(const char* text, const std::string& what_stays);
// A value the form's rule refused: the word stays on the screen until a key or a click, and
// the current field is drawn again with the value it keeps.
void refuse_field_value(const char* why);
// The word of refuse_value_outside_range: "5.5 is outside 1 to 5: the field keeps 3." (a range
// without an upper end says "below 1").
void tell_value_outside_range(double typed, double least, double most, double kept);
// A value the user gave (the editor's result below 0) outside the row's range is refused with a
// word, and the row keeps the value it had before the edit (`before`): the field never holds a
// number other than the one typed. True when the value was refused; the caller then goes on as
// after no change (refused_entry_result).
template <typename T>
bool refuse_value_outside_range(T* value, T before, T least, T most, EventCode result) {
  if (result >= 0 || (*value >= least && *value <= most)) return false;
  const T typed = *value;
  *value = before;
  tell_value_outside_range(static_cast<double>(typed), static_cast<double>(least),
                           static_cast<double>(most), static_cast<double>(before));
  return true;
}
std::string format_field_value(FieldValue value, uint32_t flags);
// Sets the value to zero (an empty text).
void clear_field_value(FieldValue value, uint32_t flags);

// ---- Small helpers ----------------------------------------------------------------------------

// The text becomes the only line of the text clipboard; "Copied!" shows for a moment.
void copy_to_text_clipboard(const char* text);
// The upper-cased character after each string's first highlight code (255 without one); empty
// when no string has one.
std::string hot_letters_of_strings(const char* const* strings);
// The clipboard keys as the fields read them (Ctrl+C, Ctrl+V, Ctrl+X, Del...); other codes stay.
EventCode map_field_clipboard_keys(EventCode code);
// 1 when the pointer is on the current field's value.
int pointer_on_field_value();

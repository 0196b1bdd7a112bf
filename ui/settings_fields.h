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
// The calculator on an integer field: the result is rounded and kept inside the field's type.
EventCode integer_field_calculator(void* value, uint32_t flags);
// Digits, '.' and '-' (only first), thousands commas skipped; 0 when nothing is a number.
double parse_number(const char* text);
// The same, and in *used how many characters of the text (leading blanks and thousands commas
// included) the number took.
double read_number_prefix(const char* text, size_t* used);
// The first character that can start a number; null when there is none.
const char* skip_to_number(const char* text);

// ---- Values and texts -----------------------------------------------------------------------

void store_field_text(FieldValue destination, uint32_t flags, const char* text);
// What the reader made of a number field's typed text when it did not take it as it stands
// ("1.2.3", "1,23", an empty field, 300 in a byte field): a sentence that says which value the
// field now holds; "" when the text was read whole (or the field holds text).
std::string number_reading_note(const char* text, uint32_t flags);
// Every typed value's way into its field: stored as store_field_text does, and what the reader
// did not read is told in a box that stays until a key or a click, so that the field never
// shows one value and keeps another unseen.
void store_typed_field_text(FieldValue destination, uint32_t flags, const char* text);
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
// The word of keep_typed_value_in_range: "5.5 is outside 1 to 5: 5 is kept." (a range without an
// upper end says "below 1").
void tell_value_kept_in_range(double typed, double least, double most, double kept);
// A value the user gave (the editor's result below 0) outside the field's range is kept at the
// nearer end of the range, and that is said as a refusal is, so that the field never drops what
// was typed without a word; the field shows the value kept. True when the value was moved.
template <typename T>
bool keep_typed_value_in_range(T* value, T least, T most, EventCode result) {
  if (result >= 0 || (*value >= least && *value <= most)) return false;
  const T typed = *value;
  *value = typed < least ? least : most;
  tell_value_kept_in_range(static_cast<double>(typed), static_cast<double>(least),
                           static_cast<double>(most), static_cast<double>(*value));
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

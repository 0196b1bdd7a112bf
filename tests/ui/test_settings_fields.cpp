// Settings input fields: a field's value to and from its text (each type writes only its own
// bytes), the number reader, the calculator, the letter cycle, and the value, optional-number
// and pick-list editors driven through the event queue on an open form.
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "store/message_ids.h"
#include "tests/ui/form_fixture.h"
#include "tests/support/idle_typist.h"
#include "ui/entry_line.h"
#include "ui/message_box.h"
#include "ui/settings_fields.h"

namespace {

// A value between two guard bytes: a field that writes past its own bytes changes a guard.
template <class T>
struct Guarded {
  uint8_t before[4] = {0xA5, 0xA5, 0xA5, 0xA5};
  T value{};
  uint8_t after[4] = {0xA5, 0xA5, 0xA5, 0xA5};
  bool guards_intact() const {
    for (int i = 0; i < 4; ++i)
      if (before[i] != 0xA5 || after[i] != 0xA5) return false;
    return true;
  }
};

// ---- Values and texts ---------------------------------------------------------------------------

TEST(FieldValues, EachTypeStoresItsTextAndWritesOnlyItsOwnBytes) {
  struct ByteCase {
    const char* text;
    uint8_t stored;
  };
  for (const ByteCase& c : {ByteCase{"300", 255}, ByteCase{"-200", 129}, ByteCase{"-5", 251},
                            ByteCase{"", 0}, ByteCase{"17", 17}, ByteCase{"99999999", 255}}) {
    Guarded<uint8_t> g;
    g.value = 77;
    store_field_text({&g.value, 0}, FIELD_BYTE, c.text);
    EXPECT_EQ(g.value, c.stored) << c.text;
    EXPECT_TRUE(g.guards_intact()) << c.text;
  }
  struct ShortCase {
    const char* text;
    int16_t stored;
  };
  for (const ShortCase& c : {ShortCase{"1,234", 1234}, ShortCase{"-32768", -32768},
                             ShortCase{"40000", 32767}, ShortCase{"-99999", -32768},
                             ShortCase{"12.9", 12}}) {
    Guarded<int16_t> g;
    store_field_text({&g.value, 0}, FIELD_SHORT, c.text);
    EXPECT_EQ(g.value, c.stored) << c.text;
    EXPECT_TRUE(g.guards_intact()) << c.text;
  }
  Guarded<int32_t> l;
  store_field_text({&l.value, 0}, FIELD_LONG, "1,234");
  EXPECT_EQ(l.value, 1234);
  store_field_text({&l.value, 0}, FIELD_LONG, "-9999999999");
  EXPECT_EQ(l.value, INT32_MIN);
  EXPECT_TRUE(l.guards_intact());
  Guarded<uint16_t> h;
  store_field_text({&h.value, 0}, FIELD_HEX, "1fF");
  EXPECT_EQ(h.value, 0x1FF);
  store_field_text({&h.value, 0}, FIELD_HEX, "12345");
  EXPECT_EQ(h.value, 0xFFFF);
  EXPECT_TRUE(h.guards_intact());
  Guarded<float> f;
  store_field_text({&f.value, 0}, FIELD_FLOAT, "1,234.5");
  EXPECT_FLOAT_EQ(f.value, 1234.5f);
  store_field_text({&f.value, 0}, FIELD_FLOAT, "1,23");
  EXPECT_FLOAT_EQ(f.value, 1.0f);
  EXPECT_TRUE(f.guards_intact());
  Guarded<char[6]> t;
  store_field_text({t.value, sizeof t.value}, 0, "a much longer text");
  EXPECT_STREQ(t.value, "a muc");
  EXPECT_TRUE(t.guards_intact());
}

TEST(FieldValues, FormattingFollowsTheTypeTestOrder) {
  int16_t s = -12;
  uint8_t b = 200;
  uint16_t h = 0xBEEF;
  int32_t l = -70000;
  char text[8] = "abc";
  EXPECT_EQ(format_field_value({&s, 0}, FIELD_SHORT | FIELD_BYTE), "-12");  // short wins
  EXPECT_EQ(format_field_value({&b, 0}, FIELD_BYTE), "200");
  EXPECT_EQ(format_field_value({&h, 0}, FIELD_HEX), "BEEF");
  EXPECT_EQ(format_field_value({&l, 0}, FIELD_LONG), "-70000");
  EXPECT_EQ(format_field_value({text, sizeof text}, 0), "abc");
  EXPECT_EQ(field_type(FIELD_SINGLE_CHAR), FieldType::CHARACTER);
}

TEST(FieldValues, ParseNumberAndSkipToNumber) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"  1,234.5", 1234.5}, {"1,23", 1.0},  {"-12.5", -12.5}, {"5-3", 5.0},
      {"abc", 0.0},          {"", 0.0},      {"1,234,567", 1234567.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(parse_number(c.text), c.value) << c.text;
  EXPECT_STREQ(skip_to_number("x = .5"), ".5");
  EXPECT_STREQ(skip_to_number("a/b -2"), "-2");
  EXPECT_EQ(skip_to_number("no digits"), nullptr);
}

TEST(FieldValues, HotLettersOfStrings) {
  const char* const marked[] = {"\vSolid", "P\vulsing", "none", nullptr};
  EXPECT_EQ(hot_letters_of_strings(marked), std::string("SU\xFF"));
  const char* const plain[] = {"Solid", "Pulsing", nullptr};
  EXPECT_EQ(hot_letters_of_strings(plain), "");
}

// ---- The calculator -----------------------------------------------------------------------------

TEST(FieldCalculator, TwoNumbersAndAnOperator) {
  struct Case {
    const char* text;
    bool ok;
    double result;
  };
  const Case cases[] = {
      {"5-3", true, 2.0},        {"5 -3", true, 2.0},      {"5 - 3", true, 2.0},
      {"5 - -3", true, 8.0},     {"123.45 * 2", true, 246.9}, {"2 + 3", true, 5.0},
      {"123.45 / .345", true, 123.45 / .345},              {"8 / 0", false, 0.0},
      {"5", false, 0.0},         {"x", false, 0.0},        {"5 % 3", false, 0.0},
      {"5 *", false, 0.0},
      // What the reader did not read makes no sum: the value stays, with a word.
      {"0.5.5 * 2", false, 0.0}, {"2 * 0.5.5", false, 0.0}, {"5 * 2x", false, 0.0},
      {"1e40 * 1", false, 0.0}, {"1e9 / 1e-30", false, 0.0}, {" 1e3 * 2 ", true, 2000.0},
  };
  for (const Case& c : cases) {
    double result = -1.0;
    EXPECT_EQ(calculate_expression(c.text, &result), c.ok) << c.text;
    if (c.ok) EXPECT_NEAR(result, c.result, 1e-9) << c.text;
    else EXPECT_EQ(result, -1.0) << c.text;
  }
}

// ---- Editors on an open form --------------------------------------------------------------------

class FieldEditorTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    ASSERT_NE(open_form(MSG_FORM_GO_TO_LINE, one_number_dialog_field), nullptr);
    begin_field_handler();
    cursor_to_field(1);
    g_field.display_row = g_windows.active->top_row + 1;
  }
  static void queue(std::initializer_list<EventCode> codes) {
    for (EventCode c : codes) push_input_code(c);
  }
  static void queue_text(const char* text) {
    for (const char* p = text; *p != 0; ++p) push_input_code(static_cast<uint8_t>(*p));
  }
};

TEST_F(FieldEditorTest, TheLetterCycleOverNY) {
  struct Case {
    uint8_t start;
    EventCode key;
    uint8_t value;
    EventCode result;
  };
  const Case cases[] = {
      {0, ' ', 1, FIELD_CHANGED},     // a blank on N gives Y
      {1, KEY_ENTER, 0, FIELD_CHANGED},  // Enter on Y gives N
      {1, 'y', 1, KEY_ENTER},         // the letter already chosen
      {0, 'y', 1, FIELD_CHANGED},
      {0, 'x', 0, 'X'},               // no letter of the list
      {1, KEY_UP, 1, KEY_UP},
  };
  for (const Case& c : cases) {
    uint8_t value = c.start;
    queue({c.key});
    EXPECT_EQ(cycle_list_field("NY", &value, 0, 2), c.result) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
  // With a base the value counts from it.
  uint8_t value = 10;
  queue({' '});
  EXPECT_EQ(cycle_list_field("NY", &value, 10, 2), FIELD_CHANGED);
  EXPECT_EQ(value, 11);
}

TEST_F(FieldEditorTest, TheCycleKeysOfAFormEndOrCycle) {
  struct Case {
    EventCode key;
    uint8_t value;
    EventCode result;
  };
  const Case cases[] = {
      {KEY_BACKSPACE, 0, KEY_DEL},  // Backspace ends the field as Del
      {KEY_DEL, 0, KEY_DEL},       {KEY_UP, 0, KEY_UP},         {KEY_ESC, 0, KEY_ESC},
      {KEY_PGDN, 0, KEY_PGDN},     {KEY_LEFT, 0, KEY_LEFT},
      {'y', 1, FIELD_CHANGED},     {KEY_ENTER, 1, FIELD_CHANGED},
  };
  for (const Case& c : cases) {
    uint8_t index = 0;
    queue({c.key});
    EXPECT_EQ(cycle_field_keys("NY", &index, 0, 2), c.result) << c.key;
    EXPECT_EQ(index, c.value) << c.key;
  }
}

TEST_F(FieldEditorTest, DelClearsAValueField) {
  char text[16] = "hello";
  queue({KEY_DEL});
  EXPECT_EQ(edit_value_field({text, sizeof text}, 0, FIELD_OPTIONS_USUAL, 10), -KEY_DEL);
  EXPECT_STREQ(text, "");
  Guarded<float> f;
  f.value = 3.5f;
  queue({KEY_DEL});
  EXPECT_EQ(edit_value_field({&f.value, 0}, FIELD_FLOAT, FIELD_OPTIONS_USUAL, 10), -KEY_DEL);
  EXPECT_EQ(f.value, 0.0f);
  EXPECT_TRUE(f.guards_intact());
}

TEST_F(FieldEditorTest, TypedNumbersAreParsedBackWithTheirTypesRules) {
  Guarded<float> f;
  queue_text("1,234.5");
  queue({KEY_ENTER});
  EXPECT_LT(edit_value_field({&f.value, 0}, FIELD_FLOAT, FIELD_OPTIONS_USUAL, 12), 0);
  EXPECT_FLOAT_EQ(f.value, 1234.5f);
  // A number beyond the byte is refused with a word: the field keeps its value, and the
  // editor ends on Enter as after no change.
  Guarded<uint8_t> b;
  b.value = 7;
  queue_text("300");
  queue({KEY_ENTER});
  start_typist();
  typist_key(VK_ESCAPE);  // the answer to the box that refuses 300
  EXPECT_GE(edit_value_field({&b.value, 0}, FIELD_BYTE, FIELD_OPTIONS_USUAL, 4), 0);
  EXPECT_EQ(b.value, 7);
  EXPECT_EQ(g_message_box.last_text,
            "\"300\" is outside what this field holds, 0 to 255: the field keeps 7.");
  EXPECT_TRUE(b.guards_intact());
}

// A number editor run on a value of any number type, and the value read back as a double.
using NumberEditor = std::function<int(void* value, uint32_t flags)>;
union AnyNumber {
  float f;
  int32_t l;
  int16_t s;
  uint8_t b;
};
double number_of(const AnyNumber& value, uint32_t flags) {
  switch (field_type(flags)) {
    case FieldType::FLOAT: return value.f;
    case FieldType::LONG: return value.l;
    case FieldType::SHORT: return value.s;
    default: return value.b;
  }
}

const std::pair<const char*, NumberEditor> NUMBER_EDITORS[] = {
    {"value field",
     [](void* value, uint32_t flags) {
       return edit_value_field({value, 0}, flags, FIELD_OPTIONS_USUAL, 12);
     }},
    {"number box",
     [](void* value, uint32_t flags) {
       return edit_number_box(g_field.display_row, g_field.value_column, 12, value, flags, 0);
     }},
    {"message box",
     [](void* value, uint32_t flags) {
       return message_box(MSGBOX_CENTRE, MSGBOX_CENTRE, 30, "A number:\n\n", flags, value, 12,
                          nullptr, 0, nullptr);
     }},
};

// Every editor a number is typed into (a form's value field, the number box of the value forms
// and panels, a message box's number entry) stores the number typed when the reader takes the
// text whole, commas of thousands included; any other text is refused in a box the user
// answers, and the value stays as it was (the editor then ends as after no change). Each field
// starts on an old value the first key replaces (the message box opens an empty entry over a 0).
TEST_F(FieldEditorTest, EveryNumberEditorStoresTheNumberTypedOrRefusesTheText) {
  struct Case {
    const char* typed;
    uint32_t flags;
    double stored;  // for a refused text: the value kept
    const char* refusal;  // the reason the box gives, or null when the text is taken
  };
  const Case cases[] = {
      {"2.5,3.5", FIELD_FLOAT, 9, "\"2.5,3.5\" is not a number as it stands: the decimal point is \".\""},
      {"-1.5,1.5", FIELD_FLOAT | FIELD_MINUS, 9, "\"-1.5,1.5\" is not a number as it stands"},
      {"1,234.5", FIELD_FLOAT, 1234.5, nullptr},  // a thousands comma is skipped
      {"1,23", FIELD_FLOAT, 9, "\"1,23\" is not a number as it stands"},
      {"1,234", FIELD_LONG, 1234, nullptr},
      {"7,5", FIELD_LONG, 9, "\"7,5\" is not a number as it stands"},
      {"-12", FIELD_SHORT | FIELD_MINUS, -12, nullptr},
      {"-12", FIELD_SHORT, 9, "\"-12\" cannot be negative here"},
      {"6.5", FIELD_SHORT, 9, "\"6.5\" is not a whole number"},
      {"300", FIELD_BYTE, 9, "\"300\" is outside what this field holds, 0 to 255"},
      {"17", FIELD_BYTE, 17, nullptr},
      {"20mm", FIELD_FLOAT, 9, "\"20mm\" is not a number as it stands: lengths here are typed in inches"},
  };
  // Typed when each editor waits: a message box drops the keys queued before it opens.
  start_typist();
  for (const auto& [name, edit] : NUMBER_EDITORS) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << name << ": \"" << c.typed << '"');
      const bool message = std::strcmp(name, "message box") == 0;
      AnyNumber value{};
      const FieldValue field{&value, 0};
      if (!message) store_field_text(field, c.flags, "9");
      const double old = number_of(value, c.flags);
      // The message box's own prompt is a box too.
      const int boxes = g_message_box.shown_count + (message ? 1 : 0);
      typist_text(c.typed);
      typist_key(VK_RETURN);
      if (c.refusal != nullptr) typist_key(VK_ESCAPE);  // the answer to the box that refuses
      const int result = edit(&value, c.flags);
      if (c.refusal == nullptr) {
        EXPECT_LT(result, 0);
        EXPECT_EQ(number_of(value, c.flags), c.stored);
        EXPECT_EQ(g_message_box.shown_count, boxes) << g_message_box.last_text;
      } else {
        EXPECT_GE(result, 0) << "a refused text counts as a change";
        EXPECT_EQ(number_of(value, c.flags), old);
        ASSERT_GT(g_message_box.shown_count, boxes) << "nothing was said";
        EXPECT_EQ(g_message_box.last_text.rfind(c.refusal, 0), 0u) << g_message_box.last_text;
        EXPECT_NE(g_message_box.last_text.find(": the field keeps " +
                                               format_field_value(field, c.flags) + "."),
                  std::string::npos)
            << g_message_box.last_text;
      }
      EXPECT_TRUE(g_typist.steps.empty()) << "the editor left keys unread";
      g_message_box.last_text.clear();
    }
  }
}

// One field session whatever brought the field the keys: a first digit typed over the value,
// Enter or Backspace that open it for editing (cleared here with Ctrl+Backspace). Each way ends
// in the number typed, or in a refusal that keeps the old value ("1.2.3", an emptied field,
// "1,23"). A click into a field is a hand's way in: the real-window journeys drive it.
TEST_F(FieldEditorTest, EveryWayIntoAFieldStoresTheNumberTypedOrKeepsItsValueWithAWord) {
  enum Way { TYPED, ENTER, BACKSPACE };
  const char* const WAY_NAMES[] = {"typed over", "Enter", "Backspace"};
  struct Text {
    const char* typed;
    double stored;
    const char* shown;
    const char* told;  // what the box says, or null for none
  };
  const Text texts[] = {
      {"12.5", 12.5, "12.5", nullptr},
      {"1.2.3", 9, "9", "\"1.2.3\" is not a number as it stands: the field keeps 9."},
      {"1,23", 9, "9",
       "\"1,23\" is not a number as it stands: the decimal point is \".\": the field keeps 9."},
      {"", 9, "9", "Nothing was typed: the field keeps 9."},
  };
  start_typist();
  for (int e = 0; e < 2; ++e) {  // the form's value field and the number box
    const auto& [name, edit] = NUMBER_EDITORS[e];
    for (Way way : {TYPED, ENTER, BACKSPACE}) {
      for (const Text& t : texts) {
        if (way == TYPED && *t.typed == 0) continue;  // nothing typed opens nothing
        SCOPED_TRACE(testing::Message() << name << ", " << WAY_NAMES[way] << ": \"" << t.typed
                                        << '"');
        float value = 9.0f;
        g_message_box.last_text.clear();
        switch (way) {
          case TYPED: break;
          case ENTER: typist_key(VK_RETURN); break;
          case BACKSPACE: typist_key(VK_BACK); break;
        }
        if (way != TYPED) typist_key(VK_BACK, WINDOW_MOD_CTRL);
        if (*t.typed != 0) typist_text(t.typed);
        typist_key(VK_RETURN);
        if (t.told != nullptr) typist_key(VK_ESCAPE);
        const int result = edit(&value, FIELD_FLOAT);
        if (t.told == nullptr) EXPECT_LT(result, 0);
        else EXPECT_GE(result, 0);
        EXPECT_FLOAT_EQ(value, static_cast<float>(t.stored));
        EXPECT_EQ(format_field_value({&value, 0}, FIELD_FLOAT), t.shown);
        EXPECT_EQ(g_message_box.last_text, t.told != nullptr ? t.told : "");
        EXPECT_TRUE(g_typist.steps.empty()) << "the editor left keys unread";
        g_typist.steps.clear();
      }
    }
  }
}

// A number clicked is boxed as a number typed over is: the first character typed replaces it,
// where it once went in where the click put the caret (200 clicked before its first digit, then
// 7, stored 7200; clicked after it, 2007). A cursor key or Backspace edits it where the click
// put the caret. One rule for the value field and the number box.
TEST_F(FieldEditorTest, AClickedNumberIsReplacedByWhatIsTyped) {
  struct Case {
    const char* name;
    int16_t value;
    int cell;           // the cell of the value clicked, from its first
    int key;            // a key pressed first, or 0
    const char* typed;  // then typed
    int16_t stored;
  };
  const Case cases[] = {
      {"clicked on its first digit", 200, 0, 0, "7", 7},
      {"clicked past its end", 200, 4, 0, "7", 7},
      {"clicked between its digits", 250, 1, 0, "10", 10},
      {"Backspace where the click put the caret", 250, 2, VK_BACK, "", 20},
      {"Left from where the click put the caret", 250, 1, VK_LEFT, "9", 9250},
  };
  const int cw = g_display.current.cell_width;
  const int ch = g_display.current.cell_height;
  take_focus_and_pointer(cw, ch);
  start_typist();
  for (int e = 0; e < 2; ++e) {  // the form's value field and the number box
    const auto& [name, edit] = NUMBER_EDITORS[e];
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << name << ", " << c.name);
      int16_t value = c.value;
      typist_click((g_field.value_column + c.cell) * cw + cw / 4,
                   g_field.display_row * ch + ch / 2);
      if (c.key != 0) typist_key(c.key);
      if (*c.typed != 0) typist_text(c.typed);
      typist_key(VK_RETURN);
      EXPECT_LT(edit(&value, FIELD_SHORT), 0);
      EXPECT_EQ(value, c.stored);
      EXPECT_TRUE(g_typist.steps.empty()) << "the editor left keys unread";
      g_typist.steps.clear();
    }
  }
}

// Why the field session refuses a text, by the field's type and rules ("" where it takes it).
TEST(FieldValues, TheRefusalNamesWhyTheFieldDoesNotTakeTheText) {
  struct Case {
    const char* text;
    uint32_t flags;
    const char* refusal;
  };
  const Case cases[] = {
      {"12.5", FIELD_FLOAT, ""},
      {" 1,234.5 ", FIELD_FLOAT, ""},
      {"3.", FIELD_FLOAT, ""},
      {".5", FIELD_FLOAT, ""},
      {"1.2.3", FIELD_FLOAT, "\"1.2.3\" is not a number as it stands"},
      {"1,5", FIELD_FLOAT, "\"1,5\" is not a number as it stands: the decimal point is \".\""},
      // A thousands comma stands after one to three digits, with three behind it.
      {"1,234,567", FIELD_LONG, ""},
      {"1428,250", FIELD_FLOAT,
       "\"1428,250\" is not a number as it stands: the decimal point is \".\""},
      {"7.,250", FIELD_FLOAT, "\"7.,250\" is not a number as it stands: the decimal point is \".\""},
      {"20mm", FIELD_FLOAT,
       "\"20mm\" is not a number as it stands: lengths here are typed in inches, with no unit"},
      {"1e40", FIELD_FLOAT, "\"1e40\" is not a number as it stands"},
      {"99999999999", FIELD_FLOAT,
       "\"99999999999\" is beyond the largest number a field takes, 10,000,000,000"},
      {"123456789", FIELD_FLOAT, "\"123456789\" has more digits than this field keeps"},
      {"123456789", FIELD_LONG, ""},
      {"nan", FIELD_FLOAT, "\"nan\" is no number"},
      {"", FIELD_FLOAT, "Nothing was typed"},
      {"   ", FIELD_LONG, "Nothing was typed"},
      {"-", FIELD_SHORT, "\"-\" is no number"},
      {"-1", FIELD_SHORT, "\"-1\" cannot be negative here"},
      {"-1", FIELD_SHORT | FIELD_MINUS, ""},
      {"12.9", FIELD_SHORT, "\"12.9\" is not a whole number"},
      {"40000", FIELD_SHORT, "\"40000\" is outside what this field holds, 0 to 32,767"},
      {"300", FIELD_BYTE, "\"300\" is outside what this field holds, 0 to 255"},
      {"1fF", FIELD_HEX, ""},
      {"1fZ", FIELD_HEX, "\"1fZ\" is no hexadecimal number"},
      {"12345", FIELD_HEX, "\"12345\" is beyond FFFF"},
      {"anything", 0, ""},  // a text field takes every text
  };
  for (const Case& c : cases)
    EXPECT_EQ(typed_number_refusal(c.text, c.flags), c.refusal) << '"' << c.text << '"';
}

TEST_F(FieldEditorTest, ArrowKeysAndOtherKeysEndTheFieldWithTheValueKept) {
  int32_t n = 8;
  queue({KEY_UP});
  EXPECT_EQ(edit_value_field({&n, 0}, FIELD_LONG, FIELD_OPTIONS_USUAL, 9), KEY_UP);
  // Down on the last field of a form goes nowhere: it is dropped and the field reads on.
  queue({KEY_DOWN, KEY_PGUP});
  EXPECT_EQ(edit_value_field({&n, 0}, FIELD_LONG, FIELD_OPTIONS_USUAL, 9), KEY_PGUP);
  queue({EVENT_RIGHT_DOWN});
  EXPECT_EQ(edit_value_field({&n, 0}, FIELD_LONG, FIELD_OPTIONS_USUAL, 9), KEY_ESC);
  queue({'Q'});  // a letter in a number field is handed back
  EXPECT_EQ(edit_value_field({&n, 0}, FIELD_LONG, FIELD_OPTIONS_USUAL, 9), 'Q');
  EXPECT_EQ(n, 8);
}

TEST_F(FieldEditorTest, OptionalFloatDelIsHandedBackAndLeavesTheValue) {
  float value = 2.5f;
  queue({KEY_DEL});
  EXPECT_EQ(optional_float_field(&value, FIELD_FLOAT, 8), KEY_DEL);
  EXPECT_EQ(value, 2.5f);
  float unset = FIELD_UNSET;
  queue_text("4");
  queue({KEY_ENTER});
  EXPECT_LT(optional_float_field(&unset, FIELD_FLOAT, 8), 0);
  EXPECT_FLOAT_EQ(unset, 4.0f);
}

TEST_F(FieldEditorTest, TheCalculatorWorksOnFloatAndIntegerFields) {
  // The box starts with the value's text; what is typed is appended to it.
  Guarded<float> f;
  f.value = 5.0f;
  queue({'*'});
  queue_text(" - 3");
  queue({KEY_ENTER});
  EXPECT_EQ(edit_value_field({&f.value, 0}, FIELD_FLOAT, FIELD_OPTIONS_USUAL, 10), FIELD_CHANGED);
  EXPECT_FLOAT_EQ(f.value, 2.0f);
  // An integer field takes a whole result inside its type; another result is refused as a
  // number typed would be, with a word, and the value stays.
  Guarded<uint8_t> b;
  b.value = 100;
  queue({'*'});
  queue_text("*2");
  queue({KEY_ENTER});
  EXPECT_EQ(edit_value_field({&b.value, 0}, FIELD_BYTE, FIELD_OPTIONS_USUAL, 4), FIELD_CHANGED);
  EXPECT_EQ(b.value, 200);
  queue({'*'});
  queue_text("*2");
  queue({KEY_ENTER});
  start_typist();
  typist_key(VK_ESCAPE);  // the answer to the box that refuses 400
  EXPECT_EQ(edit_value_field({&b.value, 0}, FIELD_BYTE, FIELD_OPTIONS_USUAL, 4), 0);
  EXPECT_EQ(b.value, 200);
  EXPECT_EQ(g_message_box.last_text,
            "\"400\" is outside what this field holds, 0 to 255: the field keeps 200.");
  EXPECT_TRUE(b.guards_intact());
  Guarded<int16_t> s;
  s.value = 10;
  queue({'/'});
  queue_text("/3");
  queue({KEY_ENTER});
  typist_key(VK_ESCAPE);  // the answer to the box that refuses 3.333333
  EXPECT_EQ(edit_value_field({&s.value, 0}, FIELD_SHORT, FIELD_OPTIONS_USUAL, 6), 0);
  EXPECT_EQ(s.value, 10);
  EXPECT_EQ(g_message_box.last_text, "\"3.333333\" is not a whole number: the field keeps 10.");
  queue({'/'});
  queue_text("/5");
  queue({KEY_ENTER});
  EXPECT_EQ(edit_value_field({&s.value, 0}, FIELD_SHORT, FIELD_OPTIONS_USUAL, 6), FIELD_CHANGED);
  EXPECT_EQ(s.value, 2);
  EXPECT_TRUE(s.guards_intact());
  // Esc in the box leaves the value.
  queue({'+', KEY_ESC});
  EXPECT_EQ(edit_value_field({&s.value, 0}, FIELD_SHORT, FIELD_OPTIONS_USUAL, 6), 0);
  EXPECT_EQ(s.value, 2);
}

// With the list open (Enter on the field), a line's hot letter chooses that line at once, in
// either case and wherever it stands in the line; other keys move as the list's keys do.
TEST_F(FieldEditorTest, TheOpenPickListChoosesByHotLetter) {
  const char* const modes[] = {"\vN\023o comments", "Comment each text \vi\023tem",
                               "Comment each \vl\023etter", "\vB\023oth items and letters",
                               nullptr};
  struct Case {
    std::vector<EventCode> keys;
    int chosen;
  };
  const Case cases[] = {
      {{KEY_ENTER, 'b'}, 3},
      {{KEY_ENTER, 'I'}, 1},
      {{KEY_ENTER, 'l'}, 2},
      {{KEY_ENTER, KEY_DOWN, KEY_ENTER}, 1},
  };
  for (const Case& c : cases) {
    uint8_t index = 0;
    for (EventCode k : c.keys) push_input_code(k);
    EXPECT_EQ(pick_string_field(modes, "NC comments", 5, 5, &index, 24, nullptr), FIELD_CHANGED);
    EXPECT_EQ(index, c.chosen) << c.keys[1];
  }
}

TEST_F(FieldEditorTest, APickListChoosesByHotLetter) {
  const char* const styles[] = {"\vSolid", "\vPulsing", "\vMoving dots", nullptr};
  uint8_t index = 0;
  queue({'m'});
  EXPECT_EQ(pick_string_field(styles, "Select", 5, 5, &index, 12, nullptr), FIELD_CHANGED);
  EXPECT_EQ(index, 2);
  queue({KEY_UP});
  EXPECT_EQ(pick_string_field(styles, "Select", 5, 5, &index, 12, nullptr), KEY_UP);
  EXPECT_EQ(index, 2);
}

}  // namespace

namespace {

class CodeTextFieldTest : public FieldEditorTest {
 protected:
  void TearDown() override {
    free_list(lines_);
    pump_set_idle_handler(nullptr);
    FieldEditorTest::TearDown();
  }
  TextLine* lines_ = nullptr;
};

TEST_F(CodeTextFieldTest, ACodeTextIsEditedInAWindowOfItsOwn) {
  // A character typed on an empty text opens the editor and is the text's first character.
  queue_text("ab");
  queue({static_cast<EventCode>(KEY_CTRL_BASE + 'S')});
  EXPECT_EQ(code_text_field(20, 0, &lines_, "Code", 30, 6), FIELD_CHANGED);
  ASSERT_NE(lines_, nullptr);
  EXPECT_EQ(lines_->text.substr(0, 2), "ab");
  // Esc in the editor asks whether to keep the change; No leaves the text as it was and hands
  // back the key that opened it.
  start_typist();
  typist_text("x");
  typist_key(VK_ESCAPE);
  typist_text("n");
  queue({KEY_ENTER});
  EXPECT_EQ(code_text_field(20, 0, &lines_, "Code", 30, 6), KEY_ENTER);
  EXPECT_EQ(lines_->text.substr(0, 2), "ab");
  EXPECT_EQ(lines_->next, nullptr);
}

TEST_F(CodeTextFieldTest, TheFieldRowShowsTheLinesWithAMarkAtEachLineEnd) {
  push_list();
  clear_current_list();
  append_line("one\n");
  append_line("t\x08" "Awo\n");  // a glyph escape is left out
  append_line("\n");
  append_line("after the empty line\n");
  lines_ = g_lists.current.first;
  pop_list();
  g_field.redraw.assign(g_field.redraw.size(), 1);
  begin_display_pass();
  skip_field_display();
  draw_code_text_field(12, lines_);
  EXPECT_EQ(value_text(1, 9), "one\xB6two\xB6 ");
}

}  // namespace

/*
 * Turns the text of a headless script into a checked list of ScriptCommand records, and turns a
 * screen's pixels back into text that can be compared. parse_script walks the lines and hands each
 * one to parse_command, which splits it into words, picks the command by its first word and stores
 * the arguments in the record; key names go through parse_key_name. Nothing is carried out here: a
 * line that does not parse ends the parse with its number and a reason. The dump functions read
 * the screen cell by cell and pass each cell through cell_text, so a whole screen, a row and a run
 * at a free pixel position share one notation. No state is kept between calls.
 */
#include "shell/headless_script.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/cp1252.h"
#include "platform/headless/cell_reader.h"
#include "platform/window.h"

// A raw string, so the quotes and backslashes in the text stand as they are printed; the text must
// not hold a closing parenthesis directly followed by a double quote, which would end the literal.
// The command list has to be kept in step with parse_command by hand, since neither is generated
// from the other.
const char* const HEADLESS_SCRIPT_HELP = R"(Usage: brenvik-headless [options] [--] SCRIPT

Runs the whole program on the headless backend (no display, a virtual clock) and drives it
with the user actions of SCRIPT, writing the screen at the points the script marks. SCRIPT is
a file, a pipe, or - for standard input; a folder is refused, and so is a script longer than
16 MB. -- ends the options, so that a SCRIPT after it may begin with '-'.

Options
  --out DIR        folder for the pictures and dumps (default: the current folder)
  --folder DIR     program folder to start from (default: the executable's folder)
  --size WxH       the window's client size in pixels (default 1024x768)
  --screen WxH     the monitor's size; the display mode falls back to what fits it
                   (default: the window's size)
  --misfits FILE   lists in FILE every control caption drawn wider than its control,
                   every two controls over each other, and every text that the screen's
                   edge or a window's frame cuts
  --no-settle      no moves that go nowhere after the pointer was captured: the script's
                   moves and clicks reach the program at once, as a hand's do
  --clock-step MS  every reading of the clock moves it on by MS ms (1 to 1000), so that the
                   program's own work takes virtual time and the screen is shown during it,
                   as a real clock would have it shown
  --no-rest SEED   types with no rest: the script's waits are skipped, and every key or
                   typed character comes at once with the input before it, ahead of what
                   that input opens, as a hand types ahead; pointer commands still come one
                   each time the program waits, as a hand points at what it sees. A SEED
                   other than 0 parts some keys from the burst before them (they come when
                   the program next waits), each seed its own way
  --blind          keys come when the script's waits say, never held back until a question
                   that guards against typing ahead could be read: a hand that types at its
                   own pace without looking
  --stall SEED     a busy machine and a hand that does not wait for it: the script's waits
                   are skipped and its input comes as with --no-rest 0, but each event at
                   its own time on the virtual clock, a seeded 0 to 0.5 s after the one
                   before it (a pointer command gliding there, a click holding its button
                   a while), and at seeded places of the program's work (readings of the
                   clock and of the queue, pumps, showings of the screen) the clock jumps
                   a seeded 0 to 0.5 s, delivering the input whose time has come; a button
                   comes where the cursor is, as a display reports it, also where the
                   program moved the cursor after the hand's last motion
  --late-echoes SEED
                   the window reports the program's own moves of the pointer late, as a
                   busy window system does: each move's motion comes a seeded 0 to 1 s
                   after it on the virtual clock, behind the hand's events of that while
                   (with --stall, wherever they fall among its keys)
  --frames NAME    writes every screen the window showed, also those shown while the
                   program worked between two waits for input, to OUT/NAME.txt: each a dump
                   under a line "--- frame K at T ms"
  --help, -h       this text, asked alone on the command line

The script: one command a line; blank lines and lines starting with '#' are skipped. The
commands run one after another whenever the program waits for input, so every action is
handled before the next one starts and every picture shows a screen that waits for input.

  key NAME             a keystroke: NAME is a key with modifiers joined by '+', for example
                       Enter, Esc, Tab, Backspace, Space, Up, Down, Left, Right, Home, End,
                       PgUp, PgDn, Ins, Del, F1..F12, a..z, 0..9, the punctuation keys
                       - = [ ] ; ' , . / \ `, keypad keys Num0..Num9, and Ctrl+S,
                       Alt+F4, Shift+Tab, Ctrl+Shift+F2. A key that types a character
                       without Ctrl or Alt (a letter, a digit, punctuation, Space) also types
                       it; Shift makes letters capitals.
  type TEXT            types the rest of the line, character by character (UTF-8, taken as
                       cp1252; characters cp1252 cannot hold become '?'); a long text in
                       parts, each when the program waits for input, as typing does
  move X Y             moves the mouse to client pixel (X, Y)
  click X Y [BUTTON]   moves there and clicks: BUTTON is left (default), right or middle
  press X Y [BUTTON]   moves there and presses the button
  release X Y [BUTTON] moves there and releases the button
  wheel X Y N          moves there and turns the wheel N notches (N > 0 away from the user)
  wait MS              lets MS milliseconds of virtual time pass (the 55 ms timer runs)
  sync                 lets virtual time pass up to the next timer tick whose count is a
                       multiple of 8: what follows starts at the same point of the cycles the
                       screen's looks and blinks follow (window frames take their look from the
                       tick count they are first drawn at), so two screens drawn after a sync
                       each can be compared
  resize W H           the user resizes the window's client area to W x H pixels
  close                the window's close box
  term [READS]         the program gets SIGTERM, as a kill sends it: at once, or at the
                       READS-th reading of the clock from here, wherever the program then
                       is (inside a long run or a print). The script ends there: no one is
                       at the window any more, and the program is to end by itself
  busy READS           the command on the next line (a key, a text, a pointer command, an
                       expose or a resize) comes at the READS-th reading of the clock from the
                       input before it, wherever the program then is (inside a long run), as a
                       hand clicks and types while the program works; busy lines in a row each
                       count from the one before. Until the last of them has come the script
                       goes no further. While a term waits for its reading they come at once
  focus in|out         the window gains or loses the keyboard focus
  expose               the window is uncovered, as by another window moved off it: the
                       program is asked to paint its screen again
  png NAME             writes the screen to OUT/NAME.png
  dump NAME [FACE]     writes the screen's character cells to OUT/NAME.txt, read in FACE
                       (a face of the interface font such as qx12x24; default: the face of
                       the normal text in the current display mode)
  snap NAME [FACE]     png and dump
  expect ROW COL TEXT  checks that the cells of row ROW from column COL on (normal face) read
                       TEXT (the rest of the line, as a dump writes it); a mismatch is
                       reported and the run ends with exit code 4. With --no-rest, --stall
                       or --blind the hand looks first, as a person reads the screen before
                       going on: up to 10 s of virtual time pass until TEXT shows (so too
                       for expect-text)
  expect-pixel X Y RRGGBB [WITHIN]
                       checks the colour of client pixel (X, Y), six hex digits; with WITHIN,
                       of some pixel at most WITHIN pixels from it either way; exit code 4 on a
                       mismatch
  expect-text X Y FACE TEXT
                       checks that TEXT stands with its first cell's top-left corner at pixel
                       (X, Y) in FACE: a face name as for dump, or the role of a face in the
                       current display mode (normal, menu, small, tiny); exit code 4 on a
                       mismatch
  keep FILE NAME       copies FILE (a path from the working folder, or an absolute one) as
                       it stands now to OUT/NAME: the files a session writes, step by step;
                       a FILE that cannot be read ends the run with exit code 5

A dump has one line per cell row, trailing blanks cut, in UTF-8: the interface font's glyphs
below 32 are written as their control pictures (U+2400 + code), and a cell that holds no glyph
of the face (a picture, a line, text of another face) as U+2592.

The mouse: the program's own pointer follows the mouse's motion; a move onto the window first
captures the pointer. The runner settles the pointer after a capture, so that X and Y are where
the next click lands. While the program draws its own pointer, X and Y are where that pointer
is to go, as a hand aims it: the mouse moves by the pointer's way there, wherever the program
left the hidden system cursor.

At the start the window has the focus. When the script ends while the program still runs, the
runner closes the window (as the close box does) and waits for the program to end.

Exit codes: 0 the script ran and the program ended (after a term: the program ended by its
own way out, and standard error says how long after the signal, on the virtual clock); 1 a
bad option or script line; 2 the program ended before the script did; 3 the program did not
end after the script; 4 an expect failed; 5 an output file could not be written.
)";

namespace {

// Pairs one spelling of a key with its virtual-key code; several spellings may share a code.
struct NamedKey {
  const char* name;
  int key;
};

// Names are in lower case because parse_plain_key lowers its input before comparing; an entry with
// a capital would never match. Letters, digits, F1 to F12 and the keypad digits are missing on
// purpose: parse_plain_key computes their codes.
constexpr NamedKey NAMED_KEYS[] = {
    {"enter", VK_RETURN},  {"return", VK_RETURN}, {"esc", VK_ESCAPE},     {"escape", VK_ESCAPE},
    {"tab", VK_TAB},       {"backspace", VK_BACK}, {"space", VK_SPACE},   {"up", VK_UP},
    {"down", VK_DOWN},     {"left", VK_LEFT},     {"right", VK_RIGHT},    {"home", VK_HOME},
    {"end", VK_END},       {"pgup", VK_PRIOR},    {"pageup", VK_PRIOR},   {"pgdn", VK_NEXT},
    {"pagedown", VK_NEXT}, {"ins", VK_INSERT},    {"insert", VK_INSERT},  {"del", VK_DELETE},
    {"delete", VK_DELETE}, {"-", VK_OEM_MINUS},   {"=", VK_OEM_PLUS},     {"[", VK_OEM_4},
    {"]", VK_OEM_6},       {";", VK_OEM_1},       {"'", VK_OEM_7},        {",", VK_OEM_COMMA},
    {".", VK_OEM_PERIOD},  {"/", VK_OEM_2},       {"\\", VK_OEM_5},       {"`", VK_OEM_3},
    {"num*", VK_MULTIPLY}, {"num+", VK_ADD},      {"num-", VK_SUBTRACT},  {"num.", VK_DECIMAL},
    {"num/", VK_DIVIDE},
};

// Pairs a key code with the character that key types without modifiers.
struct KeyCharacter {
  int key;
  char character;
};

// The characters are the unshifted ones, so VK_OEM_PLUS gives '=' while the keypad's VK_ADD gives
// '+'. key_character reads this table only after it has ruled out Ctrl, Alt and Shift. Keys
// without an entry, such as Enter or Tab, type nothing.
constexpr KeyCharacter PUNCTUATION[] = {
    {VK_SPACE, ' '},     {VK_OEM_MINUS, '-'},  {VK_OEM_PLUS, '='}, {VK_OEM_4, '['},
    {VK_OEM_6, ']'},     {VK_OEM_1, ';'},      {VK_OEM_7, '\''},   {VK_OEM_COMMA, ','},
    {VK_OEM_PERIOD, '.'}, {VK_OEM_2, '/'},     {VK_OEM_5, '\\'},   {VK_OEM_3, '`'},
    {VK_MULTIPLY, '*'},  {VK_ADD, '+'},        {VK_SUBTRACT, '-'}, {VK_DECIMAL, '.'},
    {VK_DIVIDE, '/'},
};

// Works on its own copy of the text. The cast to unsigned char matters because std::tolower is
// undefined for negative values, which bytes above 127 become where char is signed.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Accepts a whole word as a decimal number from -1000000000 to 1000000000 and writes *value only
// on success. The range fits a 32-bit int.
bool parse_int(const std::string& word, int* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  const long n = std::strtol(word.c_str(), &end, 10);
  // A character left over refuses the word: "12x" stops at the x, and a lone "-" converts nothing,
  // so end still points at the '-'. A number too large for long comes back from strtol as its
  // largest or smallest value, which lies outside the range as well.
  if (*end != 0 || n < -1000000000L || n > 1000000000L) return false;
  *value = static_cast<int>(n);
  return true;
}

// Resolves a key name that has no modifiers left, ignoring case. The table is tried first, then
// the families whose codes follow from the name. *key is left alone when nothing matches.
bool parse_plain_key(const std::string& name, int* key) {
  const std::string n = lower(name);
  for (const NamedKey& k : NAMED_KEYS) {
    if (n == k.name) {
      *key = k.key;
      return true;
    }
  }
  // The virtual-key code of a letter is its capital's character code, so "a" and "A" both give 65.
  // Whether a capital is typed is decided by the Shift modifier, not by the case in the script.
  if (n.size() == 1 && std::isalpha(static_cast<unsigned char>(n[0]))) {
    *key = std::toupper(static_cast<unsigned char>(n[0]));
    return true;
  }
  if (n.size() == 1 && std::isdigit(static_cast<unsigned char>(n[0]))) {
    *key = n[0];
    return true;
  }
  int number = 0;
  // F-key codes are consecutive: "f5" gives VK_F1 + 4. The bounds refuse "f0" and "f13", and the
  // length test leaves a lone "f" to the letter case above.
  if (n.size() >= 2 && n[0] == 'f' && parse_int(n.substr(1), &number) && number >= 1 &&
      number <= 12) {
    *key = VK_F1 + number - 1;
    return true;
  }
  // "num7" gives VK_NUMPAD0 + 7. The keypad's operator keys, such as "num+", also have four
  // characters but were already found in the table.
  if (n.size() == 4 && n.compare(0, 3, "num") == 0 &&
      std::isdigit(static_cast<unsigned char>(n[3]))) {
    *key = VK_NUMPAD0 + (n[3] - '0');
    return true;
  }
  return false;
}

// An empty word means the left button, which is how parse_command passes on a pointer command that
// names no button.
bool parse_button(const std::string& word, int* button) {
  const std::string w = lower(word);
  if (w.empty() || w == "left") {
    *button = WINDOW_BUTTON_LEFT;
  } else if (w == "right") {
    *button = WINDOW_BUTTON_RIGHT;
  } else if (w == "middle") {
    *button = WINDOW_BUTTON_MIDDLE;
  } else {
    return false;
  }
  return true;
}

// The rest of a line after its first `words` words and the blanks after them.
std::string rest_after_words(const std::string& line, int words) {
  // Works on the raw line instead of the split words, so that blanks inside the text survive.
  // Exactly one blank is dropped after the last word: with one word to skip, "type" followed by
  // two blanks and "ab" gives a blank and "ab". A line that ends with its words gives an empty
  // string.
  size_t at = 0;
  for (int i = 0; i < words; ++i) {
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at]))) ++at;
  }
  if (at < line.size()) ++at;  // one blank separates the words from the text
  return line.substr(std::min(at, line.size()));
}

// Lets a name through only if it can be one file name in the output folder: slashes, backslashes,
// colons and blanks are refused, and a leading dot rules out "." and "..". Dots further on are
// allowed, as in "step.1".
bool is_output_name(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
      return false;
  return name[0] != '.';
}

// Parses one non-empty command line; false with the reason in *why.
bool parse_command(const std::string& line, ScriptCommand* command, std::string* why) {
  // Splitting on blanks serves the verb, the numbers and the names; commands that end in free text
  // go back to the line itself through rest_after_words. The line must hold at least one word,
  // because w[0] is read unchecked; parse_script skips blank lines before it calls.
  std::istringstream words(line);
  std::vector<std::string> w;
  for (std::string word; words >> word;) w.push_back(word);
  const std::string verb = lower(w[0]);
  const size_t n = w.size();
  // Reads count numbers, at most three, from word index from on, and fails when a word is missing
  // or is no number. Pointers past count are not touched, so callers pass nullptr for them.
  // Numbers read before a failure stay written, which does no harm as the command is then dropped.
  auto numbers = [&](size_t from, size_t count, int* a, int* b, int* c) {
    int* out[3] = {a, b, c};
    for (size_t i = 0; i < count; ++i)
      if (from + i >= n || !parse_int(w[from + i], out[i])) return false;
    return true;
  };
  if (verb == "key") {
    command->kind = SCRIPT_KEY;
    if (n != 2 || !parse_key_name(w[1], &command->key, &command->mods)) {
      *why = "key needs one key name, such as Enter or Ctrl+S";
      return false;
    }
  } else if (verb == "type") {
    command->kind = SCRIPT_TYPE;
    // The text is held in cp1252 from here on, one byte a character. The texts of expect and
    // expect-text stay in UTF-8 instead, because they are compared with what a dump writes.
    command->text = cp1252_from_utf8(rest_after_words(line, 1), '?');
    if (command->text.empty()) {
      *why = "type needs a text";
      return false;
    }
  } else if (verb == "move" || verb == "click" || verb == "press" || verb == "release") {
    // The four pointer commands share one form and differ only in kind and in the optional button.
    // Negative coordinates are accepted, so a script can name a point left of or above the client
    // area.
    command->kind = verb == "move"    ? SCRIPT_MOVE
                    : verb == "click" ? SCRIPT_CLICK
                    : verb == "press" ? SCRIPT_PRESS
                                      : SCRIPT_RELEASE;
    // The limits count the verb as a word: "move 10 20" has three, "click 10 20 right" four. A
    // move with a button is refused.
    const size_t most = command->kind == SCRIPT_MOVE ? 3 : 4;
    if (n < 3 || n > most || !numbers(1, 2, &command->x, &command->y, nullptr) ||
        !parse_button(n == 4 ? w[3] : "", &command->button)) {
      *why = verb + " needs X Y" + (most == 4 ? " and may name a button" : "");
      return false;
    }
  } else if (verb == "wheel") {
    command->kind = SCRIPT_WHEEL;
    // The notches are signed and have no further bound here; their sign carries the direction.
    if (n != 4 || !numbers(1, 3, &command->x, &command->y, &command->amount)) {
      *why = "wheel needs X Y NOTCHES";
      return false;
    }
  } else if (verb == "wait") {
    command->kind = SCRIPT_WAIT;
    if (n != 2 || !numbers(1, 1, &command->amount, nullptr, nullptr) || command->amount < 0) {
      *why = "wait needs milliseconds";
      return false;
    }
  } else if (verb == "sync") {
    command->kind = SCRIPT_SYNC;
    if (n != 1) {
      *why = "sync takes nothing";
      return false;
    }
  } else if (verb == "resize") {
    command->kind = SCRIPT_RESIZE;
    // Zero is refused too, so a resize always carries a width and a height of at least 1.
    if (n != 3 || !numbers(1, 2, &command->x, &command->y, nullptr) || command->x <= 0 ||
        command->y <= 0) {
      *why = "resize needs a width and a height";
      return false;
    }
  } else if (verb == "close") {
    command->kind = SCRIPT_CLOSE;
    if (n != 1) {
      *why = "close takes nothing";
      return false;
    }
  } else if (verb == "term") {
    command->kind = SCRIPT_TERM;
    // With no number, amount keeps the value a new ScriptCommand has. The length is tested before
    // the number so that a plain "term" does not fail for a missing word.
    if (n > 2 || (n == 2 && (!numbers(1, 1, &command->amount, nullptr, nullptr) ||
                             command->amount < 0))) {
      *why = "term takes nothing, or the read of the clock it comes at";
      return false;
    }
  } else if (verb == "busy") {
    command->kind = SCRIPT_BUSY;
    // Only the count is checked here. Whether a fitting command follows cannot be known from one
    // line, so parse_script checks that once it has the whole list.
    if (n != 2 || !numbers(1, 1, &command->amount, nullptr, nullptr) || command->amount < 0) {
      *why = "busy needs the read of the clock the next input comes at";
      return false;
    }
  } else if (verb == "expose") {
    command->kind = SCRIPT_EXPOSE;
    if (n != 1) {
      *why = "expose takes nothing";
      return false;
    }
  } else if (verb == "focus") {
    command->kind = SCRIPT_FOCUS;
    if (n != 2 || (lower(w[1]) != "in" && lower(w[1]) != "out")) {
      *why = "focus needs in or out";
      return false;
    }
    // The direction travels in amount: 1 for gaining the focus, 0 for losing it.
    command->amount = lower(w[1]) == "in" ? 1 : 0;
  } else if (verb == "png" || verb == "dump" || verb == "snap") {
    command->kind = verb == "png" ? SCRIPT_PNG : verb == "dump" ? SCRIPT_DUMP : SCRIPT_SNAP;
    // Again counted with the verb: png takes a name only, while dump and snap read cells and may
    // therefore name a face as a third word.
    const size_t most = command->kind == SCRIPT_PNG ? 2 : 3;
    if (n < 2 || n > most || !is_output_name(w[1])) {
      *why = verb + " needs a name of letters, digits, '-', '_' and '.'" +
             (most == 3 ? " and may name a face" : "");
      return false;
    }
    command->text = w[1];
    // The face is stored as written; without a third word it stays as a new command has it. No
    // lookup happens here, so a misspelt face passes the parse.
    if (n == 3) command->face = w[2];
  } else if (verb == "keep") {
    command->kind = SCRIPT_KEEP;
    // Only NAME is held to the rules for output names; FILE may be any path. As the line is split
    // on blanks, a path with a blank in it makes a fourth word and is refused.
    if (n != 3 || !is_output_name(w[2])) {
      *why = "keep needs FILE and a NAME of letters, digits, '-', '_' and '.'";
      return false;
    }
    // keep has no face, so that field carries the path of the source file, while text holds the
    // output name as it does for png, dump and snap.
    command->face = w[1];
    command->text = w[2];
  } else if (verb == "expect") {
    command->kind = SCRIPT_EXPECT;
    // The row comes first in the script but is the vertical position, so the first number goes to
    // y and the second to x: "expect 3 10 Name" gives y = 3 and x = 10. These are cells, not
    // pixels, and negative ones are refused.
    if (n < 4 || !numbers(1, 2, &command->y, &command->x, nullptr) || command->x < 0 ||
        command->y < 0) {
      *why = "expect needs ROW COLUMN TEXT";
      return false;
    }
    // Skips the verb, the row and the column. Further blanks before the text belong to it, so a
    // check can cover blank cells ahead of a word.
    command->text = rest_after_words(line, 3);
  } else if (verb == "expect-pixel") {
    command->kind = SCRIPT_EXPECT_PIXEL;
    char* end = nullptr;
    // The word count is tested before w[3] is touched, since this runs ahead of the check below.
    // With a wrong count end stays null, and the check fails on the count before it looks at end.
    const unsigned long colour = n == 4 || n == 5 ? std::strtoul(w[3].c_str(), &end, 16) : 0;
    // The length of six and the end position together ask that strtoul used up the whole word. A
    // short form such as "FFF" is refused, as is "12345G", where the conversion stops at the G.
    if ((n != 4 && n != 5) || !numbers(1, 2, &command->x, &command->y, nullptr) ||
        w[3].size() != 6 || end != w[3].c_str() + 6 ||
        (n == 5 && (!numbers(4, 1, &command->within, nullptr, nullptr) || command->within < 0))) {
      *why = "expect-pixel needs X Y RRGGBB [WITHIN]";
      return false;
    }
    // The colour is kept as one number with red in the highest of its three bytes: "FF8000"
    // becomes 0xFF8000, or 16744448.
    command->amount = static_cast<int>(colour);
  } else if (verb == "expect-text") {
    command->kind = SCRIPT_EXPECT_TEXT;
    if (n < 5 || !numbers(1, 2, &command->x, &command->y, nullptr)) {
      *why = "expect-text needs X Y FACE TEXT";
      return false;
    }
    // May be a face name or a role such as "menu"; the two are not told apart here. The text
    // starts after four words: the verb, X, Y and the face.
    command->face = w[3];
    command->text = rest_after_words(line, 4);
  } else {
    *why = "unknown command '" + w[0] + "'";
    return false;
  }
  return true;
}

// The dump's form of one cell.
std::string cell_text(const CellRead& read) {
  // A cell without a glyph still gives one visible character, so the cells after it keep their
  // column in the dump and an unreadable cell cannot pass for a blank.
  if (!read.matched) return "\xE2\x96\x92";  // U+2592
  // Control codes would break the dump into wrong lines or vanish in an editor, so they are moved
  // up to the control pictures.
  if (read.glyph < 32) {
    // Builds the three-byte UTF-8 form by hand. Glyph 1 gives 0x2401: the top four bits make 0xE2,
    // the middle six 0x90 and the last six 0x81.
    const uint32_t picture = 0x2400 + read.glyph;
    std::string utf8;
    utf8.push_back(static_cast<char>(0xE0 | (picture >> 12)));
    utf8.push_back(static_cast<char>(0x80 | ((picture >> 6) & 0x3F)));
    utf8.push_back(static_cast<char>(0x80 | (picture & 0x3F)));
    return utf8;
  }
  return cp1252_to_utf8(std::string(1, static_cast<char>(read.glyph)));
}

}  // namespace

// Peels modifiers off the front, in any order, and gives the rest to parse_plain_key.
// "Ctrl+Shift+F2" sets both bits and leaves "F2"; "Ctrl+Num+" sets one and leaves "Num+", whose
// '+' is last and so stays. *mods is cleared first but may hold bits even when the result is
// false, so it counts only on success.
bool parse_key_name(const std::string& name, int* key, int* mods) {
  *mods = 0;
  std::string rest = name;
  for (;;) {
    const size_t plus = rest.find('+');
    // A '+' at the very end is the plus key's own name (Num+), not a joint.
    if (plus == std::string::npos || plus == 0 || plus + 1 == rest.size()) break;
    const std::string modifier = lower(rest.substr(0, plus));
    if (modifier == "ctrl" || modifier == "control") {
      *mods |= WINDOW_MOD_CTRL;
    } else if (modifier == "shift") {
      *mods |= WINDOW_MOD_SHIFT;
    } else if (modifier == "alt") {
      *mods |= WINDOW_MOD_ALT;
    } else {
      // An unknown modifier is not cut off: the rest keeps its '+', and parse_plain_key then
      // refuses a name such as "foo+a".
      break;
    }
    rest = rest.substr(plus + 1);
  }
  return parse_plain_key(rest, key);
}

// Gives the character that a keystroke types, or 0 when it types none. The order of the tests
// carries the rules: Ctrl or Alt silences every key, and Shift is judged separately for letters,
// digits and keypad digits before it silences the remaining keys.
char key_character(int key, int mods) {
  if (mods & (WINDOW_MOD_CTRL | WINDOW_MOD_ALT)) return 0;
  // Key codes of letters are capitals, and the small letter lies 32 higher in ASCII: key 83 is 'S'
  // with Shift and 's' (115) without.
  if (key >= 'A' && key <= 'Z') return static_cast<char>((mods & WINDOW_MOD_SHIFT) ? key : key + 32);
  // A digit with Shift falls through to the Shift test below and gives 0, because the symbol on it
  // depends on the keyboard layout. Keypad digits are matched in the next step whatever Shift
  // says.
  if (key >= '0' && key <= '9' && (mods & WINDOW_MOD_SHIFT) == 0) return static_cast<char>(key);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) return static_cast<char>('0' + key - VK_NUMPAD0);
  if (mods & WINDOW_MOD_SHIFT) return 0;
  for (const KeyCharacter& k : PUNCTUATION)
    if (k.key == key) return k.character;
  return 0;
}

// Replaces *commands with the script's commands in order. On failure *error names the first line
// that did not parse, and *commands may still hold the ones before it, so a caller must go by the
// result and not by the list.
bool parse_script(const std::string& text, std::vector<ScriptCommand>* commands,
                  std::string* error) {
  commands->clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Counts blank lines and comments too, so that the number in a message is the one an editor
    // shows.
    ++number;
    // Lines that end in CR LF keep the CR after getline; left in, it would become part of a typed
    // or expected text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = 0;
    while (first < line.size() && std::isspace(static_cast<unsigned char>(line[first]))) ++first;
    if (first == line.size() || line[first] == '#') continue;
    // A new record for each line, so that optional arguments left out do not take over values from
    // the command before.
    ScriptCommand command;
    command.line = number;
    std::string why;
    if (!parse_command(line.substr(first), &command, &why)) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    commands->push_back(command);
  }
  // A busy line is the time of the input on the line after it.
  for (size_t k = 0; k < commands->size(); ++k) {
    if ((*commands)[k].kind != SCRIPT_BUSY) continue;
    // Looks at the next command in the list, so blank lines and comments may stand between the
    // two. At the end of the list SCRIPT_BUSY stands in for the missing command; as it is not
    // among the kinds accepted below, a busy with nothing after it gets the same error.
    const ScriptCommandKind next = k + 1 < commands->size() ? (*commands)[k + 1].kind : SCRIPT_BUSY;
    if (next != SCRIPT_KEY && next != SCRIPT_TYPE && next != SCRIPT_MOVE && next != SCRIPT_CLICK &&
        next != SCRIPT_PRESS && next != SCRIPT_RELEASE && next != SCRIPT_WHEEL &&
        next != SCRIPT_EXPOSE && next != SCRIPT_RESIZE) {
      *error = "line " + std::to_string((*commands)[k].line) +
               ": busy needs an input command, expose or resize on the line after it";
      return false;
    }
  }
  return true;
}

// Reads count cells from a free pixel position, stepping by the width of a cell, for text that
// does not stand on the face's grid. The count is in cells: one cell can add up to three bytes or
// more than one, so the length of the result says nothing about columns.
std::string dump_cells_at_pixel(const Surface& screen, const FontFace& face, int x, int y,
                                int count) {
  std::string text;
  for (int c = 0; c < count; ++c)
    text += cell_text(read_cell_at_pixel(screen, face, x + c * face.cell_width, y));
  return text;
}

// The counterpart on the grid: row and column are cell numbers of the face, counted from 0.
// Trailing blanks are kept here, so a caller gets text for every cell it asked for.
std::string dump_row_cells(const Surface& screen, const FontFace& face, int row, int column,
                           int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) text += cell_text(read_cell(screen, face, row, c));
  return text;
}

std::string dump_screen_cells(const Surface& screen, const FontFace& face) {
  // Guards the two divisions below against a face without a size.
  if (face.cell_width <= 0 || face.cell_height <= 0) return "";
  // Whole cells only: with cells of 12 by 24 pixels, a screen of 1024 by 768 gives 85 columns and
  // 32 rows, and the 4 pixels left at the right edge are not read.
  const int rows = screen.height / face.cell_height;
  const int columns = screen.width / face.cell_width;
  std::string text;
  for (int r = 0; r < rows; ++r) {
    std::string row = dump_row_cells(screen, face, r, 0, columns);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    // A row that was all blanks still writes its line end, so line r + 1 of the dump is cell row
    // r. Trimming by bytes cannot cut a character in half, since the bytes of a longer UTF-8
    // sequence are all above 127.
    text += row + '\n';
  }
  return text;
}

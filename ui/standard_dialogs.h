// The standard dialogs, drawn in cells by the program itself: the open and save-as file
// dialogs, the folder browser, the colour chooser and the help file; and the small routines that
// free window chains and pointer arrays.
//
// Paths are POSIX and keep the file system's bytes; a folder ends with exactly one '/'. Names are
// shown through cp1252 and typed ones are converted back, so a name cp1252 cannot spell is still
// chosen whole from the list.
#pragma once

#include <cstdint>
#include <string>

struct FileRecord;
struct TextLine;

// Results
constexpr int16_t DIALOG_CHOSEN = 13;
constexpr int16_t DIALOG_CANCELLED = 27;
constexpr int16_t FOLDER_CHOSEN = -13;     // 0xFFF3
constexpr int16_t FOLDER_CANCELLED = -27;  // 0xFFE5

// The program-wide switch of the open dialog: set, a name that does not exist yet may be chosen.
struct FileDialogSettings {
  bool allow_new_names = false;
};
extern FileDialogSettings g_file_dialogs;

// ---- File and folder dialogs ------------------------------------------------------------------

// The save dialog for a file record: filter "*EXT" (the record's extension, with its dot), then
// all files; the record's name in the name entry; its folder shown (the working folder when it
// has none or it is gone). DIALOG_CANCELLED leaves the record untouched. DIALOG_CHOSEN: the chosen
// path is the record's full path, the record's extension appended when the chosen name has
// none, and split back into the record's folder and name.
int16_t save_as_dialog(FileRecord* record);

// The open dialog in `folder` (the working folder when empty or gone). `filter` is a text of
// "shown name|patterns" pairs ("DXF files (*.dxf)|*.dxf"); "Show all files" follows it; null
// offers all files alone. The chosen file must exist unless g_file_dialogs.allow_new_names.
// DIALOG_CHOSEN with the path copied out, DIALOG_CANCELLED with *path untouched.
int16_t open_file_dialog(const std::string& folder, const char* filter, std::string* path);

// The folder browser, starting in the working folder. FOLDER_CHOSEN with the folder and exactly
// one trailing '/' copied out; FOLDER_CANCELLED with *path untouched.
int16_t browse_folder(std::string* path);

// ---- Colours ------------------------------------------------------------------------------------

// The colour chooser: red, green and blue values (0-255) and a swatch of the colour they make.
// colour is a colour value, red in the low byte. DIALOG_CHOSEN with *colour replaced, or
// DIALOG_CANCELLED with it untouched.
int16_t choose_colour(uint32_t* colour);

// ---- Help ---------------------------------------------------------------------------------------

// The help files of the program folder, made from one source: the HTML page for the desktop's
// browser, the text for the program's own help window.
constexpr char HELP_FILE_NAME[] = "KR5HELP.HLP";
constexpr char HELP_HTML_NAME[] = "KR5HELP.HTM";
constexpr char HELP_MISSING[] = "The help file is missing!";
constexpr char HELP_CONTENTS_TOPIC[] = "contents";
// The desktop's opener is given this long to show the page; still running then, it is not
// known to have shown it, and the program's own window shows the help too.
constexpr int HELP_HAND_OFF_WAIT_MS = 2000;

// Opens the help at its contents; show_help_topic opens it at a topic ("" or an unknown topic:
// the contents). The desktop's browser gets the HTML page at the topic's anchor where a desktop
// takes it; unless its opener ended well within the wait, the program's own window shows the
// text help: the topic first when one is asked for, Esc from a topic to the list of topics, Esc
// from the list back to the caller. When neither file is there: "The help file is missing!";
// when only the text help is missing and the page was not shown, what became of the page;
// each until a key.
void show_help_file();
void show_help_topic(const std::string& topic);
// The help topic of a page (PAGE_*), "contents" for no page.
const char* help_topic_of_page(int page);
// The topics that forms, lists and fields name by number (their help_topic; 0 names none).
constexpr int HELP_TOPIC_NONE = 0;
constexpr int HELP_TOPIC_COLOURS = 40;            // the colour and palette windows
constexpr int HELP_TOPIC_FIND = 46;               // find and replace in the editing buffers
constexpr int HELP_TOPIC_BUFFERS = 48;            // the list of editing buffers
constexpr int HELP_TOPIC_EDITOR_SETTINGS = 66;    // the editor's settings form
constexpr int HELP_TOPIC_INTERFACE = 660;         // the interface settings form
constexpr int HELP_TOPIC_NEW_ITEMS = 700;         // the drawing tools' value forms
constexpr int HELP_TOPIC_ITEM_PAGE = 710;         // an item's page and the link panels
constexpr int HELP_TOPIC_TEXT_PAGE = 720;         // a text's page
constexpr int HELP_TOPIC_MACHINING = 730;         // an item's machining rows
// The help file's topic a form's number names, or null for a number that names none.
const char* help_topic_of_form(int topic);
// The help topic of the page the user is on.
const char* help_topic_of_current_page();

// ---- Freeing ------------------------------------------------------------------------------------

// Destroys every window of the chain from `first`, following the successor each destruction
// gives.
void destroy_window_chain(TextLine* first);
// Frees the count blocks of a pointer array (allocated with malloc), last first, and nulls them.
void free_pointer_array(void** array, int count);

// ---- Test hooks ----------------------------------------------------------------------------------

void reset_file_dialogs();

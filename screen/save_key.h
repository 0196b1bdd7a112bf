// The job's save key (Ctrl+S) inside the modal states that run over a page. A page, and the item
// pages beside it, read the key and save the job. A state that cannot save while it runs (a
// drawing command with its half-made item, a form) holds a refusal scope while it runs, and the
// key read there is refused with a word instead of being dropped in silence. Every read of the
// event queue passes the gate, so no loop of such a state needs a case of its own; a state that
// reads the key itself (an item's page, a menu that closes and hands it on) holds a scope that
// reads it, whatever runs around it.
#pragma once

#include <vector>

#include "screen/event_queue.h"

constexpr EventCode SAVE_KEY = KEY_CTRL_BASE + 'S';

// The words of the refusal, by what is running.
constexpr char SAVE_KEY_REFUSED_IN_COMMAND[] =
    "The job is not saved while a drawing command is under way.\n"
    "Finish it, or press ESC to cancel it; then press Ctrl+S.";
constexpr char SAVE_KEY_REFUSED_IN_FORM[] =
    "The job is not saved while this form is open.\n"
    "Close it (ENTER keeps its values, ESC puts them back); then press Ctrl+S.";
constexpr char SAVE_KEY_REFUSED_IN_BOX[] =
    "The job is not saved while this text is being typed.\n"
    "Press ENTER to keep it, or ESC to leave it; then press Ctrl+S.";

struct SaveKeyGate {
  // The running states that answer the key, innermost last: the refusal's words, or null for a
  // state that reads the key itself. Empty: a page runs, and reads it.
  std::vector<const char*> scopes;
  void (*show_refusal)(const char* text) = nullptr;  // the word in a box; start-up connects it
                                                     // (null: the key passes as it is)
  bool refusing = false;  // the word is on screen: the reads of its own box pass
};
extern SaveKeyGate g_save_key;

// A modal state's answer to the key for as long as it runs: `refusal` the words that refuse it,
// null when the state reads the key itself.
class SaveKeyScope {
 public:
  explicit SaveKeyScope(const char* refusal);
  ~SaveKeyScope();
  SaveKeyScope(const SaveKeyScope&) = delete;
  SaveKeyScope& operator=(const SaveKeyScope&) = delete;
};

// The gate every read of the queue passes: true when `code` is the save key and the innermost
// running state refuses it; the word was shown and the key is gone.
bool refuse_save_key(EventCode code);

// ---- Test hooks -------------------------------------------------------------------------------
void reset_save_key_gate();

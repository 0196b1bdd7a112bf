/*
 * Scopes stack up refusals for the save key, and the gate consults only the innermost.
 */
#include "screen/save_key.h"

SaveKeyGate g_save_key;

SaveKeyScope::SaveKeyScope(const char* refusal) { g_save_key.scopes.push_back(refusal); }

SaveKeyScope::~SaveKeyScope() {
  if (!g_save_key.scopes.empty()) g_save_key.scopes.pop_back();
}

bool refuse_save_key(EventCode code) {
  SaveKeyGate& g = g_save_key;
  if (code != SAVE_KEY || g.refusing || g.scopes.empty() || g.scopes.back() == nullptr ||
      g.show_refusal == nullptr)
    return false;
  // Set first, so a save key read inside show_refusal cannot open a second box.
  g.refusing = true;
  g.show_refusal(g.scopes.back());
  g.refusing = false;
  return true;
}

// Leaves show_refusal connected.
void reset_save_key_gate() {
  g_save_key.scopes.clear();
  g_save_key.refusing = false;
}

// Telling apart programs that run at once from one program folder: each claims a number of its
// own, held for as long as it runs and given up by its end however it comes (a kill included),
// so that files one run writes on its own (the autosave) are never shared with another.
#pragma once

#include <string>

// The lowest number from 1 to `most` that no other running program has claimed under `key`;
// the same number on every later call. 0 when every number is taken or none can be claimed.
int claim_instance_number(const std::string& key, int most);

// Test hooks
// Gives the claim up (as the program's end would), so that the next call claims again.
void release_instance_number();

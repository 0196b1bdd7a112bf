// The checks of the program's homes that read the tree as statements: the report of the places
// that go around the home ("" when it holds). The home tests run each on the program's own tree;
// the planted bypasses run each on a tree with one file changed. The homes of calls, values and
// fields (the one save, the number reader, the unit factor, the listed tool, the NC words) are
// held by what the compiler sees instead: tests/support/homes.
#pragma once

#include <string>

#include "tests/support/source_scan.h"

std::string check_home_run_folder(const SourceTree& tree);
std::string check_home_pi(const SourceTree& tree);
std::string check_home_hand_buttons(const SourceTree& tree);
std::string check_home_number_click(const SourceTree& tree);
std::string check_home_handed_back_keys(const SourceTree& tree);
std::string check_home_undo(const SourceTree& tree);
std::string check_home_lists_over_screens(const SourceTree& tree);
std::string check_home_system_headers(const SourceTree& tree);
std::string check_home_program_main(const SourceTree& tree);
std::string check_home_command_words(const SourceTree& tree);
std::string check_home_main_words(const SourceTree& tree);
std::string check_home_item_boxes(const SourceTree& tree);
std::string check_home_item_names(const SourceTree& tree);
std::string check_home_listed_tool_makers(const SourceTree& tree);
std::string check_home_layers(const SourceTree& tree);

// The listed tool's home: a tool number reaches a machining block only through take_listed_tool
// (cam/tools.cpp), which brings the listed tool's size, feed and speed with it. The scan finds
// every place in the program's sources that puts a number into a block's or record's tool
// number (an assignment other than clearing it to 0, or a field that edits it in place); each
// must be the home or stand in the list below with why.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/source_scan.h"

namespace {

TEST(HomeListedTool, EveryToolNumberPutOnABlockGoesThroughTheListedTool) {
  const std::regex set_number(R"((\.|->)tool_number\s*=(?!=)(?!\s*0\s*;)|\{\s*&[^}]*tool_number)");
  const std::vector<AllowedPlace> allowed = {
      {"cam/tools.cpp", "the home: take_listed_tool, and the tool records it copies from"},
      {"records/cam_params.cpp", "the reader of a stored block: the number as the file holds it"},
      {"job/job_old_text.cpp",
       "the oldest records are read as they stand; take_old_items_listed_tools then brings each "
       "number's listed tool once the job's units are known"},
      {"tools/make_factory_files.cpp", "makes the tool list's own records, the list itself"},
      {"pages/tool_list_page.cpp", "edits a record of the tool list, the list itself"},
      {"pages/text_mass_change.cpp", "a filter of the texts to change, no block's tool"},
      {"commands/drill_points.cpp",
       "the conversion's own setting, refused unless listed; make_point gives it to the points "
       "through take_listed_tool"},
      {"commands/machining_commands.cpp",
       "the mass change's wanted record, refused unless listed; change_tool_blocks gives it to "
       "the items through take_listed_tool"},
      {"pages/cam_tool_form.cpp",
       "the typed number goes straight to take_typed_tool, which takes the listed tool or puts "
       "the old number back"},
      {"cam/machining_block.cpp",
       "the machining defaults are made from the tool list's first record itself "
       "(tool_to_cam_block); a record without a number stands as tool 1"},
      {"cam/outline_collect_items.cpp",
       "a tool-path item takes the number of the block it was made from, whose data it copies"},
      {"cam/tool_diameter_check.cpp",
       "trial_settings shapes a throwaway copy for the preview of a trial tool path, never a "
       "block of the job; set_tool_width still gives a block without a tool number 1 and a flat "
       "tool the typed diameter under its number: not yet routed (reported)"},
      {"print/stairs_params.cpp",
       "the staircase's built-in defaults name tools 1 and 2 with figures of their own: not yet "
       "routed (reported)"},
  };
  const std::string bypasses =
      list_bypasses(find_in_program_sources(set_number), allowed);
  EXPECT_TRUE(bypasses.empty()) << "A tool number put on a block without its listed tool's data:\n"
                                << bypasses;
}

}  // namespace

// The listed tool's home: a tool number reaches a machining block only through take_listed_tool
// (cam/tools.cpp), which brings the listed tool's size, feed and speed with it. The check finds
// every place in the program's sources that changes a block's or record's tool number (an
// assignment other than clearing it to 0, a step of it, its address taken for a copy or a
// field that edits it in place, bytes copied into it) or assigns a tool block made in place;
// each must be the home or stand in the list below with why.
#include <gtest/gtest.h>

#include <set>

#include "tests/support/home_checks.h"

namespace {

bool is_assignment(const std::string& op) {
  return op == "=" || op == "+=" || op == "-=" || op == "*=" || op == "/=" || op == "%=" ||
         op == "|=" || op == "&=" || op == "^=" || op == "<<=" || op == ">>=";
}

// The names of the fields that hold a whole tool block.
std::set<std::string> tool_block_fields(const SourceTree& tree) {
  std::set<std::string> fields;
  for (const auto& file : tree.files)
    for (const Statement& s : file->statements)
      if (!s.in_function && s.tokens.size() >= 3 && s.tokens[0].text == "CamToolBlock" &&
          s.tokens[1].kind == TokenKind::WORD)
        fields.insert(s.tokens[1].text);
  return fields;
}

const std::vector<AllowedPlace> ALLOWED = {
    {"cam/machining_block.cpp", "init_cam_defaults",
     "the machining defaults are made from the tool list's first record itself (tool_to_cam_block); a record without a number stands as tool 1"},
    {"cam/outline_collect_items.cpp", "make_item",
     "a tool-path item takes the number of the block it was made from, whose data it copies"},
    {"cam/tool_diameter_check.cpp", "trial_settings",
     "trial_settings numbers a throwaway copy for the preview of a trial tool path (the engine cuts with a numbered tool only), never a block of the job"},
    {"cam/tools.cpp", "read_tool_record",
     "the home: take_listed_tool, and the tool records it copies from"},
    {"cam/tools.cpp", "tool_to_cam_block",
     "the home: take_listed_tool, and the tool records it copies from"},
    {"cam/tools.cpp", "take_picked_tool",
     "the home: take_listed_tool, and the tool records it copies from"},
    {"cam/tools.cpp", "default_tool_record",
     "the home: take_listed_tool, and the tool records it copies from"},
    {"commands/drill_points.cpp", "edit_row",
     "the conversion's own setting, refused unless listed; make_point gives it to the points through take_listed_tool"},
    {"commands/machining_commands.cpp", "edit_tool_change_row",
     "the mass change's wanted record, refused unless listed; change_tool_blocks gives it to the items through take_listed_tool"},
    {"job/job_old_text.cpp", "fill_cam",
     "the oldest records are read as they stand; take_old_items_listed_tools then brings each number's listed tool once the job's units are known"},
    {"pages/cam_tool_form.cpp", "take_typed_tool",
     "the typed number goes straight to take_typed_tool, which takes the listed tool or puts the old number back"},
    {"pages/cam_tool_form.cpp", "pick_cam_tool",
     "the typed number goes straight to take_typed_tool, which takes the listed tool or puts the old number back"},
    {"pages/cam_tool_form.cpp", "edit_cam_tool",
     "the typed number goes straight to take_typed_tool, which takes the listed tool or puts the old number back"},
    {"pages/text_mass_change.cpp", "filter_field",
     "a filter of the texts to change, no block's tool"},
    {"pages/tool_list_page.cpp", "edit_row",
     "edits a record of the tool list, the list itself"},
    {"records/cam_params.cpp", "read_cam_tool_block",
     "the reader of a stored block: the number as the file holds it"},
    {"tools/make_factory_files.cpp", "parse_tool",
     "makes the tool list's own records, the list itself"},
};

}  // namespace

std::string check_home_listed_tool(const SourceTree& tree) {
  const std::set<std::string> blocks = tool_block_fields(tree);
  std::vector<SourceMatch> matches;
  for (const auto& file : tree.files)
    for (const Statement& s : file->statements) {
      const std::vector<Token>& t = s.tokens;
      for (std::size_t k = 1; k < t.size(); ++k) {
        if (t[k].kind != TokenKind::WORD || (t[k - 1].text != "." && t[k - 1].text != "->")) continue;
        const bool number = t[k].text == "tool_number";
        if (!number && !blocks.count(t[k].text)) continue;
        const std::string next = k + 1 < t.size() ? t[k + 1].text : "";
        // The object the field belongs to starts after an operator: ++a.b.tool_number.
        std::size_t object = k - 1;
        while (object > 0 && (t[object - 1].kind == TokenKind::WORD || t[object - 1].text == "." ||
                              t[object - 1].text == "->" || t[object - 1].text == "]" ||
                              t[object - 1].text == ")"))
          --object;
        const std::string before = object > 0 ? t[object - 1].text : "";
        bool changes = false;
        if (number && is_assignment(next))
          changes = !(next == "=" && k + 2 < t.size() && t[k + 2].text == "0" &&
                      (k + 3 == t.size() || t[k + 3].text == ";"));
        // A whole block made in place and assigned; a copy of another block brings that
        // block's listed tool along.
        if (!number && next == "=" && k + 2 < t.size() &&
            (t[k + 2].text == "{" || t[k + 2].text == "CamToolBlock"))
          changes = true;
        if (number && (next == "++" || next == "--" || before == "++" || before == "--" || before == "&"))
          changes = true;
        if (changes) matches.push_back(match_at(*file, s, t[k].line));
      }
    }
  // Bytes copied into a tool number or a tool block.
  for_each_name(tree, {"memcpy", "memmove", "memset", "std::copy", "std::copy_n", "std::fill_n"},
                [&](const NameUse& use) {
                  const std::vector<Token>& t = use.statement.tokens;
                  if (use.name + 1 >= t.size() || t[use.name + 1].text != "(") return;
                  const auto args = call_arguments(t, use.name + 1);
                  const std::size_t to = use.banned == "std::copy" ? 2 : 0;
                  if (args.size() <= to) return;
                  for (std::size_t k = args[to].first; k < args[to].second; ++k)
                    if (t[k].text == "tool_number" || (k > 0 && (t[k - 1].text == "." || t[k - 1].text == "->") &&
                                                       blocks.count(t[k].text))) {
                      matches.push_back(match_at(use.file, use.statement, t[use.name].line));
                      return;
                    }
                });
  return list_bypasses(matches, ALLOWED);
}

TEST(HomeListedTool, EveryToolNumberPutOnABlockGoesThroughTheListedTool) {
  const std::string report = check_home_listed_tool(program_tree());
  EXPECT_TRUE(report.empty()) << "A tool number put on a block without its listed tool's data:\n"
                              << report;
}

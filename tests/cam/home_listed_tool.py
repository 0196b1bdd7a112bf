"""The listed tool's home: a tool number reaches a machining block only through take_listed_tool
(cam/tools.cpp), which brings the listed tool's size, feed and speed with it. The syntax tree
names every change of a tool number (assigned other than cleared to 0, stepped, bound to a
reference or handed to a function that may change it, such as std::swap, std::exchange or
std::tie, its address taken for a field that edits it, bytes written into it or its block) and
every whole block made in place and assigned; each must be the home or stand below with why.
"""
from tests.support.homes.homes import Allowed, ValueHome

ALLOWED = [
    Allowed("cam/machining_block.cpp", "init_cam_defaults",
            "the machining defaults are made from the tool list's first record itself (tool_to_cam_block); a record without a number stands as tool 1"),
    Allowed("cam/outline_collect_items.cpp", "make_item",
            "a tool-path item takes the number of the block it was made from, whose data it copies"),
    Allowed("cam/tool_diameter_check.cpp", "trial_settings",
            "trial_settings numbers a throwaway copy for the preview of a trial tool path (the engine cuts with a numbered tool only), never a block of the job"),
    Allowed("cam/tools.cpp", "read_tool_record",
            "the home: take_listed_tool, and the tool records it copies from"),
    Allowed("cam/tools.cpp", "tool_to_cam_block",
            "the home: take_listed_tool, and the tool records it copies from"),
    Allowed("cam/tools.cpp", "take_picked_tool",
            "the home: take_listed_tool, and the tool records it copies from"),
    Allowed("cam/tools.cpp", "default_tool_record",
            "the home: take_listed_tool, and the tool records it copies from"),
    Allowed("commands/drill_points.cpp", "edit_row",
            "the conversion's own setting, refused unless listed; make_point gives it to the points through take_listed_tool"),
    Allowed("commands/machining_commands.cpp", "edit_tool_change_row",
            "the mass change's wanted record, refused unless listed; change_tool_blocks gives it to the items through take_listed_tool"),
    Allowed("job/job_old_text.cpp", "fill_cam",
            "the oldest records are read as they stand; take_old_items_listed_tools then brings each number's listed tool once the job's units are known"),
    Allowed("pages/cam_tool_form.cpp", "take_typed_tool",
            "the typed number goes straight to take_typed_tool, which takes the listed tool or puts the old number back"),
    Allowed("pages/cam_tool_form.cpp", "pick_cam_tool",
            "the typed number goes straight to take_typed_tool, which takes the listed tool or puts the old number back"),
    Allowed("pages/cam_tool_form.cpp", "edit_cam_tool",
            "the typed number goes straight to take_typed_tool, which takes the listed tool or puts the old number back"),
    Allowed("pages/text_mass_change.cpp", "filter_field",
            "a filter of the texts to change, no block's tool"),
    Allowed("pages/tool_list_page.cpp", "edit_tool_record",
            "a new record of the tool list, the list itself"),
    Allowed("pages/tool_list_page.cpp", "edit_row",
            "edits a record of the tool list, the list itself"),
    Allowed("records/cam_params.cpp", "read_cam_tool_block",
            "the reader of a stored block: the number as the file holds it"),
    Allowed("tools/make_factory_files.cpp", "parse_tool",
            "makes the tool list's own records, the list itself"),
]

HOMES = [
    ValueHome("the listed tool", "tool", ALLOWED,
              "a tool number put on a block without its listed tool's data: take it through "
              "take_listed_tool (cam/tools.h), or name the place in tests/cam/home_listed_tool.py "
              "with why"),
]

"""The listed tool's home: a tool number reaches a machining block only through take_listed_tool
(cam/tools.cpp), which brings the listed tool's size, feed and speed with it. A block's number is
a ListedToolNumber (records/cam_params.h), which only the home and the stored-block reader make,
so a block's number copied from another is no finding; its makers are held by
tests/cam/test_home_listed_tool_makers.cpp. The tool records' own numbers and the typed numbers
of forms are plain, and judged here. The syntax tree
names every change of a tool number (assigned other than cleared to 0, stepped, bound to a
reference or handed to a function that may change it, such as std::swap, std::exchange or
std::tie, its address taken for a field that edits it, bytes written into it or its block) and
every whole block made in place and assigned; each must be the home or stand below with why.
"""
from tests.support.homes.homes import Allowed, ValueHome

ALLOWED = [
    Allowed("cam/tools.cpp", "read_tool_record",
            "the home: take_listed_tool, and the tool records it copies from"),
    Allowed("cam/tools.cpp", "default_tool_record",
            "the home: take_listed_tool, and the tool records it copies from"),
    Allowed("commands/drill_points.cpp", "edit_row",
            "the conversion's own setting, refused unless listed; make_point gives it to the points through take_listed_tool"),
    Allowed("commands/machining_commands.cpp", "edit_tool_change_row",
            "the mass change's wanted record takes only a listed tool's number (listed_tool_number); change_tool_blocks gives it to the items through take_listed_tool"),
    Allowed("print/stairs_params.cpp", "member_bytes",
            "the staircase file's fields and runs by offset; a static_assert holds every place "
            "clear of the three machining blocks"),
    Allowed("pages/text_mass_change.cpp", "filter_field",
            "a filter of the texts to change, no block's tool"),
    Allowed("pages/tool_list_page.cpp", "edit_tool_record",
            "a new record of the tool list, the list itself"),
    Allowed("pages/tool_list_page.cpp", "edit_row",
            "edits a record of the tool list, the list itself"),
    Allowed("tools/make_factory_files.cpp", "parse_tool",
            "makes the tool list's own records, the list itself"),
]

HOMES = [
    ValueHome("the listed tool", "tool", ALLOWED,
              "a tool number put on a block without its listed tool's data: take it through "
              "take_listed_tool (cam/tools.h), or name the place in tests/cam/home_listed_tool.py "
              "with why"),
]

"""The NC words' home: every word of a program (X, Y, Z, A, B, F, S, T, I, J, R, Q, ...) is written
by the post path, which runs after the value gate (nc/post_gm*.cpp), or by a writer that asks the
gate for each value just before it writes it. The syntax tree names every word letter put before
a number: a letter before a conversion in a format however it is written ("X%.4lf", "N%05ld",
"X%1$.4f"), a letter handed to %c or %s just before a number, a letter (or an entry of a table of
letters, or a constant holding one) appended to a text or a stream before a value or on its own
("G1 X" + ..., line += 'X', .append("Z"), s << 'F' << f); the word writers themselves are called
only from the post path, as each object's symbols show. Each place must be in the post path or
stand in the list below with why, and must ask the gate before it writes: a value the post path
works out itself (an increment, an arc centre, a peck, an engraver's depth) is judged as it is
written.
"""
from tests.support.homes.homes import Allowed, CallHome, Calls, GateHome, ValueHome

# The gate's word makers (nc/nc_line.h): the only constructors of the words an NC program is made
# of, so that the compiler holds that no other text reaches the program; who calls them is held
# here, each asking the gate for the value first.
WORD_WRITERS = ["NcGate::units_word", "NcGate::trimmed_word", "NcGate::trimmed_value",
                "NcGate::fixed_value", "NcGate::integer_word", "NcGate::integer_value",
                "NcGate::feed_word", "NcGate::engraver_command"]
ALL_WRITERS = WORD_WRITERS + ["velkor_pen_move", "velkor_3d_move", "velkor_extents", "velkor_units"]

POST_PATH = [
    Allowed("nc/nc_value_gate.cpp", "feed_word",
            "the gate's own maker of the F word: its callers ask the gate for the feed"),
    Allowed("nc/serial_link.h", "TRANSFER_BOX_REQUEST_FORMAT",
            "the machine link's request for a program: a fixed program whose line number counts the "
            "request, no value of a job"),
    Allowed("commands/transform_form.cpp", "format_transform_field",
            "a field's caption: its colour code before the value, not a word"),
    Allowed("cam/make_nc_checks.cpp", "leave_out_items_not_cut",
            "a message to the user naming a tool, not a program"),
    Allowed("cam/make_nc_checks.cpp", "one_tool_per_number",
            "a message to the user naming a tool, not a program"),
    Allowed("cam/make_nc_checks.cpp", "unlisted_tools_text",
            "a message to the user naming a tool, not a program"),
    Allowed("cam/tool_list.cpp", "leave_out_damaged_tools",
            "a message to the user naming a tool, not a program"),
    Allowed("commands/offset_results.cpp", "refuse_self_crossing_offset",
            "a message to the user naming a place, not a program"),
    Allowed("editor/page_furniture.cpp", "show_grid_state",
            "the grid step shown on the Drawing page, not a program"),
    Allowed("import/nc_reader.cpp", "take_unknown_code",
            "counts the G codes a program read in leaves out, by their names"),
    Allowed("import/nc_reader.cpp", "take_foreign_frame_code",
            "counts the frame codes of a program read in that the machine refuses, by their names"),
    Allowed("import/nc_reader.cpp", "take_m_words",
            "counts the M codes a program read in leaves out, by their names"),
    Allowed("nc/plotter_code.cpp", "speeds",
            "plotter commands made from a program already written and read back: its values are that program's own"),
    Allowed("pages/proof_view.cpp", "draw_record",
            "a message to the user naming a tool, not a program"),
    Allowed("shell/headless_script.cpp", "parse_command",
            "a script's refusal names the words a verb needs, not a program"),
    Allowed("tools/stroke_font_source.cpp", "move_line",
            "the stroke font's source lines, which the build reads, no NC program"),
]

# The raw writers (their callers are held to the rule), and the places that write no program.
RAW_WRITERS = [
    Allowed("nc/nc_value_gate.cpp", "integer_word",
            "the gate's own word maker, built on its number maker: its callers ask the gate"),
    Allowed("nc/code_section_expand.cpp", "expand_line",
            "the tool number placeholders: a tool number is the listed tool's, not a value the gate judges"),
    Allowed("nc/nc_value_gate.cpp", "feed_word",
            "the gate's own maker of the F word: its callers ask the gate for the feed"),
    Allowed("nc/post_gm_words.cpp", "append_nc_line",
            "the line number counts the program's lines: no value of a job"),
    Allowed("nc/serial_link.h", "TRANSFER_BOX_REQUEST_FORMAT",
            "the machine link's request for a program: a fixed program, no value of a job"),
    Allowed("commands/transform_form.cpp", "format_transform_field",
            "a field's caption: its colour code before the value, not a word"),
    Allowed("cam/make_nc_checks.cpp", "leave_out_items_not_cut",
            "a message to the user naming a tool, not a program"),
    Allowed("cam/make_nc_checks.cpp", "unlisted_tools_text",
            "a message to the user naming a tool, not a program"),
    Allowed("cam/tool_list.cpp", "leave_out_damaged_tools",
            "a message to the user naming a tool, not a program"),
    Allowed("commands/offset_results.cpp", "refuse_self_crossing_offset",
            "a message to the user naming a place, not a program"),
    Allowed("editor/page_furniture.cpp", "show_grid_state",
            "the grid step shown on the Drawing page, not a program"),
    Allowed("import/nc_reader.cpp", "take_unknown_code",
            "counts the G codes a program read in leaves out, by their names"),
    Allowed("import/nc_reader.cpp", "take_foreign_frame_code",
            "counts the frame codes of a program read in that the machine refuses, by their names"),
    Allowed("import/nc_reader.cpp", "take_m_words",
            "counts the M codes a program read in leaves out, by their names"),
    Allowed("nc/plotter_code.cpp", "speeds",
            "plotter commands made from a program already written and read back: its values are that program's own"),
    Allowed("nc/velkor_commands.cpp", "velkor_pen_move",
            "the engraver's raw pen move: its callers ask"),
    Allowed("nc/velkor_commands.cpp", "velkor_3d_move",
            "the engraver's raw move in space: its callers ask"),
    Allowed("nc/velkor_commands.cpp", "velkor_extents",
            "the engraver's raw box line: its caller asks"),
    Allowed("pages/proof_view.cpp", "draw_record",
            "a message to the user naming a tool, not a program"),
    Allowed("shell/headless_script.cpp", "parse_command",
            "a script's refusal names the words a verb needs, not a program"),
    Allowed("tools/stroke_font_source.cpp", "move_line",
            "the stroke font's source lines, which the build reads, no NC program"),
    Allowed("nc/plotter_code.cpp", "position",
            "plotter commands made from a program already written and read back: its values are that program's own"),
    Allowed("nc/plotter_code.cpp", "lower_again",
            "plotter commands made from a program already written and read back: its values are that program's own"),
    Allowed("nc/plotter_code.cpp", "cut",
            "plotter commands made from a program already written and read back: its values are that program's own"),
    Allowed("nc/plotter_code.cpp", "record",
            "plotter commands made from a program already written and read back: its values are that program's own"),
]

# The callers of the word writers: the post path, each asking the gate before it writes.
WRITER_CALLERS = [
    Allowed("nc/nc_value_gate.cpp", "integer_word", "the gate's own word maker, built on its number maker"),
    Allowed("nc/post_gm_words.cpp", "append_nc_line", "the post path: the line number in front of a line"),
    Allowed("nc/code_section_expand.cpp", "put_feed",
            "the code sections' F placeholder: the feed is asked of the gate just before it is written"),
    Allowed("nc/code_section_expand.cpp", "put_speed_change",
            "the spindle speed's line: the speed is asked of the gate just before it is written"),
    Allowed("nc/velkor_commands.cpp", "put_velkor_speed_line",
            "the engraver's speed lines, each feed asked of the gate just before it is written"),
    Allowed("nc/post_gm_words.cpp", "put_word", "the post path: the words and lines, after the gate"),
    Allowed("nc/post_gm_words.cpp", "put_feed_word", "the post path: the words and lines, after the gate"),
    Allowed("nc/code_section_expand.cpp", "tool_description",
            "the code sections' placeholders: each value is asked of the gate just before it is written"),
    Allowed("nc/code_section_expand.cpp", "expand_line",
            "the code sections' placeholders: each value is asked of the gate just before it is written"),
    Allowed("nc/post_gm_rotary.cpp", "rotary_word", "the post path: the rotary words, each angle asked of the gate"),
    Allowed("nc/path_code.cpp", "put_velkor_program_start", "the engraver's program start: its box, asked of the gate"),
    Allowed("nc/plotter_code.cpp", "position",
            "plotter commands made from a program already written and read back: its values are that program's own"),
    Allowed("nc/plotter_code.cpp", "lower_again",
            "plotter commands made from a program already written and read back: its values are that program's own"),
    Allowed("nc/plotter_code.cpp", "cut",
            "plotter commands made from a program already written and read back: its values are that program's own"),
    Allowed("nc/plotter_code.cpp", "record",
            "plotter commands made from a program already written and read back: its values are that program's own"),
    Allowed("nc/post_gm_engraver.cpp", "emit_velkor_move", "the post path: the engraver's moves, after the gate"),
    Allowed("nc/post_gm_engraver.cpp", "emit_velkor_3d_move", "the post path: the engraver's moves, after the gate"),
    Allowed("nc/velkor_commands.cpp", "put_velkor_units_line", "the engraver's unit lines, each value asked by its caller"),
    Allowed("nc/post_gm_engraver.cpp", "velkor_drill", "the post path: the engraver's drilling, after the gate"),
    Allowed("nc/velkor_commands.cpp", "velkor_pen_move", "the engraver's raw pen move: its callers ask"),
    Allowed("nc/velkor_commands.cpp", "velkor_3d_move", "the engraver's raw move in space: its callers ask"),
    Allowed("nc/velkor_commands.cpp", "velkor_extents", "the engraver's raw box line: its caller asks"),
]

HOMES = [
    ValueHome("the NC words", "word", POST_PATH,
              "an NC word formatted outside the post path: write it through the post path's word "
              "writers, or name the place in tests/nc/home_nc_words.py with why"),
    CallHome("the NC word writers", [Calls("calls a word writer of the post path", ALL_WRITERS,
                                           ALL_WRITERS)], WRITER_CALLERS,
             "call the word writers from the post path only, or name the caller in "
             "tests/nc/home_nc_words.py with why"),
    GateHome("the value gate before each word", ALL_WRITERS, RAW_WRITERS,
             "an NC word written without asking the value gate first", POST_PATH + WRITER_CALLERS),
]

"""Every number a user types is read by the one number reader (read_c_number,
store/float_text.h): finite, within the largest typed number, and what it did not read can be
told. No other code parses a number with the C library's readers, the string conversions, a
stream's extraction into a number or from_chars, but the readers of files named below with why:
checked in the symbols each object references and in the calls the syntax tree resolves.
"""
from tests.support.homes.homes import Allowed, CallHome, Calls, ValueHome

C_READERS = ["strtof", "strtod", "strtold", "strtol", "strtoul", "strtoll", "strtoull", "strtoimax",
             "strtoumax", "strtof32", "strtof64", "__strtol_internal", "__strtod_internal",
             "__isoc23_strtol", "__isoc23_strtoul", "__isoc23_strtoll", "__isoc23_strtoull",
             "atof", "atoi", "atol", "atoll", "sscanf", "vsscanf", "__isoc99_sscanf",
             "__isoc99_vsscanf", "__isoc23_sscanf", "scanf", "__isoc99_scanf", "fscanf",
             "__isoc99_fscanf", "vfscanf", "__isoc99_vfscanf",
             # The wide, locale and BSD spellings of the same readers.
             "wcstof", "wcstod", "wcstold", "wcstol", "wcstoul", "wcstoll", "wcstoull", "wcstoimax",
             "wcstoumax", "__isoc23_wcstol", "__isoc23_wcstoul", "__isoc23_wcstoll",
             "__isoc23_wcstoull", "strtof_l", "strtod_l", "strtold_l", "strtol_l", "strtoul_l",
             "strtoll_l", "strtoull_l", "__strtod_l", "__strtof_l", "__strtol_l", "strtoq",
             "strtouq", "swscanf", "__isoc99_swscanf", "__isoc23_swscanf", "vswscanf",
             "__isoc99_vswscanf", "wscanf", "fwscanf", "__isoc99_wscanf", "__isoc99_fwscanf"]
CPP_READERS = ["std::stof", "std::stod", "std::stold", "std::stoi", "std::stol", "std::stoll",
               "std::stoul", "std::stoull", "std::from_chars"]
# A stream's extraction into a number (its string extraction reads a word, not a number).
NUMBERS = r"(?:bool|short|unsigned short|int|unsigned int|long|unsigned long|long long|" \
          r"unsigned long long|float|double|long double|u?int(?:8|16|32|64)_t|size_t)"
NUMBER_PARAMETERS = "^" + NUMBERS + " ?&$"
# The member extraction (stream >> number) and the one of a stream made in place
# (std::istringstream(text) >> number): the number is the last parameter.
NUMBER_SIGNATURE = r"[(,] ?" + NUMBERS + r" ?&\)$"

CALLS = [
    Calls("parses a number with the C library", C_READERS, C_READERS),
    Calls("parses a number with the standard library",
          CPP_READERS + ["std::__detail::__from_chars_alnum", "std::__detail::__from_chars_digit",
                         "std::__detail::__from_chars_pow2_base", "__gnu_cxx::__stoa"],
          CPP_READERS),
    Calls("extracts a number from a stream",
          [("std::istream::operator>>", NUMBER_PARAMETERS),
           ("std::basic_istream::operator>>", NUMBER_PARAMETERS),
           ("std::basic_istream::_M_extract", None), ("std::istream::_M_extract", None),
           # A locale's number reader, called or handed a stream.
           ("std::num_get::get", None), ("std::num_get::do_get", None),
           ("std::num_get::_M_extract_float", None), ("std::num_get::_M_extract_int", None),
           ("std::num_get::id", None), ("std::use_facet", None, r"use_facet<std::num_get<"),
           ("std::has_facet", None, r"has_facet<std::num_get<")],
          ["std::basic_istream::operator>>", "std::operator>>", "std::num_get::get"]),
]

ALLOWED = [
    Allowed("editor/page_rulers.cpp", "ruler_step",
            "the ruler step the program formatted itself"),
    Allowed("import/dxf_pairs.cpp", "read_whole_number",
            "the drawing readers read numbers from the files they import"),
    Allowed("import/dxf_pairs.cpp", "next_dxf_pair",
            "the drawing readers read numbers from the files they import"),
    Allowed("import/dxf_pairs.cpp", "dxf_value_double",
            "the drawing readers read numbers from the files they import"),
    Allowed("import/dxf_pairs.cpp", "dxf_value_int",
            "the drawing readers read numbers from the files they import"),
    Allowed("import/hpgl_reader.cpp", "read_number",
            "the drawing readers read numbers from the files they import"),
    Allowed("import/nc_words.cpp", "read_word_number",
            "the drawing readers read numbers from the files they import"),
    Allowed("import/nc_words.cpp", "skip_value",
            "the drawing readers read numbers from the files they import"),
    Allowed("nc/back_plot.cpp", "nc_read_number",
            "reads the words of an NC program file"),
    Allowed("nc/nc_compare.cpp", "words_of",
            "reads the words of NC program files"),
    Allowed("nc/nc_tidy.cpp", "compact_g_word",
            "reads the words of an NC program the post processor wrote"),
    Allowed("nc/post_proof.cpp", "proof_op",
            "reads a tool number the path code carries"),
    Allowed("pages/post_processor_page.cpp", "open_post_list_window",
            "a list's key is a line id the program wrote"),
    Allowed("pages/protocol_list.cpp", "open_list_window",
            "a list's key is a line id the program wrote"),
    Allowed("platform/command_words.cpp", "read_option_number",
            "whole-number options of the command line, read below the store and refused unless whole and in range"),
    Allowed("platform/safe_save.cpp", "descriptor_named",
            "the descriptor number in a /dev/fd path"),
    Allowed("shell/headless_script.cpp", "parse_int",
            "reads the numbers of a script file"),
    Allowed("shell/headless_script.cpp", "parse_command",
            "reads the numbers of a script file"),
    Allowed("store/float_text.cpp", "reads_as_zero",
            "the one reader itself, and a check of the program's own formatted text"),
    Allowed("store/float_text.cpp", "read_c_number",
            "the one reader itself, and a check of the program's own formatted text"),
    Allowed("text/stroke_font_compile.cpp", "find_value",
            "reads the numbers of a stroke font's source file"),
    Allowed("text/stroke_font_compile.cpp", "classify",
            "reads the numbers of a stroke font's source file"),
    Allowed("text/stroke_font_compile.cpp", "compile_pass",
            "reads the numbers of a stroke font's source file"),
    Allowed("tools/make_catalogue.cpp", "parse_header",
            "a generator reads the build's data sources"),
    Allowed("tools/make_factory_files.cpp", "parse_number",
            "a generator reads the build's data sources"),
    Allowed("tools/make_interface_font.cpp", "parse_code",
            "a generator reads the build's data sources"),
    Allowed("tools/make_interface_font.cpp", "parse_drawing_header",
            "a generator reads the build's data sources"),
    Allowed("tools/make_serial_files.cpp", "whole_number",
            "a generator reads the build's data sources"),
    Allowed("tools/picture_source.cpp", "number_of",
            "a generator reads the build's data sources"),
    Allowed("tools/picture_source.cpp", "colour_of",
            "a generator reads the build's data sources"),
    Allowed("tools/stroke_font_source.cpp", "parse_hershey",
            "a generator reads the build's data sources"),
    Allowed("ui/entry_line.cpp", "pick_from_strings",
            "a list's key is a line id the program wrote"),
    Allowed("ui/field_display.cpp", "float_field_text",
            "checks the program's own formatted text of a value"),
    Allowed("ui/field_values.cpp", "store_field_text",
            "a hexadecimal field's digits, which the decimal reader does not read; kept to 0xFFFF and told"),
    Allowed("ui/message_box.cpp", "run_text_entry",
            "the column the caller passes in its letters, not typed"),
    Allowed("platform/window_common.cpp", "parse_meminfo",
            "reads the system's memory figures from its own file"),
]

HOMES = [
    CallHome("the number reader", CALLS, ALLOWED,
             "read typed numbers with read_c_number or the value line's readers "
             "(editor/coord_entry.h), or name a file reader in tests/store/home_number.py with why",
             signature={"std::basic_istream::operator>>": NUMBER_SIGNATURE,
                        "std::operator>>": NUMBER_SIGNATURE}),
]

# A digit's value worked out by hand (c - '0') is the heart of a reader of its own: the typed
# numbers go through read_c_number, and a file reader that reads its digits itself stands here,
# by its function, with why.
DIGITS_ALLOWED = [
    Allowed("cam/mass_change.cpp", "feed_rate_from_line",
            "the F of a line of the program's own list, read without the locale; not typed"),
    Allowed("import/dxf_reader.cpp", "only_digits",
            "a drawing file's name made only of digits, at most nine"),
    Allowed("nc/back_plot.cpp", "read_integer",
            "the whole numbers of an NC program file, held below their most"),
    Allowed("nc/back_plot.cpp", "read_arc_word",
            "the motion digit of a G2 or G3 the reader already read"),
    Allowed("nc/serial_ports.cpp", "parse_port_line",
            "a port's one digit, 1 to 9, in the port table file"),
    Allowed("nc/tape_codes.cpp", "ascii_to_eia",
            "a digit's tape code, one character"),
    Allowed("nc/tape_codes.cpp", "leader_length",
            "one digit after ~ in a leader, a count of blank frames"),
    Allowed("print/drawing_print.cpp", "load_print_options",
            "the pen width's one stored digit, checked to be a digit"),
    Allowed("shell/headless_script.cpp", "parse_plain_key",
            "the digit of a keypad key's name in a script file"),
    Allowed("store/catalogue.cpp", "parse_header_number",
            "the message catalogue's numbers, made by the build"),
    Allowed("store/text_wrap.cpp", "hex_digit",
            "a hexadecimal digit of a wrap code in the program's own texts"),
    Allowed("text/stroke_font_compile.cpp", "header_code",
            "reads the numbers of a stroke font's source file"),
    Allowed("text/stroke_font_compile.cpp", "string_to_long",
            "reads the numbers of a stroke font's source file"),
    Allowed("text/stroke_font_compile.cpp", "font_number_of",
            "the number in a stroke font's file name"),
    Allowed("tools/make_catalogue.cpp", "hex_value",
            "a generator reads the build's data sources"),
    Allowed("ui/catalogue_menu.cpp", "parse_menu_number",
            "a menu's number in the message catalogue, the program's own text"),
    Allowed("ui/colour_chooser.cpp", "apply_code",
            "one typed digit steps a colour channel's value, held to the channel's most"),
    Allowed("ui/field_events.cpp", "click_on_current_field",
            "a field's width in a digit of the form's own table"),
    Allowed("ui/field_values.cpp", "why_hex_refused",
            "a hexadecimal field's digits, which the decimal reader does not read; kept to 0xFFFF and told"),
]

HOMES.append(
    ValueHome("the number reader's digits", "digit", DIGITS_ALLOWED,
              "a number read digit by digit outside the one reader: read it with read_c_number "
              "(store/float_text.h), or name the function in tests/store/home_number.py with why"))

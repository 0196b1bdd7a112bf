#!/usr/bin/env python3
"""The mutation check of the suite, run by hand (not in CI).

For each source folder one real behaviour (a check, a branch, a clamp) is removed or inverted in
place; the folder's test program (and the programs of the tests that exercise it) is built and
run; the failing tests are recorded; the source is put back. A mutation that no test catches is
a hole in the suite: mend or add a test, and see it fail under the mutation.

Usage: tools/mutation-check.py [--build DIR] [--jobs N] [FOLDER...]
Prints a table: folder, mutation, file:line, the tests that failed (or "none").
"""
import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# folder, what the mutation does, file, the code as it stands, the code mutated, test programs
# (by folder; each is build/tests/FOLDER/tests_FOLDER).
MUTATIONS = [
    ("platform", "\"--\" no longer ends the options", "platform/command_words.cpp",
     'if (!options_ended_ && word_ == "--") {', 'if (!options_ended_ && word_ == "---") {',
     ["platform", "shell"]),
    ("store", "an imploded copy from before the output's start is not refused",
     "store/dcl_explode.cpp",
     "if (distance > out.total) return DCL_BROKEN_DATA;", "", ["store"]),
    ("records", "a job's tolerance below the least is used as it stands", "records/job_settings.cpp",
     "return job.tolerance >= least ? job.tolerance : least;",
     "return least > 0.0f ? job.tolerance : least;",
     ["records", "cam"]),
    ("geometry", "a direction along -X is taken as along +X", "geometry/float2d.cpp",
     "return dx >= 0.0f ? 0.0f : pi_v<float>;", "return dx < 0.0f ? 0.0f : pi_v<float>;",
     ["geometry"]),
    ("text", "the stroke fonts' arc step is not held to its most", "text/glyph_decoder.cpp",
     "if (step >= ARC_STEP_MOST) step = ARC_STEP_MOST;", "", ["text"]),
    ("nc", "the value gate lets a feed of 0 through", "nc/nc_value_gate.cpp",
     "if ((kind == NC_VALUE_FEED || kind == NC_VALUE_REVOLUTION_FEED) && value <= 0.0)",
     "if ((kind == NC_VALUE_FEED || kind == NC_VALUE_REVOLUTION_FEED) && value < 0.0)",
     ["nc", "cam"]),
    ("cam", "a tool number the list lacks is taken", "cam/tools.cpp",
     "if (!find_listed_tool(tool_number, &listed)) return TOOL_NOT_LISTED;",
     "find_listed_tool(tool_number, &listed);", ["cam", "pages"]),
    ("records", "a negative stored tool number is written back as no tool", "records/cam_params.cpp",
     "put_i16_le(out + 22, block.tool_number.value());",
     "put_i16_le(out + 22, block.tool_number < 0 ? int16_t{0} : block.tool_number.value());",
     ["records"]),
    ("cam", "a number no listed tool has is made a block's tool number", "cam/tools.cpp",
     "  if (tool_number == 0 || !find_listed_tool(tool_number, &listed)) return false;",
     "  if (tool_number == 0) return false;\n"
     "  if (!find_listed_tool(tool_number, &listed)) listed.tool_number = static_cast<int16_t>(tool_number);",
     ["cam"]),
    ("job", "a link count is not checked against the bytes left", "job/job_items.cpp",
     "if (count < 1 || static_cast<size_t>(count) > job_bytes_left(r) / LINK_JOB_PART_SIZE)",
     "if (count < 1)", ["job"]),
    ("import", "a zero-length DXF LINE is imported", "import/dxf_reader.cpp",
     "  if (r->chain.links.empty()) {\n    note_left_out(r->run, NOTE_DXF_ZERO_LENGTH, e.type);",
     "  if (false) {\n    note_left_out(r->run, NOTE_DXF_ZERO_LENGTH, e.type);",
     ["import"]),
    ("screen", "a quit that meets a full ring is dropped", "screen/event_queue.cpp",
     "  if (next == g_events.read_index) {\n    if (keep_as_flag(code)) return true;",
     "  if (next == g_events.read_index) {", ["screen"]),
    ("tools", "a picture given twice in the source is taken", "tools/picture_source.cpp",
     "if (source.pictures->count(number) != 0) {", "if (false) {",
     ["tools"]),
    ("ui", "a shaded close leaves the area unshaded", "ui/window_frames.cpp",
     "if (g_frames.shading_skip == 0) shade_closed_area();", "", ["ui"]),
    ("editor", "a new step after an undo keeps the undone steps to redo", "editor/undo_store.cpp",
     "  if (u.redo != nullptr) {\n    TextLine* node = u.redo;",
     "  if (false) {\n    TextLine* node = u.redo;", ["editor"]),
    ("commands", "a join extends a closed polyline", "commands/join_items.cpp",
     "if (item_is_closed(item) || (first[0].node_flags & NODE_SYMMETRY_MASK) != 0) return -1;",
     "if ((first[0].node_flags & NODE_SYMMETRY_MASK) != 0) return -1;", ["commands"]),
    ("print", "a band with a third colour is packed a bit a pixel", "print/window_image.cpp",
     "      if (colours->two) return false;\n      const unsigned other",
     "      const unsigned other", ["print"]),
    ("pages", "a named tool without a size can be left by PgUp or PgDn", "pages/tool_list_page.cpp",
     "  if (ending == KEY_PGUP || ending == KEY_PGDN) {\n    if (refuse_leaving()) return end_field_handler(0);",
     "  if (ending == KEY_PGUP || ending == KEY_PGDN) {", ["pages"]),
    ("shell", "a preferences file with bytes after its end is taken", "shell/preferences_file.cpp",
     "if (in.left() > 0) return PREFERENCES_TRAILING;", "", ["shell"]),
    # Second rows, for the folders whose first row only one test caught.
    ("text", "a kerning pair's offset is read from the other half of its byte", "text/text_layout.cpp",
     "const int nibble = (k & 1) ? byte >> 4 : byte & 15;",
     "const int nibble = (k & 1) ? byte & 15 : byte >> 4;", ["text"]),
    ("job", "a job changing unit keeps its items' machining lengths", "job/job_units.cpp",
     "      scale_cam_lengths(&p, factor);\n", "", ["job"]),
    ("tools", "a help link to no topic is taken", "tools/help_source.cpp",
     'if (ids.count(id) == 0) return fail(line, "a link to no topic: " + id);',
     'if (false && ids.count(id) == 0) return fail(line, "a link to no topic: " + id);', ["tools"]),
    ("import", "a G-code program in the other unit is read unscaled", "import/nc_reader.cpp",
     "(s->program_in_inches ? MILLIMETRES_PER_INCH : 1 / MILLIMETRES_PER_INCH) : 1.0;",
     "1.0 : 1.0;", ["import"]),
    ("ui", "a whole-word find takes a match inside a word", "ui/find_replace.cpp",
     "if (whole && i > 0 && !is_delimiter(static_cast<unsigned char>(text[i - 1]))) continue;", "",
     ["ui"]),
    # Rows of high-risk code that once lived through every test of its folder and the CAM
    # programs.
    ("nc", "an increment too small for the output is dropped instead of carried",
     "nc/path_code.cpp",
     "    g_path_encoder.carry_dx = m.dx;\n", "", ["nc", "cam"]),
    ("job", "a job changing unit keeps its Z shift", "job/job_units.cpp",
     "&settings->surface_length_4, &settings->z_shift, &settings->setup_length_18,",
     "&settings->surface_length_4, &settings->setup_length_18,", ["job"]),
    ("records", "a unit change keeps the second pass's feed", "records/cam_params.cpp",
     "  scale_length(&tool->second_pass_feed, factor);\n", "", ["records", "job"]),
    ("records", "a unit change scales a tapered tool's angle instead of its tip",
     "records/cam_params.cpp",
     "scale_length(tool->shape == TOOL_SHAPE_TAPERED ? &tool->tip_diameter : &tool->size, factor);",
     "scale_length(&tool->size, factor);", ["records", "job"]),
    ("job", "a job whose short moves would stand still is read", "job/job_reader.cpp",
     "if (s.short_move_limit > 0.0f && s.short_move_feed <= 0)",
     "if (s.short_move_limit > 0.0f && s.short_move_feed < 0)", ["job"]),
    ("job", "a job file past the most read is read whole", "job/job_reader.cpp",
     "  if (size > JOB_FILE_MAX_BYTES) return JOB_READ_TOO_LARGE;\n", "", ["job"]),
    ("platform", "a save is flushed to the kernel but never synced to the disc",
     "platform/safe_save.cpp",
     "const bool flushed = written && flush_to_disc(file.stream);",
     "const bool flushed = written && std::fflush(file.stream) == 0;", ["platform"]),
    # Rows of mutations that lived through every test of their folders and the CAM programs
    # until tests of their own were added, and of the value gate's rounding, which only the CAM
    # programs caught.
    ("nc", "the short-arc rule measures an arc's sweep the other way round", "nc/post_gm.cpp",
     "  double sweep = digit == '3' ? end - start : start - end;",
     "  double sweep = digit == '3' ? start - end : end - start;", ["nc"]),
    ("nc", "a short-hop retract is written as a rapid with the hop feed on it", "nc/post_gm.cpp",
     "  NcLine line = hop ? g_post_formats.feed_word : g_post_formats.rapid_word;",
     "  NcLine line = g_post_formats.rapid_word;", ["nc"]),
    ("import", "a DXF ARC of a mirrored plane keeps its counter-clockwise angles",
     "import/dxf_reader.cpp",
     "  const PlaneArc placed = map_arc(arc, plane);",
     "  PlaneArc placed = arc;\n  apply_affine2(plane, arc.cx, arc.cy, &placed.cx, &placed.cy);\n"
     "  placed.r = arc.r * scale;", ["import"]),
    ("import", "a DXF ARC of a mirrored plane runs counter-clockwise from the image of its start",
     "import/dxf_geometry.cpp",
     "  out.a0 = mirrored ? b1 : b0;", "  out.a0 = mirrored && false ? b1 : b0;", ["import"]),
    ("nc", "the value gate cuts a written value down instead of rounding it", "nc/nc_value_gate.cpp",
     "  return std::round(value * scale) / scale;", "  return std::trunc(value * scale) / scale;",
     ["nc"]),
    # The follow rule of a line the NC import leaves out, and the save's last step.
    ("import", "an unread T word keeps the tool selected before it", "import/nc_reader.cpp",
     "  if (lacks('T')) s->selected_tool = -1;\n", "", ["import"]),
    ("import", "a drill cycle's unread depth is taken as a place the tool is left at unknown",
     "import/nc_reader.cpp",
     "  if (s->line_motion == NC_MOTION_DRILL) axes.has[NC_Z] = missing.has[NC_Z] = false;", "",
     ["import"]),
    ("platform", "the old file's second name is left behind once the backup is named",
     "platform/safe_save.cpp",
     "    folder.remove(pending_backup);\n    g_files.last_backup = backup;",
     "    g_files.last_backup = backup;", ["platform"]),
    # The type-ahead rules, the corner check of the roughing's coverage, and the value gate's
    # sign and unit.
    ("screen", "a window opened by the next-step window also takes the typed keys",
     "screen/type_ahead.cpp",
     "  g_type_ahead.next_step = false;  // one window is the next step", "  // one window is the next step",
     ["screen"]),
    ("screen", "a passing guard never gives its pass back", "screen/type_ahead.cpp",
     "  if (passes_) --g_type_ahead.passing;\n", "", ["screen"]),
    ("screen", "the bar's settle drops the typed keys", "screen/type_ahead.cpp",
     "    return !(is_press(code) || typed || code == EVENT_QUIT || code == EVENT_REDRAW);",
     "    return !(is_press(code) || (typed && false) || code == EVENT_QUIT || code == EVENT_REDRAW);",
     ["screen"]),
    ("cam", "an arc over half a turn is held by its tangents' meeting point", "cam/roughing.cpp",
     "    if (m2 >= least * least && !arc_sweeps_over_half_turn(l, nodes)) {",
     "    if (m2 >= least * least) {", ["cam"]),
    ("cam", "an arc core of no turn holds the whole line through its ends", "cam/roughing.cpp",
     "          : after_start && before_end && (ax * px + ay * py >= 0.0 || bx * px + by * py >= 0.0);",
     "          : after_start && before_end;", ["cam"]),
    # One tool for roughing and finishing: the passes told apart by the pass, and the tool-path
    # items' tool numbers only those the engine was given.
    ("cam", "roughing and finishing of one tool are told apart by the tool number",
     "cam/pass_writer.cpp", "!starts_finishing_part(g.ring_path[0])",
     "!(g.ring_path[0].code == RING_TOOL && g.ring_path[0].tool == settings.finish_tool)",
     ["cam"]),
    ("cam", "a tool-path item of any pass takes the finishing tool's number",
     "cam/outline_collect_items.cpp",
     "    if (s.rough_tool == section_tool) return s.rough_tool;\n",
     "    if (s.finish_tool != 0) return s.finish_tool;\n", ["cam"]),
    ("nc", "the value gate lets a negative length of any size through", "nc/nc_value_gate.cpp",
     "  double size = std::fabs(value);", "  double size = value;", ["nc"]),
    ("nc", "the value gate judges an inch job by the millimetre limit", "nc/nc_value_gate.cpp",
     "  const bool inch = g_job_settings.units == JOB_UNITS_INCH;\n  // Nearly every value",
     "  const bool inch = false;\n  // Nearly every value", ["nc"]),
]


def line_of(text, at):
    return text.count("\n", 0, at) + 1


def run_programs(build, folders, jobs):
    """The failing tests of the folders' programs (built first); None when a build failed.

    The tests run through CTest in the folder's build folder, as `make test` runs them: each in
    a process of its own, with its time limit, the real-window journeys left out."""
    targets = ["tests_" + f for f in folders]
    built = subprocess.run(["cmake", "--build", build, "--parallel", str(jobs), "--target"] + targets,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if built.returncode != 0:
        return None, built.stdout
    failed = []
    for folder in folders:
        ran = subprocess.run(["ctest", "--test-dir", os.path.join(build, "tests", folder),
                              "--parallel", str(jobs), "--label-exclude", "^real-window$",
                              "--no-tests=error"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             errors="replace")
        tail = ran.stdout.split("The following tests FAILED:")[-1] if ran.returncode else ""
        names = sorted(set(re.findall(r"^\s*\d+ - (\S+) \(", tail, re.M)))
        if ran.returncode != 0 and not names:
            names = ["ctest in tests/%s ended with status %d" % (folder, ran.returncode)]
        failed += names
    return failed, ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--only", action="append", default=[],
                        help="run only the rows whose mutation's words contain this (repeatable)")
    parser.add_argument("folders", nargs="*")
    args = parser.parse_args()
    rows = []
    touched = set()
    for folder, what, path, original, mutated, programs in MUTATIONS:
        if args.folders and folder not in args.folders:
            continue
        if args.only and not any(o in what for o in args.only):
            continue
        full = os.path.join(ROOT, path)
        with open(full) as f:
            source = f.read()
        if source.count(original) != 1:
            rows.append((folder, what, path, "the code to mutate is not there once: update the row"))
            continue
        at = source.index(original)
        touched.update("tests_" + p for p in programs)
        try:
            with open(full, "w") as f:
                f.write(source.replace(original, mutated))
            failed, problem = run_programs(args.build, programs, args.jobs)
        finally:
            with open(full, "w") as f:
                f.write(source)
        where = "%s:%d" % (path, line_of(source, at))
        if failed is None:
            errors = [l for l in problem.splitlines() if "error:" in l] or problem.strip().splitlines()
            caught = "the mutated source does not build: " + errors[0].strip()
        else:
            caught = ", ".join(failed) if failed else "none"
        rows.append((folder, what, where, caught))
        print("%s: %s" % (folder, caught), file=sys.stderr, flush=True)
    # The programs back to the sources as they stand.
    if touched:
        subprocess.run(["cmake", "--build", args.build, "--parallel", str(args.jobs), "--target"]
                       + sorted(touched), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print("| folder | mutation | file:line | failing tests |")
    print("| --- | --- | --- | --- |")
    for row in rows:
        print("| %s |" % " | ".join(row))
    return 0 if all(row[3] not in ("none",) for row in rows) else 1


if __name__ == "__main__":
    sys.exit(main())

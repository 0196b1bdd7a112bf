// KR_X_DXF.EXE [--] INPUT.DXF OUTPUT.DXF: expands the blocks of a DXF file. The output is saved as
// every file of the program is: a file that is there is replaced only by the whole new one (and
// kept as its .BAK), a pipe or a device is written in place, a pipe nobody reads and the input
// itself are refused. The exit status says what kind of failure ended the run, with the reason
// on standard error.
#include <cstdio>
#include <string>
#include <vector>

#include "import/dxf_pairs.h"
#include "import/exploder/explode.h"
#include "platform/command_words.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/out_of_memory.h"
#include "platform/run_output.h"

namespace {

constexpr ToolUsage USAGE = {
    "KR_X_DXF.EXE",
    "usage: KR_X_DXF.EXE [--] INPUT.DXF OUTPUT.DXF\n"
    "OUTPUT.DXF may be - for standard output. -- ends the options, so that the names after it\n"
    "may begin with '-'.\n"};

int run_exploder(int argc, char** argv) {
  std::vector<std::string> names;
  const int answered = read_command_line(argc, argv, USAGE, &names);
  if (answered != COMMAND_LINE_TO_RUN) return answered;
  if (names.size() != 2) return refuse_command_line(USAGE, "");
  const std::string& input_name = names[0];
  const std::string& output_name = names[1];
  name_run_output(output_name);
  RunInput input;
  std::string input_text, error;
  // A DXF file is text: a stream holding a zero byte is none.
  const InputKind dxf_input = {DXF_MAX_FILE_BYTES, head_is_text, "a DXF file", false, nullptr, 1};
  if (take_run_input(input_name, dxf_input, "", &input, &error) != INPUT_OK) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return EXIT_STATUS_UNREADABLE;
  }
  if (!load_dxf_text(input.read_path, &input_text, &error)) {
    std::fprintf(stderr, "%s\n", reader_refusal_words(input_name + ": " + error).c_str());
    return EXIT_STATUS_UNREADABLE;
  }
  // The expanded drawing goes to the save as it is made, never held whole: an expansion that
  // fails fails the save, which leaves the old file as it was.
  std::string refused;
  const SaveResult saved = save_file_safely(
      output_name == "-" ? "/dev/stdout" : output_name,
      [&input_text, &refused](SaveFile* file) {
        return explode_dxf_text(
            input_text,
            [file](std::string_view bytes) { return save_write(file, bytes.data(), bytes.size()); },
            &refused);
      },
      &error);
  if (!refused.empty()) {
    std::fprintf(stderr, "%s\n", refused.c_str());
    return EXIT_STATUS_NOTHING_MADE;
  }
  const int status = tell_output_saved("KR_X_DXF.EXE", output_name, saved, error);
  if (!exit_status_wrote_output(status)) return status;
  // Damaged entities are not written: they are listed, as the exit status says (an old file kept
  // under another name than its backup's is the more urgent news).
  const DxfDamage damage = count_dxf_damage(input_text);
  if (!dxf_damage_loses_entities(damage)) return status;
  if (damage.entities > 0)
    std::fprintf(stderr, "%s: %lld damaged %s left out (the first at line %lld)\n", input_name.c_str(),
                 static_cast<long long>(damage.entities), damage.entities == 1 ? "entity" : "entities",
                 static_cast<long long>(damage.first_entity_line));
  if (damage.beyond_range > 0)
    std::fprintf(stderr, "%s: %lld %s beyond 1e10 left out (the first at line %lld)\n", input_name.c_str(),
                 static_cast<long long>(damage.beyond_range),
                 damage.beyond_range == 1 ? "entity with a number" : "entities with numbers",
                 static_cast<long long>(damage.first_beyond_range_line));
  if (damage.cut_short)
    std::fprintf(stderr, "%s: cut short at line %lld, in its %s section: what followed was lost\n",
                 input_name.c_str(), static_cast<long long>(damage.cut_line), damage.cut_section.c_str());
  return status == EXIT_STATUS_DONE ? EXIT_STATUS_PARTIAL : status;
}

}  // namespace

int main(int argc, char** argv) {
  return run_program_main("KR_X_DXF.EXE", run_exploder, argc, argv);
}

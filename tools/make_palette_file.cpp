// Writes the palette file the program ships, the factory colours in its four slots, from the
// program's own colour table and slot writer:
//   make_palette_file <program folder>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tools/data_file_save.h"
#include "screen/palette.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_palette_file PROGRAM_FOLDER\n");
    return 2;
  }
  const std::string path = path_join(argv[1], PALETTE_FILE_NAME);
  const std::vector<uint8_t> bytes = factory_palette_file();
  return save_data_file(path, bytes.data(), bytes.size()) ? 0 : 1;
}

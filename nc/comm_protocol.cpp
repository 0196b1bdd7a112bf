// Communication protocols: the record, the file and the program's list.
#include "nc/comm_protocol.h"

#include <cstdio>
#include <cstring>

#include "nc/serial_host.h"
#include "store/record_bytes.h"

// The one list the program works with. read_protocols fills it and sets the path, write_protocols
// saves it to that same path, and free_protocols releases its lines.
ProtocolList g_protocols;

// Indexed by baud_index, in step with SPEEDS below: a change to the order or count of one needs
// the same change in the other.
const char* const SPEED_NAMES[SPEED_COUNT] = {"  300", "  600", " 1200", " 2400", " 4800",
                                              " 9600", " 19 K", " 38 K", " 57 K", " 115K"};
// Indexed by the result of parity_choice, not by the stored parity code, whose values 0, 8 and 24
// would run past the end.
const char* const PARITY_NAMES[3] = {"None", "Odd", "Even"};
const char* const HANDSHAKE_NAMES[HANDSHAKE_COUNT] = {"Software", "Hardware", "None",
                                                      "Wait for XON"};
const char* const DEVICE_NAMES[DEVICE_COUNT] = {"CNC (ASCII data only)", "Lil' Devil transfer box",
                                                "Computer (possibly non-ASCII)", "Bandit 1 Mill",
                                                "Bandit 1 Lathe"};

namespace {

// Speed index 8 is named 57 K: a control at "57 K" runs at 57600 (56000 matches none).
constexpr uint32_t SPEEDS[SPEED_COUNT] = {300,   600,   1200,  2400,  4800,
                                          9600,  19200, 38400, 57600, 115200};

// Byte positions inside the stored record. They are part of the file format, so moving one makes
// existing files read wrongly. Fields follow without gaps: the start string at 14 takes 31 bytes,
// which puts the end string at 45 and keep_spaces at 76.
constexpr size_t OFFSET_AUTO_SAVE = 4;
constexpr size_t OFFSET_BAUD = 5;
constexpr size_t OFFSET_PORT = 6;
constexpr size_t OFFSET_PARITY = 7;
constexpr size_t OFFSET_HANDSHAKE = 8;
constexpr size_t OFFSET_DATA_BITS = 9;
constexpr size_t OFFSET_STOP_BITS = 10;
constexpr size_t OFFSET_RESERVED_11 = 11;
constexpr size_t OFFSET_DELAY = 12;
constexpr size_t OFFSET_START = 14;
constexpr size_t OFFSET_END = 45;
constexpr size_t OFFSET_KEEP_SPACES = 76;
constexpr size_t OFFSET_EIA = 77;
constexpr size_t OFFSET_RESERVED_78 = 78;
constexpr size_t OFFSET_DEVICE = 79;
constexpr size_t OFFSET_FOLDER = 80;
// The folder is the last field: 80 + 266 = 346. A changed size that no longer fills the record
// exactly stops the build here.
static_assert(OFFSET_FOLDER + PROTOCOL_FOLDER_SIZE == PROTOCOL_RECORD_SIZE);

// The count is exclusive. With SPEED_COUNT 10, a stored 9 is kept and a stored 10 becomes the
// fallback, so code that indexes a table with the result stays inside it.
uint8_t index_or_default(uint8_t value, int count, uint8_t fallback) {
  return value < count ? value : fallback;
}

// Lines read into a list of their own, handed over only when at least one was read.
struct ProtocolBuilder {
  // Lines are appended to the current list, so the caller's current list is set aside for the
  // builder's lifetime and work starts on an empty one. The destructor undoes this in reverse
  // order.
  ProtocolBuilder() {
    push_list();
    clear_current_list();
  }
  ~ProtocolBuilder() {
    // Frees what was not handed over, which covers the early exits. After a successful hand_over
    // the current list is already empty.
    free_current_list();
    pop_list();
  }
  // Copies the name and decodes the record into locals before appending. False means that no line
  // could be appended, and both readers then stop.
  bool add(const uint8_t* name_field, const uint8_t* record) {
    char name[PROTOCOL_NAME_FIELD_SIZE];
    get_text_field(name_field, name, sizeof name);
    CommProtocol protocol;
    read_protocol_record(record, &protocol);
    return append_protocol(name, protocol) != nullptr;
  }
  ProtocolReadResult hand_over(ProtocolReadResult result, LineList* list) {
    // Tested before the target is touched, so a file without a whole protocol leaves the caller's
    // list as it was, whatever result was passed in.
    if (g_lists.current.first == nullptr) return PROTOCOL_READ_EMPTY;
    renumber_lines();
    const LineList read = g_lists.current;
    // The local copy now holds the lines. The current list has to be emptied before the destructor
    // runs, or the destructor would free lines that the caller has just received.
    clear_current_list();
    free_list(list->first);
    *list = read;
    return result;
  }
};

bool save_bytes(SaveFile* file, const void* bytes, size_t count) {
  return save_write(file, bytes, count);
}

}  // namespace

// ---- The record ---------------------------------------------------------------------------------

CommProtocol new_protocol() { return CommProtocol{}; }

// Only values that index a table or stand for a bit count are limited. Parity and stop bits are
// taken raw because every byte value has a meaning for them, and the reserved bytes are kept so
// that a read followed by a write returns them unchanged.
void read_protocol_record(const uint8_t in[PROTOCOL_RECORD_SIZE], CommProtocol* p) {
  const CommProtocol fallback;
  std::memcpy(p->reserved_0, in, sizeof p->reserved_0);
  p->auto_save_seconds = in[OFFSET_AUTO_SAVE];
  p->baud_index = index_or_default(in[OFFSET_BAUD], SPEED_COUNT, fallback.baud_index);
  p->port_index = index_or_default(in[OFFSET_PORT], PORT_COUNT, fallback.port_index);
  p->parity = in[OFFSET_PARITY];
  p->handshake = index_or_default(in[OFFSET_HANDSHAKE], HANDSHAKE_COUNT, fallback.handshake);
  // The limit is exclusive, hence the + 1: codes 0 to 3 are accepted, and a stored 4 falls back to
  // code 2, which is 7 data bits.
  p->data_bits_code =
      index_or_default(in[OFFSET_DATA_BITS], DATA_BITS_CODE_MAX + 1, fallback.data_bits_code);
  p->stop_bits = in[OFFSET_STOP_BITS];
  p->reserved_11 = in[OFFSET_RESERVED_11];
  p->char_delay_ms = get_i16_le(in + OFFSET_DELAY);
  get_text_field(in + OFFSET_START, p->start_string, PROTOCOL_STRING_SIZE);
  get_text_field(in + OFFSET_END, p->end_string, PROTOCOL_STRING_SIZE);
  p->keep_spaces = in[OFFSET_KEEP_SPACES];
  p->eia_code = in[OFFSET_EIA];
  p->reserved_78 = in[OFFSET_RESERVED_78];
  p->device_type = index_or_default(in[OFFSET_DEVICE], DEVICE_COUNT, fallback.device_type);
  get_text_field(in + OFFSET_FOLDER, p->default_folder, PROTOCOL_FOLDER_SIZE);
}

// The counterpart of read_protocol_record, using the same offsets. It limits no index: values go
// out as the caller holds them, and the check happens on the next read.
void write_protocol_record(const CommProtocol& p, uint8_t out[PROTOCOL_RECORD_SIZE]) {
  std::memset(out, 0, PROTOCOL_RECORD_SIZE);
  std::memcpy(out, p.reserved_0, sizeof p.reserved_0);
  out[OFFSET_AUTO_SAVE] = p.auto_save_seconds;
  out[OFFSET_BAUD] = p.baud_index;
  out[OFFSET_PORT] = p.port_index;
  out[OFFSET_PARITY] = p.parity;
  out[OFFSET_HANDSHAKE] = p.handshake;
  out[OFFSET_DATA_BITS] = p.data_bits_code;
  out[OFFSET_STOP_BITS] = p.stop_bits;
  out[OFFSET_RESERVED_11] = p.reserved_11;
  put_i16_le(out + OFFSET_DELAY, p.char_delay_ms);
  std::memcpy(out + OFFSET_START, p.start_string, PROTOCOL_STRING_SIZE);
  std::memcpy(out + OFFSET_END, p.end_string, PROTOCOL_STRING_SIZE);
  // The text fields are copied at full width, so their last bytes, 44 and 75, are forced to zero.
  // A text that fills its field loses its last character instead of running into the next field.
  out[OFFSET_START + PROTOCOL_STRING_SIZE - 1] = 0;
  out[OFFSET_END + PROTOCOL_STRING_SIZE - 1] = 0;
  out[OFFSET_KEEP_SPACES] = p.keep_spaces;
  out[OFFSET_EIA] = p.eia_code;
  out[OFFSET_RESERVED_78] = p.reserved_78;
  out[OFFSET_DEVICE] = p.device_type;
  std::memcpy(out + OFFSET_FOLDER, p.default_folder, PROTOCOL_FOLDER_SIZE);
  // Byte 345, the end of the folder field, for the same reason.
  out[PROTOCOL_RECORD_SIZE - 1] = 0;
}

// An index outside the table gives the default protocol's speed, index 3, which is 2400.
uint32_t speed_of_index(int index) {
  return index >= 0 && index < SPEED_COUNT ? SPEEDS[index] : SPEEDS[CommProtocol{}.baud_index];
}

uint32_t protocol_baud(const CommProtocol& p) { return speed_of_index(p.baud_index); }

int protocol_data_bits(const CommProtocol& p) {
  // Code 3 gives 3 + 5 = 8 bits. A code above the maximum, possible in a protocol that was not
  // read from a record, counts as code 2 and gives 7.
  return (p.data_bits_code <= DATA_BITS_CODE_MAX ? p.data_bits_code : DATA_BITS_CODE_7) + 5;
}

// Going to a choice and back normalises odd codes: a stored 5 is choice 2 (even), and
// parity_code_of_choice(2) gives 24.
int parity_choice(uint8_t parity_code) {
  if (parity_code == PARITY_CODE_NONE) return 0;
  return parity_code == PARITY_CODE_ODD ? 1 : 2;
}

uint8_t parity_code_of_choice(int choice) {
  if (choice == 0) return PARITY_CODE_NONE;
  return choice == 1 ? PARITY_CODE_ODD : PARITY_CODE_EVEN;
}

int protocol_stop_bits(const CommProtocol& p) { return p.stop_bits == STOP_BITS_ONE ? 1 : 2; }

// ---- Entries ------------------------------------------------------------------------------------

CommProtocol* protocol_of(TextLine* line) { return line_extra_as<CommProtocol>(line); }

const CommProtocol* protocol_of(const TextLine* line) {
  return line_extra_as<CommProtocol>(line);
}

TextLine* append_protocol(const char* name, const CommProtocol& protocol) {
  // strnlen stops at 39 characters, so a longer name is cut, and a null name becomes an empty one.
  // write_protocol_file leaves out lines with an empty name.
  const std::string text(name != nullptr ? name : "",
                         name != nullptr ? strnlen(name, PROTOCOL_NAME_MAX) : 0);
  return append_line(text.c_str(), make_line_extra(protocol));
}

// ---- The file -----------------------------------------------------------------------------------

ProtocolReadResult read_protocol_bytes(const uint8_t* data, size_t size, LineList* list) {
  // Also protects the subtraction in the loop: from here on `at` never exceeds `size`, so the
  // unsigned difference can't wrap.
  if (size < PROTOCOL_FILE_TAG_SIZE) return PROTOCOL_READ_EMPTY;
  ProtocolBuilder builder;
  size_t at = PROTOCOL_FILE_TAG_SIZE;
  constexpr size_t ENTRY = PROTOCOL_NAME_FIELD_SIZE + PROTOCOL_RECORD_SIZE;
  // An entry is 40 + 346 = 386 bytes. A file of 781 bytes holds the tag and two entries and ends
  // exactly; one of 800 bytes leaves 19 over and is reported as cut short, with both protocols
  // kept.
  while (size - at >= ENTRY) {
    if (!builder.add(data + at, data + at + PROTOCOL_NAME_FIELD_SIZE)) break;
    at += ENTRY;
  }
  // A protocol cut short is dropped; the whole ones before it stay, so the next save keeps them.
  return builder.hand_over(at == size ? PROTOCOL_READ_OK : PROTOCOL_READ_CUT_SHORT, list);
}

ProtocolReadResult read_protocol_file(const std::string& path, LineList* list) {
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) return PROTOCOL_READ_NO_FILE;
  uint8_t tag[PROTOCOL_FILE_TAG_SIZE];
  // The tag is read only to step over it; its contents are not looked at.
  if (std::fread(tag, 1, sizeof tag, stream) != sizeof tag) {
    std::fclose(stream);
    return PROTOCOL_READ_EMPTY;
  }
  ProtocolBuilder builder;
  ProtocolReadResult result = PROTOCOL_READ_OK;
  for (;;) {
    uint8_t entry[PROTOCOL_NAME_FIELD_SIZE + PROTOCOL_RECORD_SIZE];
    const size_t got = std::fread(entry, 1, sizeof entry, stream);
    // Reading in units of one byte tells the two endings apart: 0 bytes is an end between
    // protocols, 1 to 385 bytes is an end inside one.
    if (got != sizeof entry) {
      if (got != 0) result = PROTOCOL_READ_CUT_SHORT;
      break;
    }
    if (!builder.add(entry, entry + PROTOCOL_NAME_FIELD_SIZE)) break;
  }
  std::fclose(stream);
  return builder.hand_over(result, list);
}

bool write_protocol_file(SaveFile* file, const TextLine* first) {
  // The size is given explicitly because the array also holds the literal's closing NUL, which
  // does not belong in the file.
  if (!save_bytes(file, PROTOCOL_FILE_TAG, PROTOCOL_FILE_TAG_SIZE)) return false;
  for (const TextLine* line = first; line != nullptr; line = line->next) {
    const CommProtocol* protocol = protocol_of(line);
    if (line->text.empty() || line->text[0] == '\0' || protocol == nullptr) continue;
    // Starts as zeros and receives at most 39 characters, so the name always ends in a NUL and the
    // filler is zero.
    uint8_t name[PROTOCOL_NAME_FIELD_SIZE] = {};
    std::memcpy(name, line->text.data(),
                std::min(line->text.size(), static_cast<size_t>(PROTOCOL_NAME_MAX)));
    uint8_t record[PROTOCOL_RECORD_SIZE];
    write_protocol_record(*protocol, record);
    if (!save_bytes(file, name, sizeof name) || !save_bytes(file, record, sizeof record))
      return false;
  }
  return true;
}

// ---- The program's list -------------------------------------------------------------------------

void ensure_a_protocol(LineList* list) {
  if (list->first != nullptr) return;
  // append_protocol works on the current list, so that list is set aside while the default is
  // built, as ProtocolBuilder does.
  push_list();
  clear_current_list();
  append_protocol(PROTOCOL_DEFAULT_NAME, new_protocol());
  renumber_lines();
  *list = g_lists.current;
  clear_current_list();
  pop_list();
}

void read_protocols(const std::string& folder) {
  free_protocols();
  std::string path = find_file_ignoring_case(folder, PROTOCOL_FILE_NAME);
  // With no file found, the path is still set, so a later write_protocols has a place to create
  // it.
  if (path.empty()) path = path_join(folder, PROTOCOL_FILE_NAME);
  g_protocols.file_path = path;
  // Keeps the outcome of the read itself: it still tells of a missing or empty file after the next
  // line has put the default protocol in the list.
  g_protocols.last_read = read_protocol_file(path, &g_protocols.lines);
  ensure_a_protocol(&g_protocols.lines);
}

int write_protocols() {
  std::string why;
  const SaveResult result = save_file_safely(
      g_protocols.file_path,
      [](SaveFile* file) { return write_protocol_file(file, g_protocols.lines.first); }, &why);
  // A file can be written with a result other than SAVE_OK. That counts as saved, so the modified
  // mark is cleared, but the reason is still passed to the host.
  if (save_wrote_file(result)) {
    g_protocols.modified = false;
    if (result != SAVE_OK) serial_host_message(why);
    return 0;
  }
  serial_host_message("The communication protocols were not saved to " + g_protocols.file_path +
                      ":\n" + why + "\nThe changes are kept until the program ends.");
  return 27;
}

void free_protocols() {
  free_list(g_protocols.lines.first);
  // Drops the pointers to the freed lines, so a second call, or the next read, starts from an
  // empty list.
  g_protocols.lines = LineList{};
  g_protocols.modified = false;
}

// Unlike free_protocols, this also resets the file path, the last chosen id and the last read
// result.
void reset_protocols() { g_protocols = ProtocolList{}; }

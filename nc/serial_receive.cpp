// Receiving: the port read into a ring that is never overrun, the ring written to the file piece
// by piece, and the timer's watch over the silence.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "nc/serial_host.h"
#include "nc/serial_link.h"
#include "platform/files.h"
#include "platform/window.h"
#include "store/text_helpers.h"

namespace {

constexpr int MS_PER_SECOND = 1000;

std::string port_words() {
  const SerialLink& link = g_serial_link;
  return "COM" + std::to_string(link.port_number) + " (" + link.device + ")";
}

// Part names are tried in turn; past this many an earlier receive's parts fill the folder.
constexpr int PART_NAMES_TRIED = 99;

// The data line: the piece's first 30 bytes, control bytes shown as blanks, padded with blanks.
void show_piece(const uint8_t* piece, size_t count) {
  std::string line(RECEIVE_DATA_LINE_WIDTH, ' ');
  for (size_t i = 0; i < std::min<size_t>(count, RECEIVE_DATA_LINE_WIDTH); ++i) {
    if (piece[i] > ' ') line[i] = static_cast<char>(piece[i]);
  }
  g_serial_link.data_line = line;
}

// The length of the piece at the ring's read index (see flush_receive_buffer).
size_t piece_length() {
  const SerialLink& link = g_serial_link;
  const size_t run = std::min(link.ring_count, link.ring.size() - link.ring_read);
  if (link.device_type == DEVICE_COMPUTER) return run;
  const uint8_t* start = link.ring.data() + link.ring_read;
  for (size_t i = run; i > 0; --i) {
    if (start[i - 1] < ' ') return i;
  }
  return 1;
}

// A receive that nobody looks on ends here, in the timer; the notice waits for the user.
void end_out_of_sight(ReceiveEnd how, const std::string& why) {
  const int64_t kept = end_receive(how);
  const SerialLink& link = g_serial_link;
  std::string notice = why;
  if (link.last_receive_set_aside) {
    if (!link.failure.empty() && link.failure != why) notice += "\n" + link.failure;
    notice += "\n" + set_aside_words();
  } else {
    notice += "\n" + format_thousands(kept) + " bytes received were saved in\n" +
              link.last_received_file;
  }
  serial_host_transfer_ended(notice);
}

// Opens a new part file for a receive into `path`; null with failure set when none can be made.
std::FILE* open_part_file(const std::string& path, std::string* part_path) {
  for (int n = 1; n <= PART_NAMES_TRIED; ++n) {
    *part_path = receive_part_path(path, n);
    // Made new, never a file that is there already (nor through a link).
    std::FILE* file = create_new_file(*part_path);
    if (file != nullptr) return file;
    if (errno != EEXIST) break;
  }
  g_serial_link.failure =
      "The file " + *part_path + " could not be created: " + std::strerror(errno) + ".";
  return nullptr;
}

// Writes what came and is still at the port or in the ring; false when the file refused it.
bool write_what_came() {
  SerialLink& link = g_serial_link;
  if (!link.port_lost) read_port_bytes(clock_now_ms());
  if (flush_receive_buffer() != 0) return false;
  // The bytes are on the disc before they take the chosen name.
  return link.receive_file == nullptr || flush_to_disc(link.receive_file);
}

std::string idle_text(int silence) {
  const SerialLink& link = g_serial_link;
  std::string text = "No activity for " + std::to_string(silence) + " seconds...";
  if (link.auto_save_seconds > 0) {
    const int left = std::max(0, link.auto_save_seconds - silence);
    text += "\n\fwill save and quit in " + std::to_string(left) + " seconds";
  }
  return text;
}

}  // namespace

// ---- Receiving ------------------------------------------------------------------------------------

std::string transfer_box_request(int number) {
  char text[64];
  std::snprintf(text, sizeof text, TRANSFER_BOX_REQUEST_FORMAT, number);
  return text;
}

int begin_receive(const CommProtocol& protocol, const std::string& protocol_name,
                  const std::string& path) {
  SerialLink& link = g_serial_link;
  link.failure.clear();
  link.open_failure.clear();
  // The bytes go to a file of their own beside the target; the target is not touched unless the
  // user keeps what came.
  std::string part_path;
  std::FILE* file = open_part_file(path, &part_path);
  if (file == nullptr) return -1;
  try {
    link.ring.assign(protocol.handshake == HANDSHAKE_NONE ? RECEIVE_RING_SIZE_NO_HANDSHAKE
                                                          : RECEIVE_RING_SIZE,
                     0);
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    file_delete(part_path);
    link.failure = "There is not enough memory to receive.";
    return -2;
  }
  if (open_serial_port(protocol.port_index + 1, protocol.baud_index, protocol.parity,
                       protocol.data_bits_code, protocol.stop_bits, protocol.handshake) != 0) {
    std::fclose(file);
    file_delete(part_path);
    link.ring.clear();
    return -1;
  }
  link.receive_file = file;
  link.receive_path = path;
  link.receive_part_path = part_path;
  link.ring_read = 0;
  link.ring_count = 0;
  link.bytes_received = 0;
  link.last_byte_ms = clock_now_ms();
  link.idle_shown = false;
  link.idle_save_posted = false;
  link.idle_line.clear();
  link.data_line.clear();
  link.port_lost = false;
  link.auto_save_seconds = protocol.auto_save_seconds;
  link.device_type = protocol.device_type;
  link.protocol_name = protocol_name;
  link.cts_mode = protocol.handshake == HANDSHAKE_HARDWARE;
  link.wait_for_xon = protocol.handshake == HANDSHAKE_WAIT_FOR_XON;
  link.receive_active = true;
  return 0;
}

bool write_port_bytes(const std::string& bytes, int limit_ms) {
  const SerialLink& link = g_serial_link;
  size_t done = 0;
  int waited = 0;
  constexpr int STEP_MS = 10;
  while (done < bytes.size() && waited <= limit_ms) {
    const int n = serial_write(link.port, reinterpret_cast<const uint8_t*>(bytes.data()) + done,
                               static_cast<int>(bytes.size() - done));
    if (n < 0) return false;
    done += static_cast<size_t>(n);
    if (n == 0) {
      if ((serial_wait(link.port, SERIAL_WRITABLE, STEP_MS) & SERIAL_GONE) != 0) return false;
      waited += STEP_MS;
    }
  }
  return done == bytes.size();
}

int read_port_bytes(uint32_t now_ms) {
  SerialLink& link = g_serial_link;
  if (!link.receive_active || link.ring.empty()) return 0;
  for (;;) {
    // A full ring goes to the file before another byte is read: nothing is overwritten.
    if (link.ring_count == link.ring.size() && flush_receive_buffer() != 0) return 0;
    const size_t size = link.ring.size();
    const size_t write_at = (link.ring_read + link.ring_count) % size;
    const size_t room = std::min(size - link.ring_count, size - write_at);
    const int n = serial_read(link.port, link.ring.data() + write_at, static_cast<int>(room));
    if (n == 0) return 0;
    if (n < 0) {
      link.port_lost = true;
      return -1;
    }
    link.ring_count += static_cast<size_t>(n);
    link.last_byte_ms = now_ms;
    link.idle_save_posted = false;
  }
}

int flush_receive_buffer() {
  SerialLink& link = g_serial_link;
  if (!link.receive_active || link.receive_file == nullptr) return 1;
  while (link.ring_count > 0) {
    const size_t piece = piece_length();
    const uint8_t* start = link.ring.data() + link.ring_read;
    SaveFile out;
    out.stream = link.receive_file;
    if (!save_write(&out, start, piece)) {
      errno = out.error_number;
      link.failure = "The received data could not be written to " + link.receive_part_path +
                     ": " + std::strerror(errno) + ".";
      return -1;
    }
    if (piece >= static_cast<size_t>(RECEIVE_DATA_LINE_MIN)) show_piece(start, piece);
    link.bytes_received += static_cast<int64_t>(piece);
    link.ring_read = (link.ring_read + piece) % link.ring.size();
    link.ring_count -= piece;
  }
  if (std::fflush(link.receive_file) != 0) {
    link.failure = "The received data could not be written to " + link.receive_part_path + ": " +
                   std::strerror(errno) + ".";
    return -1;
  }
  return 0;
}

int receive_silence_seconds(uint32_t now_ms) {
  return static_cast<int>((now_ms - g_serial_link.last_byte_ms) / MS_PER_SECOND);
}

void serial_receive_tick() {
  SerialLink& link = g_serial_link;
  if (!link.receive_active || link.tick_busy) return;
  link.tick_busy = true;
  const uint32_t now = clock_now_ms();
  const bool port_failed = read_port_bytes(now) < 0;
  // A status window writes the ring out on every event; out of sight the tick does.
  const bool file_failed = !link.status_shown && flush_receive_buffer() < 0;
  if (port_failed || file_failed) {
    if (!link.status_shown) {
      end_out_of_sight(ReceiveEnd::SET_ASIDE,
                       port_failed ? "The port " + port_words() + " failed." : link.failure);
    }
    link.tick_busy = false;
    return;
  }
  const int silence = receive_silence_seconds(now);
  if (silence >= IDLE_NOTICE_SECONDS) {
    if (link.bytes_received > IDLE_SAVE_MIN_BYTES) {
      link.idle_line = idle_text(silence);
      link.idle_shown = true;
      if (link.auto_save_seconds > 0 && silence >= link.auto_save_seconds) {
        if (!link.status_shown) {
          end_out_of_sight(ReceiveEnd::KEEP, "The machine was silent for " +
                                                 std::to_string(silence) +
                                                 " seconds, so the receive ended.");
        } else if (!link.idle_save_posted) {
          link.idle_save_posted = true;
          serial_host_post_event(EVENT_RECEIVE_AUTO_SAVE);
        }
      }
    } else if (link.bytes_received == 0 && !link.cts_mode) {
      // A device that waits for the go-ahead gets an XON on every silent tick.
      const uint8_t xon = XON_BYTE;
      serial_write(link.port, &xon, 1);
    }
  } else if (link.idle_shown) {
    link.idle_line.clear();
    link.idle_shown = false;
  }
  link.tick_busy = false;
}

std::string receive_part_path(const std::string& path, int n) {
  return n <= 1 ? path + ".part" : path + ".part" + std::to_string(n);
}

int64_t end_receive(ReceiveEnd how) {
  SerialLink& link = g_serial_link;
  if (!link.receive_active) return 0;
  const bool written = how == ReceiveEnd::DISCARD || write_what_came();
  const std::string path = link.receive_path;
  const std::string part = link.receive_part_path;
  close_serial_port(true, true);
  // The count is what the file holds: a write that failed may have left part of the stdio
  // buffer behind, or none of it.
  const int64_t on_disk = std::max<int64_t>(file_size(part), 0);
  if (how == ReceiveEnd::KEEP && !written) how = ReceiveEnd::SET_ASIDE;
  if (how == ReceiveEnd::DISCARD || on_disk == 0) {
    file_delete(part);
    how = ReceiveEnd::DISCARD;
  } else if (how == ReceiveEnd::KEEP) {
    std::string error;
    if (keep_file_as(part, path, &error) != SAVE_OK) {
      link.failure = "The received data could not take the name " + path +
                     (error.empty() ? std::string() : ": " + error) + ".";
      how = ReceiveEnd::SET_ASIDE;
    }
  }
  link.last_receive_set_aside = how == ReceiveEnd::SET_ASIDE;
  link.last_bytes_received = how == ReceiveEnd::DISCARD ? 0 : on_disk;
  link.last_received_file = how == ReceiveEnd::SET_ASIDE ? part : path;
  link.idle_line.clear();
  link.idle_shown = false;
  return link.last_bytes_received;
}

std::string set_aside_words() {
  const SerialLink& link = g_serial_link;
  return format_thousands(link.last_bytes_received) + " bytes received are kept in\n" +
         link.last_received_file + "\n" + link.receive_path + "\nwas left as it was.";
}

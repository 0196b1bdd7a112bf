#include "platform/instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>

namespace {

// A name in the abstract socket namespace: it belongs to the socket bound to it and goes with
// the socket, so a claim ends with the program however it ends, and leaves no file behind.
struct InstanceClaim {
  int socket_fd = -1;
  int number = 0;
};
InstanceClaim g_instance;

bool bind_name(int fd, const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A leading NUL puts the name in the abstract namespace.
  const size_t length = std::min(name.size(), sizeof address.sun_path - 2);
  std::memcpy(address.sun_path + 1, name.data(), length);
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0;
}

}  // namespace

int claim_instance_number(const std::string& key, int most) {
  if (g_instance.number > 0) return g_instance.number;
  // The key may be long (a folder's path): its hash keeps the name short.
  const std::string base = "brenvik-" + std::to_string(std::hash<std::string>{}(key)) + "-";
  for (int n = 1; n <= most; ++n) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    if (bind_name(fd, base + std::to_string(n))) {
      g_instance.socket_fd = fd;
      g_instance.number = n;
      return n;
    }
    ::close(fd);
  }
  return 0;
}

void release_instance_number() {
  if (g_instance.socket_fd >= 0) ::close(g_instance.socket_fd);
  g_instance = InstanceClaim{};
}

// The IPC connection: a non-blocking Unix socket, messages framed and
// unframed here, what they mean left to the caller.
#include "platform/wayland/sway_ipc.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char kMagic[] = "i3-ipc";
const size_t kMagicSize = 6;
const size_t kHeaderSize = kMagicSize + 8;
// A tree with hundreds of windows is well under this; more is not sway.
const uint32_t kLargestPayload = 64u << 20;

}  // namespace

bool connectSwayIpc(SwayIpc* ipc, const char* path) {
  ipc->fd = -1;
  ipc->input.clear();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (!path || !*path || std::strlen(path) >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, path);
  // Non-blocking from the start: a listener too busy to take us is no sway
  // to wait for.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return false;
  }
  ipc->fd = fd;
  return true;
}

bool sendSwayMessage(SwayIpc* ipc, uint32_t type, const std::string& payload) {
  if (ipc->fd < 0) return false;
  std::string message(kMagic, kMagicSize);
  uint32_t length = static_cast<uint32_t>(payload.size());
  message.append(reinterpret_cast<const char*>(&length), 4);
  message.append(reinterpret_cast<const char*>(&type), 4);
  message += payload;
  size_t sent = 0;
  while (sent < message.size()) {
    ssize_t wrote = send(ipc->fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (wrote > 0) {
      sent += static_cast<size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      // A request is a few bytes: a socket too full for one is a stuck peer.
      return false;
    }
  }
  return true;
}

bool readSwayIpc(SwayIpc* ipc) {
  if (ipc->fd < 0) return false;
  char chunk[16384];
  for (;;) {
    ssize_t got = recv(ipc->fd, chunk, sizeof chunk, 0);
    if (got > 0) {
      ipc->input.append(chunk, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;  // closed, or an error
  }
  if (ipc->input.size() >= kMagicSize && ipc->input.compare(0, kMagicSize, kMagic) != 0) return false;
  if (ipc->input.size() >= kHeaderSize) {
    uint32_t length = 0;
    std::memcpy(&length, ipc->input.data() + kMagicSize, 4);
    if (length > kLargestPayload) return false;
  }
  return true;
}

bool nextSwayMessage(SwayIpc* ipc, SwayMessage* message) {
  if (ipc->input.size() < kHeaderSize || ipc->input.compare(0, kMagicSize, kMagic) != 0) return false;
  uint32_t length = 0;
  std::memcpy(&length, ipc->input.data() + kMagicSize, 4);
  std::memcpy(&message->type, ipc->input.data() + kMagicSize + 4, 4);
  if (length > kLargestPayload || ipc->input.size() < kHeaderSize + length) return false;
  message->payload.assign(ipc->input, kHeaderSize, length);
  ipc->input.erase(0, kHeaderSize + length);
  return true;
}

void closeSwayIpc(SwayIpc* ipc) {
  if (ipc->fd >= 0) close(ipc->fd);
  ipc->fd = -1;
  ipc->input.clear();
}

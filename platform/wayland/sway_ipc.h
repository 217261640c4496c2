// A connection to sway's IPC socket (SWAYSOCK), in i3's framing: "i3-ipc",
// the payload's length and the message type (native byte order), then the
// payload. Never blocks: the host's loop polls its fd.
#pragma once

#include <cstdint>
#include <string>

const uint32_t kSwayGetTree = 4;
const uint32_t kSwaySubscribe = 2;
/// Events have this bit set in their type.
const uint32_t kSwayEvent = 0x80000000u;

struct SwayIpc {
  int fd;             // -1 when not connected
  std::string input;  // read, not yet taken as messages
};

struct SwayMessage {
  uint32_t type;
  std::string payload;
};

/// Connects to the socket at `path`; false (and fd -1) when it cannot.
bool connectSwayIpc(SwayIpc* ipc, const char* path);
/// Sends one message; false when the connection is gone.
bool sendSwayMessage(SwayIpc* ipc, uint32_t type, const std::string& payload);
/// Reads whatever has come; false once the connection is gone or sent
/// something that is not i3's framing.
bool readSwayIpc(SwayIpc* ipc);
/// Takes the first whole message read, if one is there.
bool nextSwayMessage(SwayIpc* ipc, SwayMessage* message);
void closeSwayIpc(SwayIpc* ipc);

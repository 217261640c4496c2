// Whether windows cover an output, read from trees shaped as sway sends
// them, and the IPC framing over a socket pair: split, joined and bad.
#include <gtest/gtest.h>

#include "platform/wayland/covered_outputs.h"
#include "platform/wayland/sway_ipc.h"

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string rect(int x, int y, int width, int height) {
  return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
         ", \"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) + "}";
}

// A window: its content's rect and, as sway gives it, its title bar's
// height in deco_rect (relative to the parent, so only the height counts).
std::string window(int x, int y, int width, int height, int title = 0) {
  // A title of 25 over content at y 48 describes a window that starts at 48 - 25 = 23, the
  // workspace's own top edge. With no title, deco_rect is all zeros and the window is just its
  // content.
  return "{\"type\": \"con\", \"name\": \"w\", \"rect\": " + rect(x, y, width, height) +
         ", \"deco_rect\": " + rect(0, 0, title ? width : 0, title) + ", \"nodes\": []}";
}

// Both lists are JSON text made by window(), joined with commas by the caller when there are
// several; an empty string gives an empty list.
std::string workspace(const std::string& name, const std::string& tiled,
                      const std::string& floating = "") {
  // 640x480, less a 23-pixel bar at the top, as the shipped config has it.
  return "{\"type\": \"workspace\", \"name\": \"" + name + "\", \"rect\": " + rect(0, 23, 640, 457) +
         ", \"nodes\": [" + tiled + "], \"floating_nodes\": [" + floating + "]}";
}

// `current` names the workspace on show, which need not be the first in `workspaces`; the
// hidden-workspace cases rely on that.
std::string tree(const std::string& workspaces, const std::string& current = "1",
                 const std::string& output = "HEADLESS-1") {
  // The `__i3` output comes first with no workspaces and no current_workspace, so the lookup has
  // to go by name and cope with an output that lacks those fields.
  return "{\"type\": \"root\", \"nodes\": [{\"type\": \"output\", \"name\": \"__i3\", \"nodes\": "
         "[]}, {\"type\": \"output\", \"name\": \"" + output + "\", \"current_workspace\": \"" +
         current + "\", \"rect\": " + rect(0, 0, 640, 480) + ", \"nodes\": [" + workspaces + "]}]}";
}

TEST(CoveredOutputs, WindowsCoverTheShownWorkspaceOrNot) {
  // Content from 48 to 480 plus the 25-pixel title fills 23 to 480, the whole workspace rect from
  // side to side.
  const std::string full = window(0, 48, 640, 432, 25);  // as sway tiles one window
  // Without its title the same window leaves rows 23 to 48 bare, and the pair with a gap, 0 to 310
  // and 330 to 640, leaves 20 columns bare. Input that can't be read counts as not covered.
  const struct {
    const char* what;
    std::string tree;
    bool covered;
  } cases[] = {
      {"one tiled window, its title bar included", tree(workspace("1", full)), true},
      {"the content alone leaves the title's strip", tree(workspace("1", window(0, 48, 640, 432))),
       false},
      {"two tiled side by side", tree(workspace("1", window(0, 48, 320, 432, 25) + "," +
                                                         window(320, 48, 320, 432, 25))),
       true},
      {"two with a gap between", tree(workspace("1", window(0, 48, 310, 432, 25) + "," +
                                                         window(330, 48, 310, 432, 25))),
       false},
      {"a floating window over half", tree(workspace("1", "", window(0, 48, 320, 432, 25))), false},
      {"a floating window over all of it", tree(workspace("1", "", window(0, 23, 640, 457))), true},
      {"a floating half beside a floating half",
       tree(workspace("1", "", window(0, 23, 320, 457) + "," + window(320, 23, 320, 457))), true},
      {"an empty workspace", tree(workspace("1", "")), false},
      {"the windows are on a hidden workspace",
       tree(workspace("1", "") + "," + workspace("2", full), "1"), false},
      {"switched to the workspace with them",
       tree(workspace("1", "") + "," + workspace("2", full), "2"), true},
      {"another output's", tree(workspace("1", full), "1", "HEADLESS-2"), false},
      {"not JSON", "{\"type\": \"root\", \"nodes\": [", false},
      {"nothing", "", false},
      {"rects of the wrong type",
       "{\"nodes\": [{\"type\": \"output\", \"name\": \"HEADLESS-1\", \"current_workspace\": \"1\", "
       "\"nodes\": [{\"type\": \"workspace\", \"name\": \"1\", \"rect\": \"wide\", \"nodes\": [7]}]}]}",
       false},
      {"nodes not a list",
       "{\"nodes\": {\"type\": \"output\"}}", false},
  };
  // The question is about HEADLESS-1 throughout, so a full workspace on HEADLESS-2 must answer
  // false.
  for (const auto& c : cases) EXPECT_EQ(outputCovered(c.tree, "HEADLESS-1"), c.covered) << c.what;
}

// The header is 6 bytes of magic, then the payload's length and the type as 32-bit numbers in the
// machine's own byte order: 14 bytes that the length doesn't count.
std::string framed(uint32_t type, const std::string& payload) {
  std::string message = "i3-ipc";
  uint32_t length = static_cast<uint32_t>(payload.size());
  message.append(reinterpret_cast<const char*>(&length), 4);
  message.append(reinterpret_cast<const char*>(&type), 4);
  return message + payload;
}

TEST(SwayIpc, MessagesAreTakenWholeHoweverTheyArriveAndBadFramingEndsIt) {
  int ends[2];
  // Both ends are non-blocking, so a read with nothing waiting returns at once instead of hanging
  // the test.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
  SwayIpc ipc{ends[0], ""};
  // What we send is framed as sway reads it.
  ASSERT_TRUE(sendSwayMessage(&ipc, kSwayGetTree, ""));
  char sent[64] = {0};
  // An empty payload leaves just the header: 6 + 4 + 4 = 14 bytes.
  ASSERT_EQ(read(ends[1], sent, sizeof sent), 14);
  EXPECT_EQ(std::string(sent, 14), framed(kSwayGetTree, ""));

  // Two messages, the second in three pieces.
  std::string both = framed(kSwaySubscribe, "{\"success\": true}") +
                     framed(kSwayEvent | 3, "{\"change\": \"new\"}");
  // The second message is 14 + 17 = 31 bytes. The first write stops 14 bytes short of its end, so
  // its header and 3 payload bytes arrive with the first message; 5 more follow, then the last 9.
  size_t cut = both.size() - 9;
  ASSERT_EQ(write(ends[1], both.data(), cut - 5), static_cast<ssize_t>(cut - 5));
  SwayMessage message;
  ASSERT_TRUE(readSwayIpc(&ipc));
  ASSERT_TRUE(nextSwayMessage(&ipc, &message));
  EXPECT_EQ(message.type, kSwaySubscribe);
  EXPECT_EQ(message.payload, "{\"success\": true}");
  // A false answer must leave the partial bytes buffered, since the later reads add to them.
  EXPECT_FALSE(nextSwayMessage(&ipc, &message)) << "half a message taken";
  ASSERT_EQ(write(ends[1], both.data() + cut - 5, 5), 5);
  ASSERT_TRUE(readSwayIpc(&ipc));
  EXPECT_FALSE(nextSwayMessage(&ipc, &message));
  ASSERT_EQ(write(ends[1], both.data() + cut, 9), 9);
  ASSERT_TRUE(readSwayIpc(&ipc));
  ASSERT_TRUE(nextSwayMessage(&ipc, &message));
  EXPECT_EQ(message.type, kSwayEvent | 3);
  EXPECT_EQ(message.payload, "{\"change\": \"new\"}");
  EXPECT_FALSE(nextSwayMessage(&ipc, &message));

  // Not i3's framing, or a length no tree has: the connection is given up.
  ASSERT_EQ(write(ends[1], "HTTP/1.1 200", 12), 12);
  // Twelve bytes are fewer than a header, yet the read must already fail: wrong magic isn't waited
  // on until 14 bytes are there.
  EXPECT_FALSE(readSwayIpc(&ipc));
  // Empties the buffer so that the next message starts on a header and can fail for its length
  // alone.
  ipc.input.clear();
  std::string huge = framed(kSwayGetTree, "");
  uint32_t length = 0xfffffff0u;
  // The length field sits right after the 6-byte magic, an unaligned offset, hence memcpy.
  std::memcpy(&huge[6], &length, 4);
  ASSERT_EQ(write(ends[1], huge.data(), huge.size()), static_cast<ssize_t>(huge.size()));
  EXPECT_FALSE(readSwayIpc(&ipc));
  // A closed peer is the end too.
  ipc.input.clear();
  close(ends[1]);
  EXPECT_FALSE(readSwayIpc(&ipc));
  closeSwayIpc(&ipc);
  EXPECT_EQ(ipc.fd, -1);
}

}  // namespace

// outputCovered: the visible workspace's windows (tiled ones at the top of
// its layout, floating ones) as rectangles, and whether together they leave
// any of the workspace's rectangle free.
#include "platform/wayland/covered_outputs.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using Json = nlohmann::json;

struct Box {
  long x, y, width, height;
};

// A number member, 0 when missing or not a number: the tree is another
// program's, and nothing here may throw on it.
long number(const Json& object, const char* key) {
  if (!object.is_object()) return 0;
  auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return 0;
  return found->get<long>();
}

std::string text(const Json& object, const char* key) {
  if (!object.is_object()) return "";
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

const Json& member(const Json& object, const char* key) {
  static const Json none;
  if (!object.is_object()) return none;
  auto found = object.find(key);
  return found != object.end() ? *found : none;
}

Box boxOf(const Json& rect) {
  return Box{number(rect, "x"), number(rect, "y"), number(rect, "width"), number(rect, "height")};
}

// A window's box with its title bar, which sway draws just above the
// content (its deco_rect has the bar's height).
Box windowBox(const Json& node) {
  Box box = boxOf(member(node, "rect"));
  long title = std::max(0L, number(member(node, "deco_rect"), "height"));
  return Box{box.x, box.y - title, box.width, box.height + title};
}

bool inside(const Box& box, double x, double y) {
  return x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
}

// Whether the boxes together cover `area`: cut it at every edge inside it
// and look at the middle of each cell.
bool coveredBy(const Box& area, const std::vector<Box>& boxes) {
  if (area.width <= 0 || area.height <= 0) return false;
  std::vector<long> xs = {area.x, area.x + area.width}, ys = {area.y, area.y + area.height};
  for (const Box& box : boxes) {
    for (long x : {box.x, box.x + box.width})
      if (x > area.x && x < area.x + area.width) xs.push_back(x);
    for (long y : {box.y, box.y + box.height})
      if (y > area.y && y < area.y + area.height) ys.push_back(y);
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    if (xs[i] == xs[i + 1]) continue;
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
      if (ys[j] == ys[j + 1]) continue;
      double x = (xs[i] + xs[i + 1]) / 2.0, y = (ys[j] + ys[j + 1]) / 2.0;
      if (std::none_of(boxes.begin(), boxes.end(),
                       [&](const Box& box) { return inside(box, x, y); }))
        return false;
    }
  }
  return true;
}

bool workspaceCovered(const Json& workspace) {
  std::vector<Box> boxes;
  for (const char* list : {"nodes", "floating_nodes"}) {
    const Json& nodes = member(workspace, list);
    if (!nodes.is_array()) continue;
    for (const Json& node : nodes) boxes.push_back(windowBox(node));
  }
  return coveredBy(boxOf(member(workspace, "rect")), boxes);
}

}  // namespace

bool outputCovered(const std::string& tree, const std::string& outputName) {
  Json root = Json::parse(tree, nullptr, false);
  const Json& outputs = member(root, "nodes");
  if (!outputs.is_array()) return false;
  for (const Json& output : outputs) {
    if (text(output, "type") != "output" || text(output, "name") != outputName) continue;
    std::string shown = text(output, "current_workspace");
    const Json& workspaces = member(output, "nodes");
    if (!workspaces.is_array()) return false;
    for (const Json& workspace : workspaces)
      if (text(workspace, "type") == "workspace" && text(workspace, "name") == shown)
        return workspaceCovered(workspace);
    return false;
  }
  return false;
}

namespace {

void askForTree(CoverWatch* watch) {
  watch->stale = false;
  watch->treeAsked = sendSwayMessage(&watch->ipc, kSwayGetTree, "");
  if (!watch->treeAsked) endCoverWatch(watch);
}

bool succeeded(const std::string& reply) {
  Json answer = Json::parse(reply, nullptr, false);
  const Json& success = member(answer, "success");
  return success.is_boolean() && success.get<bool>();
}

}  // namespace

void startCoverWatch(CoverWatch* watch, const char* outputName) {
  *watch = CoverWatch{SwayIpc{-1, ""}, outputName ? outputName : "", false, false, false};
  const char* socket = std::getenv("SWAYSOCK");
  if (watch->output.empty() || !connectSwayIpc(&watch->ipc, socket)) return;
  // The answers come in order: the subscription's, then the tree's.
  if (!sendSwayMessage(&watch->ipc, kSwaySubscribe, "[\"window\",\"workspace\"]")) {
    endCoverWatch(watch);
    return;
  }
  askForTree(watch);
}

int coverWatchFd(const CoverWatch* watch) { return watch->ipc.fd; }

void followCoverWatch(CoverWatch* watch) {
  if (!readSwayIpc(&watch->ipc)) {
    endCoverWatch(watch);
    return;
  }
  SwayMessage message;
  while (watch->ipc.fd >= 0 && nextSwayMessage(&watch->ipc, &message)) {
    if (message.type & kSwayEvent) {
      if (watch->treeAsked)
        watch->stale = true;
      else
        askForTree(watch);
    } else if (message.type == kSwaySubscribe) {
      // Without the events the answer would go stale: stop asking.
      if (!succeeded(message.payload)) endCoverWatch(watch);
    } else if (message.type == kSwayGetTree) {
      watch->covered = outputCovered(message.payload, watch->output);
      watch->treeAsked = false;
      if (watch->stale) askForTree(watch);
    }
  }
}

void endCoverWatch(CoverWatch* watch) {
  closeSwayIpc(&watch->ipc);
  watch->covered = false;
  watch->treeAsked = false;
  watch->stale = false;
}

namespace {

int watchFd(const void* data) { return coverWatchFd(static_cast<const CoverWatch*>(data)); }

PauseReport followWatch(void* data) {
  CoverWatch* watch = static_cast<CoverWatch*>(data);
  // Reading never blocks: a look with nothing come changes nothing.
  if (watch->ipc.fd >= 0) followCoverWatch(watch);
  return PauseReport{watch->covered, false};
}

}  // namespace

PauseSource coverPauseSource(CoverWatch* watch) {
  return PauseSource{watch, watchFd, followWatch, kHiddenCovered};
}

// Whether windows cover an output, from sway's layout tree (its IPC's
// GET_TREE answer), and the watch that keeps asking as windows and
// workspaces change: the wallpaper pauses while they cover its output.
#pragma once

#include "platform/non_windows/pause_sources.h"
#include "platform/wayland/sway_ipc.h"

#include <string>

/// Whether the windows of the workspace shown on output `outputName` fill
/// that workspace's area (the output less what bars keep for themselves),
/// their title bars included. A tree that cannot be read, or an output not
/// in it, is not covered.
bool outputCovered(const std::string& tree, const std::string& outputName);

/// One output's watch over sway's IPC: told of every window and workspace
/// change, it asks for the tree again (one question at a time) and keeps
/// `covered` up to date.
struct CoverWatch {
  SwayIpc ipc;  // fd -1: no sway to ask, so never covered
  std::string output;
  bool covered;
  bool treeAsked;  // a GET_TREE is on its way
  bool stale;      // something changed since it was asked
};

/// Starts watching output `outputName` on the sway at SWAYSOCK; without one
/// (another compositor, or no name) it watches nothing.
void startCoverWatch(CoverWatch* watch, const char* outputName);
/// The fd to poll for reading, or -1.
int coverWatchFd(const CoverWatch* watch);
/// Takes in what sway sent. A connection that goes or fails ends the
/// watch, and the output counts as seen again.
void followCoverWatch(CoverWatch* watch);
void endCoverWatch(CoverWatch* watch);
/// The watch in the host's pause sources, under kHiddenCovered.
PauseSource coverPauseSource(CoverWatch* watch);

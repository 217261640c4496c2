// --sequence DIR: every frame as DIR/frame_00001.png, ... Frames are kept in
// a folder of their own inside DIR (frames.partial-XXXXXX) until the run has
// written everything, then renamed into DIR; a run that fails or is stopped
// removes them, and DIR too when the run made it, so old frames stay as
// they were and nothing of the run is left.
#pragma once

#include "platform/headless/output_file.h"

#include <string>

struct FrameSequence {
  std::string dir;          // as given
  std::string stagingPath;  // the folder the frames wait in, once made
  int dirFd = -1;
  int stagingFd = -1;
  bool madeDir = false;     // DIR did not exist before this run
  long frames = 0;          // frames written into the staging folder
};

/// Whether `dir` can take frames: an existing writable directory, or a
/// missing one whose parent is. Creates nothing. False with a reason.
bool checkSequenceDir(const std::string& dir, std::string* why);
/// Writes frame number `frame` (the next one) into the staging folder,
/// making DIR and the staging folder with the first.
WriteEnd writeSequenceFrame(FrameSequence* sequence, long frame, const OutputContent& content,
                            std::string* why);
/// Renames every written frame into DIR, each keeping the mode of the frame
/// it replaces. False with a reason.
bool putFramesInPlace(FrameSequence* sequence, std::string* why);
/// Removes what was not put in place: the staging folder and its frames,
/// and DIR if this run made it and nothing went into it.
void discardFrames(FrameSequence* sequence);

// --sequence DIR: every frame as DIR/frame_00001.png, ... Frames are kept in
// a folder of their own inside DIR (frames.partial-XXXXXX) until the run has
// written everything, then renamed into DIR, the frames they replace moved
// aside first (frames.old-XXXXXX) so that a failure part way puts them all
// back. A run that fails or is stopped removes its frames, and DIR too when
// the run made it, so old frames stay as they were and nothing is left.
#pragma once

#include "platform/headless/output_record.h"

#include <string>

struct FrameSequence {
  std::string dir;          // as given
  std::string stagingPath;  // the folder the frames wait in, once made
  int dirFd = -1;
  int stagingFd = -1;
  bool madeDir = false;     // DIR did not exist before this run
  long frames = 0;          // frames written into the staging folder
  std::string asidePath;    // the folder old frames wait in while new ones go in
  int asideFd = -1;
  long reached = 0;         // frames whose old one may be aside
  long placed = 0;          // frames put into DIR
};

/// Whether `dir` can take frames: an existing writable directory, or a
/// missing one whose parent is. Creates nothing. False with a reason.
bool checkSequenceDir(const std::string& dir, std::string* why);
/// Writes frame number `frame` (the next one) into the staging folder,
/// making DIR and the staging folder with the first.
WriteEnd writeSequenceFrame(FrameSequence* sequence, long frame, const OutputContent& content,
                            std::string* why);
/// Makes the folder old frames wait in while new ones go in (once there
/// are frames), so that a record of the moves can name it.
bool makeAsideFolder(FrameSequence* sequence, std::string* why);
/// Renames every written frame into DIR, each keeping the mode of the frame
/// it replaces, which is kept aside. False with a reason, and then every old
/// frame is back in place (a directory where a frame goes is a failure).
bool putFramesInPlace(FrameSequence* sequence, std::string* why);
/// Undoes putFramesInPlace: the new frames go back to wait, the old ones
/// back into DIR.
void takeBackFrames(FrameSequence* sequence);
/// Removes the old frames kept aside: the run is done.
void dropOldFrames(FrameSequence* sequence);
/// Removes what was not put in place: the staging folder and its frames,
/// and DIR if this run made it and nothing went into it.
void discardFrames(FrameSequence* sequence);
/// What a run killed during its moves left in the folder `dirFd`: its
/// staging and aside folders (names inside it) and its `frames` frames.
/// Finished: the new frames stay, the old ones go; undone: the new frames
/// go, the old ones come back. Either way both folders go.
void settleKilledFrames(int dirFd, const std::string& staging, const std::string& aside, long frames,
                        bool finish);

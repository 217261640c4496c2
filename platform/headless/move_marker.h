// The record a --sequence run keeps in DIR while it puts its files in place,
// so that a run killed there (SIGKILL, a crash, the power button) leaves
// nothing the next run into DIR cannot put right. DIR/.wisps-moves is
// written before the first move and names everything the moves touch: the
// frames' staging and aside folders, and each file's temporary, kept and
// final names. Once every file is in place and the run's line is out, it is
// renamed DIR/.wisps-moves-done. The next run finds one or the other: the
// first undoes the moves (the old frames and files back), the second
// finishes them (the old ones dropped).
#pragma once

#include "platform/headless/frame_sequence.h"
#include "platform/headless/output_record.h"

#include <string>

/// Writes DIR/.wisps-moves before the moves (nothing when the run has no
/// frames). False with a reason: nothing has moved.
bool recordMoves(const FrameSequence& sequence, const OutputFile* const* files, int count,
                 std::string* why);
/// Every file is in place and the run is done: the record says finish.
void commitMoves(const FrameSequence& sequence);
/// The run's moves are over, done or taken back: the record goes.
void forgetMoves(const FrameSequence& sequence);
/// Puts right what a killed run left in `dir`, saying in one line which
/// way; nothing when no run was killed there.
void settleKilledMoves(const std::string& dir);

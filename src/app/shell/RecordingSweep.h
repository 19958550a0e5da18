#pragma once

#include "speech/TemporaryAudioFiles.h"

#include <string_view>

namespace vantrel {

// Removes the recordings and transcription slices in Vantrel's private temporary folder. Run at
// launch (what a crashed run left) and at quit, after capture stopped. The folder is this user's
// own, so nothing of anyone else is touched; but another Vantrel process of the same user (the
// command-line tool, a restart, an instance of another settings folder) may be using some of them:
// those stay, as does one a history entry points to for its first hour (see
// TemporaryAudioFiles::removeUnowned).
struct RecordingSweep {
    // The number of files removed; logged with `when` when it is not zero.
    static int removeAll(std::string_view when, const TemporaryAudioFiles::ReferencedPaths& referenced);
};

}  // namespace vantrel

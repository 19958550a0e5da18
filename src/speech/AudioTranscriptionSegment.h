#pragma once

#include <string>
#include <vector>

namespace vantrel {

// One piece of a recording to transcribe on its own.
struct AudioTranscriptionSegment {
    double startTime = 0;  // seconds into the recording
    double duration = 0;   // seconds
    std::string label;     // "full", "prefix" or "chunk_N"

    bool operator==(const AudioTranscriptionSegment&) const = default;
};

// How a recording of `duration` seconds is cut: up to 8 s in one piece; longer ones into a 6 s
// prefix and 12 s chunks from 4 s on, every 10 s, so that neighbours overlap by 2 s and no piece
// asks the recognizer for more than 12 s.
std::vector<AudioTranscriptionSegment> makeTranscriptionPlan(double duration);

// How a recording is cut for a recognizer that hears up to `longest` seconds as one utterance:
// whole when it fits, otherwise into pieces of that length overlapping by a quarter of it (10 s at
// most), wide enough that a pause both pieces heard lies inside to join them at.
std::vector<AudioTranscriptionSegment> makeWholeUtterancePlan(double duration, double longest);

}  // namespace vantrel

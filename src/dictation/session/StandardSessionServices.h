#pragma once

#include "dictation/session/DictationService.h"

#include <functional>
#include <memory>

namespace vantrel {

class AppState;
class AudioService;
class ClipboardService;
class HistoryService;
class TranscriptionService;

// The session's interfaces over the real services: streaming and file recognition, capture, the
// clipboard paste, the history archive. The overlay, preview, cues and models keep their
// do-nothing forms until their own services plug in.
namespace StandardSessionServices {

std::shared_ptr<session::SpeechSession> speech(std::shared_ptr<TranscriptionService> transcription);
std::shared_ptr<session::Capture> capture(std::shared_ptr<AudioService> audio);
// Pastes through `clipboard` (the process's service when none) with the clipboard handling that
// `handling` reads (the application state's setting when none).
std::shared_ptr<session::Paster> clipboardPaster(std::shared_ptr<ClipboardService> clipboard = nullptr,
                                                 std::function<ClipboardHandling()> handling = nullptr);
std::shared_ptr<session::HistorySink> history(HistoryService& store, AppState& state);
std::shared_ptr<session::RewriteMemory> rewriteMemory();

// Everything above plus the smart context, field detection, learned corrections and chimes.
DictationService::Dependencies dependencies(std::shared_ptr<TranscriptionService> transcription,
                                            std::shared_ptr<AudioService> audio, HistoryService& store,
                                            AppState& state);

}  // namespace StandardSessionServices
}  // namespace vantrel

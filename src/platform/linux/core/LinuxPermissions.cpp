/*
 * Answers permission questions by probing what is present rather than by asking the user. The
 * constructor takes the probes as callables, and the static functions further down are their
 * defaults. Those look up Platform::current() each time they run, so an instance can be built
 * before the recognizer, audio engine or accessibility service is installed. Only a positive
 * accessibility answer is remembered.
 */
#include "platform/linux/core/LinuxPermissions.h"

#include "platform/Accessibility.h"
#include "platform/AudioEngine.h"
#include "platform/Platform.h"
#include "platform/SpeechRecognizer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vantrel::platform {
namespace {

// The X server going during the question: Xlib's default would end the process from this thread
// at once, before the application could say why; the answer is "no" instead.
void answerNo(Display* display, void*) { XUnlockDisplay(display); }

}  // namespace

LinuxPermissions::LinuxPermissions(Probe speechModelInstalled, Probe accessibilityProbe, Probe audioInputProbe,
                                   Reason speechModelProblem)
    : speechModelInstalled_(std::move(speechModelInstalled)),
      accessibilityProbe_(std::move(accessibilityProbe)),
      audioInputProbe_(std::move(audioInputProbe)),
      speechModelProblem_(std::move(speechModelProblem)) {}

PermissionStatus LinuxPermissions::speechRecognitionStatus() const {
    return speechModelInstalled_ && speechModelInstalled_() ? PermissionStatus::Authorized : PermissionStatus::Denied;
}

// The status is probed first, so a reason is asked for only when the model is missing. Without a
// reason callable, or when it returns an empty text, the message names the package to install.
std::string LinuxPermissions::speechRecognitionProblem() const {
    if (speechRecognitionStatus() == PermissionStatus::Authorized) return {};
    const auto problem = speechModelProblem_ ? speechModelProblem_() : std::string();
    return problem.empty() ? std::string("The speech model is not installed (") + kSpeechModelPackage + ")" : problem;
}

bool LinuxPermissions::isAccessibilityTrusted(bool) const {
    if (trusted_) return true;
    // Two threads may both find the flag unset and probe together. That is harmless, because the
    // flag only goes from false to true.
    if (accessibilityProbe_ && accessibilityProbe_()) trusted_ = true;
    return trusted_;
}

bool LinuxPermissions::installedRecognizerHasModel() {
    const auto recognizer = Platform::current().speechRecognizer;
    if (!recognizer) return false;
    auto locale = recognizer->recognizer(recognizer->systemLocaleIdentifier());
    if (!locale) locale = recognizer->recognizer("en-US");
    return locale && locale->isAvailable();
}

std::string LinuxPermissions::installedRecognizerModelProblem() {
    const auto recognizer = Platform::current().speechRecognizer;
    if (!recognizer) return "No speech recognizer is installed";
    // Same lookup order as in installedRecognizerHasModel(), so the reason comes from the
    // recognizer whose availability was tested. Change both together.
    auto locale = recognizer->recognizer(recognizer->systemLocaleIdentifier());
    if (!locale) locale = recognizer->recognizer("en-US");
    return locale ? locale->unavailableReason() : std::string("No speech recognizer for US English is installed");
}

bool LinuxPermissions::installedAudioEngineHasInput() {
    const auto audio = Platform::current().audioEngine;
    const auto engine = audio ? audio->makeCaptureEngine() : nullptr;
    const auto node = engine ? engine->inputNode() : nullptr;
    if (!node) return false;
    const AudioFormat format = node->outputFormat();
    // An input node alone is not enough: a zero rate or channel count also means no input.
    return format.sampleRate > 0 && format.channelCount > 0;
}

bool LinuxPermissions::hasX11InputSynthesis() {
    // The desktop services ask it over a connection whose loss, even while it opens, ends the
    // process in the application's order.
    if (const auto accessibility = Platform::current().accessibility) return accessibility->isProcessTrusted();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    // The handler belongs to one connection, so it can only be set once the display is open.
    XSetIOErrorExitHandler(display, answerNo, nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool available = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
    XCloseDisplay(display);
    return available;
}

}  // namespace vantrel::platform

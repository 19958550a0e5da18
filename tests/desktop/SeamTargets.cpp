/*
 * Gives desktop tests plain text checks and two outside programs to dictate against, a Tk
 * clipboard owner and an xterm. Both classes start their program in the constructor and end it
 * with SIGTERM in the destructor, keeping scripts and output in the caller's folder. What a
 * program received or read comes back through files there, so two objects of one class sharing a
 * folder would overwrite each other's.
 */
#include "SeamTargets.h"

#include "platform/Ascii.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

namespace vantrel::desktop {

void writeAll(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::size_t count(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    // The search resumes one character on, so overlapping matches count: "aa" occurs twice in
    // "aaa".
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

std::string lower(const std::string& s) { return vantrel::platform::asciiLowercased(s); }

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(lower(text));
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

std::string sentenceJoins(const std::string& text) {
    std::string joins;
    // A full stop that is the last character is skipped: "One. Two.Three." gives "spaced, glued".
    for (auto at = text.find('.'); at != std::string::npos && at + 1 < text.size(); at = text.find('.', at + 1)) {
        const auto isLetter = [&](std::size_t i) {
            return i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]));
        };
        const char* join = isLetter(at + 1) ? "glued" : text[at + 1] == ' ' && isLetter(at + 2) ? "spaced" : "other";
        joins += (joins.empty() ? "" : ", ") + std::string(join);
    }
    return joins;
}

std::string wordOnlyIn(const std::string& heard, const std::string& other) {
    const auto theirs = wordsOf(other);
    std::string longest;
    // Punctuation stays attached, so "today." and "today" differ; among equally long words the
    // first wins, and with none left the result is empty.
    for (const auto& word : wordsOf(heard))
        if (word.size() > longest.size() && std::find(theirs.begin(), theirs.end(), word) == theirs.end())
            longest = word;
    return longest;
}

ClipboardOwner::ClipboardOwner(const fs::path& folder, const std::string& text) {
    const auto script = folder / "clipboard-owner.tcl";
    // The text travels as an argument, so Tcl never parses it, and "--" keeps a leading dash from
    // being taken as an option.
    writeAll(script, "wm withdraw .\nclipboard clear\nclipboard append -- [lindex $argv 0]\n");
    process_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{"/usr/bin/wish", script.string(), text},
                                                   std::vector<std::string>{}, folder / "clipboard-owner.txt");
    // wish takes its time to start on a loaded machine: the owner is there once it answers.
    eventually(Seconds{20}, [&] { return read(folder) == text; });
}

ClipboardOwner::~ClipboardOwner() { process_->stop(SIGTERM, Seconds{5}); }

std::string ClipboardOwner::read(const fs::path& folder) {
    const auto script = folder / "clipboard-reader.tcl";
    writeAll(script, "wm withdraw .\nif {[catch {clipboard get} v]} {set v <none>}\nputs -nonewline $v\nexit\n");
    BackgroundProcess reader({"/usr/bin/wish", script.string()}, {}, folder / "clipboard-read.txt");
    reader.stop(0, Seconds{10});
    return readFile(folder / "clipboard-read.txt");
}

// The process id in the title lets activateWindow tell this window from another test run's.
XtermTarget::XtermTarget(const fs::path& folder)
    : file_(folder / "xterm-input.txt"), title_("Vantrel Xterm Target " + std::to_string(::getpid())) {
    writeAll(file_, "");
    process_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"/usr/bin/xterm", "-T", title_, "-e", "/bin/sh", "-c",
                                 "stty -icanon -echo; exec cat > '" + file_.string() + "'"},
        std::vector<std::string>{}, folder / "xterm-output.txt");
    activateWindow(title_, folder);
}

XtermTarget::~XtermTarget() { process_->stop(SIGTERM, Seconds{5}); }

}  // namespace vantrel::desktop

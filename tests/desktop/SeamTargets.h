#pragma once

// Other programs' windows the seams between a dictation and what comes next are tried against, and
// the small text checks those tests share.

#include "DesktopSession.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::desktop {

void writeAll(const fs::path& file, const std::string& text);
// How many times `needle` occurs in `haystack`.
std::size_t count(const std::string& haystack, const std::string& needle);
std::string lower(const std::string& s);
std::vector<std::string> wordsOf(const std::string& text);
// What follows each full stop inside the text (the last one ends it): "spaced" for one space and a
// letter, "glued" for a letter at once, "other" for anything else.
std::string sentenceJoins(const std::string& text);
// The word a text is told apart by: the longest one it was heard with that the other text was not.
std::string wordOnlyIn(const std::string& heard, const std::string& other);

// Another application's clipboard content, served for as long as the object lives (Tk owns it).
class ClipboardOwner {
public:
    ClipboardOwner(const fs::path& folder, const std::string& text);
    ~ClipboardOwner();

    // What the clipboard holds now, as a third application reads it.
    static std::string read(const fs::path& folder);

private:
    std::unique_ptr<BackgroundProcess> process_;
};

// xterm as a user starts it, running a program that writes what it is given to a file as it
// arrives (no line editing, no echo).
class XtermTarget {
public:
    explicit XtermTarget(const fs::path& folder);
    ~XtermTarget();
    std::string text() const { return readFile(file_); }
    int pid() const { return process_->pid(); }

private:
    fs::path file_;
    std::string title_;
    std::unique_ptr<BackgroundProcess> process_;
};

}  // namespace vantrel::desktop

#pragma once

#include <filesystem>

namespace vantrel::platform::desktop {

// Whether the process runs a terminal session: one of its children leads a session of its own on
// a pseudo-terminal, as the shell of a terminal emulator does (forkpty and the like). A program
// that only runs commands (through pipes, or on the terminal it was itself started from) has no
// such child, whatever its name. Read from `proc` (the process table, /proc).
bool runsTerminalSession(int pid, const std::filesystem::path& proc = "/proc");

// Whether the process shows its terminal through Konsole's part (the library Konsole's own window
// and the terminal panels of KDE applications are made of), as the files it maps say.
bool showsKonsolePart(int pid, const std::filesystem::path& proc = "/proc");

}  // namespace vantrel::platform::desktop

#pragma once

#include <optional>
#include <string>

namespace vantrel::platform {

// Standard output of a program whose output is its answer (a command-line tool, --help): a write
// that did not arrive (a full disk, a closed descriptor) must fail the program, not pass for an
// answer given.

// Puts /dev/null, opened the other way round, in place of each standard descriptor (0, 1, 2) the
// program was started without. A closed output otherwise hands its number to the next file the
// program opens, and the answer is written into that file; opened for reading, a write to it
// fails as the closed one would have ("Bad file descriptor"), and a read from the input likewise.
// Call first in main(); a program started from it inherits the same descriptors.
void holdClosedStandardDescriptors();

// Flushes standard output; why what was written there did not all arrive, or nothing when it did.
std::optional<std::string> standardOutputFailure();

// Drops what standard output still holds and forgets its failure, once the program has said on
// standard error what became of its answer: the status is then the program's own, and the exit
// writes nothing more.
void forgetStandardOutputFailure();

}  // namespace vantrel::platform

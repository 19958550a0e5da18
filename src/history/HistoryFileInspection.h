#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace vantrel {

// What a path holds, as far as the history archive is concerned, found without changing anything:
// nothing is made, written, moved or re-permissioned, no journal file is left beside a database,
// and a FIFO or a device is never opened.
struct HistoryFileInspection {
    enum class Kind {
        missing,
        notAFile,        // a link, folder, FIFO, device or socket
        notADatabase,    // a regular file SQLite cannot read: another kind of file, or a damaged one
        otherDatabase,   // an SQLite database without the archive's table: another program's
        empty,           // no bytes, or a database with nothing in it: a new archive may be made
        archive,         // the archive's table and only what Vantrel keeps beside it
        archiveAndMore,  // the archive's table beside tables or views that are not Vantrel's
        locked,          // another connection held it locked for longer than the wait allowed
        unknown,         // could not be looked at now (no permission, a read error)
        noSpace,         // could not be looked at until the disk has room for the files a reader needs
    };
    Kind kind = Kind::missing;
    // Why it is not an archive, in words for the log and the command line ("it is a directory").
    std::string reason;
};

// A lock another connection holds on the database (a writer setting it up, or recovering its log)
// is waited out for up to `lockWait`.
HistoryFileInspection inspectHistoryFile(const std::filesystem::path& file,
                                         std::chrono::milliseconds lockWait = std::chrono::milliseconds{0});

}  // namespace vantrel

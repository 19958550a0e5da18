#pragma once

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
        unknown,         // could not be looked at now (locked by another program, no permission)
        noSpace,         // could not be looked at until the disk has room for the files a reader needs
    };
    Kind kind = Kind::missing;
    // Why it is not an archive, in words for the log and the command line ("it is a directory").
    std::string reason;
};

HistoryFileInspection inspectHistoryFile(const std::filesystem::path& file);

}  // namespace vantrel

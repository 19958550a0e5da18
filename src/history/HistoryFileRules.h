#pragma once

namespace vantrel {

// What the archive may do to the file at its path.
struct HistoryFileRules {
    // Vantrel's own place (the default archive, a scratch archive of the command line): its
    // folders are made, and a damaged archive there (a file SQLite cannot read) is kept aside for
    // a fresh one. A path the user named is used only while it holds Vantrel's archive and nothing
    // of another program's, or nothing yet in a folder that exists; anything else there is
    // refused and left exactly as it was. Another program's database, a folder, a FIFO or a
    // device are refused in either place.
    bool ownPlace = true;
    // Reading only (a listing): nothing is made, written, moved or re-permissioned, wherever it is.
    bool readOnly = false;
};

}  // namespace vantrel

// vantrel-cli history: lists and adds entries of the history archive, as JSON lines.
#include "history/HistoryService.h"
#include "history/HistoryStore.h"
#include "history/HistoryTimestamp.h"
#include "platform/Platform.h"
#include "platform/linux/core/EventLoopMainQueue.h"
#include "platform/linux/core/LinuxPlatform.h"
#include "platform/linux/core/StandardOutput.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::cli {
namespace {

constexpr const char* kUsage =
    "usage: vantrel-cli history list [--search TEXT] [--provider ID] [--range all|today|week|month]\n"
    "                                [--limit N] [--db PATH]\n"
    "       vantrel-cli history add --original TEXT [--processed TEXT] [--provider ID] [--model TAG]\n"
    "                               [--db PATH]\n\n"
    "Lists the newest entries first (50 unless --limit says otherwise), one JSON object a line, or\n"
    "saves one entry and prints its id. Without --db the archive is $XDG_DATA_HOME/Vantrel/history.sqlite.\n"
    "A listing only reads. --db names a Vantrel history database, or for add a new file in a folder\n"
    "that exists; any other file there is refused and left as it is. An entry another program's lock\n"
    "keeps out prints \"pending\": it waits beside the archive and is added at the archive's next\n"
    "save or the next start of Vantrel. An entry added or kept whose answer cannot be written (a full\n"
    "disk, a closed output) is said so on standard error and the status is still 0: adding it again\n"
    "would add it twice.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "vantrel-cli history: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

// "--name value" pairs; every option takes a value and may be given once.
std::optional<std::map<std::string, std::string>> parseOptions(const std::vector<std::string>& args,
                                                               const std::vector<std::string>& allowed,
                                                               std::string& error) {
    std::map<std::string, std::string> options;
    for (std::size_t i = 1; i < args.size(); i += 2) {
        const std::string& name = args[i];
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            error = "unknown option '" + name + "'";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = "option '" + name + "' needs a value";
            return std::nullopt;
        }
        if (!options.emplace(name, args[i + 1]).second) {
            error = "option '" + name + "' given twice";
            return std::nullopt;
        }
    }
    return options;
}

std::optional<std::string> option(const std::map<std::string, std::string>& options, const char* name) {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

// The command line runs without the application: the real service set of this machine, with a
// main loop that is never run (the archive works on its own queue thread).
void installPlatform() {
    try {
        platform::Platform::current();
    } catch (const std::logic_error&) {
        platform::installLinuxPlatform(std::make_shared<platform::EventLoopMainQueue>(), {VANTREL_VERSION, {}});
    }
}

// The archive --db names, or the application's own; a listing only reads it. Nothing on failure,
// which is said on standard error.
std::unique_ptr<HistoryService> openArchive(const std::map<std::string, std::string>& options, bool listing) {
    const auto given = option(options, "--db");
    const auto file = given ? std::optional<std::filesystem::path>(*given) : HistoryStore::defaultDatabaseFile();
    auto service = std::make_unique<HistoryService>(file, HistoryFileRules{.ownPlace = !given, .readOnly = listing});
    // An entry for a file another program holds locked waits beside it, as one met by a save does.
    if (!service->isAvailable() && !(!listing && service->isLockedOut())) {
        if (!file) {
            std::fprintf(stderr, "vantrel-cli history: no data folder: neither XDG_DATA_HOME nor HOME names one\n");
            return nullptr;
        }
        std::fprintf(stderr, "vantrel-cli history: cannot use %s: %s\n", file->c_str(),
                     service->unavailableReason().c_str());
        return nullptr;
    }
    return service;
}

// No archive at the application's own place: nothing has been dictated yet.
bool noArchiveYet(const std::map<std::string, std::string>& options) {
    if (option(options, "--db")) return false;
    const auto file = HistoryStore::defaultDatabaseFile();
    std::error_code ec;
    return file && std::filesystem::symlink_status(*file, ec).type() == std::filesystem::file_type::not_found;
}

nlohmann::ordered_json toJson(const HistoryEntry& e) {
    auto optional = [](const auto& v) { return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr); };
    nlohmann::ordered_json j;
    j["id"] = e.id;
    j["originalText"] = e.originalText;
    j["processedText"] = optional(e.processedText);
    j["timestamp"] = HistoryTimestamp::storedText(e.timestamp) + "Z";
    j["duration"] = optional(e.duration);
    j["model"] = optional(e.model);
    j["audioPath"] = optional(e.audioPath);
    j["isSaved"] = e.isSaved;
    j["polishProvider"] = optional(e.polishProvider);
    return j;
}

void printLine(const nlohmann::ordered_json& j) {
    // Text another program stored may not be valid UTF-8: shown with replacement characters.
    const std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::printf("%s\n", line.c_str());
}

int list(const std::vector<std::string>& args) {
    std::string error;
    const auto options = parseOptions(args, {"--search", "--provider", "--range", "--limit", "--db"}, error);
    if (!options) return usageError(error);

    HistoryFilter filter;
    filter.searchText = option(*options, "--search").value_or("");
    filter.provider = option(*options, "--provider");
    static const std::map<std::string, HistoryDateRange> kRanges = {{"all", HistoryDateRange::all},
                                                                    {"today", HistoryDateRange::today},
                                                                    {"week", HistoryDateRange::thisWeek},
                                                                    {"month", HistoryDateRange::thisMonth}};
    if (auto range = option(*options, "--range")) {
        auto it = kRanges.find(*range);
        if (it == kRanges.end()) return usageError("--range is one of all, today, week, month");
        filter.dateRange = it->second;
    }
    int limit = 50;
    if (auto text = option(*options, "--limit")) {
        const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), limit);
        if (ec != std::errc() || end != text->data() + text->size() || limit < 0)
            return usageError("--limit is a whole number, 0 or more");
    }

    installPlatform();
    if (noArchiveYet(*options)) return 0;
    auto archive = openArchive(*options, true);
    if (!archive) return 1;
    // A listing cut short by a damaged page would pass for the whole archive: none of it is printed.
    const auto read = archive->readEntries(filter, limit);
    if (!read.failure.empty()) {
        const auto file = option(*options, "--db") ? std::optional<std::filesystem::path>(*option(*options, "--db"))
                                                   : HistoryStore::defaultDatabaseFile();
        std::fprintf(stderr, "vantrel-cli history: cannot read %s: %s\n", file ? file->c_str() : "the history",
                     read.failure.c_str());
        return 1;
    }
    for (const auto& entry : read.entries) printLine(toJson(entry));
    return 0;
}

// The answer to an add. The entry is in the archive whatever becomes of the answer: an output that
// cannot take it (a full disk, a closed descriptor) is said on standard error and the status stays
// 0, since a script that retries on a failure would add the entry a second time.
int answerAdded(const nlohmann::ordered_json& answer, const std::string& what) {
    printLine(answer);
    if (const auto why = platform::standardOutputFailure()) {
        std::fprintf(stderr, "vantrel-cli history: the entry was %s, but the answer could not be written: %s\n",
                     what.c_str(), why->c_str());
        platform::forgetStandardOutputFailure();
    }
    return 0;
}

int add(const std::vector<std::string>& args) {
    std::string error;
    const auto options = parseOptions(args, {"--original", "--processed", "--provider", "--model", "--db"}, error);
    if (!options) return usageError(error);
    const auto original = option(*options, "--original");
    if (!original) return usageError("add needs --original TEXT");

    installPlatform();
    auto archive = openArchive(*options, false);
    if (!archive) return 1;
    HistoryEntry entry;
    entry.originalText = *original;
    entry.processedText = option(*options, "--processed");
    entry.model = option(*options, "--model");
    entry.polishProvider = option(*options, "--provider");
    const auto saved = archive->save(std::move(entry));
    if (saved.pending) {
        // Kept, so a script must not add it again: it is written at the archive's next save.
        std::fprintf(stderr,
                     "vantrel-cli history: another program holds the history file locked; the entry is kept in %s "
                     "and added once the file is free\n",
                     archive->pendingFile()->c_str());
        return answerAdded(nlohmann::ordered_json{{"id", nullptr}, {"pending", true}}, "kept");
    }
    if (!saved.id) {
        std::fprintf(stderr, "vantrel-cli history: the entry was not saved (the Vantrel log says why)\n");
        return 1;
    }
    return answerAdded(nlohmann::ordered_json{{"id", *saved.id}}, "added (id " + std::to_string(*saved.id) + ")");
}

}  // namespace

int runHistoryCommand(const std::vector<std::string>& args) {
    if (args.empty()) return usageError("list or add?");
    if (args[0] == "--help" || args[0] == "-h") {
        std::printf("%s", kUsage);
        return 0;
    }
    if (args[0] == "list") return list(args);
    if (args[0] == "add") return add(args);
    return usageError("unknown subcommand '" + args[0] + "'");
}

}  // namespace vantrel::cli

// vantrel-cli settings: shows the settings document as the application would load it, and stores
// any JSON document as the document so that old or damaged documents can be run through the real load path.
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/SettingsDrops.h"
#include "app/SettingsKeys.h"
#include "app/SettingsLimits.h"
#include "app/ShortcutDisplay.h"
#include "dictation/ShortcutService.h"
#include "dictation/ShortcutValidation.h"
#include "platform/BoundedJson.h"
#include "platform/Platform.h"
#include "platform/PrivateFolders.h"
#include "platform/RegularFileRead.h"
#include "platform/UtcStamp.h"
#include "platform/linux/core/EventLoopMainQueue.h"
#include "platform/linux/core/JsonFileUserDefaults.h"
#include "platform/linux/core/LinuxPlatform.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: vantrel-cli settings show [--defaults-file PATH]\n"
    "       vantrel-cli settings import FILE [--defaults-file PATH]\n\n"
    "show    prints the settings document exactly as the application saves it (all keys, in their\n"
    "        order) after the load and the one-shot migrations the application runs at start.\n"
    "        Read-only: the migrations' writes, flags and any copy of an unreadable document stay\n"
    "        in memory, a damaged defaults file stays where it is, and log lines go to standard\n"
    "        error. A path that holds no regular file (a pipe, a device, a folder) is refused.\n"
    "import  stores FILE's bytes, unchanged, as the settings document \"appSettings\", once they\n"
    "        are known to be one: a regular file (not a link) of JSON holding an object, within the\n"
    "        document's size. The document it replaces is kept in a file beside the defaults, and\n"
    "        the saved texts, rewrite modes and vocabulary the new one lacks are named. Values that\n"
    "        will take their defaults, entries beyond the limits a load keeps and shortcuts Vantrel\n"
    "        refuses are named; anything else is refused and nothing is stored.\n\n"
    "Without --defaults-file the defaults are $XDG_CONFIG_HOME/Vantrel/defaults.json. Any other\n"
    "defaults file must already be one of Vantrel's (a JSON object), or not exist yet in a folder\n"
    "that does: import changes no other file, and makes no folder.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "vantrel-cli settings: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

// Reads from the stored defaults, keeps every write in memory: `show` runs the start-up path
// without changing what the application will find at its next start.
class ReadOnlyOverlayDefaults final : public platform::UserDefaults {
public:
    explicit ReadOnlyOverlayDefaults(std::shared_ptr<platform::UserDefaults> base) : base_(std::move(base)) {}

    std::optional<nlohmann::json> value(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        if (auto it = overlay_.find(key); it != overlay_.end()) {
            if (const auto* v = std::get_if<nlohmann::json>(&it->second)) return *v;
            return std::nullopt;
        }
        return cleared_ ? std::nullopt : base_->value(key);
    }
    std::optional<platform::Bytes> data(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        if (auto it = overlay_.find(key); it != overlay_.end()) {
            if (const auto* v = std::get_if<platform::Bytes>(&it->second)) return *v;
            return std::nullopt;
        }
        return cleared_ ? std::nullopt : base_->data(key);
    }
    std::optional<std::string> storedText(const std::string& key) const override {
        {
            std::lock_guard lock(mutex_);
            if (!overlay_.count(key) && !cleared_) return base_->storedText(key);
        }
        return UserDefaults::storedText(key);
    }
    void setValue(const std::string& key, const nlohmann::json& v) override {
        std::lock_guard lock(mutex_);
        overlay_[key] = v;
    }
    void setData(const std::string& key, const platform::Bytes& bytes) override {
        std::lock_guard lock(mutex_);
        overlay_[key] = bytes;
    }
    void remove(const std::string& key) override {
        std::lock_guard lock(mutex_);
        overlay_[key] = std::monostate{};
    }
    void removeDomain() override {
        std::lock_guard lock(mutex_);
        overlay_.clear();
        cleared_ = true;
    }

private:
    std::shared_ptr<platform::UserDefaults> base_;
    mutable std::mutex mutex_;
    std::map<std::string, std::variant<std::monostate, nlohmann::json, platform::Bytes>> overlay_;
    bool cleared_ = false;
};

// Log lines of a `show` run go to standard error, not to the user's log.
class StderrSystemLog final : public platform::SystemLog {
public:
    void write(std::string_view, std::string_view, platform::LogType, std::string_view line) override {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
};

// No Application Support folder (so the logger keeps off the log file) and a private, empty
// caches folder (so the old-cache clean-up of the migrations removes nothing of the user's).
class ScratchPaths final : public platform::Paths {
public:
    ScratchPaths(std::shared_ptr<platform::Paths> real, fs::path scratch) : real_(std::move(real)), scratch_(std::move(scratch)) {}
    std::optional<fs::path> applicationSupport() const override { return std::nullopt; }
    fs::path caches() const override { return scratch_; }
    fs::path documents() const override { return real_->documents(); }
    fs::path temporary() const override { return real_->temporary(); }

private:
    std::shared_ptr<platform::Paths> real_;
    fs::path scratch_;
};

struct Options {
    std::vector<std::string> positional;
    std::optional<std::string> defaultsFile;
};

std::optional<Options> parse(const std::vector<std::string>& args, std::string& error) {
    Options options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--defaults-file") {
            if (i + 1 >= args.size()) {
                error = "option '--defaults-file' needs a value";
                return std::nullopt;
            }
            if (options.defaultsFile) {
                error = "option '--defaults-file' given twice";
                return std::nullopt;
            }
            options.defaultsFile = args[++i];
        } else if (args[i].starts_with("--")) {
            error = "unknown option '" + args[i] + "'";
            return std::nullopt;
        } else {
            options.positional.push_back(args[i]);
        }
    }
    return options;
}

// The services of a run, with the defaults in the file the options name.
struct RunServices {
    platform::Services services;
    fs::path defaultsFile;
    bool ownPlace = true;  // the defaults file is the application's own, where it keeps it
};

RunServices linuxServices(const Options& options, platform::JsonFileUserDefaults::Access access) {
    RunServices run{
        platform::makeLinuxServices(std::make_shared<platform::EventLoopMainQueue>(), {VANTREL_VERSION, {}}), {}, true};
    const auto* standard = dynamic_cast<const platform::JsonFileUserDefaults*>(run.services.defaults.get());
    // Absolute: the store makes its lock and temporary files in the file's folder, which a bare
    // file name does not name.
    run.defaultsFile =
        fs::absolute(options.defaultsFile ? fs::path(*options.defaultsFile) : standard->file()).lexically_normal();
    run.ownPlace = run.defaultsFile == fs::absolute(standard->file()).lexically_normal();
    if (options.defaultsFile || access != platform::JsonFileUserDefaults::Access::readWrite)
        run.services.defaults = std::make_shared<platform::JsonFileUserDefaults>(run.defaultsFile, nullptr, access);
    return run;
}

int runShow(const Options& options) {
    if (!options.positional.empty()) return usageError("show takes no file");
    auto [services, defaultsFile, ownPlace] = linuxServices(options, platform::JsonFileUserDefaults::Access::readOnly);
    // A listing changes nothing and waits on nothing: a pipe, a device or a folder at the path is
    // refused before anything reads it. A damaged file is shown as a launch would load it.
    const auto read = platform::readRegularFile(defaultsFile, platform::kMaxStoredDefaultsBytes);
    if (const auto* error = std::get_if<platform::FileReadError>(&read);
        error && (error->code == platform::FileReadError::Code::notRegularFile ||
                  error->code == platform::FileReadError::Code::tooLarge)) {
        std::fprintf(stderr, "vantrel-cli settings: cannot show '%s': %s\n", defaultsFile.c_str(),
                     error->reason.c_str());
        return 1;
    }
    std::error_code ec;
    const fs::path scratch = services.paths->temporary() / ("settings-show-" + std::to_string(::getpid()));
    platform::createPrivateFolders(scratch, ec);
    services.defaults = std::make_shared<ReadOnlyOverlayDefaults>(services.defaults);
    services.paths = std::make_shared<ScratchPaths>(services.paths, scratch);
    services.systemLog = std::make_shared<StderrSystemLog>();
    platform::Platform::install(services);

    std::string document;
    {
        // The services of other features are not part of this tool: no history, no local model,
        // no system language model, as in an application whose features are not wired yet.
        AppState state(AppState::Dependencies{});
        document = state.settingsSnapshot()->encode();
    }
    fs::remove_all(scratch, ec);
    std::printf("%s\n", document.c_str());
    return 0;
}

// FILE's bytes, or why they are not a document to store: only a regular file (a link to a system
// file or a device is refused, not followed) of at most the document's size.
std::optional<platform::Bytes> readImportFile(const fs::path& file, std::string& error) {
    using Code = platform::FileReadError::Code;
    auto read = platform::readRegularFile(file, SettingsLimits::kMaxDocumentBytes, platform::Links::refuse);
    if (const auto* refused = std::get_if<platform::FileReadError>(&read)) {
        std::error_code ec;
        if (refused->code == Code::symbolicLink)
            error = "'" + file.string() + "' is a symbolic link; give the settings file itself";
        else if (refused->code == Code::notRegularFile)
            error = "'" + file.string() + "' is not a regular file";
        else if (refused->code == Code::tooLarge)
            error = "'" + file.string() + "' is too large to be a settings document (" +
                    std::to_string(fs::file_size(file, ec)) + " bytes; at most " +
                    std::to_string(SettingsLimits::kMaxDocumentBytes) + ")";
        else
            error = "cannot read '" + file.string() + "': " + refused->reason;
        return std::nullopt;
    }
    const auto& text = std::get<std::string>(read);
    return platform::Bytes(text.begin(), text.end());
}

// Why a defaults file named on the command line is no place to import into; none when it is one.
// Only Vantrel's own is changed: a regular file holding a JSON object that is empty or holds a
// settings document, or no file yet in a folder that exists. A link, a pipe, a device, a folder,
// another program's file or a missing folder is refused untouched.
std::optional<std::string> notADefaultsFile(const fs::path& file) {
    using Code = platform::FileReadError::Code;
    auto read = platform::readRegularFile(file, platform::kMaxStoredDefaultsBytes, platform::Links::refuse);
    if (const auto* refused = std::get_if<platform::FileReadError>(&read)) {
        if (refused->code != Code::missing)
            return "'" + file.string() + "' cannot be the defaults file: " + refused->reason;
        std::error_code ec;
        const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
        if (!fs::is_directory(folder, ec)) return "the folder '" + folder.string() + "' does not exist";
        return std::nullopt;
    }
    std::string error;
    const auto parsed = platform::parseBoundedJson(std::get<std::string>(read), error);
    if (!parsed || !parsed->is_object() || (!parsed->empty() && !parsed->contains(SettingsKey::document)))
        return "'" + file.string() + "' is not a Vantrel defaults file";
    return std::nullopt;
}

const char* shortcutKey(std::string_view action) {
    if (action == ShortcutService::kCancel) return SettingsKey::cancelShortcut;
    if (action == ShortcutService::kRewrite) return SettingsKey::rewriteShortcut;
    return SettingsKey::transcribeShortcut;
}

// Where the document an import replaces is kept, beside the defaults file: a name no file has.
fs::path keptAsidePath(const fs::path& defaultsFile) {
    const std::string base = "appSettings-before-import-" + platform::utcStamp(std::chrono::system_clock::now());
    fs::path candidate = defaultsFile.parent_path() / (base + ".json");
    for (int n = 2; fs::exists(fs::symlink_status(candidate)); ++n)
        candidate = defaultsFile.parent_path() / (base + "-" + std::to_string(n) + ".json");
    return candidate;
}

// What the document replaced held that the imported one leaves out, one line each.
void printDrops(const platform::Bytes& replaced, const AppSettings& imported, const AppSettings& fallbacks) {
    std::vector<std::string> ignored;
    try {
        const AppSettings before = AppSettings::decode(
            std::string_view(reinterpret_cast<const char*>(replaced.data()), replaced.size()), &ignored, fallbacks);
        for (const auto& line : SettingsDrops::between(before, imported).lines())
            std::printf("drops %s\n", line.c_str());
    } catch (const JsonDecodeError&) {
        std::printf("the settings replaced could not be read, so what this document leaves out cannot be named\n");
    }
}

int runImport(const Options& options) {
    if (options.positional.size() != 1) return usageError("import takes exactly one FILE");
    const fs::path file = options.positional[0];
    std::string error;
    const auto bytes = readImportFile(file, error);
    if (!bytes) {
        std::fprintf(stderr, "vantrel-cli settings: %s; nothing stored\n", error.c_str());
        return 1;
    }
    // Checked as the application will load it: what is not a document at all is refused; what holds
    // values that will fall back, or more than the limits keep, is stored and named. A key the
    // document lacks reads as on a new document of this machine, which has no system model.
    const AppSettings fallbacks = AppSettings::firstRun(false);
    AppSettings loaded;
    std::vector<std::string> valueFallbacks;
    std::vector<std::string> bounded;
    try {
        loaded = AppSettings::decode(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                     &valueFallbacks, fallbacks);
        bounded = SettingsLimits::apply(loaded);
    } catch (const JsonDecodeError& decodeError) {
        std::fprintf(stderr, "vantrel-cli settings: '%s' is not a settings document (%s); nothing stored\n", file.c_str(),
                     decodeError.what());
        return 1;
    }
    auto [services, defaultsFile, ownPlace] = linuxServices(options, platform::JsonFileUserDefaults::Access::readWrite);
    // The application's own file keeps the launch's ways: made with its folder when missing, kept
    // aside when damaged. Any other path is checked before anything is made, read or moved there.
    if (const auto refusal = ownPlace ? std::nullopt : notADefaultsFile(defaultsFile)) {
        std::fprintf(stderr, "vantrel-cli settings: %s; nothing stored\n", refusal->c_str());
        return 1;
    }
    platform::Platform::install(services);
    const auto* store = dynamic_cast<const platform::JsonFileUserDefaults*>(services.defaults.get());
    if (!store) return 1;
    const std::string key(SettingsKey::document);
    // The document in use is kept whole before the import replaces it, under the writers' lock so no
    // other writer's document slips in between: an import is a replacement, not a merge.
    const auto otherValue = services.defaults->storedText(key);
    std::optional<platform::Bytes> replaced;
    std::optional<fs::path> keptAs;
    std::string keepError;
    services.defaults->updateData(
        key, [&](const std::optional<platform::Bytes>& current) -> std::optional<platform::Bytes> {
            replaced = current;
            if (!replaced && otherValue) replaced = platform::Bytes(otherValue->begin(), otherValue->end());
            if (replaced && *replaced != *bytes) {
                keptAs = keptAsidePath(store->file());
                if (!platform::writeNewPrivateFile(*keptAs, *replaced)) {
                    keepError = "cannot write " + keptAs->string() + ": " + std::strerror(errno);
                    return std::nullopt;
                }
            }
            return *bytes;
        });
    if (!keepError.empty()) {
        std::fprintf(stderr, "vantrel-cli settings: the settings in use could not be kept aside (%s); nothing stored\n",
                     keepError.c_str());
        return 1;
    }
    // Read back through a fresh instance: only what reached the file counts.
    if (platform::JsonFileUserDefaults(store->file()).data(key) != *bytes) {
        std::fprintf(stderr, "vantrel-cli settings: the defaults file could not be written\n");
        return 1;
    }
    std::printf("stored %zu bytes as \"appSettings\" in %s\n", bytes->size(), store->file().c_str());
    if (keptAs) {
        std::printf("the settings it replaces are kept in %s\n", keptAs->c_str());
        printDrops(*replaced, loaded, fallbacks);
    }
    for (const auto& phrase : valueFallbacks) std::printf("takes its default: %s\n", phrase.c_str());
    for (const auto& phrase : bounded) std::printf("not kept: %s\n", phrase.c_str());
    // A shortcut Vantrel would refuse is never registered: said now, where the user runs the import.
    std::vector<StoredShortcutRefusal> refusals;
    usableShortcuts({loaded.transcribeShortcut, loaded.cancelShortcut, loaded.rewriteShortcut},
                    {fallbacks.transcribeShortcut, fallbacks.cancelShortcut, fallbacks.rewriteShortcut}, &refusals);
    for (const auto& refused : refusals) {
        const std::string inForce = refused.inForce.empty() ? "no shortcut" : "\"" + refused.inForce + "\"";
        std::printf("refused: %s \"%s\": %s Vantrel uses %s instead\n", shortcutKey(refused.action),
                    refused.stored.c_str(), refusalText(refused.refusal, shortcutDisplayText(refused.stored)).c_str(),
                    inForce.c_str());
    }
    return 0;
}

}  // namespace

int runSettingsCommand(const std::vector<std::string>& args) {
    if (args.empty()) return usageError("missing subcommand");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::printf("%s", kUsage);
        return 0;
    }
    std::string error;
    const auto options = parse(args, error);
    if (!options) return usageError(error);
    if (args[0] == "show") return runShow(*options);
    if (args[0] == "import") return runImport(*options);
    return usageError("unknown subcommand '" + args[0] + "'");
}

}  // namespace vantrel::cli

// The source tree's dependency map, checked against the #include lines of every file under src/.
//
// kFolders lists each folder of src/ with the folders its files may include, bottom-up: a folder may
// only name folders listed above it, so the map cannot hold a cycle and an include that points up
// the list fails. The map is exact: an allowed edge that nothing uses fails too, so the table stays
// the true picture that docs/ARCHITECTURE.md draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct FolderRule {
    std::string_view folder;
    std::string_view mayInclude;  // space-separated folders, each listed earlier in kFolders
};

constexpr std::array kFolders = {
    // Foundations: the platform interfaces, text, stored data shapes.
    FolderRule{"text", ""},
    FolderRule{"platform", ""},
    FolderRule{"rewrite/actions", ""},
    FolderRule{"snippets", "platform text"},
    FolderRule{"app", "platform rewrite/actions snippets"},
    // Services.
    FolderRule{"ai/output", "app text"},
    FolderRule{"polish", "app platform text"},
    FolderRule{"ai", "ai/output app platform polish rewrite/actions text"},
    FolderRule{"speech", "app platform text"},
    FolderRule{"dictation", "app platform speech text"},
    FolderRule{"history", "app platform text"},
    FolderRule{"dictation/session", "ai/output app dictation history platform polish rewrite/actions speech text"},
    FolderRule{"dictation/session/providers", "ai dictation/session"},
    FolderRule{"rewrite", "ai/output app dictation dictation/session platform polish rewrite/actions snippets text"},
    FolderRule{"rewrite/providers", "ai rewrite"},
    FolderRule{"snippets/service", "app dictation platform snippets text"},
    FolderRule{"snippets/session", "dictation dictation/session platform snippets snippets/service"},
    // Platform implementations.
    FolderRule{"platform/memory", "platform"},
    FolderRule{"platform/linux/core", "platform"},
    FolderRule{"platform/linux/audio", "platform"},
    FolderRule{"platform/linux/desktop", "platform"},
    FolderRule{"platform/linux/net", "platform"},
    FolderRule{"platform/qt", "platform platform/linux/core"},
    // The shell: launch, alerts, the composition root.
    FolderRule{"app/shell",
               "ai app dictation dictation/session dictation/session/providers history platform "
               "platform/linux/core polish rewrite/providers speech text"},
    FolderRule{"app/shell/qt", "app app/shell platform platform/qt"},
    // Views: each model folder is plain C++, the view beside it draws it.
    FolderRule{"ui/design", "app platform platform/qt"},
    FolderRule{"ui/library/model", "app dictation platform polish snippets snippets/service text"},
    FolderRule{"ui/library", "app snippets ui/design ui/library/model"},
    FolderRule{"ui/main/model", "app dictation history platform text"},
    FolderRule{"ui/onboarding/model", "ai app platform"},
    FolderRule{"ui/onboarding", "ai app platform ui/design ui/onboarding/model"},
    FolderRule{"ui/main",
               "ai app app/shell dictation history platform platform/qt polish ui/design "
               "ui/main/model ui/onboarding"},
    FolderRule{"ui/menubar", "app platform platform/qt ui/design ui/main/model"},
    FolderRule{"ui/panels", "app dictation/session platform platform/qt rewrite/actions text ui/design"},
    FolderRule{"ui/rewrite/model", "app platform rewrite/actions snippets text"},
    FolderRule{"ui/rewrite",
               "app app/shell dictation platform platform/qt rewrite rewrite/actions "
               "rewrite/providers snippets ui/design ui/rewrite/model"},
    FolderRule{"ui/settings/components", "ui/design"},
    FolderRule{"ui/settings/model", "app platform polish speech ui/main/model"},
    FolderRule{"ui/settings",
               "ai app dictation history platform polish rewrite/actions text ui/design "
               "ui/settings/components ui/settings/model"},
    // Entry points.
    FolderRule{"cli",
               "ai app dictation dictation/session dictation/session/providers history platform "
               "platform/linux/audio platform/linux/core platform/linux/net platform/memory polish "
               "rewrite/actions snippets/service snippets/session speech"},
    FolderRule{"main",
               "app app/shell app/shell/qt dictation dictation/session platform platform/linux/audio "
               "platform/linux/core platform/linux/desktop platform/linux/net platform/qt snippets/service "
               "snippets/session speech ui/design ui/library ui/main ui/menubar ui/panels ui/rewrite ui/settings"},
};

// Third-party headers that belong to one layer: a folder outside `folders` including one is a leak.
struct ExternalRule {
    std::string_view what;
    std::string_view headerPattern;  // ECMAScript regex over the <...> name
    std::string_view folders;        // space-separated; a trailing '/' admits every folder under it
};

constexpr std::array kExternals = {
    ExternalRule{"Qt", "^Q[A-Za-z]*$|^Qt[A-Za-z]*/", "platform/qt app/shell/qt ui/ main"},
    ExternalRule{"X11 and AT-SPI", "^(X11|xcb|atspi)/", "platform/linux/ platform/qt"},
    ExternalRule{"PulseAudio and PocketSphinx", "^(pulse/|pocketsphinx)", "platform/linux/audio"},
    ExternalRule{"libcurl", "^curl/", "platform/linux/net"},
    ExternalRule{"SQLite", "^sqlite3\\.h$", "history"},
    ExternalRule{"llama.cpp", "^(llama|ggml)", "ai"},
};

std::vector<std::string> words(std::string_view list) {
    std::vector<std::string> out;
    std::istringstream in{std::string(list)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

fs::path sourceRoot() {
    const char* dir = std::getenv("VANTREL_SOURCE_DIR");
    return fs::path(dir ? dir : ".") / "src";
}

struct Include {
    std::string file;    // relative to src/
    std::string target;  // as written
    bool angled;
};

std::vector<Include> readIncludes(const fs::path& root) {
    static const std::regex line(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(entry.path());
        std::smatch m;
        for (std::string text; std::getline(in, text);) {
            if (std::regex_search(text, m, line)) {
                out.push_back({fs::relative(entry.path(), root).generic_string(), m[2].str(), m[1].str() == "<"});
            }
        }
    }
    std::sort(out.begin(), out.end(), [](const Include& a, const Include& b) { return a.file < b.file; });
    return out;
}

std::string folderOf(const std::string& relativeFile) {
    return fs::path(relativeFile).parent_path().generic_string();
}

// Where an include points: a folder of src/, a header of the project outside src/ (the build
// tools beside it), a third-party header, or a project header that is not there.
struct Resolved {
    enum class Kind { source, tools, external, missing };
    Kind kind;
    std::string folder;  // for source
};

// Quoted includes are always ours; an angled one is ours when its first folder is one of src/'s,
// however it is spelled, so `#include <app/Logger.h>` cannot slip past the map.
Resolved resolve(const fs::path& root, const Include& inc) {
    const fs::path target(inc.target);
    if (fs::is_regular_file(root / target)) return {Resolved::Kind::source, folderOf(inc.target)};
    if (!inc.angled) {
        const fs::path besides = fs::path(inc.file).parent_path() / target;
        if (fs::is_regular_file(root / besides))
            return {Resolved::Kind::source, folderOf(besides.lexically_normal().generic_string())};
        if (fs::is_regular_file(root.parent_path() / "tools" / target)) return {Resolved::Kind::tools, {}};
        return {Resolved::Kind::missing, {}};
    }
    const std::string first = target.begin() == target.end() ? std::string() : target.begin()->string();
    const bool ours = target.has_parent_path() && fs::is_directory(root / first);
    return {ours ? Resolved::Kind::missing : Resolved::Kind::external, {}};
}

struct MapCheck {
    std::vector<std::string> violations;                   // one line each
    std::map<std::string, std::set<std::string>> used;     // folder -> folders it includes
    std::set<std::string> folders;                         // folders holding a source file
};

// Every include of the tree under `root` against `allowed` (folder -> folders it may include).
MapCheck checkIncludes(const fs::path& root, const std::map<std::string, std::set<std::string>>& allowed) {
    MapCheck check;
    for (const auto& inc : readIncludes(root)) {
        const std::string from = folderOf(inc.file);
        check.folders.insert(from);
        const std::string written = inc.angled ? "<" + inc.target + ">" : "\"" + inc.target + "\"";
        const auto to = resolve(root, inc);
        if (to.kind == Resolved::Kind::missing) {
            check.violations.push_back(inc.file + " includes " + written + ", which is not in the project");
            continue;
        }
        if (to.kind != Resolved::Kind::source || to.folder == from) continue;
        check.used[from].insert(to.folder);
        const auto rule = allowed.find(from);
        if (rule != allowed.end() && !rule->second.count(to.folder)) {
            check.violations.push_back(inc.file + " includes " + written + ": " + from + " may not include " +
                                       to.folder);
        }
    }
    return check;
}

TEST(IncludeRules, TheMapIsBottomUpAndNamesOnlyKnownFolders) {
    std::set<std::string> seen;
    for (const auto& rule : kFolders) {
        for (const auto& dep : words(rule.mayInclude)) {
            EXPECT_TRUE(seen.count(dep)) << rule.folder << " may include " << dep
                                         << ", which is not listed above it (a cycle or an upward edge)";
        }
        EXPECT_TRUE(seen.insert(std::string(rule.folder)).second) << rule.folder << " is listed twice";
    }
}

TEST(IncludeRules, EveryIncludeFollowsTheMapAndTheMapIsExact) {
    const fs::path root = sourceRoot();
    ASSERT_TRUE(fs::is_directory(root)) << root;
    std::map<std::string, std::set<std::string>> allowed;
    for (const auto& rule : kFolders) {
        auto deps = words(rule.mayInclude);
        allowed[std::string(rule.folder)] = {deps.begin(), deps.end()};
    }

    const auto check = checkIncludes(root, allowed);
    for (const auto& violation : check.violations) ADD_FAILURE() << violation;
    const auto& folders = check.folders;
    auto used = check.used;
    for (const auto& folder : folders) {
        EXPECT_TRUE(allowed.count(folder)) << "src/" << folder << " has no row in the include map";
    }
    for (const auto& [folder, deps] : allowed) {
        EXPECT_TRUE(folders.count(folder)) << folder << " is in the include map but not in src/";
        for (const auto& dep : deps) {
            EXPECT_TRUE(used[folder].count(dep)) << folder << " may include " << dep
                                                 << " but nothing does: drop the edge from the map";
        }
    }
}

// The checker itself, on a two-folder tree: "high" may include "low", never the other way.
TEST(IncludeRules, ProjectIncludesAreCheckedHoweverTheyAreWritten) {
    struct Case {
        const char* file;  // the one including file, relative to src/
        const char* line;
        const char* violation;  // empty when the include is fine
    };
    const Case cases[] = {
        {"high/Use.cpp", "#include \"low/Low.h\"", ""},
        {"high/Use.cpp", "#include <low/Low.h>", ""},
        {"high/Use.cpp", "#include \"High.h\"", ""},
        {"high/Use.cpp", "#include <vector>", ""},
        {"high/Use.cpp", "#include <unicode/unistr.h>", ""},
        {"low/Use.cpp", "#include \"high/High.h\"", "low/Use.cpp includes \"high/High.h\": low may not include high"},
        {"low/Use.cpp", "#include <high/High.h>", "low/Use.cpp includes <high/High.h>: low may not include high"},
        {"high/Use.cpp", "#include \"low/Gone.h\"", "high/Use.cpp includes \"low/Gone.h\", which is not in the project"},
        {"high/Use.cpp", "#include <low/Gone.h>", "high/Use.cpp includes <low/Gone.h>, which is not in the project"},
        {"high/Use.cpp", "#include \"Gone.h\"", "high/Use.cpp includes \"Gone.h\", which is not in the project"},
    };
    const std::map<std::string, std::set<std::string>> allowed = {{"low", {}}, {"high", {"low"}}};
    const fs::path tree = fs::path(::testing::TempDir()) / "include-rules-tree";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.line);
        fs::remove_all(tree);
        const fs::path root = tree / "src";
        fs::create_directories(root / "low");
        fs::create_directories(root / "high");
        std::ofstream(root / "low/Low.h") << "#pragma once\n";
        std::ofstream(root / "high/High.h") << "#pragma once\n";
        std::ofstream(root / c.file) << c.line << "\n";

        const auto check = checkIncludes(root, allowed);
        const std::vector<std::string> expected =
            *c.violation ? std::vector<std::string>{c.violation} : std::vector<std::string>{};
        EXPECT_EQ(check.violations, expected);
    }
    fs::remove_all(tree);
}

TEST(IncludeRules, ThirdPartyHeadersStayInTheirLayer) {
    std::vector<std::regex> patterns;
    for (const auto& rule : kExternals) patterns.emplace_back(std::string(rule.headerPattern));
    for (const auto& inc : readIncludes(sourceRoot())) {
        if (!inc.angled) continue;
        const std::string from = folderOf(inc.file);
        for (std::size_t i = 0; i < kExternals.size(); ++i) {
            const auto& rule = kExternals[i];
            if (!std::regex_search(inc.target, patterns[i])) continue;
            const auto places = words(rule.folders);
            const bool admitted = std::any_of(places.begin(), places.end(), [&](const std::string& place) {
                return place.back() == '/' ? from.rfind(place, 0) == 0 : from == place;
            });
            EXPECT_TRUE(admitted) << inc.file << " includes <" << inc.target << ">: " << rule.what
                                  << " belongs in " << rule.folders;
            // A public header that pulls in llama.cpp would leak it into every caller.
            if (rule.what == "llama.cpp") {
                EXPECT_EQ(fs::path(inc.file).extension().string(), ".cpp") << inc.file << " exposes llama.cpp's header";
            }
        }
    }
}

}  // namespace

#include "app/shell/LinuxStartupProbe.h"
#include "app/shell/StartupDiagnostics.h"

#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vantrel;
using namespace vantrel::platform;

namespace {

StartupFacts installedFacts() {
    StartupFacts f;
    f.installPath = "/usr/bin";
    f.bundleIdentifier = "com.vantrel.vantrel";
    f.version = "0.1.0";
    f.executablePath = "/usr/bin/vantrel";
    f.executableExists = true;
    f.packageCheck = PackageCheck::valid;
    f.packageName = "vantrel";
    f.microphone = PermissionStatus::Authorized;
    f.speechRecognition = PermissionStatus::Denied;
    f.accessibilityTrusted = true;
    f.osName = "Debian GNU/Linux";
    f.osVersion = "12 (bookworm)";
    f.processorCount = 8;
    f.architecture = "x86_64";
    f.physicalMemoryBytes = 16ULL << 30;
    f.x11Display = ":0";
    return f;
}

std::vector<std::string> messages(const std::vector<DiagnosticLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.message);
    return out;
}

}  // namespace

TEST(StartupDiagnostics, InstalledApplicationOnAHealthyMachine) {
    const auto lines = StartupDiagnostics::buildLines(installedFacts());
    const std::vector<std::string> expected = {
        "[INFO] ═══ Startup Diagnostics ═══",
        "[INFO] App Bundle Path: /usr/bin",
        "[INFO] Bundle ID: com.vantrel.vantrel",
        "[INFO] Version: 0.1.0",
        "[INFO] Build: nil",
        "[INFO] Executable: /usr/bin/vantrel",
        "[INFO] Running from an installed location ✓",
        "[INFO] Package files: VALID ✓ (vantrel)",
        "[INFO] Microphone permission: Authorized ✓",
        "[INFO] Speech Recognition permission: DENIED ✗",
        "[INFO] Accessibility permission: Authorized ✓",
        "[INFO] OS version: Debian GNU/Linux 12 (bookworm)",
        "[INFO] Processor cores: 8",
        "[INFO] Architecture: x86_64",
        "[INFO] Physical memory: 16 GiB",
        "[INFO] OS requirement (X11 session): MET ✓ (DISPLAY=:0)",
        "[INFO] Apple Intelligence: Not available (no system language model on Linux)",
        "[INFO] ═══ Diagnostics Complete ═══",
    };
    EXPECT_EQ(messages(lines), expected);
    EXPECT_EQ(lines[8].category, Logger::Category::audio);
    EXPECT_EQ(lines[9].category, Logger::Category::transcription);
    EXPECT_EQ(lines[16].category, Logger::Category::llm);
    for (const auto& l : lines) EXPECT_EQ(l.type, Logger::Type::Info);
}

TEST(StartupDiagnostics, ProblemsBecomeWarningsAndErrors) {
    StartupFacts f = installedFacts();
    f.installPath.reset();
    f.executablePath.reset();
    f.executableExists = false;
    f.packageCheck = PackageCheck::modified;
    f.packageDetail = "??5??????   /usr/bin/vantrel";
    f.accessibilityTrusted = false;
    f.x11Display.reset();
    f.systemLanguageModelAvailable = false;
    f.systemLanguageModelReason = "This system has no on-device language model";
    // Refused where no consent is asked: the model is what is missing, and the line says which file.
    f.speechRecognitionProblem =
        "The speech model at /usr/share/pocketsphinx/model/en-us/en-us.lm.bin cannot be read: it does not exist";
    const auto lines = StartupDiagnostics::buildLines(f);
    auto find = [&](std::string_view text) -> const DiagnosticLine* {
        for (const auto& l : lines)
            if (l.message.find(text) != std::string::npos) return &l;
        return nullptr;
    };
    ASSERT_TRUE(find("[INFO] App Bundle Path: nil"));
    const auto* missing = find("EXECUTABLE MISSING");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message, "[ERROR] EXECUTABLE MISSING at nil");
    EXPECT_EQ(missing->type, Logger::Type::Error);
    const auto* location = find("NOT running from an installed location");
    ASSERT_TRUE(location);
    EXPECT_EQ(location->message, "[WARNING] NOT running from an installed location — path: nil");
    EXPECT_EQ(location->type, Logger::Type::Default);
    ASSERT_TRUE(find("[ERROR] Package files: INVALID (vantrel) — ??5??????   /usr/bin/vantrel"));
    ASSERT_TRUE(find("[WARNING] Accessibility permission: NOT GRANTED ✗ — hotkeys and paste will not work"));
    ASSERT_TRUE(find("[WARNING] OS requirement (X11 session): NOT MET ✗"));
    const auto* speech = find("Speech Recognition");
    ASSERT_TRUE(speech);
    EXPECT_EQ(speech->message,
              "[WARNING] Speech Recognition: NO MODEL ✗ — The speech model at "
              "/usr/share/pocketsphinx/model/en-us/en-us.lm.bin cannot be read: it does not exist");
    EXPECT_EQ(speech->category, Logger::Category::transcription);
    EXPECT_FALSE(find("Speech Recognition permission"));
    ASSERT_TRUE(find("[INFO] Apple Intelligence available: NO — This system has no on-device language model"));
    EXPECT_EQ(lines.back().message, "[INFO] ═══ Diagnostics Complete ═══");
}

TEST(StartupDiagnostics, PermissionTextsAndInstalledLocations) {
    EXPECT_EQ(StartupDiagnostics::permissionText(PermissionStatus::NotDetermined), "Not Determined");
    EXPECT_EQ(StartupDiagnostics::permissionText(PermissionStatus::Restricted), "Restricted");
    EXPECT_EQ(StartupDiagnostics::permissionText(static_cast<PermissionStatus>(42)), "Unknown");

    struct Case { const char* path; bool installed; };
    for (const Case& c : {Case{"/usr/bin/vantrel", true}, Case{"/usr/local/bin/vantrel", true},
                          Case{"/opt/vantrel/bin/vantrel", true}, Case{"/home/ada/.local/bin/vantrel", true},
                          Case{"/home/ada/src/vantrel/build/vantrel", false}, Case{"/opt2/vantrel", false},
                          Case{"/home/ada/Downloads/vantrel", false}, Case{"usr/bin/vantrel", false}})
        EXPECT_EQ(StartupDiagnostics::isInstalledLocation(c.path), c.installed) << c.path;
}

TEST(LinuxStartupProbe, OwningPackageFromDpkgOutput) {
    EXPECT_EQ(LinuxStartupProbe::owningPackage("vantrel: /usr/bin/vantrel\n"), "vantrel");
    EXPECT_EQ(LinuxStartupProbe::owningPackage("libc6:amd64: /usr/lib/x86_64-linux-gnu/libc.so.6\n"), "libc6:amd64");
    EXPECT_EQ(LinuxStartupProbe::owningPackage("a, b: /usr/bin/x\n"), "a");
    EXPECT_EQ(LinuxStartupProbe::owningPackage("diversion by foo from: /usr/bin/x\n"), "");
    EXPECT_EQ(LinuxStartupProbe::owningPackage("dpkg-query: no path found matching pattern\n"), "");
    EXPECT_EQ(LinuxStartupProbe::owningPackage("$(rm -rf ~): /x\n"), "");
}

TEST(LinuxStartupProbe, CollectsFromThePlatformAndRunLogsEveryLine) {
    memory::MemoryPlatform p;
    p.permissions->accessibilityTrusted = false;
    p.info->executable_ = "/nonexistent/vantrel";
    // Tools that are not there: the package check says so instead of running anything.
    LinuxStartupProbe probe("0.1.0 test", PackageTools{"/nonexistent/dpkg-query", "/nonexistent/dpkg"});
    const StartupFacts f = probe.collect();
    EXPECT_EQ(f.executablePath, "/nonexistent/vantrel");
    EXPECT_EQ(f.installPath, "/nonexistent");
    EXPECT_FALSE(f.executableExists);
    EXPECT_EQ(f.build, "0.1.0 test");
    EXPECT_EQ(f.version, "1.0.0");
    EXPECT_FALSE(f.accessibilityTrusted);
    EXPECT_EQ(f.osName, "Debian GNU/Linux");
    EXPECT_EQ(f.physicalMemoryBytes, 16ULL << 30);
    EXPECT_FALSE(f.systemLanguageModelAvailable);

    StartupDiagnostics::run(probe);
    const auto lines = p.log->lines();
    ASSERT_EQ(lines.size(), StartupDiagnostics::buildLines(f).size());
    EXPECT_NE(lines.front().line.find("[general][Vantrel] [INFO] ═══ Startup Diagnostics ═══"), std::string::npos);
    EXPECT_TRUE(p.log->contains("[ERROR] EXECUTABLE MISSING at /nonexistent/vantrel"));
}

TEST(LinuxStartupProbe, AsksDpkgWithTheExecutableAsOneArgument) {
    memory::MemoryPlatform p;
    // Stand-in tools that record their arguments; the executable path carries shell syntax.
    const auto dir = p.paths->root() / "tools";
    std::filesystem::create_directories(dir);
    const auto exe = p.paths->root() / "vantrel $(touch pwned)";
    std::ofstream(exe) << "binary";
    const auto log = dir / "args";
    auto script = [&](const char* name, const std::string& body) {
        const auto path = dir / name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    const auto query = script("dpkg-query", "printf '%s\\n' \"$@\" >> '" + log.string() + "'\necho \"vantrel: $2\"\n");
    const auto dpkg = script("dpkg", "printf '%s\\n' \"$@\" >> '" + log.string() + "'\necho '??5??????   /usr/bin/vantrel'\nexit 1\n");
    p.info->executable_ = exe;

    const StartupFacts f = LinuxStartupProbe("", PackageTools{query, dpkg}).collect();
    EXPECT_EQ(f.packageCheck, PackageCheck::modified);
    EXPECT_EQ(f.packageName, "vantrel");
    EXPECT_EQ(f.packageDetail, "??5??????   /usr/bin/vantrel");
    std::ifstream in(log);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    EXPECT_EQ(args, (std::vector<std::string>{"-S", exe.string(), "--verify", "vantrel"}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));
}

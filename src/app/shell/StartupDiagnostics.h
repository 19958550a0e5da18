#pragma once

#include "app/Logger.h"
#include "platform/Permissions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Whether the installed files of the package that owns the executable are intact, the Linux
// counterpart of a code-signature check.
enum class PackageCheck { notFromPackage, valid, modified, unavailable };

// The facts the start-up diagnostics report, gathered by a StartupProbe.
struct StartupFacts {
    std::optional<std::string> installPath;  // the folder the executable runs from
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> version;
    std::optional<std::string> build;
    std::optional<std::string> executablePath;
    bool executableExists = false;

    PackageCheck packageCheck = PackageCheck::unavailable;
    std::string packageName;    // when the executable belongs to a package
    std::string packageDetail;  // what the verification reported when files differ

    platform::PermissionStatus microphone = platform::PermissionStatus::NotDetermined;
    platform::PermissionStatus speechRecognition = platform::PermissionStatus::NotDetermined;
    // Where no consent is asked: what keeps speech recognition from running (its model), when it
    // cannot run.
    std::string speechRecognitionProblem;
    bool accessibilityTrusted = false;

    std::string osName;
    std::string osVersion;
    int processorCount = 0;
    std::string architecture;
    std::uint64_t physicalMemoryBytes = 0;
    std::optional<std::string> x11Display;  // $DISPLAY, when set

    // Absent when this platform has no system language model at all.
    std::optional<bool> systemLanguageModelAvailable;
    std::string systemLanguageModelReason;  // why it is unavailable
};

struct DiagnosticLine {
    std::string message;  // with its level tag
    Logger::Category category = Logger::Category::general;
    Logger::Type type = Logger::Type::Info;
};

class StartupProbe {
public:
    virtual ~StartupProbe() = default;
    virtual StartupFacts collect() const = 0;
};

// A self-check that runs once per launch on a background queue and only writes log lines: where
// and how the application is installed, the permission states, the facts of the machine. Nothing
// it finds stops the launch or reaches the user.
class StartupDiagnostics {
public:
    static void run(const StartupProbe& probe);
    static std::vector<DiagnosticLine> buildLines(const StartupFacts& facts);

    static std::string permissionText(platform::PermissionStatus status);
    // Installed by the package manager or by hand into a prefix, as opposed to a build or
    // download folder.
    static bool isInstalledLocation(std::string_view executablePath);
};

}  // namespace vantrel

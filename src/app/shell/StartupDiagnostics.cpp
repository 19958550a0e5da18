#include "app/shell/StartupDiagnostics.h"

#include <array>

namespace vantrel {
namespace {

using Category = Logger::Category;
using Type = Logger::Type;

constexpr std::array<std::string_view, 4> kInstalledPrefixes = {"/usr/", "/opt/", "/app/", "/snap/"};
constexpr std::string_view kUserInstallFolder = "/.local/bin/";
constexpr std::uint64_t kGiB = 1ULL << 30;
constexpr std::size_t kPackageDetailLimit = 400;

std::string orNil(const std::optional<std::string>& v) { return v ? *v : "nil"; }

}  // namespace

std::string StartupDiagnostics::permissionText(platform::PermissionStatus status) {
    using platform::PermissionStatus;
    switch (status) {
        case PermissionStatus::NotDetermined: return "Not Determined";
        case PermissionStatus::Restricted: return "Restricted";
        case PermissionStatus::Denied: return "DENIED ✗";
        case PermissionStatus::Authorized: return "Authorized ✓";
    }
    return "Unknown";
}

bool StartupDiagnostics::isInstalledLocation(std::string_view path) {
    for (auto prefix : kInstalledPrefixes)
        if (path.substr(0, prefix.size()) == prefix) return true;
    return path.find(kUserInstallFolder) != std::string_view::npos;
}

std::vector<DiagnosticLine> StartupDiagnostics::buildLines(const StartupFacts& f) {
    std::vector<DiagnosticLine> out;
    auto info = [&](std::string m, Category c = Category::general) { out.push_back({"[INFO] " + m, c, Type::Info}); };
    auto warning = [&](std::string m, Category c = Category::general) { out.push_back({"[WARNING] " + m, c, Type::Default}); };
    auto error = [&](std::string m, Category c = Category::general) { out.push_back({"[ERROR] " + m, c, Type::Error}); };

    info("═══ Startup Diagnostics ═══");

    info("App Bundle Path: " + orNil(f.installPath));
    info("Bundle ID: " + orNil(f.bundleIdentifier));
    info("Version: " + orNil(f.version));
    info("Build: " + orNil(f.build));
    info("Executable: " + orNil(f.executablePath));
    if (!f.executablePath || !f.executableExists) error("EXECUTABLE MISSING at " + orNil(f.executablePath));
    if (f.executablePath && isInstalledLocation(*f.executablePath)) {
        info("Running from an installed location ✓");
    } else {
        warning("NOT running from an installed location — path: " + orNil(f.executablePath));
        warning("Some features may not work correctly when running from a build or download folder");
    }

    switch (f.packageCheck) {
        case PackageCheck::notFromPackage:
            info("Package: none (not installed by the package manager)");
            break;
        case PackageCheck::valid:
            info("Package files: VALID ✓ (" + f.packageName + ")");
            break;
        case PackageCheck::modified: {
            std::string detail = f.packageDetail.empty() ? std::string("unknown error") : f.packageDetail;
            if (detail.size() > kPackageDetailLimit) detail = detail.substr(0, kPackageDetailLimit) + "…";
            error("Package files: INVALID (" + f.packageName + ") — " + detail);
            break;
        }
        case PackageCheck::unavailable:
            info("Package: unknown (no package manager to ask)");
            break;
    }

    info("Microphone permission: " + permissionText(f.microphone), Category::audio);
    if (!f.speechRecognitionProblem.empty())
        warning("Speech Recognition: NO MODEL ✗ — " + f.speechRecognitionProblem, Category::transcription);
    else
        info("Speech Recognition permission: " + permissionText(f.speechRecognition), Category::transcription);
    if (f.accessibilityTrusted)
        info("Accessibility permission: Authorized ✓");
    else
        warning("Accessibility permission: NOT GRANTED ✗ — hotkeys and paste will not work");

    info("OS version: " + f.osName + " " + f.osVersion);
    info("Processor cores: " + std::to_string(f.processorCount));
    info("Architecture: " + f.architecture);
    info("Physical memory: " + std::to_string(f.physicalMemoryBytes / kGiB) + " GiB");
    if (f.x11Display)
        info("OS requirement (X11 session): MET ✓ (DISPLAY=" + *f.x11Display + ")");
    else
        warning("OS requirement (X11 session): NOT MET ✗ — no DISPLAY; hotkeys and paste will not work");

    if (!f.systemLanguageModelAvailable)
        info("Apple Intelligence: Not available (no system language model on Linux)", Category::llm);
    else if (*f.systemLanguageModelAvailable)
        info("Apple Intelligence available: YES ✓", Category::llm);
    else
        // The local model still polishes here, so the reason is told rather than a loss of polishing.
        info("Apple Intelligence available: NO — " +
                 (f.systemLanguageModelReason.empty() ? std::string("no reason given") : f.systemLanguageModelReason),
             Category::llm);

    info("═══ Diagnostics Complete ═══");
    return out;
}

void StartupDiagnostics::run(const StartupProbe& probe) {
    for (const auto& line : buildLines(probe.collect())) Logger::log(line.message, line.category, line.type);
}

}  // namespace vantrel

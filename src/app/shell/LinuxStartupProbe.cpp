/*
 * Collects one snapshot of start-up facts: the executable and its package, the permissions, the
 * machine, the display and the language model. collect reads the platform services and calls
 * checkPackage only for an executable that exists. checkPackage runs dpkg-query to find the owner,
 * has owningPackage parse the answer, and then lets dpkg verify that package. Both are child
 * processes that are waited for, each with its own timeout, so collect can take as long as they
 * do.
 */
#include "app/shell/LinuxStartupProbe.h"

#include "platform/Platform.h"
#include "platform/SystemLanguageModel.h"
#include "platform/linux/core/ChildProcess.h"

#include <cstdlib>

namespace vantrel {
namespace {

constexpr platform::Duration kQueryTimeout{10};
constexpr platform::Duration kVerifyTimeout{60};
constexpr const char* kBundleIdentifier = "com.vantrel.vantrel";

// The colon is allowed for names that carry an architecture, such as "vantrel:amd64". Capitals,
// spaces and slashes are refused.
bool isPackageNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ':';
}

}  // namespace

LinuxStartupProbe::LinuxStartupProbe(std::string build, PackageTools tools) : build_(std::move(build)), tools_(std::move(tools)) {}

std::string LinuxStartupProbe::owningPackage(std::string_view out) {
    const auto lineEnd = out.find('\n');
    std::string_view line = out.substr(0, lineEnd);
    // Searching for colon and space, not a lone colon, keeps an architecture in the name:
    // "vantrel:amd64: /usr/bin/vantrel" splits after "amd64".
    const auto colonSpace = line.find(": ");
    // The answer names a path; anything else (a diversion, a complaint) is no owner.
    if (colonSpace == std::string_view::npos || line.rfind("diversion by", 0) == 0 ||
        line.substr(colonSpace + 2, 1) != "/")
        return {};
    std::string_view packages = line.substr(0, colonSpace);
    // With several owners only the first is kept; without a comma, find gives npos and the whole
    // text is the name.
    std::string_view first = packages.substr(0, packages.find(','));
    if (first.empty()) return {};
    for (char c : first)
        if (!isPackageNameChar(c)) return {};
    return std::string(first);
}

void LinuxStartupProbe::checkPackage(const std::string& executable, StartupFacts& facts) const {
    std::error_code ec;
    // The error_code overload keeps exists from throwing; a tool that can't be looked up counts as
    // absent. Both are needed, since a known owner is of no use without the verification.
    if (!std::filesystem::exists(tools_.dpkgQuery, ec) || !std::filesystem::exists(tools_.dpkg, ec)) {
        facts.packageCheck = PackageCheck::unavailable;
        return;
    }
    // Argument vectors only: the path is data, never shell text.
    const auto query = platform::runChildProcess({tools_.dpkgQuery.string(), "-S", executable}, kQueryTimeout);
    const std::string package = query.exitStatus == 0 ? owningPackage(query.standardOutput) : std::string();
    if (package.empty()) {
        // A query that ran to its end without naming an owner means the file belongs to no
        // package. One that did not start or timed out proves nothing, so it must not be reported
        // the same way.
        facts.packageCheck = query.started && !query.timedOut ? PackageCheck::notFromPackage : PackageCheck::unavailable;
        return;
    }
    facts.packageName = package;
    const auto verify = platform::runChildProcess({tools_.dpkg.string(), "--verify", package}, kVerifyTimeout);
    // Success needs silence as well as status 0, because dpkg lists the files that fail its checks
    // on standard output.
    if (verify.exitStatus == 0 && verify.standardOutput.empty()) {
        facts.packageCheck = PackageCheck::valid;
        return;
    }
    facts.packageCheck = PackageCheck::modified;
    // The listed files say most, so they come first; a timeout is named next, and standard error
    // is the last resort.
    facts.packageDetail = !verify.standardOutput.empty() ? verify.standardOutput
                          : verify.timedOut             ? std::string("verification timed out")
                                                        : verify.standardError;
    while (!facts.packageDetail.empty() && facts.packageDetail.back() == '\n') facts.packageDetail.pop_back();
}

StartupFacts LinuxStartupProbe::collect() const {
    const auto services = platform::Platform::current();
    StartupFacts f;
    const auto& info = *services.systemInfo;
    const std::filesystem::path exe = info.executablePath();
    if (!exe.empty()) {
        f.executablePath = exe.string();
        f.installPath = exe.parent_path().string();
        std::error_code ec;
        f.executableExists = std::filesystem::is_regular_file(exe, ec);
    }
    f.bundleIdentifier = kBundleIdentifier;
    if (!info.bundleVersion().empty()) f.version = info.bundleVersion();
    if (!build_.empty()) f.build = build_;
    // executablePath is filled in the same branch that sets executableExists, so the dereference
    // relies on this condition.
    if (f.executableExists) checkPackage(*f.executablePath, f);

    f.microphone = services.permissions->microphoneStatus();
    f.speechRecognition = services.permissions->speechRecognitionStatus();
    if (f.speechRecognition != platform::PermissionStatus::Authorized)
        f.speechRecognitionProblem = services.permissions->speechRecognitionProblem();
    f.accessibilityTrusted = services.permissions->isAccessibilityTrusted(false);

    f.osName = info.osName();
    f.osVersion = info.osVersionString();
    f.processorCount = info.processorCount();
    f.architecture = info.architecture();
    f.physicalMemoryBytes = info.physicalMemoryBytes();
    if (const char* display = std::getenv("DISPLAY"); display && *display) f.x11Display = display;
    // The language model service is optional: without it both of its facts stay unset, and a
    // reason is asked for only when the model is unavailable.
    if (services.systemLanguageModel) {
        f.systemLanguageModelAvailable = services.systemLanguageModel->isAvailable();
        if (!*f.systemLanguageModelAvailable) f.systemLanguageModelReason = services.systemLanguageModel->unavailableReason();
    }
    return f;
}

}  // namespace vantrel

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>

// The desktop test application (DesktopTestApp.cpp) in a child process, talked to through its
// stdin and stdout.
class DesktopApp {
public:
    DesktopApp();
    ~DesktopApp();
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    void send(const std::string& line);
    // The next line starting with `prefix`, skipping others; nothing when none came in time.
    std::optional<std::string> waitFor(const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The application's reply to "read-clipboard" once it holds `expected`, asked again until then:
    // it learns of a new clipboard owner from an event of its own, which on a loaded machine can
    // come after the question, and until then it answers with the types of the owner before.
    // The last reply when it never does.
    std::optional<std::string> clipboardOnceItHolds(const std::string& expected,
                                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
    pid_t pid() const { return pid_; }

    // The bytes the application puts on the clipboard as its image, and their checksum as reported.
    static std::string imageSummary(int size);

private:
    bool readLine(std::string& line, std::chrono::steady_clock::time_point deadline);
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

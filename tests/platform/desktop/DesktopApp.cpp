#include "DesktopApp.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

DesktopApp::DesktopApp() {
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("DesktopApp: pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
    env.emplace_back("QT_QPA_PLATFORM=xcb");
    env.emplace_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string program = VANTREL_DESKTOP_TEST_APP;
    char* argv[] = {program.data(), nullptr};
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    if (rc != 0) throw std::runtime_error("DesktopApp: cannot start " + program);
}

DesktopApp::~DesktopApp() {
    send("quit");
    ::close(in_);
    // A bounded wait for a clean exit, then the child is ended by its pid.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            ::close(out_);
            return;
        }
        ::usleep(20000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(out_);
}

void DesktopApp::send(const std::string& line) {
    const std::string data = line + "\n";
    [[maybe_unused]] auto n = ::write(in_, data.data(), data.size());
}

bool DesktopApp::readLine(std::string& line, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (auto eol = buffer_.find('\n'); eol != std::string::npos) {
            line = buffer_.substr(0, eol);
            buffer_.erase(0, eol + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{out_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> DesktopApp::waitFor(const std::string& prefix, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (readLine(line, deadline))
        if (line.rfind(prefix, 0) == 0) return line;
    return std::nullopt;
}

std::optional<std::string> DesktopApp::clipboardOnceItHolds(const std::string& expected,
                                                            std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<std::string> last;
    do {
        send("read-clipboard");
        auto reply = waitFor("clipboard ", std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::max(deadline - std::chrono::steady_clock::now(),
                                                          std::chrono::steady_clock::duration{0})));
        if (!reply) break;
        last = std::move(reply);
        if (last->find(expected) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return last;
}

std::string DesktopApp::imageSummary(int size) {
    std::uint32_t sum = 0;
    for (int i = 0; i < size; ++i) sum = sum * 33 + static_cast<std::uint8_t>((i * 31 + 7) % 251);
    return std::to_string(size) + ":" + std::to_string(sum);
}

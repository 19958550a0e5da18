#include "platform/linux/desktop/X11WindowAnswers.h"

#include "platform/linux/desktop/ClientConnection.h"
#include "platform/linux/desktop/MainThreadActivity.h"
#include "platform/linux/desktop/ProcessProgress.h"
#include "platform/linux/desktop/XConnection.h"
#include "platform/linux/desktop/XErrorTrap.h"

#include <X11/extensions/XRes.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <unistd.h>

namespace vantrel::platform::desktop {
namespace {

// The question carries a number where the window manager puts a time, and the answer carries it
// back. Numbers from far above the server's clock keep ours apart from the window manager's own
// questions, which hear every answer too.
constexpr unsigned long kFirstQuestion = 0x7F000000;
constexpr unsigned long kQuestionMask = 0x00FFFFFF;

// The process of the client that made `window`, as the server knows it (0: not told).
int clientProcess(Display* d, Window window) {
    int eventBase = 0, errorBase = 0;
    if (!XResQueryExtension(d, &eventBase, &errorBase)) return 0;
    XResClientIdSpec asked{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    int pid = 0;
    if (XResQueryClientIds(d, 1, &asked, &count, &ids) == Success) {
        for (long i = 0; i < count && pid <= 0; ++i) pid = XResGetClientPid(&ids[i]);
        XResClientIdsDestroy(count, ids);
    }
    return pid > 0 ? pid : 0;
}

}  // namespace

struct X11WindowAnswers::State {
    Atom protocols = None;
    Atom ping = None;
    Atom probe = None;  // the type of the event that asks a process to read its connection
    // The address of the server's end of a connection to this display: a window's process is
    // found connected to it.
    std::string serverAddress;
    std::mutex mutex;
    unsigned long next = 0;
    // Each window's latest question, and what became of it: the number answered, or refused (the
    // window does not take the question).
    struct Question {
        unsigned long number = 0;
        bool answered = false;
        bool refused = false;
        // A window that does not take the question is told by its process instead, where the
        // server names it (see ProcessProgress).
        int process = 0;
        std::optional<ClientConnection> connection;
        std::optional<ProcessProgress> progress;
        // Events its progress asked to be sent to the window, and those that reached the server.
        unsigned probesAsked = 0, probesSent = 0;
        // The process behind a window that takes the question, watched once it has answered.
        int answeringProcess = 0;
        MainThreadActivity activity;
    };
    std::map<Window, Question> questions;

    void heard(Window window, unsigned long number) {
        std::lock_guard lock(mutex);
        const auto it = questions.find(window);
        if (it != questions.end() && it->second.number == number) it->second.answered = true;
    }
    void named(Window window, unsigned long number, int process) {
        if (process == ::getpid()) process = 0;
        std::lock_guard lock(mutex);
        const auto it = questions.find(window);
        if (it != questions.end() && it->second.number == number) it->second.answeringProcess = process;
    }
    void refused(Window window, unsigned long number, int process = 0) {
        // A window of this very process tells nothing that way: the thread that asks is its main
        // thread, found running whenever it looks.
        if (process == ::getpid()) process = 0;
        // Sampled as close to the keys as can be, off the lock: what the process does from here on
        // is measured against it.
        auto connection = process > 0 ? ClientConnection::of(process, serverAddress) : std::nullopt;
        const auto atKeys = sample(process, connection);
        std::lock_guard lock(mutex);
        const auto it = questions.find(window);
        if (it == questions.end() || it->second.number != number) return;
        it->second.refused = true;
        it->second.process = process;
        it->second.connection = std::move(connection);
        if (process > 0) it->second.progress.emplace(atKeys);
    }
    static ClientSample sample(int process, const std::optional<ClientConnection>& connection) {
        if (process <= 0) return {};
        return {sampleMainThread(process), connection ? connection->unreadBytes() : std::nullopt};
    }
    // On the connection's thread. An event of a type no program knows goes to the client that made
    // the window, which reads and drops it; the round trip makes it the server's before it counts.
    void sendProbe(Display* d, Window window, unsigned long number) {
        XErrorTrap::begin(d);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = probe;
        event.xclient.format = 32;
        XSendEvent(d, window, False, NoEventMask, &event);
        XSync(d, False);
        XErrorTrap::end(d);  // a window closed meanwhile: its absence tells the rest
        std::lock_guard lock(mutex);
        const auto it = questions.find(window);
        if (it != questions.end() && it->second.number == number) ++it->second.probesSent;
    }
    // On the connection's thread: the question goes out only to a window that takes it.
    void send(Display* d, Window window, unsigned long number) {
        XErrorTrap::begin(d);
        Atom* names = nullptr;
        int count = 0;
        const bool listed = XGetWMProtocols(d, window, &names, &count) != 0;
        const bool takesIt = listed && std::find(names, names + count, ping) != names + count;
        if (names) XFree(names);
        if (takesIt) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(ping);
            event.xclient.data.l[1] = static_cast<long>(number);
            event.xclient.data.l[2] = static_cast<long>(window);
            XSendEvent(d, window, False, NoEventMask, &event);
        }
        const int process = clientProcess(d, window);
        // A window closed meanwhile is no error of ours; it never answers.
        if (XErrorTrap::end(d) != Success) return refused(window, number);
        if (takesIt)
            named(window, number, process);
        else
            refused(window, number, process);
    }
};

std::unique_ptr<X11WindowAnswers> X11WindowAnswers::open() {
    auto connection = XConnection::open();
    if (!connection) return nullptr;
    auto state = std::make_shared<State>();
    connection->run([&](Display* d) {
        state->protocols = XInternAtom(d, "WM_PROTOCOLS", False);
        state->ping = XInternAtom(d, "_NET_WM_PING", False);
        state->probe = XInternAtom(d, "_VANTREL_READ_PROBE", False);
        state->serverAddress = ClientConnection::serverAddressOf(ConnectionNumber(d));
        // Answers go to the root window, for the window manager and whoever listens there, with
        // one of two masks: Qt's with the root's own structure events, most others' with its
        // children's.
        XSelectInput(d, DefaultRootWindow(d), StructureNotifyMask | SubstructureNotifyMask);
    });
    std::weak_ptr<State> weak = state;
    connection->setEventHandler([weak](Display*, XEvent& event) {
        const auto s = weak.lock();
        if (!s || event.type != ClientMessage || event.xclient.message_type != s->protocols ||
            event.xclient.format != 32 || static_cast<Atom>(event.xclient.data.l[0]) != s->ping)
            return;
        s->heard(static_cast<Window>(event.xclient.data.l[2]), static_cast<unsigned long>(event.xclient.data.l[1]));
    });
    return std::unique_ptr<X11WindowAnswers>(new X11WindowAnswers(std::move(connection), std::move(state)));
}

X11WindowAnswers::X11WindowAnswers(std::unique_ptr<XConnection> connection, std::shared_ptr<State> state)
    : connection_(std::move(connection)), state_(std::move(state)) {}

X11WindowAnswers::~X11WindowAnswers() = default;

void X11WindowAnswers::ask(Window window) {
    unsigned long number = 0;
    {
        std::lock_guard lock(state_->mutex);
        number = kFirstQuestion + (state_->next++ & kQuestionMask);
        state_->questions[window] = State::Question{number};
    }
    const bool posted =
        connection_->post([state = state_, window, number](Display* d) { state->send(d, window, number); });
    if (!posted) state_->refused(window, number);
}

Workspace::WindowAnswer X11WindowAnswers::answer(Window window) {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->questions.find(window);
    if (it == state_->questions.end()) return Workspace::WindowAnswer::none;
    auto& question = it->second;
    if (question.refused) {
        if (!question.progress) return Workspace::WindowAnswer::none;
        const auto look = question.progress->after(State::sample(question.process, question.connection),
                                                   question.probesSent == question.probesAsked);
        if (look.probe) {
            ++question.probesAsked;
            const bool posted = connection_->post([state = state_, window, number = question.number](Display* d) {
                state->sendProbe(d, window, number);
            });
            if (!posted) ++question.probesSent;  // nothing will go out: the next look goes on without it
        }
        return look.answer;
    }
    return question.answered ? Workspace::WindowAnswer::answered : Workspace::WindowAnswer::awaited;
}

Workspace::ProgramActivity X11WindowAnswers::activity(Window window) {
    int process = 0;
    {
        std::lock_guard lock(state_->mutex);
        const auto it = state_->questions.find(window);
        if (it == state_->questions.end()) return Workspace::ProgramActivity::unknown;
        process = it->second.refused ? it->second.process : it->second.answeringProcess;
    }
    if (process <= 0) return Workspace::ProgramActivity::unknown;
    const auto sample = sampleMainThreadRuns(process);
    const double at = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::lock_guard lock(state_->mutex);
    const auto it = state_->questions.find(window);
    if (it == state_->questions.end()) return Workspace::ProgramActivity::unknown;
    return it->second.activity.look(at, sample);
}

}  // namespace vantrel::platform::desktop

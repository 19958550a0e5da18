#include "platform/linux/desktop/X11WindowAnswers.h"

#include "platform/linux/desktop/XConnection.h"
#include "platform/linux/desktop/XErrorTrap.h"

#include <algorithm>

namespace vantrel::platform::desktop {
namespace {

// The question carries a number where the window manager puts a time, and the answer carries it
// back. Numbers from far above the server's clock keep ours apart from the window manager's own
// questions, which hear every answer too.
constexpr unsigned long kFirstQuestion = 0x7F000000;
constexpr unsigned long kQuestionMask = 0x00FFFFFF;

}  // namespace

struct X11WindowAnswers::State {
    Atom protocols = None;
    Atom ping = None;
    std::mutex mutex;
    unsigned long next = 0;
    std::map<Window, unsigned long> asked;  // the number of each window's latest question
    std::map<Window, unsigned long> heard;  // the number of each window's latest answer

    void handle(const XEvent& event) {
        // Answers go to the root window, for the window manager and whoever listens there.
        if (event.type != ClientMessage || event.xclient.message_type != protocols || event.xclient.format != 32 ||
            static_cast<Atom>(event.xclient.data.l[0]) != ping)
            return;
        const auto window = static_cast<Window>(event.xclient.data.l[2]);
        std::lock_guard lock(mutex);
        if (asked.contains(window)) heard[window] = static_cast<unsigned long>(event.xclient.data.l[1]);
    }
};

std::unique_ptr<X11WindowAnswers> X11WindowAnswers::open() {
    auto connection = XConnection::open();
    if (!connection) return nullptr;
    auto state = std::make_shared<State>();
    connection->run([&](Display* d) {
        state->protocols = XInternAtom(d, "WM_PROTOCOLS", False);
        state->ping = XInternAtom(d, "_NET_WM_PING", False);
        // Toolkits answer with one of the two masks: Qt with the root's own structure events,
        // GTK and most others with its children's.
        XSelectInput(d, DefaultRootWindow(d), StructureNotifyMask | SubstructureNotifyMask);
    });
    std::weak_ptr<State> weak = state;
    connection->setEventHandler([weak](Display*, XEvent& event) {
        if (auto s = weak.lock()) s->handle(event);
    });
    return std::unique_ptr<X11WindowAnswers>(new X11WindowAnswers(std::move(connection), std::move(state)));
}

X11WindowAnswers::X11WindowAnswers(std::unique_ptr<XConnection> connection, std::shared_ptr<State> state)
    : connection_(std::move(connection)), state_(std::move(state)) {}

X11WindowAnswers::~X11WindowAnswers() = default;

bool X11WindowAnswers::ask(Window window) {
    unsigned long number = 0;
    {
        std::lock_guard lock(state_->mutex);
        number = kFirstQuestion + (state_->next++ & kQuestionMask);
        state_->asked[window] = number;
    }
    return connection_->call([&](Display* d) {
        XErrorTrap::begin(d);
        Atom* protocols = nullptr;
        int count = 0;
        const bool listed = XGetWMProtocols(d, window, &protocols, &count) != 0;
        const bool takesIt = listed && std::find(protocols, protocols + count, state_->ping) != protocols + count;
        if (protocols) XFree(protocols);
        if (takesIt) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = state_->protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(state_->ping);
            event.xclient.data.l[1] = static_cast<long>(number);
            event.xclient.data.l[2] = static_cast<long>(window);
            XSendEvent(d, window, False, NoEventMask, &event);
        }
        // A window closed meanwhile is no error of ours; it never answers.
        return XErrorTrap::end(d) == Success && takesIt;
    });
}

bool X11WindowAnswers::answered(Window window) {
    std::lock_guard lock(state_->mutex);
    const auto asked = state_->asked.find(window);
    const auto heard = state_->heard.find(window);
    return asked != state_->asked.end() && heard != state_->heard.end() && heard->second == asked->second;
}

}  // namespace vantrel::platform::desktop

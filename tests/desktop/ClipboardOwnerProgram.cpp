// Another application holding the clipboard as the tests need it: a busy one that answers each
// request late, or one whose content is large enough to go in steps (INCR).
//   vantrel-test-clipboard-owner <file> [--delay <seconds>] [--image <bytes> <seconds per step>]
// It takes CLIPBOARD with the file's bytes as text, under every name a GTK application offers
// text by, prints "owning" once it holds it, and ends when another application takes it. Each
// request, and each step of a large content, is answered `delay` seconds after it was asked for
// (its event loop busy meanwhile). With --image it offers a picture too ("image/png", <bytes> of a
// fixed pattern), each of its steps answered that much later still: a large picture a loaded
// machine hands over slowly. Each request is printed as "asked <target>" as it comes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kStepBytes = 256 * 1024;

struct Transfer {
    Window requestor;
    Atom property;
    Atom type;
    std::size_t offset;
    const std::string* data;
    double stepDelay;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    std::string text(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    double delay = 0, imageStepDelay = 0;
    std::string image;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--delay") == 0 && i + 1 < argc) {
            delay = std::stod(argv[++i]);
        } else if (std::strcmp(argv[i], "--image") == 0 && i + 2 < argc) {
            image.resize(std::stoul(argv[++i]));
            for (std::size_t b = 0; b < image.size(); ++b) image[b] = static_cast<char>((b * 131 + 17) % 251);
            imageStepDelay = std::stod(argv[++i]);
        }
    }

    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    // A requestor that went away meanwhile is no reason to stop serving the others.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
    const Atom clipboard = atom("CLIPBOARD"), targets = atom("TARGETS"), incr = atom("INCR"),
               utf8 = atom("UTF8_STRING"), png = atom("image/png");
    const std::vector<Atom> textTypes{utf8, atom("text/plain;charset=utf-8"), atom("text/plain"), atom("TEXT"),
                                      XA_STRING};

    XSelectInput(d, window, PropertyChangeMask);
    XChangeProperty(d, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event;
    do XNextEvent(d, &event);
    while (event.type != PropertyNotify);
    const Time since = event.xproperty.time;
    XSetSelectionOwner(d, clipboard, window, since);
    if (XGetSelectionOwner(d, clipboard) != window) return 1;
    std::printf("owning\n");
    std::fflush(stdout);

    std::vector<Transfer> transfers;
    for (;;) {
        XNextEvent(d, &event);
        if (event.type == SelectionClear && event.xselectionclear.selection == clipboard) break;
        if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
            const auto t = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer& t) {
                return t.requestor == event.xproperty.window && t.property == event.xproperty.atom;
            });
            if (t == transfers.end()) continue;
            std::this_thread::sleep_for(std::chrono::duration<double>(delay + t->stepDelay));
            const std::size_t size = std::min(kStepBytes, t->data->size() - t->offset);
            XChangeProperty(d, t->requestor, t->property, t->type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(t->data->data() + t->offset),
                            static_cast<int>(size));
            if (size == 0)
                transfers.erase(t);
            else
                t->offset += size;
            XFlush(d);
            continue;
        }
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent request = event.xselectionrequest;
        if (char* name = XGetAtomName(d, request.target)) {
            std::printf("asked %s\n", name);
            std::fflush(stdout);
            XFree(name);
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = request.property == None ? request.target : request.property;
        if (request.target == targets) {
            std::vector<long> list{static_cast<long>(targets)};
            for (const Atom a : textTypes) list.push_back(static_cast<long>(a));
            if (!image.empty()) list.push_back(static_cast<long>(png));
            XChangeProperty(d, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
        } else if (std::find(textTypes.begin(), textTypes.end(), request.target) != textTypes.end()) {
            const Atom type = request.target == XA_STRING ? XA_STRING : utf8;
            if (text.size() > kStepBytes) {
                XSelectInput(d, request.requestor, PropertyChangeMask);
                long size = static_cast<long>(text.size());
                XChangeProperty(d, request.requestor, reply.property, incr, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&size), 1);
                transfers.push_back({request.requestor, reply.property, type, 0, &text, 0});
            } else {
                XChangeProperty(d, request.requestor, reply.property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
            }
        } else if (request.target == png && !image.empty()) {
            XSelectInput(d, request.requestor, PropertyChangeMask);
            long size = static_cast<long>(image.size());
            XChangeProperty(d, request.requestor, reply.property, incr, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&size), 1);
            transfers.push_back({request.requestor, reply.property, png, 0, &image, imageStepDelay});
        } else {
            reply.property = None;
        }
        XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
    }
    XCloseDisplay(d);
    return 0;
}

#pragma once

#include <functional>

namespace vantrel::platform {

// Qt's own connection to the X display ends the process with exit() from the main loop once it
// breaks (the X server went away: a logout, a crashed session), and Xlib's default does the same
// on the Xlib display Qt opened, while the application's other threads still run: static
// destructors under running threads, and a crash instead of an end. Before that, whatever the
// loop still delivers (an enter event, a window being shown) may make Qt load a cursor through
// Xlib on that display, and an Xlib request on a broken connection Qt shares crashes outright.
//
// While this watch lives (made once Qt runs), the end is the application's: `lost` runs on the
// main thread at the first sign that the display is gone, and must end the process itself,
// touching no window. The signs: Qt's connection broke, or noteLost() was called, when the loop
// is about to deliver an event (which is then never delivered); Qt's message that its connection
// broke; Xlib finding Qt's display broken during a call on the main thread (which never returns).
class QtDisplayLossWatch {
public:
    explicit QtDisplayLossWatch(std::function<void()> lost);
    ~QtDisplayLossWatch();  // Qt's own message handling again
    QtDisplayLossWatch(const QtDisplayLossWatch&) = delete;
    QtDisplayLossWatch& operator=(const QtDisplayLossWatch&) = delete;

    // From any thread: another connection to the display found it gone.
    static void noteLost();

    // From before the application object is made until a watch is: Qt connects to the display
    // inside the application object's constructor and aborts the process when it cannot, and a
    // connection that breaks while Qt sets itself up ends the process with exit() (the X server
    // may go in the moments between a check before Qt starts and the first window). A message Qt
    // gives meanwhile (it gives one before either) while `gone` says the display no longer answers
    // is not shown: `lost` runs instead, on whichever thread Qt gave it, and must end the process.
    // So it does when an Xlib connection breaks meanwhile (one made for a question asked before Qt
    // starts, or Qt's own while Qt opens it), where Xlib would end the process with exit().
    static void guardStart(std::function<bool()> gone, std::function<void()> lost);
};

}  // namespace vantrel::platform

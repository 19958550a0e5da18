#pragma once

#include <functional>

namespace vantrel::platform {

// Qt's own connection to the X display ends the process with exit() from the main loop once it
// breaks (the X server went away: a logout, a crashed session), and Xlib's default does the same
// on the Xlib display Qt opened, while the application's other threads still run: static
// destructors under running threads, and a crash instead of an end. While this watch lives (made
// once Qt runs), that moment is the application's: `lost` runs on the main thread just before Qt
// would call exit(), and must end the process itself. Qt's Xlib display then answers nothing
// instead of ending the process.
class QtDisplayLossWatch {
public:
    explicit QtDisplayLossWatch(std::function<void()> lost);
    ~QtDisplayLossWatch();  // Qt's own message handling again
    QtDisplayLossWatch(const QtDisplayLossWatch&) = delete;
    QtDisplayLossWatch& operator=(const QtDisplayLossWatch&) = delete;
};

}  // namespace vantrel::platform

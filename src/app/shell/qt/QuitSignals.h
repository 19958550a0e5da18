#pragma once

namespace vantrel::QuitSignals {

// SIGTERM, SIGINT and SIGHUP quit the application through its event loop, so the termination
// sequence runs (shortcuts released, audio shut down, recordings swept) as on a menu quit.
//
// catchEarly() goes first in main, before anything slow: from then on such a signal is noted
// instead of ending the process by its default action, whatever the start is doing, and one the
// launcher held back while the libraries loaded is let in and noted too. Once the
// application object exists, deliverToLoop() hands what was noted, and every later signal, to the
// loop, which quits as soon as it runs.
void catchEarly();
void deliverToLoop();

// Whether a quit was asked for since catchEarly(): a start that has made nothing of the user's yet
// may end there.
bool asked();

}  // namespace vantrel::QuitSignals

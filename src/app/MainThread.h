#pragma once

namespace vantrel::MainThread {

// True on the process's main thread while it runs the main loop's work (not a serial queue's task
// that runs inline there). Observable state is changed only where this holds; elsewhere callers hop
// to the main queue.
bool isCurrent();

}  // namespace vantrel::MainThread

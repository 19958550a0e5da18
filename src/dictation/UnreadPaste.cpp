#include "dictation/UnreadPaste.h"

#include "dictation/ClipboardService.h"

namespace vantrel {

UnreadPaste::Step UnreadPaste::next(const Facts& facts) {
    // Accessibility says nothing there takes text: no read is coming, however busy the program.
    if (facts.editableTarget == false) return Step::decide;
    // Keys that may have gone to a shortcut's grab or a part of the window that ignores them are
    // decided by the fetch alone, as ever: waiting on the program would wait for nothing.
    if (facts.onlyAFetchTells) return Step::decide;
    if (facts.activity != platform::Workspace::ProgramActivity::atWork) return Step::decide;
    if (!facts.toldWaiting && facts.sinceKeys >= ClipboardService::kWindowAnswerLimit.count()) return Step::tellWaiting;
    return Step::wait;
}

}  // namespace vantrel

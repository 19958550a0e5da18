#pragma once

#include "ui/main/ArchiveContentView.h"
#include "ui/main/DictateContentView.h"
#include "ui/main/MainContentView.h"

#include <string>

namespace vantrel::ui {

// The Dictate and History pages over the process's services (the archive, the local model, the
// smart context, the clipboard, the correction memory), for the application's main window.
MainWindowPages standardMainPages();
DictateSources standardDictateSources();
ArchivePageModel::Dependencies standardArchiveDependencies();

// The provider the next dictation into the application in front will be polished with, as the
// session and its router decide it (empty: nothing polishes). Reads published flags and the
// model files; never waits on the model's queue.
std::string plannedPolishProviderId(const AppSettings& settings);

}  // namespace vantrel::ui

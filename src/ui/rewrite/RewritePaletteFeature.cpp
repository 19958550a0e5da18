#include "ui/rewrite/RewritePaletteFeature.h"

#include "dictation/ClipboardService.h"
#include "platform/Platform.h"
#include "rewrite/providers/StandardRewriteModels.h"
#include "ui/rewrite/RewritePaletteWindow.h"
#include "ui/rewrite/RewriteToast.h"

#include <QGuiApplication>

namespace vantrel::ui {

RewritePaletteFeature::RewritePaletteFeature(Dependencies dependencies) : deps_(std::move(dependencies)) {}

RewritePaletteFeature::~RewritePaletteFeature() = default;

void RewritePaletteFeature::open(const RewritePaletteRequest& request) {
    if (request.selectionUnreadable || request.selectionNotCopied) {
        if (!toast_) toast_ = std::make_unique<RewriteToast>(deps_.workspace);
        const auto message = request.selectionUnreadable   ? kSelectionUnreadable
                             : request.previewText.empty() ? kSelectionNotCopied
                                                           : kSelectionNotCopiedLastText;
        toast_->showMessage(std::string(message), false);
    }
    if (request.previewText.empty()) return;
    if (!window_) {
        window_ = std::make_unique<RewritePaletteWindow>(deps_.workspace, deps_.hotKeys);
        // The palette never takes the focus, so this application becoming active means the user
        // went to one of its windows: the palette goes at once, without a fade.
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, window_.get(),
                         [this](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive) hide();
                         });
    }
    if (!toast_) toast_ = std::make_unique<RewriteToast>(deps_.workspace);
    auto report = [toast = toast_.get()](PaletteResult result) { toast->showMessage(result.message, result.success); };
    auto rewriter = deps_.rewriter;
    const auto selection = request.selectedText;
    PaletteRewriter::Target target;
    if (request.target) target = PaletteTarget{*request.target, request.targetWindow};
    window_->show(
        request.hiddenActions, request.modes,
        [rewriter, selection, target, report](RewriteAction action) {
            rewriter->paletteRewrite(action, selection, target, report);
        },
        [rewriter, selection, target, report](const RewriteMode& mode) {
            rewriter->paletteRewriteMode(mode, selection, target, report);
        },
        deps_.fontSizeScale ? deps_.fontSizeScale() : FontSizeScale::standard);
}

void RewritePaletteFeature::hide() {
    if (window_) window_->hideImmediately();
}

std::function<void(const RewritePaletteRequest&)> makeRewritePaletteOpener(
    std::shared_ptr<session::RewriteMemory> lastTextStore, std::function<AppSettings()> settings,
    std::shared_ptr<ClipboardService> clipboard, PaletteRewriter::Turn inTurn,
    std::function<void(const std::string& title, const std::string& message)> showNotice) {
    // The session's memory may already be the rewrite service; otherwise the service keeps the
    // last text there, so the text has one owner either way.
    auto service = std::dynamic_pointer_cast<RewriteService>(lastTextStore);
    if (!service) service = StandardRewriteModels::makeRewriteService(settings, std::move(lastTextStore));
    auto workspace = platform::Platform::current().workspace;
    auto rewriter = PaletteRewriter::make({service, makeRewriteClipboard(std::move(clipboard)), workspace, nullptr,
                                           std::move(inTurn), std::move(showNotice)});
    auto feature = std::make_shared<RewritePaletteFeature>(RewritePaletteFeature::Dependencies{
        rewriter, workspace, platform::Platform::current().hotKeys, [settings] { return settings().fontSizeScale; }});
    return [feature](const RewritePaletteRequest& request) { feature->open(request); };
}

}  // namespace vantrel::ui

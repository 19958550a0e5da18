#pragma once

#include <QObject>

class QCoreApplication;
class QWidget;

namespace vantrel::ui {

// The focus ring on Qt's own buttons and check boxes. The style draws none on a flat or styled
// push button, a tool button or a check box without a label, so a keyboard user could not see
// where the focus stood; after such a control has painted itself with the focus, this draws the
// ring our own controls draw (paintFocusRing). Our painted controls draw it themselves.
class FocusRings : public QObject {
public:
    // Installs one filter on the application; it goes with the application.
    static void install(QCoreApplication& app);

    // Whether `widget` is one of the controls this draws the ring on.
    static bool ringsFor(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    QObject* painting_ = nullptr;
};

}  // namespace vantrel::ui

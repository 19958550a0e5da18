#pragma once

// Keyboard mnemonics in a widget test's window. Vantrel has none: a text with "&" that reached a
// button, a menu item or a tab as it stands made "& " or "&M" a shortcut of the window (Alt+Space
// opened Settings' "AI & Model" page) and hid the ampersand.

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

namespace vantrel::testing {

// Each control under `root` (and `root` itself) that has a mnemonic, by class and text.
inline QStringList mnemonicsIn(QWidget& root) {
    QStringList found;
    auto note = [&](const QObject* owner, const QString& text) {
        if (!QKeySequence::mnemonic(text).isEmpty())
            found << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(owner->metaObject()->className()), text);
    };
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* w : widgets) {
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // A mnemonic becomes the button's shortcut as its text is set.
            if (!button->shortcut().isEmpty())
                found << QStringLiteral("%1 \"%2\" takes %3")
                             .arg(QString::fromLatin1(button->metaObject()->className()), button->text(),
                                  button->shortcut().toString());
        }
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) note(label, label->text());
        if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i) note(tabs, tabs->tabText(i));
        if (auto* group = qobject_cast<QGroupBox*>(w)) note(group, group->title());
        for (const QAction* action : w->actions()) note(action, action->text());
    }
    return found;
}

}  // namespace vantrel::testing

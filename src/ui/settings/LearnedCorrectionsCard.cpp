#include "ui/settings/LearnedCorrectionsCard.h"

#include "ui/design/OpaqueSurface.h"
#include "ui/design/ThemeButton.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace vantrel::ui::settings {

LearnedCorrectionsCard::LearnedCorrectionsCard(std::shared_ptr<CorrectionsPort> corrections, QWidget* parent)
    : SettingsCard(std::nullopt,
                   QStringLiteral("Names, acronyms, and product terms learned from Preview and History corrections. "
                                  "Everything stays on this computer."),
                   parent),
      port_(std::move(corrections)) {
    setObjectName(QStringLiteral("LearnedCorrectionsCard"));
    reload();
}

void LearnedCorrectionsCard::reload() {
    corrections_ = port_ ? port_->all() : std::vector<LearnedCorrection>{};
    if (list_) {
        // A row's own button may be the sender: the old list goes once its signal returns.
        list_->hide();
        content()->removeWidget(list_);
        list_->deleteLater();
    }
    list_ = new QWidget(this);
    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (corrections_.empty()) {
        auto* dash = settingsLabel(QStringLiteral("—"), Theme::font(13, QFont::Medium), Theme::textSecondary);
        column->addWidget(new SettingsRow(QStringLiteral("No learned corrections yet"),
                                          QStringLiteral("Correct text in Preview or History to teach Vantrel your vocabulary."),
                                          dash));
    } else {
        for (std::size_t i = 0; i < corrections_.size(); ++i) {
            if (i > 0) column->addWidget(new SettingsDivider(list_));
            column->addWidget(row(corrections_[i]));
        }
        auto* reset = new ThemeButton(ThemeButton::Kind::secondary, QStringLiteral("Reset…"));
        reset->setObjectName(QStringLiteral("resetCorrections"));
        reset->setAccessibleName(QStringLiteral("Reset learned corrections"));
        reset->setAccessibleDescription(QStringLiteral("Deletes all learned corrections from this computer"));
        QObject::connect(reset, &QAbstractButton::clicked, this, [this] { confirmReset(); });
        column->addWidget(new SettingsRow(QStringLiteral("Reset learned corrections"),
                                          QStringLiteral("Forget all learned wording corrections."), reset));
    }
    content()->addWidget(list_);
}

QWidget* LearnedCorrectionsCard::row(const LearnedCorrection& c) {
    auto* box = new QWidget(list_);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 8, 0, 8);
    h->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* words = new QLabel(box);
    words->setTextFormat(Qt::RichText);
    words->setTextInteractionFlags(Qt::TextSelectableByMouse);
    words->setFont(Theme::font(13));
    const QString secondary = Theme::textSecondary.on(box).name();
    words->setText(QStringLiteral("<span style='color:%1'>%2</span> <span style='color:%1'>→</span> <b style='color:%3'>%4</b>")
                       .arg(secondary, QString::fromStdString(c.heard).toHtmlEscaped(), Theme::textPrimary.on(box).name(),
                            QString::fromStdString(c.corrected).toHtmlEscaped()));
    words->setAccessibleName(QString::fromStdString(c.heard + " → " + c.corrected));
    texts->addWidget(words);
    texts->addWidget(settingsLabel(QString::fromStdString(correctionDetail(c)), Theme::font(11), Theme::textSecondary, box));
    h->addLayout(texts, 1);
    h->addSpacing(8);

    auto* enabled = new ToggleSwitch(box);
    enabled->setChecked(c.isEnabled);
    enabled->setAccessibleName(QStringLiteral("Enable learned correction"));
    enabled->setAccessibleDescription(QStringLiteral("Controls whether this learned correction is used in future dictations"));
    const std::string id = c.id;
    QObject::connect(enabled, &QAbstractButton::toggled, this, [this, id](bool on) {
        if (port_) port_->setEnabled(id, on);
        reload();
    });
    h->addWidget(enabled);

    auto* trash = new QPushButton(box);
    trash->setFlat(true);
    trash->setIcon(QIcon(styledSymbolPixmap("trash", 14, Theme::destructiveInk.on(box), box)));
    trash->setAccessibleName(QStringLiteral("Delete learned correction"));
    trash->setAccessibleDescription(QStringLiteral("Removes this learned correction from Vantrel"));
    QObject::connect(trash, &QPushButton::clicked, this, [this, id] {
        if (port_) port_->remove(id);
        reload();
    });
    h->addWidget(trash);
    return box;
}

void LearnedCorrectionsCard::confirmReset() {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Reset learned corrections?"),
                    QStringLiteral("Vantrel will forget all learned wording corrections. Your history and saved text are not affected."),
                    QMessageBox::NoButton, this);
    paintOpaqueSurface(box);
    auto* reset = box.addButton(QStringLiteral("Reset"), QMessageBox::DestructiveRole);
    // Return keeps everything: only a deliberate press of Reset resets.
    auto* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != reset) return;
    if (port_) port_->reset();
    reload();
}

}  // namespace vantrel::ui::settings

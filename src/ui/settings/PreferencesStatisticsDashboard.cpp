#include "ui/settings/PreferencesStatisticsDashboard.h"

#include "app/ShortcutDisplay.h"
#include "platform/Platform.h"
#include "ui/settings/model/StatisticsFormatting.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <chrono>

namespace vantrel::ui::settings {
namespace {

QDateTime toQt(platform::WallTime time) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QColor providerColor(std::size_t row) {
    const auto& rgb = kProviderRows[row].rgb;
    return rgb[0] < 0 ? Theme::accent.color() : QColor(rgb[0], rgb[1], rgb[2]);
}

// One figure above its caption on a faint rounded fill.
QWidget* statCard(const QString& value, const QString& label) {
    class Card : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override {
            paintRoundedFill(*this, 6, Theme::withOpacity(Theme::controlBackground.on(this), 0.5));
        }
    };
    auto* card = new Card;
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(4, 16, 4, 16);
    v->setSpacing(4);
    auto* figure = settingsLabel(value, Theme::font(22, QFont::DemiBold), Theme::textPrimary, card);
    figure->setAlignment(Qt::AlignCenter);
    auto* caption = settingsLabel(label, Theme::font(12, QFont::Medium), Theme::textSecondary, card);
    caption->setAlignment(Qt::AlignCenter);
    v->addWidget(figure);
    v->addWidget(caption);
    card->setAccessibleName(label + QStringLiteral(": ") + value);
    return card;
}

class ProviderBar : public QWidget {
public:
    ProviderBar(std::vector<ProviderSegment> segments) : segments_(std::move(segments)) { setFixedHeight(8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto spans = providerBarSpans(segments_, width());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            QPainterPath path;
            path.addRoundedRect(QRectF(spans[i].x, 0, spans[i].width, height()), 2, 2);
            p.fillPath(path, providerColor(segments_[i].row));
        }
    }

private:
    std::vector<ProviderSegment> segments_;
};

class WeekChart : public QWidget {
public:
    explicit WeekChart(std::array<HistoryStatistics::Day, 7> week) : week_(week) { setFixedHeight(80); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        std::int64_t busiest = 0;
        for (const auto& d : week_) busiest = std::max(busiest, d.count);
        const double gap = 6, column = (width() - gap * 6) / 7.0;
        p.setFont(Theme::font(11));
        const int labelHeight = p.fontMetrics().height();
        for (std::size_t i = 0; i < 7; ++i) {
            const double x = static_cast<double>(i) * (column + gap);
            const double h = barHeight(week_[i].count, busiest);
            const double bottom = height() - labelHeight - 3;
            QPainterPath path;
            path.addRoundedRect(QRectF(x, bottom - h, column, h), 2, 2);
            p.fillPath(path, Theme::accent.color());
            p.setPen(Theme::textSecondary.on(this));
            const QString day = QLocale().dayName(toQt(week_[i].start).date().dayOfWeek(), QLocale::ShortFormat);
            p.drawText(QRectF(x, height() - labelHeight, column, labelHeight), Qt::AlignCenter, day);
        }
    }

private:
    std::array<HistoryStatistics::Day, 7> week_;
};

QWidget* titled(const QString& title, QWidget* body) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 8, 0, 8);
    v->setSpacing(4);
    v->addWidget(settingsLabel(title, Theme::font(13, QFont::DemiBold), Theme::textPrimary, box));
    v->addWidget(body);
    return box;
}

}  // namespace

PreferencesStatisticsDashboard::PreferencesStatisticsDashboard(Source source, AppState* appState, QWidget* parent)
    : QWidget(parent), appState_(appState) {
    setObjectName(QStringLiteral("PreferencesStatisticsDashboard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (appState_)
        settingsObserver_ = appState_->addObserver([this](AppState::Property property) {
            if (property == AppState::Property::settings && state_ == State::empty && dictationShortcut() != shownShortcut_)
                showState(State::empty);
        });
    if (!source) {
        show(HistoryStatistics{});
        return;
    }
    showState(State::loading);
    auto worker = platform::Platform::makeSerialQueue("com.vantrel.preferences.statistics");
    std::weak_ptr<bool> alive = alive_;
    worker->async([worker, source, alive, this] {
        auto figures = source();
        platform::Platform::mainQueue().async([alive, this, figures] {
            if (alive.lock()) show(figures);
        });
    });
}

PreferencesStatisticsDashboard::~PreferencesStatisticsDashboard() {
    alive_.reset();
    if (settingsObserver_) appState_->removeObserver(*settingsObserver_);
}

std::string PreferencesStatisticsDashboard::dictationShortcut() const {
    return appState_ ? appState_->settingsSnapshot()->transcribeShortcut : AppSettings{}.transcribeShortcut;
}

void PreferencesStatisticsDashboard::show(const std::optional<HistoryStatistics>& statistics) {
    shown_ = statistics;
    showState(!statistics ? State::unreadable : statistics->total > 0 ? State::figures : State::empty);
}

void PreferencesStatisticsDashboard::showState(State state) {
    state_ = state;
    if (card_) {
        layout()->removeWidget(card_);
        card_->deleteLater();
    }
    auto* card = new SettingsCard;
    if (state != State::figures) {
        struct Look {
            const char* symbol;
            const char* title;
            const char* message;
        };
        static constexpr Look kLoading{"chart.bar.xaxis", "Loading statistics…", "Counting your dictations."};
        shownShortcut_ = dictationShortcut();
        const std::string invitation =
            "Hold " + shortcutDisplayText(shownShortcut_) + " and dictate a few times to see your activity here.";
        const Look empty{"chart.bar.xaxis", "No stats yet", invitation.c_str()};
        static constexpr Look kUnreadable{"exclamationmark.triangle.fill", "Statistics are unavailable",
                                          "The history database could not be read. Your history is left as it is."};
        const Look& look = state == State::loading ? kLoading : state == State::empty ? empty : kUnreadable;
        auto* box = new QWidget(card);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 16, 0, 16);
        v->setSpacing(4);
        auto* icon = new QLabel(box);
        icon->setPixmap(styledSymbolPixmap(
            look.symbol, 28, state == State::unreadable ? Theme::warningInk.on(box) : Theme::textSecondary.on(box),
            box));
        icon->setAlignment(Qt::AlignCenter);
        v->addWidget(icon);
        auto* title = settingsLabel(QString::fromUtf8(look.title), Theme::font(14, QFont::DemiBold), Theme::textPrimary, box);
        title->setAlignment(Qt::AlignCenter);
        v->addWidget(title);
        auto* message = settingsLabel(QString::fromUtf8(look.message), Theme::font(12), Theme::textSecondary, box);
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        v->addWidget(message);
        card->addWidget(box);
    } else {
        const auto& s = *shown_;
        auto row = [card](std::initializer_list<QWidget*> cards) {
            auto* box = new QWidget(card);
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(16);
            for (auto* c : cards) h->addWidget(c, 1);
            return box;
        };
        card->addWidget(row({statCard(QString::number(s.total), QStringLiteral("Total dictations")),
                             statCard(QString::number(s.lastSevenDays), QStringLiteral("This week")),
                             statCard(QString::fromStdString(formatDuration(s.averageDuration)), QStringLiteral("Avg. duration"))}));
        card->addWidget(new SettingsDivider(card));
        auto segments = providerSegments(s.providerCounts, s.total);
        auto* providers = new QWidget;
        auto* pv = new QVBoxLayout(providers);
        pv->setContentsMargins(0, 0, 0, 0);
        pv->setSpacing(4);
        pv->addWidget(new ProviderBar(segments));
        auto* legend = new QHBoxLayout;
        legend->setSpacing(16);
        for (const auto& seg : segments) {
            auto* dot = new QLabel;
            QPixmap pm(7, 7);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(providerColor(seg.row));
            p.setPen(Qt::NoPen);
            p.drawEllipse(0, 0, 7, 7);
            p.end();
            dot->setPixmap(pm);
            legend->addWidget(dot);
            legend->addSpacing(-11);
            const auto label = kProviderRows[seg.row].label;
            legend->addWidget(settingsLabel(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())),
                                            Theme::font(12), Theme::textSecondary));
        }
        legend->addStretch(1);
        pv->addLayout(legend);
        card->addWidget(titled(QStringLiteral("Provider breakdown"), providers));
        if (s.total >= 2) {
            card->addWidget(new SettingsDivider(card));
            card->addWidget(titled(QStringLiteral("Last 7 days"), new WeekChart(s.week)));
        }
        card->addWidget(new SettingsDivider(card));
        auto* last = new QWidget(card);
        auto* h = new QHBoxLayout(last);
        h->setContentsMargins(0, 8, 0, 0);
        h->setSpacing(16);
        h->addWidget(statCard(QString::fromStdString(timeSavedText(s.wordCount)), QStringLiteral("Time saved")), 1);
        if (s.firstDictation)
            h->addWidget(statCard(QLocale().toString(toQt(*s.firstDictation).date(), QLocale::ShortFormat),
                                  QStringLiteral("First dictation")), 1);
        h->addWidget(statCard(QString::fromStdString(formatDuration(s.longestDuration)), QStringLiteral("Longest dictation")), 1);
        card->addWidget(last);
    }
    layout()->addWidget(card);
    card_ = card;
}

}  // namespace vantrel::ui::settings

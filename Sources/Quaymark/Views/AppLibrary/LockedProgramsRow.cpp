#include "Views/AppLibrary/LockedProgramsRow.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"
#include "Views/RunningAppsState.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWidgetAction>

#include <algorithm>

namespace quaymark {

bool LockedProgramsMenuEntry::operator==(const LockedProgramsMenuEntry& other) const
{
    if (title != other.title || apps.size() != other.apps.size())
        return false;
    for (qsizetype i = 0; i < apps.size(); ++i) {
        if (apps[i].id != other.apps[i].id || apps[i].pid != other.apps[i].pid)
            return false;
    }
    return true;
}

namespace LockedProgramsRowModel {

namespace {
std::optional<BrowserProgramAccessSnapshot> lockedRowSnapshot(const RunningAppInfo& app, const AccessMap& access)
{
    const auto found = access.constFind(app.id);
    if (found == access.constEnd() || found->processID != app.pid)
        return std::nullopt;
    return *found;
}
} // namespace

QList<BrowserProgramAccessSnapshot> snapshots(const QList<RunningAppInfo>& apps, const AccessMap& access)
{
    QList<BrowserProgramAccessSnapshot> result;
    for (const RunningAppInfo& app : apps) {
        if (auto snapshot = lockedRowSnapshot(app, access))
            result.append(std::move(*snapshot));
    }
    return result;
}

QString title(const QList<BrowserProgramAccessSnapshot>& snapshots)
{
    const bool conversations = std::any_of(snapshots.begin(), snapshots.end(),
                                           [](const auto& s) { return !isBrowserKind(s.kind); });
    const bool tabs = std::any_of(snapshots.begin(), snapshots.end(), [](const auto& s) { return isBrowserKind(s.kind); });
    if (conversations && tabs)
        return QuaymarkL10n::string(QStringLiteral("permission.card.tabsAndConversations"),
                                    QStringLiteral("Show Tabs and Conversations"));
    if (conversations)
        return QuaymarkL10n::string(QStringLiteral("permission.card.conversations"), QStringLiteral("Show Conversations"));
    return QuaymarkL10n::string(QStringLiteral("permission.card.tabs"), QStringLiteral("Show Tabs"));
}

bool allChecking(const QList<BrowserProgramAccessSnapshot>& snapshots)
{
    return !snapshots.isEmpty() && std::all_of(snapshots.begin(), snapshots.end(), [](const auto& s) {
        return s.state == BrowserProgramAccessState::checking;
    });
}

QString browserName(BrowserProgramKind kind, const RunningAppInfo& app)
{
    switch (kind) {
    case BrowserProgramKind::chrome:
        return QStringLiteral("Chrome");
    case BrowserProgramKind::safari:
        return QStringLiteral("Safari");
    case BrowserProgramKind::edge:
        return QStringLiteral("Edge");
    default:
        return app.name;
    }
}

QList<LockedProgramsMenuEntry> menuEntries(const QList<RunningAppInfo>& apps, const AccessMap& access)
{
    QList<LockedProgramsMenuEntry> entries;
    QList<RunningAppInfo> aiApps;
    for (const RunningAppInfo& app : apps) {
        const auto snapshot = lockedRowSnapshot(app, access);
        if (!snapshot)
            continue;
        if (!isBrowserKind(snapshot->kind)) {
            aiApps.append(app);
            continue;
        }
        entries.append(LockedProgramsMenuEntry{QuaymarkL10n::format(QStringLiteral("permission.menu.tabs"), QStringLiteral("%@ Tabs"),
                                             browserName(snapshot->kind, app)),
                        QList<RunningAppInfo>{app}});
    }
    if (aiApps.size() == 1) {
        entries.append(LockedProgramsMenuEntry{QuaymarkL10n::format(QStringLiteral("permission.menu.appConversations"),
                                             QStringLiteral("%@ Conversations"), aiApps.first().name),
                        aiApps});
    } else if (aiApps.size() > 1) {
        entries.append(LockedProgramsMenuEntry{QuaymarkL10n::string(QStringLiteral("permission.menu.conversations"), QStringLiteral("AI Conversations")),
                        aiApps});
    }
    return entries;
}

QString appCountSuffix(qsizetype count)
{
    return QuaymarkL10n::format(QStringLiteral("permission.menu.appCount"), QStringLiteral("%d apps"), qlonglong(count));
}

QSizeF menuIconSize(int iconCount)
{
    if (iconCount <= 0)
        return {};
    return {menuIconPitch * (iconCount - 1) + menuIconSide, menuIconSide};
}

QRectF menuIconRect(int index)
{
    return {menuIconPitch * index, 0, menuIconSide, menuIconSide};
}

std::optional<QPixmap> menuIcon(const QList<RunningAppInfo>& apps, double devicePixelRatio)
{
    QList<QIcon> icons;
    for (qsizetype i = 0; i < apps.size() && i < menuIconLimit; ++i) {
        if (apps[i].icon && !apps[i].icon->isNull())
            icons.append(*apps[i].icon);
    }
    if (icons.isEmpty())
        return std::nullopt;
    const QSizeF size = menuIconSize(int(icons.size()));
    QPixmap image((size * devicePixelRatio).toSize());
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int k = 0; k < icons.size(); ++k) {
        const QRectF frame = menuIconRect(k);
        painter.drawPixmap(frame, icons[k].pixmap(frame.size().toSize(), devicePixelRatio),
                           QRectF(QPointF(), frame.size() * devicePixelRatio));
    }
    return image;
}

} // namespace LockedProgramsRowModel

namespace {
// The small progress indicator shown in place of the pill while every program is checking.
class LockedProgramsSpinner final : public QWidget {
public:
    explicit LockedProgramsSpinner(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_timer.setInterval(80);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QuaymarkSystemColors::secondaryLabel().resolve(), 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};
} // namespace

LockedProgramsRow::LockedProgramsRow(RunningAppsState* state, QWidget* parent) : QAbstractButton(parent), m_state(state)
{
    setObjectName(QStringLiteral("lockedProgramsRow"));
    setCursor(Qt::ArrowCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    m_title = new QLabel(this);
    m_title->setWordWrap(true);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    m_pill = new QLabel(QuaymarkL10n::string(QStringLiteral("permission.card.enable"), QStringLiteral("Enable")), this);
    m_pill->setObjectName(QStringLiteral("lockedProgramsEnablePill"));
    m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pill->setContentsMargins(12, 5, 12, 5);
    row->addWidget(m_pill, 0, Qt::AlignVCenter);
    m_spinner = new LockedProgramsSpinner(this);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    connect(this, &QAbstractButton::clicked, this, [this] { showLockedProgramsMenu(); });
    if (m_state)
        connect(m_state, &RunningAppsState::browserProgramAccessChanged, this, &LockedProgramsRow::refresh);
    // The pill's style sheet carries the accent: it is made again at every appearance change.
    QuaymarkThemeBinding::follow(this, [this] { refresh(); });
}

void LockedProgramsRow::setApps(QList<RunningAppInfo> apps)
{
    m_apps = std::move(apps);
    refresh();
}

QString LockedProgramsRow::titleText() const
{
    return m_title->text();
}

QWidget* LockedProgramsRow::enablePill() const
{
    return m_pill;
}

void LockedProgramsRow::refresh()
{
    const auto access = m_state ? m_state->browserProgramAccessByID() : LockedProgramsRowModel::AccessMap{};
    const auto snapshots = LockedProgramsRowModel::snapshots(m_apps, access);
    m_waiting = LockedProgramsRowModel::allChecking(snapshots);
    m_title->setText(LockedProgramsRowModel::title(snapshots));

    QuaymarkSetting<double> fontSize(QStringLiteral("Quaymark.panelFontSize"), 14);
    fontSize.setOwner(this);
    m_title->setFont(QuaymarkFont::system(RunningAppsMetrics::primaryFontSize(fontSize.value()), QFont::DemiBold));
    QuaymarkThemeBinding::setColor(m_title, QPalette::WindowText, QuaymarkSystemColors::label());
    m_pill->setFont(QuaymarkFont::system(RunningAppsMetrics::secondaryFontSize(fontSize.value()), QFont::DemiBold));
    const QColor accent = QuaymarkThemeColors::controlAccent().resolve();
    const QString pillSheet = QStringLiteral("QLabel { color: white; background: %1; border-radius: %2px; }")
                                  .arg(accent.name(QColor::HexArgb))
                                  .arg(m_pill->sizeHint().height() / 2);
    // Setting a style sheet restyles the label even when it is the same text.
    if (pillSheet != m_pill->styleSheet())
        m_pill->setStyleSheet(pillSheet);
    m_pill->setVisible(!m_waiting);
    m_spinner->setVisible(m_waiting);
    setEnabled(!m_waiting);
    update();
}

QMenu* LockedProgramsRow::showLockedProgramsMenu()
{
    if (!m_state)
        return nullptr;
    const auto entries = LockedProgramsRowModel::menuEntries(m_apps, m_state->browserProgramAccessByID());
    if (entries.isEmpty())
        return nullptr;
    if (entries.size() == 1) {
        m_state->requestBrowserProgramAccess(entries.first().apps, entries.first().title);
        return nullptr;
    }
    if (m_menu)
        m_menu->close();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<RunningAppsState> state = m_state;
    const qreal ratio = devicePixelRatioF();
    for (const LockedProgramsMenuEntry& entry : entries) {
        QAction* action = nullptr;
        const auto image = LockedProgramsRowModel::menuIcon(entry.apps, ratio);
        if (entry.apps.size() >= 2) {
            // The title, two spaces and the number of applications in the secondary colour.
            auto* widgetAction = new QWidgetAction(menu);
            auto* label = new QWidget(menu);
            auto* box = new QHBoxLayout(label);
            box->setContentsMargins(8, 3, 12, 3);
            box->setSpacing(6);
            if (image) {
                auto* icon = new QLabel(label);
                icon->setPixmap(*image);
                box->addWidget(icon);
            }
            auto* text = new QLabel(label);
            text->setTextFormat(Qt::RichText);
            text->setText(entry.title.toHtmlEscaped() + QStringLiteral("&nbsp;&nbsp;<span style=\"color:%1\">%2</span>")
                                                            .arg(QuaymarkSystemColors::secondaryLabel().resolve().name(),
                                                                 LockedProgramsRowModel::appCountSuffix(entry.apps.size())
                                                                     .toHtmlEscaped()));
            box->addWidget(text, 1);
            widgetAction->setDefaultWidget(label);
            action = widgetAction;
        } else {
            action = new QAction(menu);
        }
        action->setText(entry.title);
        if (image)
            action->setIcon(QIcon(*image));
        action->setCheckable(false);
        action->setEnabled(true);
        connect(action, &QAction::triggered, menu, [state, apps = entry.apps, title = entry.title] {
            if (state)
                state->requestBrowserProgramAccess(apps, title);
        });
        menu->addAction(action);
    }
    m_menu = menu;
    // Under the pill: the menu's right edge on the pill's right edge, its top 4 points below it.
    QWidget* anchor = m_pill->isVisible() ? static_cast<QWidget*>(m_pill) : this;
    const QSize size = menu->sizeHint();
    menu->popup(anchor->mapToGlobal(QPoint(anchor->width() - size.width(), anchor->height() + 4)));
    return menu;
}

void LockedProgramsRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = QuaymarkSystemColors::label().resolve();
    QColor fill = primary;
    fill.setAlphaF(primary.alphaF() * 0.04);
    QColor border = primary;
    border.setAlphaF(primary.alphaF() * 0.06);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(card, fill);
    // The border lies inside the edge.
    QPainterPath edge;
    edge.addRoundedRect(QRectF(rect()).adjusted(0.3, 0.3, -0.3, -0.3), 15.7, 15.7);
    painter.setPen(QPen(border, 0.6));
    painter.drawPath(edge);
}

} // namespace quaymark

#include "Views/AutoQuit/AutoQuitNoticeView.hpp"
#include "Views/NoticeCardPainting.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Stores/AutoQuit/AutoQuitMenuStatus.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/RunningAppsState.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

constexpr double kPadding = kNoticeCardPadding;
constexpr double kIconSide = 24;
constexpr double kDismissSide = kNoticeCardDismissSide;

} // namespace

AutoQuitNoticeView::AutoQuitNoticeView(RunningAppsState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("autoQuitNotice"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (m_state)
        connect(m_state, &RunningAppsState::autoQuitNoticeChanged, this, &AutoQuitNoticeView::reload);
    m_panelFontSize.observe(this, [this] {
        updateGeometry();
        update();
    });
    QuaymarkThemeBinding::repaintOnChange(this);
    reload();
}

void AutoQuitNoticeView::reload()
{
    QList<AutoQuitHistoryEntry> entries = m_state ? m_state->autoQuitNoticeEntries() : QList<AutoQuitHistoryEntry>{};
    if (entries == m_entries)
        return;
    m_entries = std::move(entries);
    m_hoveredRow = -1;
    m_pressedRow.reset();
    updateGeometry();
    update();
    Q_EMIT entriesChanged();
}

double AutoQuitNoticeView::fontSize() const
{
    return std::clamp(m_panelFontSize.value(), 9.0, 24.0);
}

double AutoQuitNoticeView::headerHeight() const
{
    return std::ceil(fontSize() * 1.2) + 14;
}

double AutoQuitNoticeView::rowHeight() const
{
    return std::max(kIconSide, std::ceil(fontSize() * 1.2 + fontSize() * 0.85 * 1.2)) + 10;
}

int AutoQuitNoticeView::heightForWidth(int) const
{
    return int(std::ceil(headerHeight() + rowHeight() * m_entries.size() + kPadding * 0.6));
}

QSize AutoQuitNoticeView::sizeHint() const
{
    return {280, heightForWidth(280)};
}

QRectF AutoQuitNoticeView::dismissButtonFrame() const
{
    const double h = headerHeight();
    return {width() - kPadding - kDismissSide + 4, (h - kDismissSide) / 2 + 2, kDismissSide, kDismissSide};
}

QRectF AutoQuitNoticeView::rowFrame(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return {};
    return {4, headerHeight() + rowHeight() * index, width() - 8.0, rowHeight()};
}

QString AutoQuitNoticeView::detailText(const AutoQuitHistoryEntry& entry)
{
    const QString idle = AutoQuitMenuStatus::durationText(double(entry.choiceRawValue));
    const QString time = entry.exitedAt.toLocalTime().toString(QStringLiteral("HH:mm"));
    return QuaymarkL10n::format(QStringLiteral("autoQuit.notice.detail"), QStringLiteral("Idle %@ · %@"), idle, time);
}

QImage AutoQuitNoticeView::iconFor(const AutoQuitHistoryEntry& entry)
{
    const QString key = entry.bundlePath.value_or(entry.bundleIdentifier.value_or(entry.name));
    if (const auto found = m_icons.constFind(key); found != m_icons.cend())
        return *found;
    const QImage image = m_state ? m_state->applicationIcon(entry.bundleIdentifier, entry.bundlePath) : QImage();
    m_icons.insert(key, image);
    return image;
}

void AutoQuitNoticeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double size = fontSize();
    paintNoticeCard(painter, *this,
                    {QStringLiteral("moon.zzz"),
                     QuaymarkL10n::string(QStringLiteral("autoQuit.notice.title"), QStringLiteral("Quit Automatically")),
                     headerHeight(), size, dismissButtonFrame(), m_hoversDismiss});
    const QColor primary = QuaymarkThemeColors::primaryText().resolve();
    const QColor secondary = QuaymarkThemeColors::secondaryText().resolve();

    // One row per application: icon, name and what quit it.
    const QFont nameFont = QuaymarkFont::system(size, QFont::Medium);
    const QFont detailFont = QuaymarkFont::system(size * 0.85);
    for (int i = 0; i < m_entries.size(); ++i) {
        const AutoQuitHistoryEntry& entry = m_entries.at(i);
        const QRectF row = rowFrame(i);
        if (i == m_hoveredRow) {
            QPainterPath hover;
            hover.addRoundedRect(row.adjusted(2, 1, -2, -1), 8, 8);
            painter.fillPath(hover, QuaymarkThemeColors::dividerOverlay().resolve());
        }
        const QRectF iconRect(row.left() + kPadding - 4, row.center().y() - kIconSide / 2, kIconSide, kIconSide);
        const QImage icon = iconFor(entry);
        if (!icon.isNull())
            painter.drawImage(iconRect, icon);
        else
            painter.drawPixmap(iconRect.toRect(), QuaymarkIcons::placeholder(kIconSide, secondary, devicePixelRatioF()));
        const double textLeft = iconRect.right() + 8;
        const double textWidth = row.right() - kPadding - textLeft;
        const double nameHeight = QFontMetricsF(nameFont).height();
        const double detailHeight = QFontMetricsF(detailFont).height();
        const double top = row.center().y() - (nameHeight + detailHeight) / 2;
        painter.setFont(nameFont);
        painter.setPen(primary);
        painter.drawText(QRectF(textLeft, top, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(nameFont).elidedText(entry.name, Qt::ElideRight, textWidth));
        painter.setFont(detailFont);
        painter.setPen(secondary);
        painter.drawText(QRectF(textLeft, top + nameHeight, textWidth, detailHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(detailFont).elidedText(detailText(entry), Qt::ElideRight, textWidth));
    }
}

void AutoQuitNoticeView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    const bool overDismiss = dismissButtonFrame().contains(at);
    int row = -1;
    for (int i = 0; i < m_entries.size() && !overDismiss; ++i)
        if (rowFrame(i).contains(at))
            row = i;
    if (row != m_hoveredRow || overDismiss != m_hoversDismiss) {
        m_hoveredRow = row;
        m_hoversDismiss = overDismiss;
        setCursor(row >= 0 || overDismiss ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void AutoQuitNoticeView::leaveEvent(QEvent*)
{
    m_hoveredRow = -1;
    m_hoversDismiss = false;
    update();
}

void AutoQuitNoticeView::mousePressEvent(QMouseEvent* event)
{
    m_pressedRow.reset();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    if (dismissButtonFrame().contains(at)) {
        m_pressedRow = -1;
        return;
    }
    for (int i = 0; i < m_entries.size(); ++i)
        if (rowFrame(i).contains(at))
            m_pressedRow = i;
}

void AutoQuitNoticeView::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<int> pressed = std::exchange(m_pressedRow, std::nullopt);
    if (!pressed || event->button() != Qt::LeftButton || !m_state)
        return;
    const QPointF at = event->position();
    if (*pressed == -1) {
        if (dismissButtonFrame().contains(at))
            m_state->dismissAutoQuitNotice();
        return;
    }
    if (*pressed < m_entries.size() && rowFrame(*pressed).contains(at)) {
        const AutoQuitHistoryEntry entry = m_entries.at(*pressed);
        m_state->reopenAutoQuitApplication(entry);
    }
}

} // namespace quaymark

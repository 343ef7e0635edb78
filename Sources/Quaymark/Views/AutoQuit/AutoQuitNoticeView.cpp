#include "Views/AutoQuit/AutoQuitNoticeView.hpp"

#include "Views/AutoQuit/AutoQuitApplicationIcon.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Stores/AutoQuit/AutoQuitMenuStatus.hpp"
#include "Stores/AutoQuit/AutoQuitReopening.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/RunningAppsState.hpp"

#include <QCursor>
#include <QFontMetricsF>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quaymark {

// ---- AutoQuitNoticeIconButton ----------------------------------------------------------------

AutoQuitNoticeIconButton::AutoQuitNoticeIconButton(QString systemName, const QString& help, QWidget* parent)
    : QAbstractButton(parent)
    , m_systemName(std::move(systemName))
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kSide, kSide);
    setAccessibleName(help);
    quaymarkTip(this, help);
}

void AutoQuitNoticeIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor primary = QuaymarkThemeColors::primaryText().resolve();
    if (m_hovered) {
        QColor fill = primary;
        fill.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
    }
    QColor foreground = m_hovered ? primary : QuaymarkThemeColors::secondaryText().resolve();
    if (m_hovered)
        foreground.setAlphaF(0.85f);
    // No icon of that name leaves the circle empty.
    if (const auto symbol = QuaymarkIcons::tintedImage(m_systemName, 10, foreground, devicePixelRatioF())) {
        const QSizeF size = symbol->deviceIndependentSize();
        painter.drawImage(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), *symbol);
    }
}

void AutoQuitNoticeIconButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void AutoQuitNoticeIconButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

bool AutoQuitNoticeIconButton::hitButton(const QPoint& pos) const
{
    const QPointF centre = QRectF(rect()).center();
    const double dx = pos.x() + 0.5 - centre.x();
    const double dy = pos.y() + 0.5 - centre.y();
    return dx * dx + dy * dy <= (kSide / 2.0) * (kSide / 2.0);
}

// ---- AutoQuitNoticeView ----------------------------------------------------------------------

AutoQuitNoticeView::AutoQuitNoticeView(RunningAppsState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("autoQuitNotice"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_more = new AutoQuitNoticeIconButton(
        QStringLiteral("ellipsis"), QuaymarkL10n::string(QStringLiteral("appMenu.moreActions"), QStringLiteral("More App Actions")), this);
    m_more->setObjectName(QStringLiteral("autoQuitNoticeMore"));
    connect(m_more, &QAbstractButton::clicked, this, &AutoQuitNoticeView::showMoreMenu);
    m_close = new AutoQuitNoticeIconButton(QStringLiteral("xmark"),
                                           QuaymarkL10n::string(QStringLiteral("common.close"), QStringLiteral("Close")), this);
    m_close->setObjectName(QStringLiteral("autoQuitNoticeClose"));
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->dismissAutoQuitNotice();
    });
    if (m_state)
        connect(m_state, &RunningAppsState::autoQuitNoticeChanged, this, &AutoQuitNoticeView::reload);
    m_panelFontSize.observe(this, [this] {
        relayout();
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
    m_pressedIcon.reset();
    rebuildIcons();
    relayout();
    updateGeometry();
    update();
    Q_EMIT entriesChanged();
}

void AutoQuitNoticeView::rebuildIcons()
{
    // Out of the list and unwatched before they go: nothing asks after an icon being destroyed.
    for (AutoQuitApplicationIcon* icon : std::exchange(m_icons, {})) {
        icon->removeEventFilter(this);
        delete icon;
    }
    QPointer<RunningAppsState> state = m_state;
    const AutoQuitApplicationIcon::IconSource source = [state](const QString& path) {
        return state ? state->applicationIcon(std::nullopt, path) : QImage();
    };
    const qsizetype count = std::min<qsizetype>(m_entries.size(), kMaximumIcons);
    for (qsizetype i = 0; i < count; ++i) {
        const AutoQuitHistoryEntry& entry = m_entries.at(i);
        const std::optional<QUrl> url = m_state ? m_state->autoQuitApplicationURL(entry) : std::nullopt;
        auto* icon = new AutoQuitApplicationIcon(source, url, kIconSide, this);
        icon->setAccessibleName(entry.name);
        icon->setAccessibleDescription(detailText(entry));
        icon->setCursor(Qt::PointingHandCursor);
        quaymarkTip(icon, QuaymarkL10n::format(QStringLiteral("autoQuit.notice.reopenTip"), QStringLiteral("%@ (Click to Reopen)"),
                                               entry.name));
        icon->installEventFilter(this);
        // Each later (older) icon lies over the one before it.
        icon->raise();
        m_icons.append(icon);
    }
    m_more->raise();
    m_close->raise();
}

QString AutoQuitNoticeView::titleText() const
{
    return QuaymarkL10n::string(QStringLiteral("autoQuit.notice.title"), QStringLiteral("Auto Quit Done"));
}

double AutoQuitNoticeView::titleFontSize() const
{
    return std::max(m_panelFontSize.value(), 10.0);
}

double AutoQuitNoticeView::titleWidth() const
{
    return std::ceil(QFontMetricsF(QuaymarkFont::system(titleFontSize())).horizontalAdvance(titleText()));
}

double AutoQuitNoticeView::contentHeight() const
{
    const double line = std::ceil(QFontMetricsF(QuaymarkFont::system(titleFontSize())).height());
    return std::max({kIconSide, line, double(AutoQuitNoticeIconButton::kSide)});
}

double AutoQuitNoticeView::idealWidth(int iconCount, double titleWidth)
{
    const double icons = iconCount > 0 ? kIconSide + (iconCount - 1) * (kIconSide - kIconOverlap) + kSpacing : 0;
    // Title, a spacer of no length between two gaps, then the two buttons.
    return kLeadingPadding + icons + titleWidth + 2 * kSpacing + 2 * AutoQuitNoticeIconButton::kSide + kTrailingPadding;
}

int AutoQuitNoticeView::iconCountThatFits(double width, double titleWidth, int entryCount)
{
    for (int candidate = kMaximumIcons; candidate >= 1; --candidate) {
        const int shown = std::min(candidate, entryCount);
        if (idealWidth(shown, titleWidth) <= width)
            return shown;
    }
    return 0;
}

void AutoQuitNoticeView::relayout()
{
    const double w = width();
    const double h = height();
    const double centreY = h / 2;
    const double tw = titleWidth();
    m_shownIcons = iconCountThatFits(w, tw, int(m_icons.size()));
    double x = kLeadingPadding;
    for (int i = 0; i < m_icons.size(); ++i) {
        AutoQuitApplicationIcon* icon = m_icons.at(i);
        if (i < m_shownIcons) {
            icon->move(int(std::round(x + i * (kIconSide - kIconOverlap))), int(std::round(centreY - kIconSide / 2)));
            icon->setVisible(true);
        } else {
            icon->setVisible(false);
        }
    }
    if (m_shownIcons > 0)
        x += kIconSide + (m_shownIcons - 1) * (kIconSide - kIconOverlap) + kSpacing;
    const double closeX = w - kTrailingPadding - AutoQuitNoticeIconButton::kSide;
    const double moreX = closeX - AutoQuitNoticeIconButton::kSide;
    const double buttonY = std::round(centreY - AutoQuitNoticeIconButton::kSide / 2.0);
    m_close->move(int(std::round(closeX)), int(buttonY));
    m_more->move(int(std::round(moreX)), int(buttonY));
    const double room = std::max(0.0, moreX - 2 * kSpacing - x);
    const QFont font = QuaymarkFont::system(titleFontSize());
    const double line = std::ceil(QFontMetricsF(font).height());
    m_titleFrame = QRectF(x, centreY - line / 2, std::min(tw, room), line);
    m_shownTitle = QFontMetricsF(font).elidedText(titleText(), Qt::ElideRight, m_titleFrame.width() + 0.5);
}

int AutoQuitNoticeView::heightForWidth(int) const
{
    return int(std::ceil(kVerticalPadding + contentHeight() + kVerticalPadding));
}

QSize AutoQuitNoticeView::sizeHint() const
{
    const int shown = std::min<int>(int(m_entries.size()), kMaximumIcons);
    return {int(std::ceil(idealWidth(shown, titleWidth()))), heightForWidth(0)};
}

QSize AutoQuitNoticeView::minimumSizeHint() const
{
    return {0, heightForWidth(0)};
}

AutoQuitApplicationIcon* AutoQuitNoticeView::iconView(int index) const
{
    return index >= 0 && index < m_icons.size() ? m_icons.at(index) : nullptr;
}

QRectF AutoQuitNoticeView::iconFrame(int index) const
{
    if (index < 0 || index >= m_shownIcons)
        return {};
    return QRectF(m_icons.at(index)->geometry());
}

QString AutoQuitNoticeView::detailText(const AutoQuitHistoryEntry& entry)
{
    const QString idle = AutoQuitMenuStatus::durationText(double(entry.choiceRawValue));
    const QString time = entry.exitedAt.toLocalTime().toString(QStringLiteral("HH:mm"));
    return QuaymarkL10n::format(QStringLiteral("autoQuit.notice.detail"), QStringLiteral("Idle %@ · %@"), idle, time);
}

QMenu* AutoQuitNoticeView::makeMoreMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("autoQuitNoticeMenu"));
    QPointer<RunningAppsState> state = m_state;
    QAction* manage = menu->addAction(QuaymarkL10n::string(QStringLiteral("autoQuit.notice.manage"), QStringLiteral("Manage")));
    manage->setObjectName(QStringLiteral("autoQuitNoticeManage"));
    connect(manage, &QAction::triggered, menu, [state] {
        if (state)
            state->manageAutoQuitHistory();
    });
    menu->addSeparator();
    QAction* stop = menu->addAction(QuaymarkL10n::string(QStringLiteral("autoQuit.notice.stop"), QStringLiteral("Don't Remind Me")));
    stop->setObjectName(QStringLiteral("autoQuitNoticeStop"));
    connect(stop, &QAction::triggered, menu, [state] {
        if (state)
            state->stopAutoQuitNotice();
    });
    return menu;
}

void AutoQuitNoticeView::showMoreMenu()
{
    QMenu* menu = makeMoreMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(QCursor::pos());
}

void AutoQuitNoticeView::reopen(int index)
{
    if (!m_state || index < 0 || index >= m_entries.size())
        return;
    const AutoQuitHistoryEntry entry = m_entries.at(index);
    // Nothing locates it: nothing to open, nothing to say.
    if (!m_state->autoQuitApplicationURL(entry))
        return;
    QPointer<AutoQuitNoticeView> self(this);
    m_state->reopenAutoQuitApplication(entry, [self, name = entry.name](AutoQuitReopenOutcome outcome) {
        if (!self)
            return;
        if (outcome != AutoQuitReopenOutcome::opened)
            self->showFailure(AutoQuitReopening::failureMessage(outcome, name));
        Q_EMIT self->reopenFinished(outcome);
    });
}

void AutoQuitNoticeView::showFailure(const QString& message)
{
    if (!m_alert) {
        m_alert = new QMessageBox(QMessageBox::Warning, AutoQuitReopening::failureTitle(), AutoQuitReopening::failureTitle(),
                                  QMessageBox::NoButton, window());
        m_alert->setObjectName(QStringLiteral("autoQuitReopenFailure"));
        m_alert->addButton(QuaymarkL10n::string(QStringLiteral("common.ok"), QStringLiteral("OK")), QMessageBox::RejectRole);
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_alert->setInformativeText(message);
    m_alert->open();
}

void AutoQuitNoticeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool AutoQuitNoticeView::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as objects: a watched object is not always an icon (nor still one while it goes).
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_icons.size() && index < 0; ++i)
        if (m_icons[i] == watched)
            index = i;
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_pressedIcon.reset();
        if (mouse->button() == Qt::LeftButton)
            m_pressedIcon = int(index);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const std::optional<int> pressed = std::exchange(m_pressedIcon, std::nullopt);
        const bool inside = m_icons.at(index)->rect().contains(mouse->position().toPoint());
        if (pressed == index && mouse->button() == Qt::LeftButton && inside)
            reopen(int(index));
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick)
        return true;
    return QWidget::eventFilter(watched, event);
}

void AutoQuitNoticeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = QuaymarkThemeColors::primaryText().resolve();
    QColor fill = primary;
    fill.setAlphaF(0.04f);
    QColor stroke = primary;
    stroke.setAlphaF(0.06f);
    // The border is stroked inside the card's edge.
    const QRectF card = QRectF(rect()).adjusted(0.3, 0.3, -0.3, -0.3);
    QPainterPath shape;
    shape.addRoundedRect(card, 16, 16);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(stroke, 0.6));
    painter.drawPath(shape);

    painter.setFont(QuaymarkFont::system(titleFontSize()));
    painter.setPen(primary);
    painter.drawText(m_titleFrame.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter, m_shownTitle);
}

QMessageBox* AutoQuitNoticeView::failureAlert() const
{
    return m_alert.data();
}

} // namespace quaymark

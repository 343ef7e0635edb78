#include "Views/TabPreviews/BrowserTabPreviewControlBar.hpp"

#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quaymark {

BrowserTabPreviewActionButton::BrowserTabPreviewActionButton(BrowserTabPreviewDrawerAction action, QWidget* parent)
    : QAbstractButton(parent), m_action(action)
{
    setFixedSize(side, side);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    const QString help = BrowserTabPreviewDrawerActions::helpText(action);
    setAccessibleName(help);
    quaymarkTip(this, [action] { return BrowserTabPreviewDrawerActions::helpText(action); });
}

QColor BrowserTabPreviewActionButton::iconColor() const
{
    return m_pointerInside ? QuaymarkThemeColors::controlAccentNSColor().resolve()
                           : QuaymarkSystemColors::secondaryLabel().resolve();
}

QLabel* BrowserTabPreviewActionButton::checkBadge()
{
    if (!m_badge) {
        m_badge = new QLabel(this);
        m_badge->setFixedSize(badgeSide, badgeSide);
        m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        const qreal ratio = devicePixelRatioF();
        QPixmap check = QuaymarkIcons::pixmap(QStringLiteral("checkmark.circle.fill"), badgeSide,
                                              QColor::fromRgbF(0.204f, 0.78f, 0.349f), ratio);
        m_badge->setPixmap(check);
        placeBadge();
        m_badge->hide();
    }
    return m_badge;
}

bool BrowserTabPreviewActionButton::isBadgeVisible() const
{
    return m_badge && !m_badge->isHidden();
}

void BrowserTabPreviewActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A clear round face: nothing is filled, and the icon stays inside the round shape.
    QPainterPath face;
    face.addRoundedRect(QRectF(rect()), cornerRadius(), cornerRadius());
    painter.setClipPath(face);
    const qreal ratio = devicePixelRatioF();
    const QPixmap icon =
        QuaymarkIcons::pixmap(BrowserTabPreviewDrawerActions::iconName(m_action), iconSize, iconColor(), ratio);
    const QSizeF drawn = QSizeF(icon.size()) / icon.devicePixelRatio();
    painter.drawPixmap(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), icon);
}

void BrowserTabPreviewActionButton::enterEvent(QEnterEvent* event)
{
    m_pointerInside = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BrowserTabPreviewActionButton::leaveEvent(QEvent* event)
{
    m_pointerInside = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BrowserTabPreviewActionButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeBadge();
}

void BrowserTabPreviewActionButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeBadge();
}

void BrowserTabPreviewActionButton::placeBadge()
{
    if (m_badge)
        m_badge->move(layoutDirection() == Qt::RightToLeft ? 0 : width() - badgeSide, height() - badgeSide);
}

BrowserTabPreviewControlBar::BrowserTabPreviewControlBar(QWidget* parent) : QWidget(parent)
{
    setFixedSize(barSize);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (BrowserTabPreviewDrawerAction action : BrowserTabPreviewDrawerActions::toolbarActions) {
        auto* button = new BrowserTabPreviewActionButton(action, this);
        row->addWidget(button, 0, Qt::AlignVCenter);
        // A click always reaches the newest callback.
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            if (m_performAction)
                m_performAction(button->action(), button);
        });
        m_buttons.append(button);
    }
    update(false, {});
}

void BrowserTabPreviewControlBar::update(bool isCopied, PerformAction performAction)
{
    m_performAction = std::move(performAction);
    for (BrowserTabPreviewActionButton* button : std::as_const(m_buttons)) {
        button->setAccessibleName(BrowserTabPreviewDrawerActions::helpText(button->action()));
        button->checkBadge()->setVisible(isCopied && button->action() == BrowserTabPreviewDrawerAction::copyTitleAndLink);
        button->update();
    }
}

} // namespace quaymark

#include "Views/RunningAppsList/Tiles/HorizontalAppHoverCardWindow.hpp"

#include "Views/RunningAppsList/Tiles/HorizontalAppHoverActionsCard.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace quaymark {

HorizontalAppHoverCardWindow::HorizontalAppHoverCardWindow(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_scheduler(scheduler)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

HorizontalAppHoverCardWindow::~HorizontalAppHoverCardWindow() = default;

QPoint HorizontalAppHoverCardWindow::placement(const QRectF& tileFrame, const QSize& cardSize, const QRect& screenArea)
{
    const QMargins shadow = HorizontalAppHoverActionsCard::shadowMargins();
    double x = tileFrame.center().x() - cardSize.width() / 2.0;
    double y = tileFrame.top() - kGap - (cardSize.height() - shadow.top());
    if (y < screenArea.top())
        y = tileFrame.bottom() + kGap - shadow.top();
    if (!screenArea.isEmpty())
        x = std::clamp(x, double(screenArea.left()), std::max(double(screenArea.left()), double(screenArea.right() + 1 - cardSize.width())));
    return QPoint(qRound(x), qRound(y));
}

void HorizontalAppHoverCardWindow::tileHoverChanged(bool isHovering, const HorizontalAppHoverPresentation& presentation,
                                                    const QRectF& tileFrame)
{
    m_tileHovered = isHovering;
    if (!isHovering) {
        scheduleClose();
        return;
    }
    m_close.cancel();
    const QList<HorizontalAppHoverAction> actions =
        presentation.actionsProvider ? presentation.actionsProvider() : QList<HorizontalAppHoverAction>();
    m_title = presentation.titleProvider ? presentation.titleProvider() : std::nullopt;
    if (m_card)
        m_card->deleteLater();
    m_card = nullptr;
    m_cardHovered = false;
    if (actions.isEmpty()) {
        hide();
        return;
    }
    QPointer<HorizontalAppHoverCardWindow> self(this);
    auto* card = new HorizontalAppHoverActionsCard(
        actions, kHorizontalPadding, kVerticalPadding, kActionSpacing, true, false,
        HorizontalAppHoverActionsCard::PerformAction([self](const HorizontalAppHoverAction& action) {
            // The action may quit the application whose tile the card belongs to: close first.
            if (self)
                self->dismiss();
            if (action.action)
                action.action();
        }),
        [self](bool inside) {
            if (!self)
                return;
            self->m_cardHovered = inside;
            if (inside)
                self->m_close.cancel();
            else
                self->scheduleClose();
        },
        this);
    m_card = card;
    layout()->addWidget(card);
    setFixedSize(card->size());
    const QScreen* screen = QGuiApplication::screenAt(tileFrame.center().toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    move(placement(tileFrame, card->size(), screen ? screen->availableGeometry() : QRect()));
    show();
    raise();
}

void HorizontalAppHoverCardWindow::scheduleClose()
{
    if (m_tileHovered || m_cardHovered)
        return;
    QPointer<HorizontalAppHoverCardWindow> self(this);
    m_close = ScheduledTask(&m_scheduler, m_scheduler.after(kCloseDelay, this, [self] {
        if (self && !self->m_tileHovered && !self->m_cardHovered)
            self->dismiss();
    }));
}

void HorizontalAppHoverCardWindow::dismiss()
{
    m_close.cancel();
    m_tileHovered = false;
    m_cardHovered = false;
    hide();
}

} // namespace quaymark

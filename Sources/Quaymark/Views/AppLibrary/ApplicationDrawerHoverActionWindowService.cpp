#include "Views/AppLibrary/ApplicationDrawerHoverActionWindowService.hpp"

#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

namespace quaymark {

namespace {

// The bar's window: a capsule of icon buttons that runs each action on a click.
class HoverActionBarWindow final : public QWidget {
public:
    HoverActionBarWindow()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QStringLiteral("ApplicationDrawerHoverActionBar"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QHBoxLayout(this);
        const int padding = int(ApplicationDrawerHoverActionWindowService::kPadding);
        layout->setContentsMargins(padding, padding, padding, padding);
        layout->setSpacing(int(ApplicationDrawerHoverActionWindowService::kButtonSpacing));
    }

    void setActions(const QList<ApplicationDrawerHoverAction>& actions)
    {
        while (QLayoutItem* item = layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const int side = int(ApplicationDrawerHoverActionWindowService::kButtonSide);
        for (const auto& hoverAction : actions) {
            auto* button = new QToolButton(this);
            button->setObjectName(hoverAction.id);
            button->setAutoRaise(true);
            button->setFixedSize(side, side);
            button->setFocusPolicy(Qt::NoFocus);
            const QColor tint = hoverAction.isDestructive ? QColor(255, 69, 58) : QuaymarkSystemColors::label().resolve();
            button->setIcon(QuaymarkIcons::icon(hoverAction.systemName, 14, tint));
            button->setIconSize(QSize(14, 14));
            button->setToolTip(hoverAction.help);
            button->setAccessibleName(hoverAction.help);
            QObject::connect(button, &QToolButton::clicked, button, [run = hoverAction.action] {
                if (run)
                    run();
            });
            layout()->addWidget(button);
        }
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        painter.fillPath(path, QuaymarkThemeColors::popupBackground().resolve());
        painter.setPen(QPen(QuaymarkThemeColors::menuBorder().resolve(), 1));
        painter.drawPath(path);
    }
};

} // namespace

ApplicationDrawerHoverActionWindowService& ApplicationDrawerHoverActionWindowService::shared()
{
    static ApplicationDrawerHoverActionWindowService service;
    return service;
}

void ApplicationDrawerHoverActionWindowService::setScheduler(Scheduler* scheduler)
{
    m_pendingHide.cancel();
    m_scheduler = scheduler;
}

Scheduler& ApplicationDrawerHoverActionWindowService::scheduler()
{
    if (m_scheduler)
        return *m_scheduler;
    if (!m_ownScheduler)
        m_ownScheduler = std::make_unique<QtScheduler>();
    return *m_ownScheduler;
}

QRectF ApplicationDrawerHoverActionWindowService::placement(const QSizeF& barSize, const QRectF& anchorGlobal, const QRectF& visibleArea)
{
    double x = anchorGlobal.center().x() - barSize.width() / 2;
    double y = anchorGlobal.top() - kAnchorGap - barSize.height();
    if (!visibleArea.isEmpty()) {
        const double maxX = visibleArea.right() - kScreenMargin - barSize.width();
        x = std::max(visibleArea.left() + kScreenMargin, std::min(x, maxX));
        y = std::max(y, visibleArea.top() + kScreenMargin);
    }
    return QRectF(QPointF(x, y), barSize);
}

void ApplicationDrawerHoverActionWindowService::show(const QList<ApplicationDrawerHoverAction>& actions, QWidget* anchorView,
                                                     const QRectF& anchorRect)
{
    QScreen* screen = anchorView ? anchorView->screen() : nullptr;
    if (actions.isEmpty() || !anchorView || !anchorView->window()->isVisible() || !screen) {
        hide(true);
        return;
    }
    m_pendingHide.cancel();
    if (!m_window)
        m_window = new HoverActionBarWindow();
    auto* bar = static_cast<HoverActionBarWindow*>(m_window.data());
    QStringList ids;
    for (const auto& hoverAction : actions)
        ids << hoverAction.id;
    // The same buttons again keep their widgets (a click in flight is not lost).
    if (ids != m_actionIDs || !bar->isVisible())
        bar->setActions(actions);
    m_actionIDs = ids;
    const QRectF anchorGlobal(anchorView->mapToGlobal(anchorRect.topLeft()), anchorRect.size());
    const QRectF frame = placement(QSizeF(bar->sizeHint()), anchorGlobal, QRectF(screen->availableGeometry()));
    bar->setGeometry(frame.toAlignedRect());
    bar->show();
    bar->raise();
    m_anchor = anchorView;
    if (m_activeHandler)
        m_activeHandler(true, true);
}

void ApplicationDrawerHoverActionWindowService::scheduleHide(QWidget* anchorView, double seconds)
{
    if (!anchorView || m_anchor != anchorView)
        return;
    m_pendingHide = ScheduledTask(&scheduler(), scheduler().after(quaymark::seconds(seconds), nullptr, [this] { hide(true); }));
}

void ApplicationDrawerHoverActionWindowService::hide(bool protectDrawer)
{
    m_pendingHide.cancel();
    const bool wasShown = m_anchor || (m_window && m_window->isVisible());
    if (m_window)
        m_window->hide();
    m_anchor = nullptr;
    m_actionIDs.clear();
    if (wasShown && m_activeHandler)
        m_activeHandler(false, protectDrawer);
}

bool ApplicationDrawerHoverActionWindowService::isVisible() const
{
    return m_window && m_window->isVisible();
}

QStringList ApplicationDrawerHoverActionWindowService::visibleActionIDs() const
{
    return isVisible() ? m_actionIDs : QStringList();
}

} // namespace quaymark

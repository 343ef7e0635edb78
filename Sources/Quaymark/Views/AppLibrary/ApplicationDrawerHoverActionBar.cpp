#include "Views/AppLibrary/ApplicationDrawerHoverActionBar.hpp"

#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/OwnWindowPlacement.hpp"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace quaymark {

namespace {

constexpr double kHoverBarCornerRadius = 7;
constexpr double kHoverBarBorderWidth = 0.6;
constexpr double kHoverBarIconPointSize = 12.5;
const QColor kHoverBarDestructiveRed(255, 59, 48);

} // namespace

QSizeF ApplicationDrawerHoverActionBarMetrics::cardSize(qsizetype actionCount) const
{
    const double n = double(std::max<qsizetype>(actionCount, 0));
    return {n * buttonSize + std::max(0.0, n - 1) * actionSpacing + 2 * horizontalPadding, buttonSize + 2 * verticalPadding};
}

// One plain, unfocusable button with its own hover tracking.
class ApplicationDrawerHoverActionButton final : public QWidget {
public:
    ApplicationDrawerHoverActionButton(ApplicationDrawerHoverActionBar* bar, ApplicationDrawerHoverAction action, int side)
        : QWidget(bar), m_bar(bar), m_action(std::move(action))
    {
        setObjectName(m_action.id);
        setFixedSize(side, side);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(m_action.help);
        setAccessibleName(m_action.help);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor color = m_bar->foregroundColor(m_action);
        QPixmap image = QuaymarkIcons::pixmap(m_action.systemName, kHoverBarIconPointSize, color, devicePixelRatioF());
        if (image.isNull())
            return; // an unknown icon: an empty image that still works
        const QSizeF size = image.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), image);
    }
    void enterEvent(QEnterEvent*) override { m_bar->setHoveredAction(m_action.id); }
    void leaveEvent(QEvent*) override
    {
        if (m_bar->hoveredActionID() == m_action.id)
            m_bar->setHoveredAction(std::nullopt);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_bar->trigger(m_action.id);
    }

private:
    ApplicationDrawerHoverActionBar* m_bar;
    ApplicationDrawerHoverAction m_action;
};

ApplicationDrawerHoverActionBar::ApplicationDrawerHoverActionBar(ApplicationDrawerHoverActionBarMetrics metrics)
    : QWidget(nullptr, OwnWindowPlacement::flags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus, false)),
      m_metrics(metrics)
{
    setObjectName(QStringLiteral("ApplicationDrawerHoverActionBar"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
}

void ApplicationDrawerHoverActionBar::setActions(const QList<ApplicationDrawerHoverAction>& actions)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_actions = actions;
    m_hoveredActionID.reset();
    const QSizeF card = m_metrics.cardSize(actions.size());
    const int outset = int(m_metrics.shadowOutset);
    setFixedSize(QSize(int(std::ceil(card.width())) + 2 * outset, int(std::ceil(card.height())) + 2 * outset));
    const int side = int(m_metrics.buttonSize);
    double x = outset + m_metrics.horizontalPadding;
    for (const ApplicationDrawerHoverAction& action : actions) {
        auto* button = new ApplicationDrawerHoverActionButton(this, action, side);
        button->move(int(std::round(x)), int(std::round(outset + m_metrics.verticalPadding)));
        button->show();
        m_buttons.append(button);
        x += m_metrics.buttonSize + m_metrics.actionSpacing;
    }
    update();
}

QRectF ApplicationDrawerHoverActionBar::cardRect() const
{
    const double outset = m_metrics.shadowOutset;
    return QRectF(outset, outset, width() - 2 * outset, height() - 2 * outset);
}

QWidget* ApplicationDrawerHoverActionBar::button(const QString& actionID) const
{
    for (QWidget* candidate : m_buttons)
        if (candidate->objectName() == actionID)
            return candidate;
    return nullptr;
}

QColor ApplicationDrawerHoverActionBar::foregroundColor(const ApplicationDrawerHoverAction& action) const
{
    if (action.isDestructive && m_hoveredActionID == action.id)
        return kHoverBarDestructiveRed;
    return QuaymarkSystemColors::secondaryLabel().resolve();
}

void ApplicationDrawerHoverActionBar::setHoveredAction(const std::optional<QString>& id)
{
    if (m_hoveredActionID == id)
        return;
    m_hoveredActionID = id;
    for (QWidget* candidate : m_buttons)
        candidate->update();
}

void ApplicationDrawerHoverActionBar::trigger(const QString& id)
{
    for (const ApplicationDrawerHoverAction& action : std::as_const(m_actions)) {
        if (action.id != id)
            continue;
        // The bar goes (and the drawer is protected) before the action, which may open an alert.
        const std::function<void()> run = action.action;
        if (onAction)
            onAction();
        if (run)
            run();
        return;
    }
}

void ApplicationDrawerHoverActionBar::enterEvent(QEnterEvent*)
{
    if (onHover)
        onHover(true);
}

void ApplicationDrawerHoverActionBar::leaveEvent(QEvent*)
{
    if (onHover)
        onHover(false);
}

void ApplicationDrawerHoverActionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // The shadow: black at 13 % spread over about 5 points, 2 points down.
    for (int ring = 5; ring >= 1; --ring) {
        QPainterPath shadow;
        const QRectF r = card.translated(0, 2).adjusted(-ring, -ring, ring, ring);
        shadow.addRoundedRect(r, kHoverBarCornerRadius + ring, kHoverBarCornerRadius + ring);
        painter.fillPath(shadow, QColor(0, 0, 0, int(255 * 0.13 / 5)));
    }
    QPainterPath path;
    path.addRoundedRect(card, kHoverBarCornerRadius, kHoverBarCornerRadius);
    painter.fillPath(path, QuaymarkThemeColors::elevatedBackground().resolve());
    QPainterPath border;
    const double inset = kHoverBarBorderWidth / 2;
    border.addRoundedRect(card.adjusted(inset, inset, -inset, -inset), kHoverBarCornerRadius - inset, kHoverBarCornerRadius - inset);
    painter.setPen(QPen(QuaymarkThemeColors::menuBorder().resolve(), kHoverBarBorderWidth));
    painter.drawPath(border);
}

} // namespace quaymark

#include "Views/RunningAppsList/Groups/PanelGroupHeader.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppIconView.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Panel/List/PanelListActionButton.hpp"
#include "Views/RunningAppsList/Drag/RunningAppsGroupDrag.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quaymark {

namespace {

constexpr double headerIconArea = 18;
constexpr double headerIconGap = 6;
constexpr double headerOuterPadding = 5;
constexpr double headerTrailingPadding = 6;
constexpr double headerCapsuleOutset = 6;
constexpr double headerIconVisibleScale = 1.22;

// The plus button of a header: a 15-point "plus" in a 20-point action style, framed 20 x 26.
class GroupHeaderAddButton final : public PanelListActionButton {
public:
    explicit GroupHeaderAddButton(QWidget* parent)
        : PanelListActionButton(QStringLiteral("plus"), 15, PanelListActionButtonStyle{}, parent)
    {
        setObjectName(QStringLiteral("groupHeaderAddButton"));
        setFixedSize(20, 26);
        setAccessibleName(QuaymarkL10n::string(QStringLiteral("common.new"), QStringLiteral("New")));
        quaymarkTip(this, QuaymarkL10n::string(QStringLiteral("common.new"), QStringLiteral("New")));
    }
};

} // namespace

// --- Label ---------------------------------------------------------------------------------------

PanelGroupHeaderLabel::PanelGroupHeaderLabel(const PanelListGroup& group, const RunningAppInfo& app, double fontSize,
                                             QWidget* parent)
    : QWidget(parent)
    , m_group(group)
    , m_name(app.name.isEmpty() ? group.help : app.name)
    , m_font(QuaymarkFont::system(RunningAppsMetrics::primaryFontSize(fontSize), QFont::DemiBold))
{
    setObjectName(QStringLiteral("groupHeaderLabel"));
    setMouseTracking(true);
    setFixedHeight(int(RunningAppsMetrics::groupHeaderHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_group.help);
    quaymarkTip(this, m_group.help);
    m_icon = RunningAppsMetrics::iconPixmap(app, headerIconArea * headerIconVisibleScale, 2);
}

QRectF PanelGroupHeaderLabel::titleRect() const
{
    const double textWidth = QFontMetricsF(m_font).horizontalAdvance(m_name);
    const double width = std::min(headerIconArea + headerIconGap + textWidth,
                                  std::max(0.0, double(this->width()) - 2 * headerOuterPadding - headerTrailingPadding));
    return QRectF(headerOuterPadding, (height() - headerIconArea) / 2, width, headerIconArea);
}

QRectF PanelGroupHeaderLabel::capsuleRect() const
{
    const QRectF title = titleRect();
    return QRectF(title.left() - headerCapsuleOutset, title.top() - 2,
                  title.width() + headerTrailingPadding + 2 * headerCapsuleOutset, title.height() + 4)
        .intersected(QRectF(rect()));
}

QSize PanelGroupHeaderLabel::sizeHint() const
{
    const double textWidth = QFontMetricsF(m_font).horizontalAdvance(m_name);
    return QSize(int(std::ceil(2 * headerOuterPadding + headerIconArea + headerIconGap + textWidth + headerTrailingPadding)),
                 int(RunningAppsMetrics::groupHeaderHeight));
}

void PanelGroupHeaderLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = QuaymarkAppearance::currentEnvironment().dark;
    QColor capsule = QuaymarkSystemColors::label().resolve();
    capsule.setAlphaF(dark ? 0.10 : 0.04);
    const QRectF pill = capsuleRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(capsule);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);

    const QRectF title = titleRect();
    const QRectF iconFrame(title.left(), title.top(), headerIconArea, headerIconArea);
    const QColor secondary = QuaymarkThemeColors::panelSecondaryText().resolve();
    if (m_titleHovered) {
        // The drag grip: two columns of three dots, 9 points high.
        painter.setBrush(secondary);
        const QPointF centre = iconFrame.center();
        for (int column = 0; column < 2; ++column)
            for (int row = 0; row < 3; ++row)
                painter.drawEllipse(QPointF(centre.x() - 1.75 + 3.5 * column, centre.y() - 3.5 + 3.5 * row), 1, 1);
    } else {
        AppIconPainter::paintIcon(painter, iconFrame, m_icon, headerIconVisibleScale);
        if (m_group.isPrivate) {
            const QRectF badge(iconFrame.right() - 8, iconFrame.bottom() - 8, 11, 11);
            painter.setBrush(QColor(40, 40, 48));
            painter.drawEllipse(badge);
        }
    }
    painter.setPen(secondary);
    painter.setFont(m_font);
    const QRectF text(iconFrame.right() + headerIconGap, 0, std::max(0.0, title.right() - iconFrame.right() - headerIconGap),
                      height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(m_font).elidedText(m_name, Qt::ElideRight, text.width()));
}

void PanelGroupHeaderLabel::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = titleRect().contains(event->position());
    if (over != m_titleHovered) {
        m_titleHovered = over;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void PanelGroupHeaderLabel::leaveEvent(QEvent* event)
{
    if (m_titleHovered) {
        m_titleHovered = false;
        update();
    }
    QWidget::leaveEvent(event);
}

// --- Header --------------------------------------------------------------------------------------

PanelGroupHeader::PanelGroupHeader(const PanelListGroup& group, const RunningAppInfo& app, double fontSize,
                                   RunningAppsGroupDrag* drag, PanelGroupHeaderHooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_group(group)
    , m_app(app)
    , m_fontSize(fontSize)
    , m_drag(drag)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("groupHeader"));
    setFixedHeight(int(RunningAppsMetrics::groupHeaderHeight));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_label = new PanelGroupHeaderLabel(group, app, fontSize, this);
    m_label->installEventFilter(this);
    row->addWidget(m_label, 1);
    m_addSlot = new QWidget(this);
    m_addSlot->setObjectName(QStringLiteral("groupHeaderAddSlot"));
    m_addSlot->setFixedSize(addSlotWidth, int(RunningAppsMetrics::groupHeaderHeight));
    auto* slotLayout = new QHBoxLayout(m_addSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->setAlignment(Qt::AlignCenter);
    row->addWidget(m_addSlot);
}

QAbstractButton* PanelGroupHeader::addButton() const
{
    return m_addButton;
}

void PanelGroupHeader::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (m_hooks.exclusionHover)
        m_hooks.exclusionHover(hovering);
    if (m_hooks.appHover && !m_app.id.isEmpty()) {
        const QRect label = m_label->geometry();
        const QRectF global(QPointF(mapToGlobal(label.topLeft())), QSizeF(label.size()));
        m_hooks.appHover(m_app, hovering, QuaymarkScreens::toAppKit(global));
    }
    std::function<void()> action;
    if (hovering && m_hooks.newItemAction)
        action = m_hooks.newItemAction(m_group);
    if (action && !m_addButton) {
        m_addButton = new GroupHeaderAddButton(m_addSlot);
        m_addSlot->layout()->addWidget(m_addButton);
        connect(m_addButton, &QAbstractButton::clicked, this, [action] { action(); });
        m_addButton->show();
    } else if (!action && m_addButton) {
        m_addButton->hide();
        m_addButton->deleteLater();
        m_addButton = nullptr;
    }
}

void PanelGroupHeader::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void PanelGroupHeader::leaveEvent(QEvent* event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

bool PanelGroupHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_label)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressGlobal = mouse->globalPosition();
            m_dragging = false;
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_pressGlobal || !(mouse->buttons() & Qt::LeftButton))
            break;
        const QPointF moved = mouse->globalPosition() - *m_pressGlobal;
        if (!m_dragging && std::hypot(moved.x(), moved.y()) < RunningAppsGroupDrag::minimumDistance)
            return true;
        if (!m_dragging && m_drag) {
            // From here on the drag follows the pointer itself, even if this header is rebuilt.
            m_dragging = true;
            const double startY = m_drag->yInSpace(*m_pressGlobal);
            m_drag->track(m_group.id, startY, m_fontSize);
            m_drag->dragChanged(m_group.id, startY, m_drag->yInSpace(mouse->globalPosition()), m_fontSize);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_pressGlobal)
            break;
        m_pressGlobal.reset();
        m_dragging = false;
        return true;
    }
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        if (m_hooks.contextMenu) {
            std::optional<WindowInfo> window = m_group.window;
            if (!window && !m_app.windows.isEmpty())
                window = m_app.windows.first();
            m_hooks.contextMenu(m_group, window, menu->globalPos());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quaymark

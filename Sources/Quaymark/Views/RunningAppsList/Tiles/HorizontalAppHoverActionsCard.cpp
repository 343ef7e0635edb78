#include "Views/RunningAppsList/Tiles/HorizontalAppHoverActionsCard.hpp"

#include "Support/Trash/EmptyTrashIconProvider.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quaymark {

namespace hover_actions_card_detail {
QPainterPath roundedPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QColor destructiveRed(const QuaymarkColorEnvironment& environment)
{
    return environment.dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

// The glyph image fitted (aspect kept) into a square of `side`, centred on `centre`.
QRectF fitted(const QSizeF& imageSize, double side, QPointF centre)
{
    if (imageSize.isEmpty())
        return {};
    const double scale = side / std::max(imageSize.width(), imageSize.height());
    const QSizeF size = imageSize * scale;
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}
} // namespace hover_actions_card_detail

HorizontalAppHoverActionsCard::HorizontalAppHoverActionsCard(QList<HorizontalAppHoverAction> actions, double horizontalPadding,
                                                             double verticalPadding, double actionSpacing, bool showsBackground,
                                                             bool usesNativeSymbols, std::optional<PerformAction> performAction,
                                                             std::function<void(bool)> onHover, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_horizontalPadding(horizontalPadding)
    , m_verticalPadding(verticalPadding)
    , m_actionSpacing(actionSpacing)
    , m_showsBackground(showsBackground)
    , m_usesNativeSymbols(usesNativeSymbols)
    , m_performAction(std::move(performAction))
    , m_onHover(std::move(onHover))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    const QSize size = sizeHint();
    setFixedSize(size);
}

QMargins HorizontalAppHoverActionsCard::shadowMargins()
{
    const int blur = int(std::ceil(kShadowBlur));
    return QMargins(blur, blur - int(kShadowOffsetY), blur, blur + int(kShadowOffsetY));
}

QSizeF HorizontalAppHoverActionsCard::buttonSize(int index) const
{
    if (const auto* toggle = std::get_if<HorizontalAppHoverAction::VpnToggle>(&m_actions[index].kind))
        return {std::max(0.0, toggle->width), std::max(0.0, toggle->height)};
    return {kGlyphFrame, kGlyphFrame};
}

QSizeF HorizontalAppHoverActionsCard::rowSize() const
{
    double width = 0;
    double height = 0;
    for (int i = 0; i < m_actions.size(); ++i) {
        const QSizeF size = buttonSize(i);
        width += size.width() + (i > 0 ? m_actionSpacing : 0);
        height = std::max(height, size.height());
    }
    return {width, height};
}

QRectF HorizontalAppHoverActionsCard::plateRect() const
{
    const QSizeF row = rowSize();
    const QMargins margins = shadowMargins();
    return QRectF(margins.left(), margins.top(), row.width() + 2 * m_horizontalPadding, row.height() + 2 * m_verticalPadding);
}

QSize HorizontalAppHoverActionsCard::sizeHint() const
{
    const QRectF plate = plateRect();
    const QMargins margins = shadowMargins();
    return QSize(int(std::ceil(plate.right())) + margins.right(), int(std::ceil(plate.bottom())) + margins.bottom());
}

QRectF HorizontalAppHoverActionsCard::actionFrame(int index) const
{
    if (index < 0 || index >= m_actions.size())
        return {};
    const QRectF plate = plateRect();
    const double rowHeight = rowSize().height();
    double x = plate.left() + m_horizontalPadding;
    for (int i = 0; i < index; ++i)
        x += buttonSize(i).width() + m_actionSpacing;
    const QSizeF size = buttonSize(index);
    const double y = plate.top() + m_verticalPadding + (rowHeight - size.height()) / 2;
    return QRectF(QPointF(x, y), size);
}

int HorizontalAppHoverActionsCard::actionIndexAt(QPointF point) const
{
    for (int i = 0; i < m_actions.size(); ++i)
        if (actionFrame(i).contains(point))
            return i;
    return -1;
}

bool HorizontalAppHoverActionsCard::plateContains(QPointF point) const
{
    return hover_actions_card_detail::roundedPath(plateRect(), kCornerRadius).contains(point);
}

QRectF HorizontalAppHoverActionsCard::vpnKnobFrame(const QRectF& track, bool isOn)
{
    const double diameter = std::max(0.0, track.height() - 4);
    const double x = isOn ? track.right() - 2 - diameter : track.left() + 2;
    return QRectF(x, track.top() + 2, diameter, diameter);
}

QColor HorizontalAppHoverActionsCard::tint(int index, const QuaymarkColorEnvironment& environment) const
{
    const auto& action = m_actions[index];
    const QColor secondary = QuaymarkSystemColors::secondaryLabel().resolve(environment);
    const bool hovered = m_hoveredActionID && *m_hoveredActionID == action.id;
    bool destructive = false;
    if (const auto* symbol = std::get_if<HorizontalAppHoverAction::Symbol>(&action.kind))
        destructive = symbol->isDestructive;
    else if (const auto* clear = std::get_if<HorizontalAppHoverAction::Clear>(&action.kind)) {
        if (clear->isDisabled)
            return secondary;
        destructive = clear->isDestructive;
    } else {
        return secondary; // the switch keeps its colours
    }
    if (!hovered)
        return secondary;
    return destructive ? hover_actions_card_detail::destructiveRed(environment)
                       : QuaymarkThemeColors::controlAccent().resolve(environment);
}

double HorizontalAppHoverActionsCard::opacity(int index) const
{
    if (const auto* clear = std::get_if<HorizontalAppHoverAction::Clear>(&m_actions[index].kind); clear && clear->isDisabled)
        return 0.35;
    return 1;
}

void HorizontalAppHoverActionsCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QuaymarkColorEnvironment environment = QuaymarkAppearance::currentEnvironment();
    const QRectF plate = plateRect();
    if (m_showsBackground) {
        // The shadow: the plate's outline spread in rings that fade out over the blur radius.
        const int steps = int(std::ceil(kShadowBlur));
        for (int k = steps; k >= 1; --k) {
            const double spread = k;
            QColor shade(0, 0, 0);
            shade.setAlphaF(kShadowOpacity * 2 / (steps + 1) * (1 - double(k - 1) / steps));
            painter.fillPath(hover_actions_card_detail::roundedPath(plate.translated(0, kShadowOffsetY)
                                                                        .adjusted(-spread + 1, -spread + 1, spread - 1, spread - 1),
                                                                    kCornerRadius + spread - 1),
                             shade);
        }
        const QPainterPath path = hover_actions_card_detail::roundedPath(plate, kCornerRadius);
        painter.fillPath(path, QuaymarkThemeColors::elevatedBackground().resolve(environment));
        // Stroked along the inside of the edge.
        const double inset = kBorderWidth / 2;
        QPen pen(QuaymarkThemeColors::menuBorder().resolve(environment), kBorderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(hover_actions_card_detail::roundedPath(plate.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset));
    }
    for (int i = 0; i < m_actions.size(); ++i)
        paintAction(painter, i, environment);
}

void HorizontalAppHoverActionsCard::paintAction(QPainter& painter, int index, const QuaymarkColorEnvironment& environment) const
{
    const auto& action = m_actions[index];
    const QRectF frame = actionFrame(index);
    const qreal ratio = devicePixelRatioF();
    painter.save();
    if (const auto* symbol = std::get_if<HorizontalAppHoverAction::Symbol>(&action.kind)) {
        const double size = m_usesNativeSymbols ? 12.5 : 16;
        const std::optional<QImage> glyph = QuaymarkIcons::tintedImage(symbol->systemName, size, tint(index, environment), ratio);
        if (glyph) {
            painter.translate(frame.center());
            painter.rotate(symbol->rotationDegrees);
            const QSizeF drawn(size, size);
            painter.drawImage(QRectF(QPointF(-drawn.width() / 2, -drawn.height() / 2), drawn), *glyph);
        }
    } else if (std::holds_alternative<HorizontalAppHoverAction::Clear>(action.kind)) {
        painter.setOpacity(opacity(index));
        const QColor color = tint(index, environment);
        if (const auto& broom = EmptyTrashIconProvider::image()) {
            const QRectF target = hover_actions_card_detail::fitted(broom->size(), clearGlyphSide(m_usesNativeSymbols), frame.center());
            painter.drawImage(target, QuaymarkIcons::tinted(*broom, color));
        } else if (const auto brush = QuaymarkIcons::tintedImage(QStringLiteral("paintbrush"), 12.5, color, ratio)) {
            painter.drawImage(hover_actions_card_detail::fitted(QSizeF(12.5, 12.5), 12.5, frame.center()), *brush);
        }
    } else if (const auto* toggle = std::get_if<HorizontalAppHoverAction::VpnToggle>(&action.kind)) {
        const double radius = frame.height() / 2;
        QColor track = toggle->isOn ? QuaymarkThemeColors::controlAccent().resolve(environment)
                                    : QuaymarkSystemColors::secondaryLabel().resolve(environment);
        if (!toggle->isOn)
            track.setAlphaF(track.alphaF() * 0.28);
        painter.fillPath(hover_actions_card_detail::roundedPath(frame, radius), track);
        const QRectF knob = vpnKnobFrame(frame, toggle->isOn);
        QColor shade(0, 0, 0);
        shade.setAlphaF(0.16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawEllipse(knob.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
        painter.setBrush(Qt::white);
        painter.drawEllipse(knob);
    }
    painter.restore();
}

void HorizontalAppHoverActionsCard::trackPointer(std::optional<QPointF> point)
{
    const bool inside = point && plateContains(*point);
    if (inside != m_pointerInside) {
        m_pointerInside = inside;
        if (m_onHover)
            m_onHover(inside);
    }
    const int index = point ? actionIndexAt(*point) : -1;
    std::optional<QString> hovered = index >= 0 ? std::optional(m_actions[index].id) : std::nullopt;
    if (hovered != m_hoveredActionID) {
        // Leaving a button clears the highlight whichever id it held; entering one sets it.
        m_hoveredActionID = std::move(hovered);
        update();
    }
}

void HorizontalAppHoverActionsCard::mouseMoveEvent(QMouseEvent* event)
{
    trackPointer(event->position());
    QWidget::mouseMoveEvent(event);
}

void HorizontalAppHoverActionsCard::leaveEvent(QEvent* event)
{
    trackPointer(std::nullopt);
    QWidget::leaveEvent(event);
}

void HorizontalAppHoverActionsCard::mousePressEvent(QMouseEvent* event)
{
    trackPointer(event->position());
    m_pressedIndex = event->button() == Qt::LeftButton ? actionIndexAt(event->position()) : -1;
    event->accept();
}

void HorizontalAppHoverActionsCard::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressed = std::exchange(m_pressedIndex, -1);
    if (event->button() == Qt::LeftButton && pressed >= 0 && actionIndexAt(event->position()) == pressed)
        press(pressed);
    event->accept();
}

void HorizontalAppHoverActionsCard::press(int index)
{
    // Copied: the action may replace this card's list (or the card itself) while it runs.
    const HorizontalAppHoverAction action = m_actions[index];
    if (const auto* clear = std::get_if<HorizontalAppHoverAction::Clear>(&action.kind); clear && clear->isDisabled)
        return;
    if (m_performAction && *m_performAction)
        (*m_performAction)(action);
    else if (action.action)
        action.action();
}

} // namespace quaymark

#include "Views/Settings/PermissionGuides/PermissionFlowHighlight.hpp"

#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Settings/PermissionGuides/PermissionFlowTextAttention.hpp"

#include <QEvent>
#include <QGraphicsEffect>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

constexpr double highlightCornerRadius = 8;
constexpr double highlightDimmedOpacity = 0.22;

bool highlightIsDark()
{
    return QuaymarkColorEnvironment::current().dark;
}

// The row outside a shown flow: grey, faint.
class HighlightDimEffect final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
        if (source.isNull())
            return;
        QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = line[x];
                const int grey = (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
                line[x] = qRgba(grey, grey, grey, qAlpha(p));
            }
        }
        painter->save();
        painter->setWorldTransform(QTransform());
        painter->setOpacity(painter->opacity() * highlightDimmedOpacity);
        painter->drawImage(offset, image);
        painter->restore();
    }
};

} // namespace

QColor PermissionFlowHighlightStyle::darkBackgroundColor()
{
    return QColor(41, 54, 65);
}

QColor PermissionFlowHighlightStyle::lightBackgroundColor()
{
    return QColor(227, 241, 255);
}

QColor PermissionFlowHighlightStyle::darkBorderColor()
{
    return QColor(90, 157, 203);
}

QColor PermissionFlowHighlightStyle::darkTitleColor()
{
    return QColor(229, 231, 232);
}

QPainterPath PermissionFlowJoinedBorder::path(const QRectF& rect) const
{
    const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.moveTo(r.topLeft());
    if (position == PermissionFlowHighlightPosition::bottom) {
        const double radius = std::min({highlightCornerRadius, r.width() / 2, r.height() / 2});
        path.lineTo(r.left(), r.bottom() - radius);
        path.quadTo(r.bottomLeft(), QPointF(r.left() + radius, r.bottom()));
        path.lineTo(r.right() - radius, r.bottom());
        path.quadTo(r.bottomRight(), QPointF(r.right(), r.bottom() - radius));
    } else {
        path.lineTo(r.bottomLeft());
        path.lineTo(r.bottomRight());
    }
    path.lineTo(r.topRight());
    return path;
}

PermissionFlowHighlightAppearance PermissionFlowHighlightAppearance::of(const PermissionFlowHighlightOptions& options,
                                                                        bool parentIsDimmed, bool parentNeedsAttention)
{
    const bool inFlow = options.state.has_value();
    const bool outside = options.isGuidanceActive && !inFlow;
    PermissionFlowHighlightAppearance a;
    a.contentIsDimmed = parentIsDimmed || outside;
    a.contentNeedsAttention =
        parentNeedsAttention || (options.isGuidanceActive && options.state == PermissionEffectiveState::missing);
    a.saturation = outside ? 0 : 1;
    a.opacity = outside ? highlightDimmedOpacity : 1;
    a.fill = inFlow ? Fill::highlight : outside ? Fill::veil : Fill::none;
    a.drawsBorder = inFlow;
    a.drawsJoinedBorder = inFlow && options.joinsPreviousHighlight;
    a.usesHighlightForeground = inFlow;
    return a;
}

QRectF PermissionFlowHighlightAppearance::fillRect(const QRectF& row, const PermissionFlowHighlightOptions& options)
{
    return row.adjusted(-options.leadingOutset, 0, options.trailingOutset, 0);
}

QRectF PermissionFlowHighlightAppearance::borderRect(const QRectF& row, const PermissionFlowHighlightOptions& options)
{
    const double top = options.position == PermissionFlowHighlightPosition::top ? 1 : 0;
    const double bottom = options.position == PermissionFlowHighlightPosition::bottom ? 1 : 0;
    return fillRect(row, options).adjusted(1, top, -1, -bottom);
}

QPainterPath PermissionFlowHighlightAppearance::roundedShape(const QRectF& rect, PermissionFlowHighlightPosition position,
                                                             bool insetForStroke)
{
    const QRectF r = insetForStroke ? rect.adjusted(0.5, 0.5, -0.5, -0.5) : rect;
    const double radius = std::min({highlightCornerRadius, r.width() / 2, r.height() / 2});
    const bool roundTop = position == PermissionFlowHighlightPosition::top;
    const bool roundBottom = position == PermissionFlowHighlightPosition::bottom;
    QPainterPath path;
    if (!roundTop && !roundBottom) {
        path.addRect(r);
        return path;
    }
    const double t = roundTop ? radius : 0;
    const double b = roundBottom ? radius : 0;
    path.moveTo(r.left() + t, r.top());
    path.lineTo(r.right() - t, r.top());
    if (t > 0)
        path.arcTo(QRectF(r.right() - 2 * t, r.top(), 2 * t, 2 * t), 90, -90);
    path.lineTo(r.right(), r.bottom() - b);
    if (b > 0)
        path.arcTo(QRectF(r.right() - 2 * b, r.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
    path.lineTo(r.left() + b, r.bottom());
    if (b > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * b, 2 * b, 2 * b), 270, -90);
    path.lineTo(r.left(), r.top() + t);
    if (t > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * t, 2 * t), 180, -90);
    path.closeSubpath();
    return path;
}

QPainterPath PermissionFlowHighlightAppearance::borderPath(const QRectF& row, const PermissionFlowHighlightOptions& options)
{
    if (!options.state)
        return {};
    const QRectF frame = borderRect(row, options);
    if (options.joinsPreviousHighlight)
        return PermissionFlowJoinedBorder{options.position}.path(frame);
    return roundedShape(frame, options.position, true);
}

// A layer drawn behind or over the row, in the row's parent; it takes no pointer hits.
class PermissionFlowHighlight::Layer final : public QWidget {
public:
    Layer(PermissionFlowHighlight& owner, bool isBorder, QWidget* parent)
        : QWidget(parent)
        , m_owner(owner)
        , m_isBorder(isBorder)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(isBorder ? QStringLiteral("permissionFlowBorder") : QStringLiteral("permissionFlowBackdrop"));
    }

    // The row's rectangle in this layer's coordinates.
    QRectF rowRect;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto& options = m_owner.options();
        const auto appearance = m_owner.appearance();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = highlightIsDark();
        if (!m_isBorder) {
            QColor fill;
            if (appearance.fill == PermissionFlowHighlightAppearance::Fill::highlight)
                fill = dark ? PermissionFlowHighlightStyle::darkBackgroundColor()
                            : PermissionFlowHighlightStyle::lightBackgroundColor();
            else if (appearance.fill == PermissionFlowHighlightAppearance::Fill::veil) {
                fill = QuaymarkSystemColors::windowBackground().resolve();
                fill.setAlphaF(fill.alphaF() * (dark ? 0.54 : 0.68));
            } else
                return;
            painter.fillPath(PermissionFlowHighlightAppearance::roundedShape(
                                 PermissionFlowHighlightAppearance::fillRect(rowRect, options), options.position, false),
                             fill);
            return;
        }
        if (!appearance.drawsBorder)
            return;
        QColor color = dark ? PermissionFlowHighlightStyle::darkBorderColor()
                            : QuaymarkSystemColors::controlAccent().opacity(0.56).resolve();
        QPen pen(color, 1);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(PermissionFlowHighlightAppearance::borderPath(rowRect, options));
    }

private:
    PermissionFlowHighlight& m_owner;
    bool m_isBorder;
};

PermissionFlowHighlight::PermissionFlowHighlight(QWidget* row)
    : QObject(row)
    , m_row(row)
{
    setObjectName(QStringLiteral("permissionFlowHighlight"));
    row->installEventFilter(this);
}

PermissionFlowHighlight::~PermissionFlowHighlight()
{
    delete m_backdrop.data();
    delete m_border.data();
}

PermissionFlowHighlight* PermissionFlowHighlight::apply(QWidget* row, const PermissionFlowHighlightOptions& options)
{
    if (!row)
        return nullptr;
    auto* highlight = of(row);
    if (!highlight)
        highlight = new PermissionFlowHighlight(row);
    highlight->m_options = options;
    highlight->refresh();
    return highlight;
}

PermissionFlowHighlight* PermissionFlowHighlight::of(const QWidget* row)
{
    return row ? row->findChild<PermissionFlowHighlight*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

PermissionFlowHighlightAppearance PermissionFlowHighlight::appearance() const
{
    const QWidget* parent = m_row ? m_row->parentWidget() : nullptr;
    return PermissionFlowHighlightAppearance::of(m_options, isDimmed(parent), needsAttention(parent));
}

bool PermissionFlowHighlight::isDimmed(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const auto* highlight = of(w))
            return highlight->appearance().contentIsDimmed;
    return false;
}

bool PermissionFlowHighlight::needsAttention(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const auto* highlight = of(w))
            return highlight->appearance().contentNeedsAttention;
    return false;
}

QWidget* PermissionFlowHighlight::backdrop() const
{
    return m_backdrop.data();
}

QWidget* PermissionFlowHighlight::border() const
{
    return m_border.data();
}

void PermissionFlowHighlight::refresh()
{
    if (!m_row)
        return;
    const auto a = appearance();

    // The content: grey and faint outside the flow, the flow's foreground inside it.
    if (a.opacity < 1) {
        if (!dynamic_cast<HighlightDimEffect*>(m_row->graphicsEffect()))
            m_row->setGraphicsEffect(new HighlightDimEffect(m_row));
    } else if (dynamic_cast<HighlightDimEffect*>(m_row->graphicsEffect()))
        m_row->setGraphicsEffect(nullptr);
    if (a.usesHighlightForeground) {
        QPalette palette = m_row->palette();
        const QColor foreground = highlightIsDark() ? PermissionFlowHighlightStyle::darkTitleColor()
                                           : QuaymarkSystemColors::label().opacity(0.88).resolve();
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, foreground);
        m_row->setPalette(palette);
    } else if (m_row->testAttribute(Qt::WA_SetPalette))
        m_row->setPalette(QPalette());

    // The layers: created while something is drawn, gone otherwise.
    QWidget* parent = m_row->parentWidget();
    const bool drawsFill = a.fill != PermissionFlowHighlightAppearance::Fill::none;
    if (drawsFill && parent && !m_backdrop)
        m_backdrop = new Layer(*this, false, parent);
    else if ((!drawsFill || !parent) && m_backdrop)
        delete m_backdrop.data();
    if (a.drawsBorder && parent && !m_border)
        m_border = new Layer(*this, true, parent);
    else if ((!a.drawsBorder || !parent) && m_border)
        delete m_border.data();
    placeLayers();

    // What the row holds reads the flags again.
    const auto inner = m_row->findChildren<PermissionFlowHighlight*>();
    for (auto* nested : inner)
        if (nested != this)
            nested->placeLayers();
    for (auto* toggle : m_row->findChildren<SettingsDesignToggle*>())
        toggle->setPermissionFlowDimmed(isDimmed(toggle));
    PermissionFlowTextAttention::refreshAll(m_row);
}

void PermissionFlowHighlight::placeLayers()
{
    if (!m_row)
        return;
    const QRect row = m_row->geometry();
    const int lead = int(std::ceil(m_options.leadingOutset));
    const int trail = int(std::ceil(m_options.trailingOutset));
    const QRect area = row.adjusted(-lead, 0, trail, 0);
    for (Layer* layer : {m_backdrop.data(), m_border.data()}) {
        if (!layer)
            continue;
        layer->setGeometry(area);
        layer->rowRect = QRectF(lead, 0, row.width(), row.height());
        layer->setVisible(m_row->isVisibleTo(m_row->parentWidget()));
        layer->update();
    }
    if (m_backdrop)
        m_backdrop->stackUnder(m_row);
    if (m_border)
        m_border->raise();
}

bool PermissionFlowHighlight::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_row) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: placeLayers(); break;
        case QEvent::ParentChange:
            delete m_backdrop.data();
            delete m_border.data();
            refresh();
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quaymark

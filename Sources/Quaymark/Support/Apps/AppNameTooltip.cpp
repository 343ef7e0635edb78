#include "Support/Apps/AppNameTooltip.hpp"

#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include <cmath>

namespace quaymark {

// ---- measurement -------------------------------------------------------------------------------

double AppNameTooltipTextMeasure::lineWidth(const QString& line, double fontSize) const
{
    return QFontMetricsF(QuaymarkFont::system(fontSize)).horizontalAdvance(line);
}

double AppNameTooltipTextMeasure::lineHeight(double fontSize) const
{
    const QFontMetricsF metrics(QuaymarkFont::system(fontSize));
    return std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
}

double AppNameTooltipTextMeasure::wrappedHeight(const QString& text, double width, double fontSize) const
{
    const QFontMetricsF metrics(QuaymarkFont::system(fontSize));
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    return bounds.height();
}

const AppNameTooltipTextMeasure& AppNameTooltipTextMeasure::system()
{
    static const AppNameTooltipTextMeasure measure;
    return measure;
}

AppNameTooltipFloatingMetrics AppNameTooltipFloatingMetrics::compute(const QString& text, double availableWidth, double /*fontSize*/,
                                                                     double measurementFontSize, double minCardWidth,
                                                                     std::optional<double> preferredHorizontalPadding,
                                                                     const AppNameTooltipTextMeasure& measure)
{
    AppNameTooltipFloatingMetrics m;
    double maxLine = 0;
    for (const QString& line : text.split(u'\n'))
        maxLine = std::max(maxLine, measure.lineWidth(line, measurementFontSize));
    m.horizontalPadding = preferredHorizontalPadding.value_or(11.0);
    if ((!preferredHorizontalPadding && 2 * m.horizontalPadding + maxLine > 320) || availableWidth < 2 * m.horizontalPadding + maxLine)
        m.horizontalPadding = 6;
    const double maxTextWidth = std::min(kMaximumTextWidth, std::max(availableWidth - 2 * m.horizontalPadding, 0.0));
    m.textWidth = std::min(std::ceil(maxLine) + 2, maxTextWidth);
    m.lineHeight = measure.lineHeight(measurementFontSize);
    const double height = measure.wrappedHeight(text, m.textWidth, measurementFontSize);
    const int lines = m.lineHeight > 0 ? static_cast<int>(std::ceil(height / m.lineHeight - 0.01)) : 1;
    m.lineCount = std::clamp(lines, 1, kLineLimit);
    m.textWidth = std::max(m.textWidth, minCardWidth - 2 * m.horizontalPadding);
    m.cardWidth = 2 * m.horizontalPadding + m.textWidth;
    m.cardHeight = m.lineHeight * m.lineCount + 2 * m.verticalPadding + m.pointerHeight;
    return m;
}

// ---- geometry ----------------------------------------------------------------------------------

namespace AppNameTooltipGeometry {

AppNameTooltipPlacement place(const QRectF& anchor, const QRectF& visible, const AppNameTooltipFloatingMetrics& metrics)
{
    const double minX = visible.left();
    const double maxX = visible.left() + visible.width();
    const double minY = visible.top(); // bottom edge in y-up frames
    const double maxY = visible.top() + visible.height();
    const double anchorMidX = anchor.left() + anchor.width() / 2;
    const double anchorMaxY = anchor.top() + anchor.height();
    const double w = metrics.cardWidth;
    const double h = metrics.cardHeight;
    const double x = std::min(std::max(minX + kScreenMargin, maxX - w - kScreenMargin), std::max(minX + kScreenMargin, anchorMidX - w / 2));
    const double y = std::max(minY + kScreenMargin, std::min(maxY - h - kScreenMargin, anchorMaxY + metrics.anchorGap));
    AppNameTooltipPlacement placement;
    placement.card = QRectF(x, y, w, h);
    placement.panel = placement.card.adjusted(-kShadowOutset, -kShadowOutset, kShadowOutset, kShadowOutset);
    placement.pointerOffsetX = anchorMidX - (x + w / 2);
    return placement;
}

QPainterPath bubblePath(const QRectF& rect, double pointerOffsetX, double pointerWidth, double pointerHeight, double cornerRadius)
{
    const QRectF body(rect.left(), rect.top(), rect.width(), std::max(0.0, rect.height() - pointerHeight));
    const double h = pointerWidth / 2;
    const double r = std::min({cornerRadius, body.width() / 2, body.height() / 2});
    const double lo = body.left() + r + h;
    const double hi = body.right() - r - h;
    const double c = lo <= hi ? std::clamp(body.center().x() + pointerOffsetX, lo, hi) : body.center().x();
    QPainterPath path;
    path.moveTo(body.left() + r, body.top());
    path.lineTo(body.right() - r, body.top());
    path.quadTo(QPointF(body.right(), body.top()), QPointF(body.right(), body.top() + r));
    path.lineTo(body.right(), body.bottom() - r);
    path.quadTo(QPointF(body.right(), body.bottom()), QPointF(body.right() - r, body.bottom()));
    path.lineTo(c + h, body.bottom());
    path.lineTo(c, rect.bottom());
    path.lineTo(c - h, body.bottom());
    path.lineTo(body.left() + r, body.bottom());
    path.quadTo(QPointF(body.left(), body.bottom()), QPointF(body.left(), body.bottom() - r));
    path.lineTo(body.left(), body.top() + r);
    path.quadTo(QPointF(body.left(), body.top()), QPointF(body.left() + r, body.top()));
    path.closeSubpath();
    return path;
}

} // namespace AppNameTooltipGeometry

// ---- environment and suppression --------------------------------------------------------------

namespace {
AppNameTooltipEnvironment& environmentStorage()
{
    static AppNameTooltipEnvironment environment;
    return environment;
}
Duration suppressedUntil = Duration::min();
} // namespace

const AppNameTooltipEnvironment& AppNameTooltipEnvironment::current()
{
    return environmentStorage();
}

void AppNameTooltipEnvironment::install(AppNameTooltipEnvironment environment)
{
    environmentStorage() = std::move(environment);
    // A start of the program, or its end: no suppression of the last one's clock holds.
    suppressedUntil = Duration::min();
}

Scheduler& AppNameTooltipEnvironment::effectiveScheduler() const
{
    if (scheduler)
        return *scheduler;
    static QtScheduler qtScheduler;
    return qtScheduler;
}

const Clock& AppNameTooltipEnvironment::effectiveClock() const
{
    return clock ? *clock : SystemClock::shared();
}

QPointF AppNameTooltipEnvironment::effectivePointer() const
{
    return pointerLocation ? pointerLocation() : QPointF(QCursor::pos());
}

bool AppNameTooltipEnvironment::buttonsPressed() const
{
    return mouseButtonsPressed ? mouseButtonsPressed() : QGuiApplication::mouseButtons() != Qt::NoButton;
}

bool AppNameTooltipEnvironment::dragging() const
{
    return dragInProgress && dragInProgress();
}

namespace AppNameTooltipCoordinator {

void suppress(double seconds)
{
    const Duration now = AppNameTooltipEnvironment::current().effectiveClock().monotonic();
    const bool already = now < suppressedUntil;
    suppressedUntil = std::max(suppressedUntil, now + quaymark::seconds(seconds));
    if (!already)
        AppNameTooltipWindowService::shared().hide();
}

bool isSuppressed()
{
    return AppNameTooltipEnvironment::current().effectiveClock().monotonic() < suppressedUntil;
}

void cancelAll()
{
    AppNameTooltipWindowService::shared().hide();
}

} // namespace AppNameTooltipCoordinator

// ---- the bubble ---------------------------------------------------------------------------------

namespace {

class TooltipCard final : public QWidget {
public:
    TooltipCard()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("QuaymarkTooltipPanel"));
    }

    void configure(const QString& text, double fontSize, const AppNameTooltipFloatingMetrics& metrics, double pointerOffsetX)
    {
        m_text = text;
        m_fontSize = fontSize;
        m_metrics = metrics;
        m_pointerOffsetX = pointerOffsetX;
        update();
    }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        using namespace AppNameTooltipGeometry;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(kShadowOutset, kShadowOutset, -kShadowOutset, -kShadowOutset);
        const QPainterPath bubble = bubblePath(card, m_pointerOffsetX, kPointerWidth, m_metrics.pointerHeight, kCornerRadius);
        // A soft shadow: black at 0.13, 2 down, spread over about 5 points.
        for (int i = 1; i <= 3; ++i) {
            QPen pen(QColor(0, 0, 0, static_cast<int>(255 * 0.13 / (i + 1))), i * 1.6);
            painter.strokePath(bubble.translated(0, 2), pen);
        }
        painter.fillPath(bubble.translated(0, 2), QColor(0, 0, 0, static_cast<int>(255 * 0.13)));
        painter.fillPath(bubble, QuaymarkThemeColors::elevatedBackground().resolve());
        painter.strokePath(bubble, QPen(QuaymarkThemeColors::menuBorder().resolve(), 0.6));

        const QFont font = QuaymarkFont::system(m_fontSize);
        painter.setFont(font);
        painter.setPen(QuaymarkThemeColors::primaryText().resolve());
        const QRectF textRect(card.left() + m_metrics.horizontalPadding + m_metrics.contentHorizontalPadding,
                              card.top() + m_metrics.verticalPadding + m_metrics.contentVerticalPadding, m_metrics.textWidth,
                              m_metrics.lineHeight * m_metrics.lineCount);
        drawLines(painter, font, textRect);
    }

private:
    // At most four centred lines; the rest is cut with an ellipsis at the end.
    void drawLines(QPainter& painter, const QFont& font, const QRectF& box)
    {
        const QFontMetricsF metrics(font);
        QStringList lines;
        QString rest;
        const QStringList paragraphs = m_text.split(u'\n');
        for (qsizetype p = 0; p < paragraphs.size() && lines.size() < AppNameTooltipFloatingMetrics::kLineLimit; ++p) {
            QTextLayout layout(paragraphs[p], font);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(box.width());
                if (lines.size() == AppNameTooltipFloatingMetrics::kLineLimit - 1) {
                    QString tail = paragraphs[p].mid(line.textStart());
                    for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                        tail += u' ' + paragraphs[q];
                    lines << metrics.elidedText(tail, Qt::ElideRight, box.width());
                    p = paragraphs.size();
                    break;
                }
                lines << paragraphs[p].mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
        }
        const double lineHeight = m_metrics.lineHeight;
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter.drawText(QRectF(box.left(), box.top() + i * lineHeight, box.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                             lines[i]);
    }

    QString m_text;
    double m_fontSize = 11;
    AppNameTooltipFloatingMetrics m_metrics;
    double m_pointerOffsetX = 0;
};

} // namespace

// ---- the panel ----------------------------------------------------------------------------------

AppNameTooltipWindowService& AppNameTooltipWindowService::shared()
{
    static AppNameTooltipWindowService service;
    return service;
}

bool AppNameTooltipWindowService::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

QString AppNameTooltipWindowService::visibleText() const
{
    return isVisible() ? static_cast<TooltipCard*>(m_panel.data())->text() : QString();
}

void AppNameTooltipWindowService::hide()
{
    if (m_panel && m_panel->isVisible())
        m_panel->hide();
}

void AppNameTooltipWindowService::show(const QString& text, QWidget* anchorView, const QRectF& anchorRect, double fontSize,
                                       double measurementFontSize, double minCardWidth, std::optional<double> horizontalPadding)
{
    if (AppNameTooltipCoordinator::isSuppressed())
        return;
    QScreen* screen = anchorView ? anchorView->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (text.isEmpty() || !anchorView || !anchorView->window()->isVisible() || !screen) {
        hide();
        return;
    }
    const auto& environment = AppNameTooltipEnvironment::current();
    const QRectF globalAnchor(anchorView->mapToGlobal(anchorRect.topLeft()), anchorRect.size());
    const QRectF anchor = QuaymarkScreens::toAppKit(globalAnchor);
    const QPointF pointer = QuaymarkScreens::toAppKit(environment.effectivePointer());
    if (!anchor.adjusted(-3, -3, 3, 3).contains(pointer)) {
        hide();
        return;
    }
    const QRectF visible = QuaymarkScreens::toAppKit(QRectF(screen->availableGeometry()));
    const auto metrics = AppNameTooltipFloatingMetrics::compute(text, std::max(0.0, visible.width()), fontSize, measurementFontSize,
                                                                minCardWidth, horizontalPadding);
    const auto placement = AppNameTooltipGeometry::place(anchor, visible, metrics);
    m_lastPlacement = placement;
    if (!m_panel)
        m_panel = new TooltipCard();
    auto* card = static_cast<TooltipCard*>(m_panel.data());
    card->configure(text, fontSize, metrics, placement.pointerOffsetX);
    card->setGeometry(QuaymarkScreens::toTopLeft(placement.panel).toAlignedRect());
    card->show();
    card->raise();
}

// ---- the anchor --------------------------------------------------------------------------------

QuaymarkTipAnchor::QuaymarkTipAnchor(QWidget* anchorView) : QObject(anchorView), m_view(anchorView)
{
    setObjectName(QStringLiteral("QuaymarkTipAnchor"));
    anchorView->setAttribute(Qt::WA_Hover);
    anchorView->installEventFilter(this);
}

QuaymarkTipAnchor::~QuaymarkTipAnchor()
{
    pointerLeft();
}

QuaymarkTipAnchor* QuaymarkTipAnchor::of(QWidget* widget)
{
    return widget ? widget->findChild<QuaymarkTipAnchor*>(QStringLiteral("QuaymarkTipAnchor"), Qt::FindDirectChildrenOnly) : nullptr;
}

bool QuaymarkTipAnchor::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_view) {
        switch (event->type()) {
        case QEvent::Enter:
            pointerEntered();
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            pointerLeft();
            break;
        case QEvent::ToolTip:
            return true; // never the platform's tooltip
        case QEvent::Paint:
            if (m_isShowing)
                refreshShownText();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(object, event);
}

void QuaymarkTipAnchor::pointerEntered()
{
    m_pending.cancel();
    Scheduler& scheduler = AppNameTooltipEnvironment::current().effectiveScheduler();
    QPointer<QuaymarkTipAnchor> self(this);
    const auto id = scheduler.after(seconds(kDelaySeconds), this, [self] {
        if (self)
            self->delayedShow();
    });
    m_pending = ScheduledTask(&scheduler, id);
}

void QuaymarkTipAnchor::pointerLeft()
{
    m_pending.cancel();
    if (m_isShowing) {
        m_isShowing = false;
        AppNameTooltipWindowService::shared().hide();
    }
}

void QuaymarkTipAnchor::setTextProvider(std::function<QString()> provider)
{
    m_textProvider = std::move(provider);
    if (m_isShowing)
        refreshShownText();
}

void QuaymarkTipAnchor::refreshShownText()
{
    AppNameTooltipWindowService& service = AppNameTooltipWindowService::shared();
    if (!m_view || !service.isVisible()) {
        m_isShowing = false;
        return;
    }
    if (m_textProvider() == service.visibleText())
        return;
    if (!showAnchoredTip(m_view, m_textProvider, m_view->rect())) {
        m_isShowing = false;
        service.hide();
    }
}

void QuaymarkTipAnchor::delayedShow()
{
    if (m_view && showAnchoredTip(m_view, m_textProvider, m_view->rect()))
        m_isShowing = true;
}

bool showAnchoredTip(QWidget* view, const std::function<QString()>& textProvider, const QRectF& bounds)
{
    const auto& environment = AppNameTooltipEnvironment::current();
    if (!view->isVisible() || !view->window()->isVisible() || environment.buttonsPressed() || environment.dragging())
        return false;
    const QString text = textProvider();
    if (text.isEmpty())
        return false;
    AppNameTooltipWindowService::shared().show(text, view, bounds, 11, 11, std::min(bounds.width(), 44.0), 8.0);
    return true;
}

QuaymarkTipAnchor* quaymarkTip(QWidget* widget, const QString& text)
{
    return quaymarkTip(widget, [text] { return text; });
}

QuaymarkTipAnchor* quaymarkTip(QWidget* widget, std::function<QString()> textProvider)
{
    if (!widget)
        return nullptr;
    QuaymarkTipAnchor* anchor = QuaymarkTipAnchor::of(widget);
    if (!anchor)
        anchor = new QuaymarkTipAnchor(widget);
    anchor->setTextProvider(std::move(textProvider));
    return anchor;
}

} // namespace quaymark

#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Scheduler.hpp"

#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QFont;

namespace quaymark {

// The program's own hover tooltips: a bubble with a downward pointer just above the hovered
// widget after 0.35 s, all in one floating panel. Screen rectangles in the placement logic are
// AppKit screen coordinates (origin at the bottom left of the primary display, y up).

// Text measurement the metrics need; the default measures with the system font.
class AppNameTooltipTextMeasure {
public:
    virtual ~AppNameTooltipTextMeasure() = default;
    virtual double lineWidth(const QString& line, double fontSize) const;
    // ceil(ascent + descent + leading) of the font.
    virtual double lineHeight(double fontSize) const;
    // The height of the whole text wrapped at `width`.
    virtual double wrappedHeight(const QString& text, double width, double fontSize) const;
    static const AppNameTooltipTextMeasure& system();
};

struct AppNameTooltipFloatingMetrics {
    double textWidth = 0;
    double cardWidth = 0;
    double cardHeight = 0;
    double horizontalPadding = 11;
    double anchorGap = 6;
    double pointerHeight = 6;
    double verticalPadding = 5;
    double contentHorizontalPadding = 0;
    double contentVerticalPadding = 0;
    int lineCount = 1;
    double lineHeight = 0;

    static constexpr int kLineLimit = 4;
    static constexpr double kMaximumTextWidth = 360;

    // fontSize is accepted for symmetry with the card; the text is measured at measurementFontSize.
    static AppNameTooltipFloatingMetrics compute(const QString& text, double availableWidth, double fontSize,
                                                 double measurementFontSize, double minCardWidth,
                                                 std::optional<double> preferredHorizontalPadding,
                                                 const AppNameTooltipTextMeasure& measure = AppNameTooltipTextMeasure::system());
};

struct AppNameTooltipPlacement {
    QRectF card;  // screen frame of the card (pointer included)
    QRectF panel; // the card enlarged by the shadow outset
    double pointerOffsetX = 0;
};

namespace AppNameTooltipGeometry {
inline constexpr double kScreenMargin = 8;
inline constexpr double kShadowOutset = 8;
inline constexpr double kPointerWidth = 12;
inline constexpr double kCornerRadius = 9;
// Centred over the anchor, kept 8 points inside the visible frame, its bottom 6 above the
// anchor's top edge; pushed down near the frame's top, never flipped below the anchor.
AppNameTooltipPlacement place(const QRectF& anchor, const QRectF& visibleFrame, const AppNameTooltipFloatingMetrics& metrics);
// The bubble in top-down coordinates: body with quadratic corners, the pointer's tip on R's
// bottom edge, aimed pointerOffsetX from the centre and kept clear of the corners.
QPainterPath bubblePath(const QRectF& rect, double pointerOffsetX, double pointerWidth, double pointerHeight, double cornerRadius);
} // namespace AppNameTooltipGeometry

// What the tooltips read from their surroundings; tests install their own.
struct AppNameTooltipEnvironment {
    Scheduler* scheduler = nullptr;                 // null: a Qt scheduler on the main thread
    const Clock* clock = nullptr;                   // null: the system clock
    std::function<QPointF()> pointerLocation;       // Qt global coordinates; empty: QCursor::pos()
    std::function<bool()> mouseButtonsPressed;      // empty: QGuiApplication::mouseButtons()
    std::function<bool()> dragInProgress;           // the dock-tile icon drag; empty: none

    static const AppNameTooltipEnvironment& current();
    static void install(AppNameTooltipEnvironment environment);
    Scheduler& effectiveScheduler() const;
    const Clock& effectiveClock() const;
    QPointF effectivePointer() const;
    bool buttonsPressed() const;
    bool dragging() const;
};

// The process-wide suppression of tooltips (while scrolling, when sections expand).
namespace AppNameTooltipCoordinator {
// Silences tooltips for `seconds` from now; a shorter call never shortens a longer one. Hides the
// visible tooltip when not already suppressed.
void suppress(double seconds);
bool isSuppressed();
void cancelAll();
} // namespace AppNameTooltipCoordinator

// The one tooltip panel.
class AppNameTooltipWindowService {
public:
    static AppNameTooltipWindowService& shared();

    void show(const QString& text, QWidget* anchorView, const QRectF& anchorRect, double fontSize = 11,
              double measurementFontSize = 11, double minCardWidth = 0, std::optional<double> horizontalPadding = std::nullopt);
    void hide();

    bool isVisible() const;
    QString visibleText() const;
    QWidget* panel() const { return m_panel; }

private:
    AppNameTooltipWindowService() = default;
    QPointer<QWidget> m_panel;
    std::optional<AppNameTooltipPlacement> m_lastPlacement;
};

// Gives a widget the tooltip: hover tracking that shows the bubble 0.35 s after the pointer enters
// and hides it when the pointer leaves. A bubble on show follows the text when it changes (a new
// provider, or a repaint of the view after its state changed). It also swallows Qt's own tooltip
// events for the widget.
class QuaymarkTipAnchor : public QObject {
    Q_OBJECT
public:
    static constexpr double kDelaySeconds = 0.35;

    explicit QuaymarkTipAnchor(QWidget* anchorView);
    ~QuaymarkTipAnchor() override;

    // A tip on show takes the new text at once (or goes when it is empty).
    void setTextProvider(std::function<QString()> provider);
    bool isShowing() const { return m_isShowing; }
    bool isPending() const { return m_pending.isPending(); }

    // The anchor already attached to `widget`, if any.
    static QuaymarkTipAnchor* of(QWidget* widget);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void pointerEntered();
    void pointerLeft();
    void delayedShow();
    // The tip on show follows its text as the view's state changes it.
    void refreshShownText();

    QPointer<QWidget> m_view;
    std::function<QString()> m_textProvider = [] { return QString(); };
    bool m_isShowing = false;
    ScheduledTask m_pending;
};

// Shows the tip over `bounds` of the view (its own coordinates) unless the view is hidden, a
// button is held, an icon drag runs or the text is empty; whether it showed.
bool showAnchoredTip(QWidget* view, const std::function<QString()>& textProvider, const QRectF& bounds);

// The tooltip of any widget: quaymarkTip(button, QuaymarkL10n::string(...)).
QuaymarkTipAnchor* quaymarkTip(QWidget* widget, const QString& text);
QuaymarkTipAnchor* quaymarkTip(QWidget* widget, std::function<QString()> textProvider);

} // namespace quaymark

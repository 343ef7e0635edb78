#pragma once

#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QColor>
#include <QWidget>

#include <functional>

namespace quaymark {

// The thin progress track of a player, draggable to a new position. It only edits its value and
// reports the start and end of a drag; its owner turns that into a seek.
class ProgressScrubber : public QWidget {
    Q_OBJECT
public:
    explicit ProgressScrubber(QWidget* parent = nullptr);

    // The value a pointer at x on a track `width` wide stands for.
    static double valueAt(double x, double width, double lower, double upper);
    // The played share of the track for a value.
    static double fraction(double value, double lower, double upper);

    double value() const { return m_value; }
    void setValue(double value);
    void setRange(double lower, double upper);
    double lower() const { return m_lower; }
    double upper() const { return m_upper; }
    void setScrubbingEnabled(bool enabled);
    // Resolved at each paint.
    void setColors(const QuaymarkThemeColor& active, const QuaymarkThemeColor& inactive);
    void setTrackHeight(double height);
    // Where the track sits in the widget's height: top, centre or bottom.
    void setVerticalAlignment(Qt::Alignment alignment);
    bool isScrubbing() const { return m_isScrubbing; }
    // A hidden track draws nothing but keeps a drag that is running (hiding the widget would drop
    // its pointer grab and lose the release).
    void setTrackHidden(bool hidden);

    // Called with each value a drag writes.
    std::function<void(double)> onValueChanged;
    // Called with true when a drag starts and with false when it ends.
    std::function<void(bool)> onEditingChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateValue(double x);

    double m_value = 0;
    double m_lower = 0;
    double m_upper = 1;
    bool m_enabled = true;
    QuaymarkThemeColor m_active = QuaymarkThemeColors::playerProgressActive();
    QuaymarkThemeColor m_inactive = QuaymarkThemeColors::playerProgressInactive();
    double m_trackHeight = 2.5;
    Qt::Alignment m_alignment = Qt::AlignVCenter;
    bool m_isScrubbing = false;
    bool m_trackHidden = false;
};

} // namespace quaymark

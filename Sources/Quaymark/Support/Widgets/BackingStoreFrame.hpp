#pragma once

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QSize>

#include <functional>

class QPaintEvent;
class QPainter;
class QWidget;

namespace quaymark {

// Lets a small animated widget show its next frames without a paint pass over its window: the
// pixels its ancestors and earlier siblings paint beneath it are kept during its regular paint,
// and a frame is that backdrop with the widget drawn over it, put straight into the window's
// backing store and flushed for the widget's own rectangle. A frame falls back to the regular
// repaint (the caller's update) whenever the kept pixels may no longer hold: the widget moved,
// resized or is partly hidden, something stacks above it, the window's store or scale changed,
// or its last regular paint did not cover it whole or did not draw into the store. Every regular
// paint of the widget keeps its pixels afresh, so whatever repaints beneath it is taken in. Main
// thread.
class BackingStoreFrame {
public:
    explicit BackingStoreFrame(QWidget* widget) : m_widget(widget) {}

    // First thing in the widget's paintEvent, before it draws: keeps what lies beneath it.
    void capture(const QPainter& painter, const QPaintEvent& event);
    enum class Result {
        drawn,        // straight into the store
        outOfSight,   // wholly scrolled or clipped away: nothing to draw; it is painted the regular way when it shows
        repaint,      // the caller repaints the regular way
    };
    // Puts frame `frame` (drawn with `draw` in the widget's own coordinates over the kept pixels
    // the first time it is asked for, then kept with them) straight into the store and flushes
    // it, where it can.
    Result paint(int frame, const std::function<void(QPainter&)>& draw);
    void invalidate() { m_valid = false; }
    bool isValid() const { return m_valid; }
    // How many frames went straight into the store (for tests).
    int directFrames() const { return m_directFrames; }

private:
    // Whether a visible widget of the window stacks above this one over its rectangle.
    bool isCovered() const;
    // The part of the widget its ancestors leave in sight, in its own coordinates.
    QRect unclippedPart() const;

    static constexpr qsizetype kMaximumFrames = 64;
    static constexpr quint64 kUnchecked = ~quint64(0);

    QWidget* m_widget;
    QWidget* m_window = nullptr; // the widget's window at the last capture
    // The count of widget tree changes when the widget's place was last found unchanged.
    quint64 m_placeChecked = kUnchecked;
    QImage m_backdrop;
    QHash<int, QImage> m_frames;
    QPoint m_windowOffset;
    QRegion m_flushRegion; // the widget's rectangle in the window, made once per capture
    QSize m_size;
    QSize m_storeSize;
    qreal m_ratio = 1;
    bool m_valid = false;
    int m_directFrames = 0;
};

} // namespace quaymark

#pragma once

#include <QObject>
#include <QPointer>

class QVariantAnimation;
class QWidget;
class QPainter;
class QPainterPath;

namespace quaymark {

class WindowVisibilityProbe;

// The light band sweeping across loading placeholders, left to right every 1.2 s, only while the
// placeholder's window can be seen and small animations are allowed.
class SkeletonShimmer : public QObject {
    Q_OBJECT
public:
    static constexpr int kSweepMilliseconds = 1200;

    // The band's width for content of that width: max(width x 0.5, 60).
    static double bandWidth(double contentWidth);
    // The band's left edge: wholly left of the content at 0, wholly right of it at 1.
    static double bandOffset(double progress, double contentWidth);

    // Repaints `view` as the band moves.
    explicit SkeletonShimmer(QWidget* view);

    double progress() const { return m_progress; }
    bool isWindowVisible() const { return m_windowVisible; }
    bool isSweeping() const;

    // Reacts like a visibility report of the window (also called by the probe).
    void setWindowVisible(bool visible);

    // Fills `shapes` with `base`, then lets the band light them (only the shapes, never around).
    void paint(QPainter& painter, const QPainterPath& shapes, const QColor& base, double contentWidth) const;

private:
    QPointer<QWidget> m_view;
    QVariantAnimation* m_animation;
    double m_progress = 0;
    bool m_windowVisible = false;
};

} // namespace quaymark

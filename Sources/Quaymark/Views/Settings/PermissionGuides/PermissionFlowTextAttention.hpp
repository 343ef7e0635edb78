#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Scheduler.hpp"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace quaymark {

class WindowVisibilityProbe;

// The action text of a permission row that the flow still needs: while the enclosing highlight
// asks for attention and the window can be seen, a light band sweeps across the glyphs every
// 1.1 s and the text brightens and fades back every 0.55 s. With reduced motion the text keeps a
// still band in its middle instead. Outside that it is drawn at 0.82 opacity. Nothing runs while
// the text is not seen. Child of the text widget; main thread.
class PermissionFlowTextAttention final : public QObject {
    Q_OBJECT
public:
    static constexpr double restingPosition = -0.55;
    static constexpr double sweepEndPosition = 1.55;
    static constexpr Duration sweepPeriod = Duration(1100);
    static constexpr Duration brightnessPeriod = Duration(550);
    static constexpr Duration frameInterval = Duration(16);
    static constexpr double restingOpacity = 0.82;

    // The pulse at a time since it started.
    struct Frame {
        double pulsePosition = restingPosition; // the band's offset from the centre, in text widths
        double brightness = 0; // 0: resting opacity, 1: full
        double contentOpacity() const { return restingOpacity + (1.0 - restingOpacity) * brightness; }
        bool operator==(const Frame&) const = default;
    };
    static Frame frameAt(Duration elapsed);
    // The band's width for a text `width` wide: the larger of 0.42 of it and 18.
    static double bandWidth(double width);

    // Marks `text` (once; a second call returns the same). The scheduler drives the pulse; none:
    // one of the program's own.
    static PermissionFlowTextAttention* apply(QWidget* text, Scheduler* scheduler = nullptr);
    static PermissionFlowTextAttention* of(const QWidget* text);
    // Reads the flags again for every marked text under `root` (the highlights call it).
    static void refreshAll(QWidget* root);

    bool needsAttention() const { return m_needsAttention; }
    bool isWindowVisible() const { return m_windowVisible; }
    // The sweep runs (its frame timer is pending).
    bool isPulsing() const { return m_frames.isPending(); }
    // The still mark of reduced motion shows.
    bool showsStaticMark() const { return m_static; }
    Frame frame() const { return m_frame; }
    // Whether the band is drawn at all.
    bool showsBand() const { return m_needsAttention && (m_static || isPulsing()); }

    // Reads the flags, reduced motion and the window's visibility again; starts or stops the pulse.
    void refresh();

private:
    PermissionFlowTextAttention(QWidget* text, Scheduler* scheduler);
    void start();
    void stop();
    void tick();

    QPointer<QWidget> m_text;
    Scheduler* m_scheduler;
    std::unique_ptr<Scheduler> m_ownScheduler;
    WindowVisibilityProbe* m_probe = nullptr;
    class Effect;
    QPointer<Effect> m_effect;
    ScheduledTask m_frames;
    Duration m_startedAt{0};
    Frame m_frame;
    bool m_needsAttention = false;
    bool m_windowVisible = false;
    bool m_static = false;
};

} // namespace quaymark

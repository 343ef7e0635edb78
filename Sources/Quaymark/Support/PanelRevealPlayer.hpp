#pragma once

#include "Foundation/Animator.hpp"
#include "Support/PanelRevealMotion.hpp"
#include "Support/PanelRevealSurface.hpp"

#include <QPointer>

#include <functional>
#include <optional>

namespace quaymark {

class Scheduler;
class SnapshotOverlay;

// Plays a side style's motion profile on the panel: a snapshot overlay of the panel's background
// and content takes the panel's place and each frame applies the profile's sample at the time
// reached (the style's transform at the sample's progress, the panel's and the content's opacity,
// the content's horizontal offset; clipped to the panel but for `hinge`, and for `reveal` to the
// revealed width). The time runs from 0 (hidden) to 1 (resting); a show or hide started while
// another plays continues from the time reached. finishImmediately() puts the live panel back and
// drops the running completion.
class PanelRevealPlayer {
public:
    struct Frame {
        PanelAnimationStyle style = PanelAnimationStyle::off;
        double time = 1;
        PanelRevealMotion::Sample sample;
        Transform3D transform;
    };

    // `motionAllowed` empty: the panel animation switch and the desktop's reduce-motion setting.
    explicit PanelRevealPlayer(Scheduler& scheduler, std::function<bool()> motionAllowed = {},
                               const PanelRevealMotion::ProfileTable* table = nullptr);
    ~PanelRevealPlayer();

    // Motion allowed, the style not `off`, and a profile for it.
    bool canPlay(PanelAnimationStyle style) const;
    // Shows the style's hidden start pose.
    void prepareHidden(PanelRevealSurface& surface, PanelAnimationStyle style);
    // Runs the profile towards shown (time 1) or hidden (time 0); the completion runs once at the
    // end unless superseded. Where the style cannot play it ends at once.
    void animate(PanelRevealSurface& surface, PanelAnimationStyle style, bool shown, std::function<void()> completion);
    void finishImmediately();

    bool isAnimating() const { return m_animator.isAnimating(); }
    // The pose on screen while the overlay is up.
    std::optional<Frame> currentFrame() const;
    SnapshotOverlay* overlay() const;
    Animator& animator() { return m_animator; }

private:
    const PanelRevealMotion::ProfileTable& table() const;
    bool ensureOverlay(PanelRevealSurface& surface, PanelAnimationStyle style);
    void apply(double time);
    void removeOverlay();

    Animator m_animator;
    std::function<bool()> m_motionAllowed;
    const PanelRevealMotion::ProfileTable* m_table;
    PanelRevealSurface* m_surface = nullptr;
    QPointer<QWidget> m_host;
    QPointer<SnapshotOverlay> m_overlay;
    PanelAnimationStyle m_style = PanelAnimationStyle::off;
    QRect m_panelRect;
    QPoint m_contentOffset;
    std::optional<Frame> m_frame;
};

} // namespace quaymark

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
// The centred panel's styles play on the same overlay: `butterfly` unfolds the panel from its
// middle (scaled about its centre, fading in), `curtain` uncovers it from the top down. Whether a
// centred style plays at all is its caller's decision (the centred switch, not the side one).
class PanelRevealPlayer {
public:
    struct Frame {
        PanelAnimationStyle style = PanelAnimationStyle::off;
        std::optional<CenteredPanelAnimationStyle> centeredStyle; // set for a centred animation
        double time = 1;
        PanelRevealMotion::Sample sample;
        Transform3D transform;
    };

    static constexpr double kCenteredButterflySeconds = 0.3;
    static constexpr double kCenteredCurtainSeconds = 0.34;
    // Butterfly's scale in its hidden pose, across and down.
    static constexpr double kButterflyHiddenScaleX = 0.78;
    static constexpr double kButterflyHiddenScaleY = 0.92;
    // The pose of a centred style at a time 0...1 (not a number counts as 0): in `sample`, the
    // progress (the curtain's uncovered share of the height) and the opacity; in `transform`, the
    // butterfly's scale about the panel's centre.
    static Frame centeredFrame(CenteredPanelAnimationStyle style, QSizeF size, double time);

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

    // The centred styles: the hidden start pose (`off` leaves the panel as it is), and the two
    // animations towards shown or hidden with the same contract as animate(). Motion settings are
    // not consulted here.
    void prepareHidden(PanelRevealSurface& surface, CenteredPanelAnimationStyle style);
    void animateCenteredButterfly(PanelRevealSurface& surface, bool shown, CenteredPanelAnimationStyle style,
                                  std::function<void()> completion);
    void animateCenteredCurtain(PanelRevealSurface& surface, bool shown, CenteredPanelAnimationStyle style,
                                std::function<void()> completion);

    bool isAnimating() const { return m_animator.isAnimating(); }
    // The pose on screen while the overlay is up.
    std::optional<Frame> currentFrame() const;
    SnapshotOverlay* overlay() const;
    Animator& animator() { return m_animator; }

private:
    const PanelRevealMotion::ProfileTable& table() const;
    bool ensureOverlay(PanelRevealSurface& surface, PanelAnimationStyle style,
                       std::optional<CenteredPanelAnimationStyle> centered = std::nullopt);
    void animateCentered(PanelRevealSurface& surface, CenteredPanelAnimationStyle style, bool shown,
                         double seconds, std::function<void()> completion);
    void apply(double time);
    void applyCentered(double time);
    void removeOverlay();

    Animator m_animator;
    std::function<bool()> m_motionAllowed;
    const PanelRevealMotion::ProfileTable* m_table;
    PanelRevealSurface* m_surface = nullptr;
    QPointer<QWidget> m_host;
    QPointer<SnapshotOverlay> m_overlay;
    PanelAnimationStyle m_style = PanelAnimationStyle::off;
    std::optional<CenteredPanelAnimationStyle> m_centeredStyle;
    QRect m_panelRect;
    QPoint m_contentOffset;
    std::optional<Frame> m_frame;
};

} // namespace quaymark

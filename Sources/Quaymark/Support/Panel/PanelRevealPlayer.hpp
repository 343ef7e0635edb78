#pragma once

#include "Foundation/Animator.hpp"
#include "Support/Panel/CenteredPanelMotion.hpp"
#include "Support/Panel/PanelPresentationTimeline.hpp"
#include "Support/Panel/PanelRevealMotion.hpp"
#include "Support/Panel/PanelRevealSurface.hpp"

#include <QPointer>

#include <functional>
#include <optional>

namespace quaymark {

class Scheduler;
class SnapshotOverlay;

// Plays the panel's show and hide on a snapshot overlay of the panel's background and content that
// takes the panel's place. The position runs linearly from 0 (hidden) to 1 (shown); a show lasts
// the distance left times the style's show rate, a hide times 0.12 s. Each start samples the
// motion profile at 65 evenly spaced positions and every frame mixes the two keyframes around the
// elapsed share (the style's transform at the sample's progress, the panel's and the content's
// opacity, the content's horizontal offset; clipped to the panel but for `hinge`, and for `reveal`
// to the revealed width). A show or hide started while another plays continues from the position
// reached and drops the earlier completion; so does finishImmediately(), which puts the live panel
// back.
// The centred styles play on the same overlay with fixed lengths: the curtain fades the whole
// panel (ease-out), the butterfly opens two wings, each a snapshot of one half of the content
// turned about the centre line in perspective, with the panel's surface seen only through their
// outline. Whether a centred style plays at all is its caller's decision.
class PanelRevealPlayer {
public:
    struct Frame {
        PanelAnimationStyle style = PanelAnimationStyle::off;
        std::optional<CenteredPanelAnimationStyle> centeredStyle; // set for a centred animation
        double time = 1;                                           // the position reached
        PanelRevealMotion::Sample sample;                          // centred: progress and opacity
        Transform3D transform;
        std::optional<CenteredPanelMotion::ButterflyFrame> butterfly;
    };

    // The curtain's opacity after an elapsed share of its time (ease-out).
    static double curtainOpacity(bool shown, double elapsedShare);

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
    // animations towards shown or hidden with the same contract as animate(); `style` picks the
    // length (`off` 0.001 s). Motion settings are not consulted here.
    void prepareHidden(PanelRevealSurface& surface, CenteredPanelAnimationStyle style);
    void animateCenteredButterfly(PanelRevealSurface& surface, bool shown, CenteredPanelAnimationStyle style,
                                  std::function<void()> completion);
    void animateCenteredCurtain(PanelRevealSurface& surface, bool shown, CenteredPanelAnimationStyle style,
                                std::function<void()> completion);

    bool isAnimating() const { return m_animator.isAnimating(); }
    // Bumped by every start and every immediate finish; a completion of an older one never runs.
    Animator::Generation generation() const { return m_animator.generation(); }
    // Where the current or last animation started and ends, and its length in seconds.
    double fromTime() const { return m_timeline.fromTime; }
    double toTime() const { return m_timeline.toTime; }
    double duration() const { return m_timeline.duration; }
    // The pose on screen while the overlay is up.
    std::optional<Frame> currentFrame() const;
    SnapshotOverlay* overlay() const;
    Animator& animator() { return m_animator; }

private:
    const PanelRevealMotion::ProfileTable& table() const;
    bool ensureOverlay(PanelRevealSurface& surface, PanelAnimationStyle style,
                       std::optional<CenteredPanelAnimationStyle> centered = std::nullopt);
    bool buildButterfly();
    double positionNow();
    Animator::Generation start(double from, double to, double duration, Animator::FrameAction frame,
                               std::function<void()> completion);
    void apply(double share);
    void applyCurtain(double share);
    void applyButterfly(double share);
    void removeOverlay();

    Scheduler& m_scheduler;
    Animator m_animator; // its value: the elapsed share of the running animation
    std::function<bool()> m_motionAllowed;
    const PanelRevealMotion::ProfileTable* m_table;
    PanelRevealSurface* m_surface = nullptr;
    QPointer<QWidget> m_host;
    QPointer<SnapshotOverlay> m_overlay;
    PanelAnimationStyle m_style = PanelAnimationStyle::off;
    std::optional<CenteredPanelAnimationStyle> m_centeredStyle;
    QRect m_panelRect;
    QPoint m_contentOffset;
    PanelPresentationTimeline::State m_timeline;
    QList<PanelRevealMotion::Sample> m_keyframes;
    std::optional<CenteredPanelMotion::ButterflyKeyframes> m_butterfly;
    std::optional<Frame> m_frame;
};

} // namespace quaymark

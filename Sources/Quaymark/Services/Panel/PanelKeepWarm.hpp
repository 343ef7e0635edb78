#pragma once

#include "Foundation/Clock.hpp"

#include <QImage>
#include <QObject>

#include <functional>
#include <optional>

namespace quaymark {

class PanelController;

// Keeps the hidden panel's rendering warm: at most once a minute, while the pointer is more than
// 300 points from the panel's resting frame and nothing is dragged, the panel window's content
// draws into an off-screen image, so the first showing after a long pause does not stall on cold
// caches. The central state's one-second tick calls tick(). Main thread.
class PanelKeepWarm final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kSpacing{60'000};
    static constexpr double kPointerClearance = 300;

    // The clock and the pointer are the panel's.
    explicit PanelKeepWarm(PanelController& panel, QObject* parent = nullptr);

    // A native reorder drag or an icon drag is in progress; unset: never.
    std::function<bool()> isDragActive;

    void tick();
    // How long until tick() may render again; zero before the first render.
    Duration dueIn() const;

    // Monotonic time of the last render; none before the first.
    std::optional<Duration> lastWarmAt() const { return m_lastWarmAt; }
    // The bitmap the last render drew into (null before the first).
    const QImage& bitmap() const { return m_bitmap; }

private:
    // Draws the content view; false when there is nothing to draw into or with.
    bool render();

    PanelController& m_panel;
    std::optional<Duration> m_lastWarmAt;
    // The off-screen bitmap, kept between turns while the content keeps its size and pixel ratio.
    QImage m_bitmap;
};

} // namespace quaymark

#pragma once

#include "Foundation/Clock.hpp"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <optional>

namespace quaymark {

class PanelController;

// Keeps the hidden panel's rendering warm: at most once a minute, while the pointer is more than
// 300 points from the panel's resting frame and nothing is dragged, the panel window's content
// draws into an off-screen image, so the first showing after a long pause does not stall on cold
// caches. Once objects whose signals tell of a change of what the panel shows are watched, a look
// that finds none of them signalled since the last render, and the content at the same size, the
// same pixel ratio and with the same look (palette, font, style), draws nothing: what it would
// warm is what the last render warmed. The central state's one-second tick calls tick(). Main
// thread.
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
    // Every signal of `source` counts as a change of what the panel shows, for as long as both live.
    void watchChanges(const QObject* source);
    // A change of what the panel shows: the next look renders.
    void noteContentChanged() { ++m_contentChanges; }
    // Looks that rendered nothing since nothing changed.
    quint64 unchangedLooks() const { return m_unchangedLooks; }
    // How long until tick() looks again; zero before the first render, never while the panel shows.
    Duration dueIn() const;

    // Monotonic time of the last render; none before the first.
    std::optional<Duration> lastWarmAt() const { return m_lastWarmAt; }
    // The bitmap the last render drew into (null before the first, and after each render once
    // changes are watched).
    const QImage& bitmap() const { return m_bitmap; }

private Q_SLOTS:
    void noteChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Draws the content view; false when there is nothing to draw into or with.
    bool render();
    // Whether a render would draw what the last one drew.
    bool unchangedSinceRender(const QWidget* content) const;

    PanelController& m_panel;
    std::optional<Duration> m_lastWarmAt;
    // The last look, rendering or not: the spacing counts from it.
    std::optional<Duration> m_lastLookAt;
    bool m_watchesChanges = false;
    quint64 m_contentChanges = 0;
    // The change count, content and size the last render drew.
    quint64 m_renderedChanges = 0;
    QPointer<QWidget> m_renderedContent;
    QSize m_renderedSize;
    qreal m_renderedScale = 0;
    quint64 m_unchangedLooks = 0;
    // The off-screen bitmap, kept between turns while the content keeps its size and pixel ratio
    // and no source of changes is watched.
    QImage m_bitmap;
};

} // namespace quaymark

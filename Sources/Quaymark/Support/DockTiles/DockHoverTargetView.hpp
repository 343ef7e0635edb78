#pragma once

#include "Support/DockTiles/DockHoverTracker.hpp"

#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

// Placed behind a tile's content: the tracker measures it and tells its handler when the pointer
// enters and leaves. It takes no mouse event and paints nothing. Hiding it reports a leave, also the
// hide of its parent's destruction: an owner deletes its targets before what their handlers use.
class DockHoverTargetView final : public QWidget, public DockHoverTarget {
    Q_OBJECT
public:
    explicit DockHoverTargetView(DockHoverTracker& tracker, QWidget* parent = nullptr);
    ~DockHoverTargetView() override;

    void setHandler(Handler handler) { this->handler = std::move(handler); }
    // Where the tile stands now, in global coordinates, when it is not the view's own geometry
    // (tiles drawn by one widget); none: nowhere.
    void setScreenFrameProvider(std::function<std::optional<QRectF>()> provider) { m_frameProvider = std::move(provider); }
    bool isRegistered() const { return m_registered; }

    bool countsForHover() const override;
    QRectF hoverScreenFrame() const override;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<DockHoverTracker> m_tracker;
    std::function<std::optional<QRectF>()> m_frameProvider;
    bool m_registered = false;
};

// Marks a screen region where no tile counts as hovered.
class DockHoverBlockerView final : public QWidget, public DockHoverRegion {
    Q_OBJECT
public:
    explicit DockHoverBlockerView(DockHoverTracker& tracker, QWidget* parent = nullptr);
    ~DockHoverBlockerView() override;

    bool countsForHover() const override;
    QRectF hoverScreenFrame() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<DockHoverTracker> m_tracker;
};

} // namespace quaymark

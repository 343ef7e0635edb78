#pragma once

#include <QPixmap>
#include <QRect>

class QWidget;

namespace quaymark {

// What the side panel's reveal needs of the panel's window: where the panel sits in it, a picture
// of the panel without its content, the content view, and a switch that leaves the drawing to the
// reveal's overlay while it plays.
class PanelRevealSurface {
public:
    virtual ~PanelRevealSurface() = default;
    virtual QWidget* revealHost() = 0;
    // The panel in the host's coordinates (the host may have room around it for a shadow).
    virtual QRect revealPanelRect() const = 0;
    // The panel's own drawing (background and border) at the panel's size.
    virtual QPixmap revealBackgroundSnapshot() = 0;
    virtual QWidget* revealContent() const = 0;
    // While active the host draws nothing of its own and its content view is hidden.
    virtual void setRevealPresentationActive(bool active) = 0;
    virtual bool isRevealPresentationActive() const = 0;
};

} // namespace quaymark

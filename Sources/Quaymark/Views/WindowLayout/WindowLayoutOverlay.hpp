#pragma once

#include "Services/WindowLayout/WindowLayoutSurfaces.hpp"

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace quaymark {

class WindowLayoutPaletteModel;

namespace platform {
class Displays;
}

// The layout palette on screen: one panel a display, centred on it, all drawing from one model.
// Panels are made once per display and reused; a panel's content is rebuilt only when its
// display's shape, its visible size or the quarters option changed. Frames and points are screen
// coordinates (origin bottom left of the primary display, y up). Main thread.
class WindowLayoutOverlay final : public WindowLayoutPaletteSurface {
public:
    // What a display's palette is drawn for.
    struct Content {
        quint32 displayID = 0;
        bool portrait = false;
        bool showsQuarters = false;
        QSizeF iconSize;
        QSizeF visibleSize;
    };
    // Makes a display's palette view.
    using ViewFactory = std::function<QWidget*(WindowLayoutPaletteModel& model, const Content& content)>;

    struct Slot {
        QPointer<QWidget> panel;
        QString contentKey;
        QRectF frame; // where show put the panel
    };

    static constexpr double kIconLongSide = 96;

    // No factory: each display gets a WindowLayoutPaletteView.
    WindowLayoutOverlay(WindowLayoutPaletteModel& model, std::shared_ptr<platform::Displays> displays, ViewFactory makeView = {});
    ~WindowLayoutOverlay() override;

    bool isVisible() const override { return m_isVisible; }
    void show(bool showsQuarters) override;
    void hide() override;
    std::optional<WindowLayoutPanelHit> hit(const QPointF& point) const override;

    // The display's panel with up-to-date content.
    QWidget* prepareSlot(quint32 displayID, const QRectF& frame, const QRectF& visibleFrame, bool showsQuarters);
    const std::map<quint32, Slot>& slots() const { return m_slots; }

    // The miniature display's size: 96 points on the longer side.
    static QSizeF iconSize(const QRectF& frame);
    static QString contentKey(bool portrait, bool showsQuarters, const QSizeF& iconSize, const QSizeF& visibleSize);

private:
    WindowLayoutPaletteModel& m_model;
    std::shared_ptr<platform::Displays> m_displays;
    ViewFactory m_makeView;
    std::map<quint32, Slot> m_slots;
    bool m_isVisible = false;
};

} // namespace quaymark

#pragma once

#include "Models/WindowLayout/WindowLayout.hpp"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace quaymark {

// What every display's layout palette shows, shared by all of them: the target application and
// window, which tile or spot (and on which display) is under the pointer, and where each palette's
// pointer-sensitive parts lie. The pointer is fed in from outside; a click on a tile becomes the
// layout to apply. Main thread.
class WindowLayoutPaletteModel final : public QObject {
    Q_OBJECT
public:
    // The header's buttons.
    enum class Control { restore, more };

    // A pointer-sensitive part of one palette, in the palette's own coordinates (origin at the top
    // left of its outer rounded box, y down): a tile (layout), a spot in a tile (layout and sub) or
    // a header button (control).
    struct Region {
        QRectF frame;
        std::optional<WindowLayout> layout;
        std::optional<WindowLayout> sub;
        std::optional<Control> control;

        bool operator==(const Region& other) const = default;
    };

    // The tile, and the spot in it, under the pointer, with its display.
    struct Hover {
        quint32 displayID = 0;
        WindowLayout layout = WindowLayout::fill;
        std::optional<WindowLayout> sub;

        bool operator==(const Hover& other) const = default;
    };

    explicit WindowLayoutPaletteModel(QObject* parent = nullptr);

    // Published state; a setter given the value already held announces nothing.
    const QString& appName() const { return m_appName; }
    void setAppName(const QString& name);
    const QIcon& appIcon() const { return m_appIcon; }
    void setAppIcon(const QIcon& icon); // a null icon: none
    const std::optional<Hover>& hover() const { return m_hover; }
    void setHover(const std::optional<Hover>& hover);
    const std::optional<Control>& hoveredControl() const { return m_hoveredControl; }
    void setHoveredControl(const std::optional<Control>& control);
    const std::optional<quint32>& currentDisplayID() const { return m_currentDisplayID; }
    void setCurrentDisplayID(const std::optional<quint32>& displayID);
    bool keepsSize() const { return m_keepsSize; }
    void setKeepsSize(bool keepsSize);
    const std::optional<QSizeF>& windowSize() const { return m_windowSize; }
    void setWindowSize(const std::optional<QSizeF>& size);
    bool canRestoreSize() const { return m_canRestoreSize; }
    void setCanRestoreSize(bool canRestore);

    // Set once by the controller; the views call them.
    std::function<void(quint32 displayID, WindowLayout layout)> onPick = [](quint32, WindowLayout) {};
    std::function<void()> onToggleKeepsSize = [] {};
    std::function<void()> onRestoreSize = [] {};
    std::function<void()> onOpenSettings = [] {};

    // The regions a display's palette reported, in its order (header buttons, then the tiles,
    // each tile's spots in the order of its subs). Written by the palette views only.
    QList<Region> regions(quint32 displayID) const { return m_regions.value(displayID); }
    void setRegions(quint32 displayID, const QList<Region>& regions);

    // The pointer at a point of the given display's palette, or (none) gone from the palettes,
    // the display being the one it was last over. A spot wins over its tile, a tile over a
    // header button; among the same kind the first reported.
    void pointerMoved(const std::optional<QPointF>& point, quint32 displayID);

    // A tile of the display's palette was clicked: its layout, or the spot's under the pointer.
    void pick(WindowLayout layout, quint32 displayID);

    // A rectangle holds the points of its left and top edges, not those of its right and bottom
    // edges; an empty one holds none.
    static bool regionContains(const QRectF& frame, const QPointF& point);

Q_SIGNALS:
    // After any published value changed.
    void changed();

private:
    QString m_appName;
    QIcon m_appIcon;
    std::optional<Hover> m_hover;
    std::optional<Control> m_hoveredControl;
    std::optional<quint32> m_currentDisplayID;
    bool m_keepsSize = false;
    std::optional<QSizeF> m_windowSize;
    bool m_canRestoreSize = false;
    QHash<quint32, QList<Region>> m_regions; // one list per display that showed a palette
};

} // namespace quaymark

#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace quaymark {

// Why the main panel is shown; the panel stays while at least one reason holds.
struct PanelDisplayReason {
    enum class Kind {
        pinned,                   // the side-pinned display position
        edgeHover,                // the pointer at the screen edge or the notch
        menu,                     // the main shortcut, the trackpad tap, the show-panel menu item
        appMenu,                  // an open per-application context menu
        gestureApplicationDrawer, // the application drawer opened by a trackpad gesture
        previewWindow,            // a window that previews the panel, by identifier
    };

    Kind kind = Kind::edgeHover;
    QString identifier; // previewWindow only

    static PanelDisplayReason pinned() { return {Kind::pinned, {}}; }
    static PanelDisplayReason edgeHover() { return {Kind::edgeHover, {}}; }
    static PanelDisplayReason menu() { return {Kind::menu, {}}; }
    static PanelDisplayReason appMenu() { return {Kind::appMenu, {}}; }
    static PanelDisplayReason gestureApplicationDrawer() { return {Kind::gestureApplicationDrawer, {}}; }
    static PanelDisplayReason previewWindow(const QString& id) { return {Kind::previewWindow, id}; }

    bool operator==(const PanelDisplayReason& other) const
    {
        return kind == other.kind && (kind != Kind::previewWindow || identifier == other.identifier);
    }
};

inline size_t qHash(const PanelDisplayReason& reason, size_t seed = 0)
{
    const auto position = static_cast<int>(reason.kind);
    return reason.kind == PanelDisplayReason::Kind::previewWindow ? qHashMulti(seed, position, reason.identifier)
                                                                  : qHashMulti(seed, position);
}

using PanelDisplayReasons = QSet<PanelDisplayReason>;

} // namespace quaymark

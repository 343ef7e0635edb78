#pragma once

#include "Support/X11TestServer.hpp"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>

namespace quaymark::testing {

// What a pointer walk over the started program's panel reads of it.
struct PanelTileWalk {
    std::function<bool()> panelShows;          // waits until the panel shows; false if it never does
    std::function<QRect()> panelBody;          // the panel's own area on screen as it is now
    std::function<QByteArray()> lastHoverLine; // the hover log's last line of an enter or an exit
};

// The pointer from the middle to the left edge, which shows the panel, and along the first row of
// application tiles (the first run's layout) to the tile whose hover line ends in `tile`: where it
// rests, none when no tile is. The row lies where the panel's body rests: read while the panel
// still slid in from the edge (its window then a larger canvas) or while it went and came back
// there, the body is elsewhere when the pointer walks; once it moved, the walk starts again from
// the edge over the body as it is then. A walk over a body that held still finds the tile or none
// is there.
inline QPoint restOnPanelTile(XTestKeyboard& user, const PanelTileWalk& panel, const QByteArray& tile)
{
    QPoint at(700, 500);
    for (int walk = 0; walk < 4; ++walk) {
        user.movePointerAlong({at, {300, 450}, {0, 400}, {0, 500}});
        at = QPoint(0, 500);
        if (!panel.panelShows())
            return {};
        const QRect body = panel.panelBody();
        bool moved = false;
        for (const int x : {28, 74, 119, 165}) {
            const QByteArray before = panel.lastHoverLine();
            const QPoint next = body.topLeft() + QPoint(x, 157);
            user.movePointerAlong({at, {next.x(), next.y() + 30}, next});
            at = next;
            processEventsUntil(
                [&] { return panel.lastHoverLine() != before && panel.lastHoverLine().contains(" enter tile."); }, 30000);
            const QByteArray last = panel.lastHoverLine();
            if (last.contains(" enter tile.") && last.endsWith(tile))
                return next;
            if ((moved = panel.panelBody() != body))
                break;
        }
        if (!moved)
            return {};
    }
    return {};
}

} // namespace quaymark::testing

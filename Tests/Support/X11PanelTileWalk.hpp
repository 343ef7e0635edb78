#pragma once

#include "Support/X11TestServer.hpp"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>

namespace quaymark::testing {

// What a pointer walk over the started program's panel reads of it.
struct PanelTileWalk {
    std::function<bool()> panelIsShown;        // whether the panel's window shows now
    std::function<QRect()> panelBody;          // the panel's own area on screen as it is now
    std::function<QByteArray()> lastHoverLine; // the hover log's last line of an enter or an exit
};

// The pointer from the middle to the left edge, which shows the panel, and along the first row of
// application tiles (the first run's layout) to the tile whose hover line ends in `tile`: where it
// rests, none when no tile is. The row lies where the panel's body rests: read while the panel
// still slid in from the edge (its window then a larger canvas), the body is elsewhere once the
// pointer walks, and a walk back to the edge would show it sliding in again. So the pointer
// waits on each tile for its enter or for the body to move, and once the body moved it walks the
// row again over the body as it is then, from where it is (from the edge again when the panel
// went meanwhile). A walk over a body that held still finds the tile or none is there.
inline QPoint restOnPanelTile(XTestKeyboard& user, const PanelTileWalk& panel, const QByteArray& tile)
{
    QPoint at(700, 500);
    for (int walk = 0; walk < 4; ++walk) {
        if (walk == 0 || !panel.panelIsShown()) {
            user.movePointerAlong({at, {300, 450}, {0, 400}, {0, 500}});
            at = QPoint(0, 500);
            if (!processEventsUntil([&] { return panel.panelIsShown(); }, 60000))
                return {};
        }
        const QRect body = panel.panelBody();
        bool moved = false;
        for (const int x : {28, 74, 119, 165}) {
            const QByteArray before = panel.lastHoverLine();
            const QPoint next = body.topLeft() + QPoint(x, 157);
            user.movePointerAlong({at, {next.x(), next.y() + 30}, next});
            at = next;
            const auto entered = [&] {
                const QByteArray last = panel.lastHoverLine();
                return last != before && last.contains(" enter tile.");
            };
            // The body read a few times a second: each read is the window's whole picture.
            QElapsedTimer sinceRead;
            sinceRead.start();
            processEventsUntil([&] {
                if (entered())
                    return true;
                if (sinceRead.elapsed() < 200)
                    return false;
                sinceRead.restart();
                return moved = panel.panelBody() != body;
            }, 30000);
            if (entered() && panel.lastHoverLine().endsWith(tile))
                return next;
            if (moved)
                break;
        }
        if (!moved)
            return {};
    }
    return {};
}

} // namespace quaymark::testing

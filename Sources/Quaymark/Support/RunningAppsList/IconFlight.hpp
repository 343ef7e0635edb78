#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Scheduler.hpp"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quaymark {

// What the icon flights use of the program; empty members take the defaults named.
struct IconFlightEnvironment {
    Scheduler* scheduler = nullptr;      // null: a Qt scheduler of its own
    std::function<bool()> motionAllowed; // empty: QuaymarkMotion::smallAnimationsAllowed
};

// Short icon flights that show a pin or an unpin made by a menu command, and the records that
// carry them from the menu to the view that shows them. Screen coordinates. Main thread.
class IconFlight {
public:
    struct Source {
        QString id;
        std::optional<QString> path;
        QRectF frame;
        std::optional<QImage> image; // none: nothing to show, the flight only lands
    };
    struct PendingUnpin {
        std::optional<QString> id;
        std::optional<QString> path; // normalizedPath
        QDateTime date;
    };
    // Where a flight ends, how long it takes and whether it fades on the way.
    struct Plan {
        QRectF end;
        double seconds = 0;
        bool fades = false;
    };
    // A pending pin or unpin is taken only this long after it was recorded.
    static constexpr double kPendingLifetimeSeconds = 1.0;
    // flyToMainPanel asks for the tile's frame this long after the action, once it is shown.
    static constexpr double kMainPanelDelaySeconds = 0.05;
    static constexpr double kOrderOutDelaySeconds = 0.03;
    // Flights in the air at most; a further one lands the oldest at once.
    static constexpr int kMaximumFlights = 16;

    // Where the icon of the item whose context menu was opened sits.
    static std::optional<Source> menuSource;
    static std::optional<PendingUnpin> pendingUnpin;

    static void setEnvironment(IconFlightEnvironment environment);
    static const Clock& clock();

    // A path as a file URL, standardised with its letter case: the form every match compares.
    static QString normalizedPath(const QString& path);

    // Records the unpin of a pinned tile (by id or path) for the view that shows it to vanish.
    static void vanishFromPinned(const std::optional<QString>& id, const std::optional<QString>& path);
    // The pending unpin while younger than 1 s; an older one is cleared.
    static std::optional<PendingUnpin> pendingUnpinTarget();
    static void clearPendingUnpin();

    // The menu's source becomes the pending pin when it is the application `id`.
    static void notePendingPin(const QString& id);
    static void recordPendingPin(const Source& source);
    // The pending pin when it is younger than 1 s, has a path and that path matches one of
    // `paths`; it is then cleared. An older record is cleared, any other stays.
    static std::optional<Source> takePendingPin(const QStringList& paths);
    static bool hasPendingPin();

    // Animates the image from `from` to `to` (none: shrinks to 60 % in place and fades; into
    // target: ends at 40 % of `to` and fades) when motion is allowed and `from` has a width;
    // `landed` runs when it ends, at once without animation.
    static void fly(const QImage& image, const QRectF& from, const std::optional<QRectF>& to, bool intoTarget,
                    std::function<void()> landed);
    static void fly(const std::optional<QImage>& image, const QRectF& from, const std::optional<QRectF>& to,
                    bool intoTarget, std::function<void()> landed);
    // 0.05 s later asks `target` for the tile's frame and flies the source's icon there (none: a
    // vanish flight at the source).
    static void flyToMainPanel(const Source& source, bool intoTarget, std::function<std::optional<QRectF>()> target);

    static Plan plan(const QRectF& from, const std::optional<QRectF>& to, bool intoTarget);
    // min(distance between the centres / 2500 + 0.45, 0.75) seconds.
    static double duration(const QRectF& from, const QRectF& to);
    // The flights in the air now.
    static int flightCount();
    // Lands every flight at once (the program's end, tests).
    static void landAll();

    // Sees every flight asked for (tests).
    struct Request {
        QRectF from;
        std::optional<QRectF> to;
        bool intoTarget = false;
        bool hasImage = false;
    };
    static std::function<void(const Request&)> observerForTesting;

private:
    static std::optional<Source> s_pendingPin;
    static QDateTime s_pendingPinDate;
};

} // namespace quaymark

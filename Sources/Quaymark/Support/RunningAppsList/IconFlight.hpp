#pragma once

#include "Foundation/Clock.hpp"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quaymark {

// Short icon flights that show a pin or an unpin made by a menu command, and the records that
// carry them from the menu to the view that shows them. Screen coordinates. Main thread.
class IconFlight {
public:
    struct Source {
        QString id;
        std::optional<QString> path;
        QRectF frame;
        QImage image;
    };
    struct PendingUnpin {
        std::optional<QString> id;
        std::optional<QString> path; // normalizedPath
        QDateTime date;
    };
    // A pending pin or unpin is taken only this long after it was recorded.
    static constexpr double kPendingLifetimeSeconds = 1.0;

    // Where the icon of the item whose context menu was opened sits.
    static std::optional<Source> menuSource;
    static std::optional<PendingUnpin> pendingUnpin;

    // The clock of the records; null: the system clock.
    static void setClock(const Clock* clock);
    static const Clock& clock();

    // A path as a file URL, standardised and lower-cased: the form every match compares.
    static QString normalizedPath(const QString& path);

    static void vanishFromPinned(const std::optional<QString>& id, const std::optional<QString>& path);
    static void recordPendingPin(const Source& source);
    // The pending pin when it is younger than 1 s, has a path and that path matches one of
    // `paths`; it is then cleared. An older record is cleared, any other stays.
    static std::optional<Source> takePendingPin(const QStringList& paths);
    static bool hasPendingPin();
    static void clearPendingPin();

    // Animates the image from `from` to `to` (none: shrinks to 60 % in place and fades; into
    // target: ends at 40 % of `to` and fades) when motion is allowed and `from` has a width;
    // `landed` runs when it ends, at once without animation.
    static void fly(const QImage& image, const QRectF& from, const std::optional<QRectF>& to, bool intoTarget,
                    std::function<void()> landed);
    // min(distance / 2500 + 0.45, 0.75) seconds.
    static double duration(const QRectF& from, const QRectF& to);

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

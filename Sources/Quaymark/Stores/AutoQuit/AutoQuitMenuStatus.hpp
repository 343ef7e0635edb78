#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quaymark {

// The countdown state of one application as its auto-quit menu shows it: quit at a time, or in
// use (no countdown).
struct AutoQuitMenuStatus {
    std::optional<QDateTime> quitsAt; // none: in use

    static AutoQuitMenuStatus quitting(QDateTime at) { return {std::move(at)}; }
    static AutoQuitMenuStatus inUse() { return {}; }
    bool isInUse() const { return !quitsAt.has_value(); }
    bool operator==(const AutoQuitMenuStatus&) const = default;

    // "Quits in <clock>" or "In use · not counting".
    QString text(const QDateTime& now) const;

    // Whole minutes rounded up, at least 1: "%d min", "%d hr %d min" or "%d hr". Values that are
    // not finite count as 0.
    static QString durationText(double seconds);
    // "m:ss" below an hour, else "h:mm:ss" (hours not limited to 24); negative times show 0:00.
    static QString clockText(double seconds);
};

} // namespace quaymark

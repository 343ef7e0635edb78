#pragma once

#include <QHash>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace quaymark {

// A window's size before the first of a chain of layouts (what restoring brings back) and the
// size the latest layout gave it.
struct WindowLayoutSizeRecord {
    QSizeF own;
    QSizeF applied;

    bool operator==(const WindowLayoutSizeRecord&) const = default;
};

// The sizes of windows a layout resized, by window number. In memory only; emptied when a record
// is added while it holds more than kMaximumRecords. Main thread.
class WindowLayoutSizeRecords {
public:
    static constexpr qsizetype kMaximumRecords = 200;
    // Sizes within this many points in both width and height count as the same.
    static constexpr double kTolerance = 2;

    static bool sameSize(const QSizeF& a, const QSizeF& b);

    // `current` is the size just before a layout that is about to give the window `applying`.
    void remember(quint32 windowID, const QSizeF& current, const QSizeF& applying);
    // The size to restore while the window still has the size its layout gave it.
    std::optional<QSizeF> restorableSize(quint32 windowID, const QSizeF& current) const;
    void forget(quint32 windowID) { m_records.remove(windowID); }

    std::optional<WindowLayoutSizeRecord> record(quint32 windowID) const;
    qsizetype count() const { return m_records.size(); }

private:
    QHash<quint32, WindowLayoutSizeRecord> m_records;
};

// Geometry shared by the restore and the program's own windows; rectangles in screen coordinates
// (origin bottom left of the primary display, y up), positions rounded half away from zero.
namespace WindowLayoutFit {

// `size` capped to the visible frame, centred on `around`, kept inside `visible`.
QRectF centred(const QRectF& around, const QSizeF& size, const QRectF& visible);
// `rect` with its size kept within the window's minimum and maximum and the visible frame,
// centred on `rect`, kept inside `visible`.
QRectF withinLimits(const QRectF& rect, const QSizeF& minimum, const QSizeF& maximum, const QRectF& visible);

} // namespace WindowLayoutFit

} // namespace quaymark

#pragma once

#include <QList>
#include <QObject>
#include <QRect>

class QWidget;

#include <memory>
#include <mutex>

namespace quaymark {

// The frames of the program's shown top-level windows (the edge strips left out: they paint
// nothing), in global logical pixels, kept from their shows, hides, moves and resizes on the main
// thread and read from any thread (a picture of the screen taken off the main thread leaves
// out what they cover).
class OwnWindowFrames final : public QObject {
    Q_OBJECT
public:
    // Where a top-level window shows on screen, its frame included: never less than its own area
    // (the toolkit's frame margins, read while a window manager is still framing the window, can
    // be left over from a one-pixel frame).
    static QRect outline(const QWidget& window);

    // A window with this property set true paints nothing (the edge strips): its frame is left out.
    static constexpr const char* paintsNothingProperty = "quaymarkPaintsNothing";

    // On the main thread, once the application exists.
    OwnWindowFrames();
    QList<QRect> frames() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    bool m_queued = false;
    mutable std::mutex m_lock;
    QList<QRect> m_frames;
};

} // namespace quaymark

#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QUuid>

#include <functional>
#include <utility>

class QVariantAnimation;

namespace quaymark {

class ShortcutButton;

// The own grid's buttons moving together from their cells to new ones over 0.24 s, eased in
// and out. Main thread.
class ShortcutGridSlide final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMilliseconds = 240;
    // Each sliding button's cell corner at the start and at the end.
    using Paths = QHash<QUuid, std::pair<QPoint, QPoint>>;

    // `button` finds a button by id (none: it went meanwhile).
    explicit ShortcutGridSlide(std::function<ShortcutButton*(const QUuid&)> button, QObject* parent = nullptr);

    // Stops a running slide where its buttons stand, then moves the buttons of `paths` with
    // cells `side` wide; nothing runs when `paths` is empty.
    void start(Paths paths, int side);
    void stop();
    bool isRunning() const;

private:
    void step(double progress);

    std::function<ShortcutButton*(const QUuid&)> m_button;
    QVariantAnimation* m_animation = nullptr;
    Paths m_paths;
    int m_side = 0;
};

} // namespace quaymark

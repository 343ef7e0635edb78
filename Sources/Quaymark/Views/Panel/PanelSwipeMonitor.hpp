#pragma once

#include "Views/Panel/PanelSwipeRecognizer.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>

class QWheelEvent;
class QWindow;

namespace quaymark {

// An invisible view behind the vertical list that watches the scroll events of its own window and
// reports one horizontal swipe per gesture (true: toward the next page). It never takes pointer
// input and never consumes an event: the list keeps scrolling as usual. It covers its parent.
class PanelSwipeMonitor : public QWidget {
    Q_OBJECT
public:
    using SwipeHandler = std::function<void(bool towardNext)>;

    explicit PanelSwipeMonitor(QWidget* parent = nullptr, const Clock& clock = SystemClock::shared());
    ~PanelSwipeMonitor() override;

    void setOnSwipe(SwipeHandler handler) { m_onSwipe = std::move(handler); }
    // The window-level watch exists exactly while the view is inside a window.
    bool isMonitoring() const { return m_monitor != nullptr; }
    // The part of the view not clipped away by its ancestors, in its own coordinates.
    QRectF visibleRect() const;

    // How a Qt wheel event delivered to `eventWindow` reads as a gesture scroll over this view.
    PanelSwipeScroll scrollFor(const QWheelEvent& event, const QWindow* eventWindow) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Monitor;
    void syncMonitor();
    void stop();
    void handle(const QWheelEvent& event, const QWindow* eventWindow);

    SwipeHandler m_onSwipe;
    PanelSwipeRecognizer m_recognizer;
    Monitor* m_monitor = nullptr;
};

} // namespace quaymark

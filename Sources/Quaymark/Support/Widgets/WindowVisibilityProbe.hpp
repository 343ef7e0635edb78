#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

namespace quaymark {

// Tells whether a widget's window can be seen (shown, not minimised, exposed) and reports every
// change; the first report comes one event-loop turn after the widget enters a window.
class WindowVisibilityProbe : public QObject {
    Q_OBJECT
public:
    explicit WindowVisibilityProbe(QWidget* watched);

    bool isVisible() const { return m_visible; }
    // The rule: a widget is seen when it and its window are shown, the window is not minimised and
    // its surface is exposed.
    static bool isWindowVisible(const QWidget* widget);

Q_SIGNALS:
    void visibilityChanged(bool visible);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void watchWindow();
    void scheduleReport();
    void report();

    QPointer<QWidget> m_watched;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    bool m_visible = false;
    bool m_reportScheduled = false;
};

} // namespace quaymark

#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace quaymark {

// Watches the program's scroll-wheel events while its view is in a window and reports each one
// over that window (or over no window at all) through `stamp`; events over the program's other
// windows are ignored. Never consumes or alters an event. Main thread.
class PanelScrollActivityReporter : public QObject {
    Q_OBJECT
public:
    PanelScrollActivityReporter(QWidget* view, std::function<void()> stamp);
    ~PanelScrollActivityReporter() override;

    bool isMonitoring() const { return m_monitoring; }
    // Installs the monitor while the view is in a shown window, removes it otherwise.
    void refreshMonitor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void removeMonitor();

    QPointer<QWidget> m_view;
    std::function<void()> m_stamp;
    bool m_monitoring = false;
};

} // namespace quaymark

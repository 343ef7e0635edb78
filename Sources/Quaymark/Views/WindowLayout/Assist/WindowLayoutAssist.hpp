#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Platform/Workspace/RunningApplication.hpp"

#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace quaymark {

namespace platform {
class Workspace;
}

// One application the assist's list offers.
struct WindowLayoutAssistItem {
    QString id;   // "pid-<pid>" for a running application, "app-<library id>" otherwise
    QString name; // empty when a running application has no name
    QImage icon;  // null when there is none
    std::optional<platform::RunningApplication> running;
    std::optional<QUrl> appURL;

    bool operator==(const WindowLayoutAssistItem&) const = default;
};

// The pill's countdown: a deadline on the clock's monotonic time, shared by the pill (which draws
// what is left of it) and the controller (which moves it while the pointer is on the pill).
class WindowLayoutAssistCountdown final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration length = Duration(4000);

    explicit WindowLayoutAssistCountdown(const Clock& clock, QObject* parent = nullptr);

    const Clock& clock() const { return m_clock; }
    Duration deadline() const { return m_deadline; }
    void setDeadline(Duration deadline);
    // Deadline = now + 4 s.
    void restart();
    bool hasPassed() const { return m_clock.monotonic() >= m_deadline; }
    // max(0, deadline - now) / 4 s, at most 1.
    double remainingShare() const;

Q_SIGNALS:
    void deadlineChanged();

private:
    const Clock& m_clock;
    Duration m_deadline;
};

// Offers to fill the area a layout left free: a pill centred on a point that counts down 4 s,
// growing on a click into a searchable list of applications in the same floating panel. It only
// shows and hides its panel and reports choices through callbacks; the caller decides what to
// do with them (it hides the assist itself). Points are global screen coordinates in
// device-independent pixels. Main thread only.
class WindowLayoutAssist final : public QObject {
    Q_OBJECT
public:
    enum class Mode { hidden, pill, list };
    using Item = WindowLayoutAssistItem;
    using Countdown = WindowLayoutAssistCountdown;
    // The object name of every window-layout panel; clicks in them do not dismiss.
    static constexpr const char* panelIdentifier = "Quaymark.windowLayoutPanel";

    // `workspace` gives the file icons of items without one of their own; may be null.
    explicit WindowLayoutAssist(Scheduler& scheduler, const platform::Workspace* workspace = nullptr,
                                QObject* parent = nullptr);
    ~WindowLayoutAssist() override;

    Mode mode() const { return m_mode; }
    Countdown& countdown() { return m_countdown; }
    const Countdown& countdown() const { return m_countdown; }

    // Shows the pill centred on `at` without activating or focusing anything and restarts the
    // countdown; `onExpand` runs on each click of the pill.
    void showPill(QPointF at, std::function<void()> onExpand);
    // Shows the list centred on `centeredAt` and gives its search field the keyboard. The running
    // applications come first, in the order given; the library and aliases feed the search.
    void showList(const QList<platform::RunningApplication>& running, const QList<LaunchpadAppInfo>& library,
                  const QMap<QString, QString>& aliases, QPointF centeredAt, std::function<void(const Item&)> onPick,
                  std::function<void()> onClose);
    // Takes the panel off the screen and drops its views; nothing in mode hidden.
    void hide();
    // True when the panel is shown and its frame holds the point.
    bool pillContains(QPointF point) const;

    // The panel, created by the first show and kept; null before it. For the controller's
    // click filter and for tests.
    QWidget* panel() const { return m_panel; }
    // The pill or list the panel shows now; null while hidden.
    QWidget* content() const;

Q_SIGNALS:
    void modeChanged();

private:
    void place(QWidget* content, QPointF center);
    void setMode(Mode mode);

    Scheduler& m_scheduler;
    const platform::Workspace* m_workspace = nullptr;
    Countdown m_countdown;
    QPointer<QWidget> m_panel;
    Mode m_mode = Mode::hidden;
    Scheduler::TaskId m_ringTicker = 0;
};

} // namespace quaymark

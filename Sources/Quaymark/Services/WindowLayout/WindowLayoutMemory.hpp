#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Scheduler.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Models/WindowLayout/WindowLayout.hpp"
#include "Platform/Workspace/Display.hpp"
#include "Platform/Workspace/RunningApplication.hpp"
#include "Services/WindowLayout/WindowLayoutMemoryBook.hpp"

#include <QHash>
#include <QObject>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class Accessibility;
class Displays;
class WindowServer;
class Workspace;
} // namespace platform

// Remembers, per application and set of connected displays, the last layout applied to its window
// and the display it went to, in "window-layout-memory.json"; puts windows back when the set of
// displays changes (1.5 s after the last change) and when a remembered application launches.
// Writes go through one serial writer, so the file always ends holding the last book saved; a
// file that did not read back whole is kept aside (".unreadable") before it is first overwritten.
// Main thread; window work on the window-layout queue.
class WindowLayoutMemory final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kScreenChangeDelay{1500};
    // Further tries for a launched application's window, 0.25 s apart.
    static constexpr int kLaunchAttempts = 12;
    static inline const QString fileName = QStringLiteral("window-layout-memory.json");
    static inline const QString keptAsideSuffix = QStringLiteral(".unreadable");

    struct Environment {
        std::shared_ptr<platform::Workspace> workspace;
        std::shared_ptr<platform::Displays> displays;
        std::shared_ptr<platform::Accessibility> accessibility;
        std::shared_ptr<platform::WindowServer> windowServer;
        // A display's UUID; empty: DisplayUUID::nameBased of its name.
        std::function<std::optional<QString>(const platform::Display&)> displayUUID;
        Scheduler* scheduler = nullptr;
    };

    // An empty path: nothing is read or written.
    WindowLayoutMemory(QString filePath, Environment environment, QObject* parent = nullptr);
    ~WindowLayoutMemory() override;

    // Beside the configuration document.
    static QString defaultPath();

    // On: follows display changes and launches from the current set of displays on. Off: stops
    // following and drops a pending restore.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_isEnabled; }

    // A layout was applied to the application's window on the display. Only while enabled.
    void record(const platform::RunningApplication& application, quint32 displayID, WindowLayout layout);

    // Called on the main thread after a restore moved a window that named its number: the number,
    // the size it had before and the size of the frame it was moved to.
    std::function<void(quint32 windowID, const QSizeF& before, const QSizeF& applied)> onRestored;

    // The book, read from the file on first use.
    const WindowLayoutMemoryBook& book();
    // Blocks until the writes queued so far are on disk (tests, quitting).
    void waitForWrites();

    // The current displays, each once by UUID, and their signature.
    struct CurrentScreens {
        QString signature;
        QHash<QString, platform::Display> screensByUUID;
    };
    CurrentScreens currentScreens() const;

private:
    void screensChanged();
    void restoreAfterScreenChange();
    void restore(const platform::RunningApplication& application, const CurrentScreens& screens, bool waitForWindow);
    void save();
    std::optional<QString> uuid(const platform::Display& display) const;

    QString m_filePath;
    Environment m_env;
    std::optional<WindowLayoutMemoryBook> m_book;
    bool m_keepAside = false; // the file on disk did not decode whole
    std::optional<QString> m_lastSignature;
    ScheduledTask m_restoreTask;
    QList<QMetaObject::Connection> m_observers;
    bool m_isEnabled = false;
    std::unique_ptr<SerialQueue> m_writer;
};

} // namespace quaymark

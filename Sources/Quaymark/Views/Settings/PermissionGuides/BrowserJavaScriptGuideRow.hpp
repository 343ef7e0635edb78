#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/Permissions/QuaymarkPermission.hpp"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;

namespace quaymark {

class SettingsView;
struct PermissionFlowPresentation;

// The first browser JavaScript permission the flow lists, with the browser's name (its bundle
// identifier when the automation targets do not name it); none without a flow or without one.
std::optional<QuaymarkPermission> browserJavaScriptGuidePermission(
    const std::optional<PermissionFlowPresentation>& presentation);
std::optional<QuaymarkPermission> browserJavaScriptGuidePermission(const SettingsView& view);

// What the guide rows of one settings view use, and the menu paths they found (bundle identifier
// to titles joined by " > "; written once, kept for the view's life). Attached to the view by
// start-up; main thread.
class BrowserJavaScriptGuide final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration retryDelay = Duration(1500);

    struct Services {
        // The titles from the browser's menu bar down to the option, or none. Blocks: runs on the
        // shared pool.
        std::function<std::optional<QStringList>(const QString& bundleIdentifier)> menuPath;
        // Opens (launching if needed) the browser; nothing when it is not installed.
        std::function<void(const QString& bundleIdentifier)> openBrowser;
        // The retries' timer; none: one of the guide's own.
        Scheduler* scheduler = nullptr;
    };

    BrowserJavaScriptGuide(Services services, QObject* parent);
    ~BrowserJavaScriptGuide() override;
    // The guide attached to the view, or null.
    static BrowserJavaScriptGuide* of(const SettingsView& view);

    const Services& services() const { return m_services; }
    Scheduler& scheduler() const { return *m_scheduler; }
    std::optional<QString> menuPath(const QString& bundleIdentifier) const;
    // Stores a path unless one is stored already.
    void storeMenuPath(const QString& bundleIdentifier, const QString& path);

Q_SIGNALS:
    void menuPathFound(const QString& bundleIdentifier);

private:
    Services m_services;
    std::unique_ptr<Scheduler> m_ownScheduler;
    Scheduler* m_scheduler;
    QHash<QString, QString> m_menuPaths;
};

// One guide row's search for the menu path: while the row is shown, one search at a time on the
// shared pool, 1.5 s apart, until a path is stored; it stops when the row hides or goes.
class BrowserJavaScriptMenuPathTask final : public QObject {
    Q_OBJECT
public:
    BrowserJavaScriptMenuPathTask(BrowserJavaScriptGuide& guide, QString bundleIdentifier, QWidget* row);

    bool isRunning() const { return m_running; }
    bool isWaiting() const { return m_retry.isPending(); }
    int attempts() const { return m_attempts; }

    void start();
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attempt();
    void finished(quint64 generation, const std::optional<QStringList>& titles);

    QPointer<BrowserJavaScriptGuide> m_guide;
    QString m_bundleIdentifier;
    bool m_running = false;
    bool m_searching = false;
    quint64 m_generation = 0;
    int m_attempts = 0;
    ScheduledTask m_retry;
};

// The guide row shown under a browser's Automation row: the browser's icon, "JavaScript", the
// menu path where the browser keeps the option (until known, an invitation to open the browser),
// and a link-styled "Open <browser>" button whose label pulses while the flow needs it. Object
// name: the permission's id. Main thread.
class BrowserJavaScriptGuideRow final : public QWidget {
    Q_OBJECT
public:
    BrowserJavaScriptGuideRow(SettingsView& view, const QuaymarkPermission& permission, const QString& bundleIdentifier,
                              const QString& appName, const std::optional<QIcon>& icon, QWidget* parent = nullptr);

    const QString& bundleIdentifier() const { return m_bundleIdentifier; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QAbstractButton* openButton() const { return m_open; }
    // Null without a guide attached to the view.
    BrowserJavaScriptMenuPathTask* menuPathTask() const { return m_task; }

    // The subtitle: the stored path, else "Open <name> to see where this setting is".
    static QString subtitle(const std::optional<QString>& menuPath, const QString& appName);

private:
    void refreshSubtitle();

    QPointer<BrowserJavaScriptGuide> m_guide;
    QString m_bundleIdentifier;
    QString m_appName;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QAbstractButton* m_open = nullptr;
    BrowserJavaScriptMenuPathTask* m_task = nullptr;
};

// The row for the Automation rows to place (the row's object name is the permission's id).
QWidget* browserJavaScriptGuideRow(SettingsView& view, const QuaymarkPermission& permission,
                                   const QString& bundleIdentifier, const QString& appName,
                                   const std::optional<QIcon>& icon);

} // namespace quaymark

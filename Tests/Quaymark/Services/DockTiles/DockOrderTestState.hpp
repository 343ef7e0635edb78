#pragma once

#include "Services/DockTiles/DockOrderState.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>

namespace quaymark::testing {

inline const QString uuidA = QStringLiteral("{11111111-1111-4111-8111-111111111111}");
inline const QString uuidB = QStringLiteral("{22222222-2222-4222-8222-222222222222}");
inline const QString uuidC = QStringLiteral("{33333333-3333-4333-8333-333333333333}");

// A central state of the dock order's tests: plain inputs and a record of what the order asked.
class DockOrderTestState final : public DockOrderState {
public:
    DockOrderInputs inputs;
    QList<RunningAppInfo> keptInDock;
    QStringList uncommonLinkPaths; // standardised paths whose shortcut is a drawer link
    QStringList removedLinks;

    DockOrderTestState()
    {
        inputs.settings.shortcuts.clear();
        inputs.settings.showTrash = false;
    }

    DockOrderInputs dockOrderInputs() const override { return inputs; }
    void setKeptInDock(bool kept, const RunningAppInfo& app) override
    {
        if (kept)
            keptInDock.append(app);
        for (RunningAppInfo& running : inputs.runningApps)
            if (running.id == app.id)
                running.isKeptInDock = kept;
    }
    bool shortcutSelection(const QString& appPath) const override { return uncommonLinkPaths.contains(appPath); }
    void toggleShortcut(const QString& title, const QString& appPath, bool isUncommon) override
    {
        if (isUncommon)
            removedLinks.append(title + QStringLiteral(" @ ") + appPath);
    }
};

inline ShortcutItem appShortcut(const QString& uuid, const QString& path, const QString& title = QStringLiteral("App"))
{
    ShortcutItem item;
    item.id = QUuid(uuid);
    item.title = title;
    item.value = path;
    item.kind = ShortcutKind::app;
    return item;
}

inline ShortcutItem urlShortcut(const QString& uuid, const QString& value)
{
    ShortcutItem item;
    item.id = QUuid(uuid);
    item.title = value;
    item.value = value;
    item.kind = ShortcutKind::url;
    return item;
}

// A running application with a desktop-entry path; `launchedAt` seconds after a fixed start.
inline RunningAppInfo runningApp(const QString& bundle, std::optional<int> launchedAt = std::nullopt, bool kept = false,
                                 bool running = true)
{
    RunningAppInfo app;
    app.bundleIdentifier = bundle;
    app.bundleURL = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/") + bundle + QStringLiteral(".desktop"));
    app.id = makeAppID(app.bundleIdentifier, app.bundleURL, 0);
    app.name = bundle;
    app.pid = running ? 100 : 0;
    app.isRunning = running;
    app.isKeptInDock = kept;
    if (launchedAt)
        app.launchDate = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC).addSecs(*launchedAt);
    return app;
}

inline QString entryPath(const QString& bundle)
{
    return QStringLiteral("/usr/share/applications/") + bundle + QStringLiteral(".desktop");
}

inline QString akey(const QString& bundle)
{
    return UnifiedDockOrder::appKey(QStringLiteral("bundle:") + bundle);
}

inline QString skey(const QString& uuid)
{
    return UnifiedDockOrder::shortcutKey(QUuid(uuid));
}

} // namespace quaymark::testing

#pragma once

#include "Stores/AppState/TabHistory/AppStateTabHistory.hpp"

#include <QFuture>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quaymark {

class AppState;

// Quitting, force quitting and relaunching applications in the central state, and opening and
// closing their windows by the route of each application.
// A layer of AppState: only AppState derives from it.
class AppStateWindows : public AppStateTabHistory {
public:
    // Asks the application to quit; when it still runs 320 ms later it is offered a force quit.
    void quit(const RunningAppInfo& app);
    // Ends the application by force and wipes its saved window state, again while it dies.
    void forceQuit(const RunningAppInfo& app);
    // Quits and reopens the application; Chrome reopens its last session.
    void relaunch(const RunningAppInfo& app);
    // Opens a new window of the application; onWindowCreated runs once the command succeeded. A
    // command that succeeded without a new window beeps.
    void newWindow(const RunningAppInfo& app, std::function<void()> onWindowCreated);

protected:
    AppStateWindows(Environment environment, QObject* parent) : AppStateTabHistory(std::move(environment), parent) {}
    // The whole central state this layer belongs to.
    AppState& appState();
    const AppState& appState() const;
    struct NewWindowCreationConfirmation {
        QSet<quint32> existingWindowIDs;
    };
    // The application is no longer offered a force quit, and its pending quit re-check is void.
    void dropForceQuitRequest(const QString& appID);
    void recheckQuit(const RunningAppInfo& app, const QUuid& token);
    void clearSavedStateWhileDying(const RunningAppInfo& app, int pass);
    void relaunchChrome(const RunningAppInfo& app);
    const RunningAppInfo* runningEntry(const QString& appID) const;
    void newWindowAfterPermission(const RunningAppInfo& app, std::function<void()> onWindowCreated);
    QCoro::Task<void> runNewWindowCommand(RunningAppInfo app, std::optional<NewWindowCreationConfirmation> confirmation,
                                          std::function<void()> onWindowCreated);
    QCoro::Task<void> confirmNewWindowCreationIfNeeded(QString appID, std::optional<NewWindowCreationConfirmation> confirmation);
    bool qualifiesForBrowserWindowClose(const RunningAppInfo& app) const;
    void closeBrowserWindow(const WindowInfo& window, const RunningAppInfo& app);
    void closeWindowAfterPermission(const WindowInfo& window);
    void closeChromeWindow(const WindowInfo& window, const QString& appID, const QString& chromeWindowID);
    void closeGenericBrowserWindowAfterPermission(const WindowInfo& window, const QString& appID, bool isDia);
};

} // namespace quaymark

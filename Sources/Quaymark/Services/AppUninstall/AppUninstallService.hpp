#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/AppUninstall/AppUninstallFailure.hpp"
#include "Models/AppUninstall/AppUninstallItem.hpp"
#include "Models/AppUninstall/RecycleResult.hpp"
#include "Models/AppUninstall/AppUninstallScanUpdate.hpp"
#include "Models/AppUninstall/AppUninstallTarget.hpp"
#include "Services/AppLibrary/Actions/AppUninstallWindowOpening.hpp"
#include "Services/AppUninstall/Scan/AppUninstallRoots.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanStage.hpp"

#include <QObject>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <sys/types.h>

#include <memory>
#include <optional>
#include <system_error>

namespace quaymark {

class AppUninstallScanTask;
class SerialQueue;

namespace platform {
class FileRecycler;
}

// What one move through the root Trash helper answered.
struct AppUninstallHelperResult {
    bool success = false;
    std::optional<QString> destinationPath;
    int errorCode = 0;
    QString message; // the client's localised text; empty when it has none
    bool didTimeOut = false;
    // No trusted helper took the request (none installed or listening, or the connection failed).
    bool isConnectionFailure = false;
    bool operator==(const AppUninstallHelperResult&) const = default;
};

// The root Trash helper and its daemon as the uninstaller uses them. In the program the helper's
// client and the daemon's service stand behind it.
class AppUninstallHelper {
public:
    virtual ~AppUninstallHelper() = default;
    // Bounded by the client's own time-out; never fails otherwise.
    virtual QCoro::Task<AppUninstallHelperResult> trashItem(QString path) = 0;
    // The administrator's one question about the items a batch moves through the helper next, so
    // that they are not asked about one by one; true for a yes (or when none needs one). A helper
    // that cannot ask about a set answers false, and each item is asked about as it moves.
    virtual QCoro::Task<bool> askAboutItems(QStringList paths) = 0;
    // Whether the helper answered its health check as healthy.
    virtual QCoro::Task<bool> checkHealth() = 0;
    // The daemon may run and is not marked unresponsive.
    virtual bool isEnabled() const = 0;
};

// What the moves use of the program.
struct AppUninstallMoveEnvironment {
    std::shared_ptr<platform::FileRecycler> recycler; // the user's own Trash
    AppUninstallHelper* helper = nullptr;             // none: every helper move fails
    Scheduler* scheduler = nullptr;                   // the late-move wait's pauses
    SerialQueue* fileQueue = nullptr;                 // direct moves run there, off the main thread
    uid_t effectiveUserID = 0;
};

// The scan's progress for one application: an update after each stage, the last one "Scan
// Complete" with the final items. The scan runs off the main thread and stops when the stream goes.
class AppUninstallScanStream final : public QObject {
    Q_OBJECT
public:
    AppUninstallScanStream(AppUninstallTarget target, AppUninstallRoots roots, AppUninstallScanStages stages,
                           QObject* parent = nullptr);
    ~AppUninstallScanStream() override;
    void start();
    bool isRunning() const;

Q_SIGNALS:
    void updated(const quaymark::AppUninstallScanUpdate& update);

private:
    AppUninstallScanTask* m_task;
};

// The errors of a direct move that no errno tells: an item whose immutable or append-only
// attribute is set is locked.
enum class AppUninstallFileError { locked = 1 };
const std::error_category& appUninstallFileCategory();
std::error_code make_error_code(AppUninstallFileError error);

// The uninstaller's moves to the Trash, one item at a time, and the words for what failed. Nothing
// is ever deleted: every removal is a move to the Trash, and an item counts as moved when nothing
// is left at its path, whatever the mover reported.
namespace AppUninstallService {

inline constexpr int kLateHelperMoveAttempts = 20;
inline constexpr Duration kLateHelperMovePause{100};

// A file, folder or link (dangling too) stands at the path.
bool fileExistsOrSymlink(const QString& path);

// Started at once; the stream's owner ends the scan by destroying it.
std::unique_ptr<AppUninstallScanStream> scanUpdates(const AppUninstallTarget& target, const AppUninstallRoots& roots,
                                                    AppUninstallScanStages stages);

// Items not the user's own go to the helper without a direct attempt: an application bundle in
// "/Applications/", an item owned by root while the program is not, or one the user may not
// remove from its folder.
bool requiresPrivilegedHelperFirst(const AppUninstallItem& item, uid_t effectiveUserID);

// Directly into the user's Trash, on the environment's file queue.
QCoro::Task<RecycleResult> trashItem(QString path, const AppUninstallMoveEnvironment& environment);
// `directCause`: the words for why the direct move failed, when one was tried; they are named
// instead of the helper's when no helper took the request.
QCoro::Task<std::optional<AppUninstallFailure>> moveWithHelper(AppUninstallItem item,
                                                               const AppUninstallMoveEnvironment& environment,
                                                               std::optional<QString> directCause = std::nullopt);
QCoro::Task<std::optional<AppUninstallFailure>> moveItemToTrash(AppUninstallItem item,
                                                                const AppUninstallMoveEnvironment& environment);
// Looks up to attempts + 1 times, a pause apart, for the item to be gone; negative counts as 0.
QCoro::Task<bool> waitForLateHelperMove(QString path, int attempts, Scheduler& scheduler);

QString failureMessage(const std::optional<std::error_code>& error, const QString& fallback);
bool isPermissionBlockedError(const std::error_code& error, const QString& description);
bool isPermissionBlockedMessage(const QString& text);

// The items without those inside the folder of another one, shortest paths first.
QList<AppUninstallItem> prunedNestedItems(const QList<AppUninstallItem>& items);
std::optional<AppUninstallPermissionRequirement> firstPermissionRequirement(const QList<AppUninstallFailure>& failures);

} // namespace AppUninstallService

} // namespace quaymark

template <>
struct std::is_error_code_enum<quaymark::AppUninstallFileError> : std::true_type {};

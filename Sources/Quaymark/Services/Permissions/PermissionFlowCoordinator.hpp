#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class FullDiskAccessSnapshotStore;

namespace platform {
class Accessibility;
class Permissions;
} // namespace platform

// How a blocked user action comes back once its permissions are granted.
enum class PermissionResumePolicy { automaticOnce, manualRetry };

// What one user action has gone through on its way past the permissions; new for every request.
class PermissionActionContext {
public:
    QUuid id = QUuid::createUuid();
    std::optional<FullDiskAccessSnapshot> fullDiskAccessSnapshot;
    bool didPresentPermissions = false;
    bool didRecheckFailure = false;

    static std::shared_ptr<PermissionActionContext> make() { return std::make_shared<PermissionActionContext>(); }
};

// One user action that waits on permissions.
struct PermissionActionRequest {
    std::shared_ptr<PermissionActionContext> context = PermissionActionContext::make();
    QString featureName;
    QList<QuaymarkPermission> permissions; // checked and guided in this order
    PermissionResumePolicy resumePolicy = PermissionResumePolicy::automaticOnce;
    QuaymarkWindowPresentationContext presentationContext;
    std::function<bool()> isStillValid;
    std::function<void()> onBlocked;
    std::function<void()> action;
    // The request left the coordinator unanswered: another request replaced it, or it was
    // withdrawn. Neither onBlocked nor action will run for it any more.
    std::function<void()> onSuperseded;
};

// The one gate through which user actions that need privacy permissions pass. A caller makes its
// request the pending one (replacing any earlier) and asks for a refresh; the check runs in a
// main-thread task. Missing permissions block the request and guide the user; with all granted
// the request leaves and its action runs. Only the request still pending is answered, and only
// for the latest refresh. Main thread only.
class PermissionFlowCoordinator final : public QObject {
    Q_OBJECT
public:
    enum class CheckIntent { initialAction, resumeAction, presentationOnly };

    struct Dependencies {
        std::shared_ptr<platform::Permissions> permissions;     // automation states
        std::shared_ptr<platform::Accessibility> accessibility; // trust
        FullDiskAccessSnapshotStore* fullDiskAccessStore = nullptr; // none: the shared store
        Scheduler* scheduler = nullptr;
        // Opens the permissions page for a blocked request; none: the blocked request is only logged.
        std::function<void(const PermissionActionRequest&)> openPermissionsPage;
        // The root Trash helper's daemon may run; none: it never counts as allowed.
        std::function<bool()> appBackgroundActivityEnabled;
    };

    explicit PermissionFlowCoordinator(Dependencies dependencies, QObject* parent = nullptr);
    ~PermissionFlowCoordinator() override;

    // Replaces the Dependencies' openPermissionsPage (the program sets it once its panel exists).
    void setOpenPermissionsPage(std::function<void(const PermissionActionRequest&)> open)
    {
        m_deps.openPermissionsPage = std::move(open);
    }
    // Replaces the Dependencies' appBackgroundActivityEnabled (the program sets it once the
    // helper's daemon service exists).
    void setAppBackgroundActivityEnabled(std::function<bool()> enabled) { m_deps.appBackgroundActivityEnabled = std::move(enabled); }

    const std::optional<PermissionActionRequest>& pendingRequest() const { return m_pending; }
    // Replaces the pending request; one that had no answer yet hears onSuperseded.
    void setPendingRequest(std::optional<PermissionActionRequest> request);

    void refresh(bool openPageWhenBlocked, CheckIntent intent,
                 std::optional<FullDiskAccessSnapshot> suppliedFullDiskAccessSnapshot);

    // The permissions the pending request still lacks, as the last check found them (guidance).
    const QList<QuaymarkPermission>& missingPermissions() const { return m_missing; }
    bool isGranted(const QuaymarkPermission& permission,
                   const std::optional<FullDiskAccessSnapshot>& suppliedFullDiskAccessSnapshot) const;

Q_SIGNALS:
    // The pending request was blocked by the permissions named.
    void blocked(const QString& featureName, const QList<quaymark::QuaymarkPermission>& missing);

private:
    void check(quint64 generation, quint64 requestSerial, bool openPageWhenBlocked,
               const std::optional<FullDiskAccessSnapshot>& supplied);

    Dependencies m_deps;
    std::optional<PermissionActionRequest> m_pending;
    quint64 m_pendingSerial = 0;
    quint64 m_refreshGeneration = 0;
    QList<QuaymarkPermission> m_missing;
};

} // namespace quaymark

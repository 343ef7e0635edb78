#pragma once

#include "Models/AppUninstall/AppUninstallRunState.hpp"
#include "Models/AppUninstall/AppUninstallTarget.hpp"
#include "Services/AppUninstall/Run/AppUninstallBatch.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

namespace quaymark {

// The uninstall window's run: from a press on "Move to Trash" through the permission flow to the
// items moved one by one, and the state the window shows while it runs and after. The window sets
// the listed items and the selection; the run writes the rest. Main thread only.
class AppUninstallRun final : public QObject {
    Q_OBJECT
public:
    struct Environment {
        QPointer<PermissionFlowCoordinator> permissionFlow;
        AppUninstallBatchEnvironment batch;
        std::function<void()> refreshTrashInfoSoon;                      // the central state's Trash summary
        std::function<QuaymarkWindowPresentationContext()> presentation; // empty: the interaction screen
    };

    AppUninstallRun(AppUninstallTarget target, Environment environment, QObject* parent = nullptr);
    ~AppUninstallRun() override;

    const AppUninstallTarget& target() const { return m_target; }
    const QList<AppUninstallItem>& items() const { return m_run.items; }
    void setItems(QList<AppUninstallItem> items);
    const QSet<QString>& selectedIDs() const { return m_run.selectedIDs; }
    void setSelectedIDs(QSet<QString> ids);
    QList<AppUninstallItem> selectedItems() const;
    const QList<AppUninstallFailure>& failures() const { return m_run.failures; }
    bool isDeleting() const { return m_run.isDeleting; }
    int deletingCompletedCount() const { return m_run.completedCount; }
    bool didCompleteDeletion() const { return m_run.didCompleteDeletion; }
    void setOnFinish(std::function<void()> onFinish) { m_onFinish = std::move(onFinish); }
    // The window closed: a pending press is no longer valid. A run already going on ends anyway.
    void windowClosed() { m_windowOpen = false; }

    // The permission-gated run of the current selection; nothing when none is selected.
    void requestUninstall();
    // The run itself, for the items chosen at the press.
    QCoro::Task<void> uninstall(QList<AppUninstallItem> items, std::shared_ptr<PermissionActionContext> context);

    // What a run of these items needs: Full Disk Access, and the root helper's service only when
    // an item is not the user's to move (the user's own leftovers need no root helper).
    static QList<QuaymarkPermission> requiredPermissions(const QList<AppUninstallItem>& items,
                                                         const AppUninstallBatchEnvironment& batch = {});
    static QString featureName();

Q_SIGNALS:
    void changed();

private:
    // The request of one press: its context, the feature, both rights and a manual retry.
    PermissionActionRequest permissionRequest(const std::shared_ptr<PermissionActionContext>& context) const;
    bool requestPermission(const std::shared_ptr<PermissionActionContext>& context);
    void itemFinished(const AppUninstallItem& item, const std::optional<AppUninstallFailure>& failure);
    void finishRun(const QList<AppUninstallFailure>& failures);
    static QCoro::Task<void> run(QPointer<AppUninstallRun> self, QList<AppUninstallItem> items,
                                 std::shared_ptr<PermissionActionContext> context);
    QuaymarkWindowPresentationContext presentation() const;

    AppUninstallTarget m_target;
    Environment m_environment;
    AppUninstallRunState m_run;
    bool m_windowOpen = true;
    std::function<void()> m_onFinish;
};

} // namespace quaymark

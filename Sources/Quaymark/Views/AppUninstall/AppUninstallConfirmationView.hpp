#pragma once

#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Services/AppUninstall/AppUninstallWindowFlow.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Views/AppUninstall/AppUninstallConfirmationModel.hpp"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace quaymark {

class AppUninstallAllSelectionButton;
class AppUninstallItemRow;
class AppUninstallScrollTopFadeReporter;
class EdgeFadeEffect;

// The whole content of one uninstall window (760 x 560): it scans for the application's files as
// soon as it is made and lists them as they stream in, the user ticks what goes and presses Move
// to Trash; the run moves them one by one and the window ends on its completion screen, or back
// on the list with the failed items marked. A run that started goes on after the window closed
// and still calls onFinish. Main thread.
class AppUninstallConfirmationView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{760, 560};
    static constexpr int listFadeHeight = 24;
    static constexpr int footerButtonWidth = 96;

    struct Dependencies {
        AppUninstallWindowFlow flow;
        // The gate the run passes; none: the run starts at once.
        PermissionFlowCoordinator* permissionFlow = nullptr;
        // What the run needs, in the order asked for.
        QList<QuaymarkPermission> permissions{QuaymarkPermission::fullDiskAccess()};
        // Set: what a run of the chosen items needs, in place of `permissions`.
        std::function<QList<QuaymarkPermission>(const QList<AppUninstallItem>&)> permissionsFor;
        std::function<bool(const QUrl&)> reveal;
        // The window goes down to the normal level so the file manager can come in front of it.
        std::function<void()> lowerWindow;
        std::function<void()> refreshTrashInfoSoon;
        // The Trash's files folder, where an item already moved is revealed.
        QString trashFilesFolder;
        // Whether anything is at a path, a dangling link included; none: the file system's answer.
        AppUninstallConfirmationModel::ExistsAtPath existsAtPath;
    };

    AppUninstallConfirmationView(AppUninstallTarget target, QImage appIcon, std::function<void()> onFinish,
                                 std::function<void()> onClose, Dependencies dependencies, QWidget* parent = nullptr);
    ~AppUninstallConfirmationView() override;

    AppUninstallConfirmationModel& model() const { return *m_model; }
    const AppUninstallTarget& target() const { return m_target; }

    // The view's operations.
    void scan();
    void toggleSelection(const QString& id) { m_model->toggleSelection(id); }
    void toggleAllSelection() { m_model->toggleAllSelection(); }
    QUrl existingRevealURL(const AppUninstallItem& item) const;
    void reveal(const AppUninstallItem& item);
    void requestUninstall();

    // What shows (tests, screenshots).
    QLabel* headerSizeLabel() const { return m_headerSize; }
    QToolButton* rescanButton() const { return m_rescan; }
    QPushButton* moveToTrashButton() const { return m_moveToTrash; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* doneButton() const { return m_done; }
    AppUninstallAllSelectionButton* allSelectionButton() const { return m_allSelection; }
    QScrollArea* list() const { return m_list; }
    QList<AppUninstallItemRow*> rows() const;
    AppUninstallItemRow* row(const QString& itemID) const { return m_rows.value(itemID); }
    QWidget* shownFooter() const;
    QLabel* summaryCertainLabel() const { return m_certain; }
    QLabel* summaryPossibleLabel() const { return m_possible; }
    QLabel* deletingDetailLabel() const { return m_deletingDetail; }

    static std::shared_ptr<AppUninstallConfirmationModel> makeModel(AppUninstallConfirmationModel::ExistsAtPath exists);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildContent();
    QWidget* buildFooter();
    void refresh();
    void refreshRows();
    void applyListFade();
    void startRun(QList<AppUninstallItem> items, std::shared_ptr<PermissionActionContext> context);
    // The run's request: its context, feature name and permissions, retried by hand.
    PermissionActionRequest permissionRequest(const std::shared_ptr<PermissionActionContext>& context) const;
    bool presentPermissionGuidance(const std::shared_ptr<PermissionActionContext>& context);

    AppUninstallTarget m_target;
    QImage m_appIcon;
    std::function<void()> m_onFinish;
    std::function<void()> m_onClose;
    Dependencies m_deps;
    std::shared_ptr<AppUninstallConfirmationModel> m_model;
    std::shared_ptr<void> m_scan;
    quint64 m_scanGeneration = 0;

    QLabel* m_headerSize = nullptr;
    QToolButton* m_rescan = nullptr;
    QLabel* m_removeCommand = nullptr;
    QStackedWidget* m_content = nullptr;
    QWidget* m_scanningView = nullptr;
    QLabel* m_scanStatus = nullptr;
    QWidget* m_listView = nullptr;
    QLabel* m_certain = nullptr;
    QLabel* m_possible = nullptr;
    QScrollArea* m_list = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    AppUninstallScrollTopFadeReporter* m_fadeReporter = nullptr;
    EdgeFadeEffect* m_listFade = nullptr;
    QHash<QString, AppUninstallItemRow*> m_rows;
    QWidget* m_emptyView = nullptr;
    QWidget* m_deletingView = nullptr;
    QLabel* m_deletingDetail = nullptr;
    QWidget* m_completeView = nullptr;
    QStackedWidget* m_footer = nullptr;
    QWidget* m_listFooter = nullptr;
    QWidget* m_deletingFooter = nullptr;
    QWidget* m_completeFooter = nullptr;
    AppUninstallAllSelectionButton* m_allSelection = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_moveToTrash = nullptr;
    QPushButton* m_done = nullptr;
};

} // namespace quaymark

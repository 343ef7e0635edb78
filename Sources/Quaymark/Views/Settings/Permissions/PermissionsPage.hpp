#pragma once

#include "Services/Permissions/PermissionFlowPresentation.hpp"
#include "Services/Permissions/Settings/SettingsPermissionSnapshot.hpp"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace quaymark {

class PermissionFlowGuidanceCard;
class PermissionRowActions;
class SettingsPermissionsController;
class SettingsView;

// The Permissions page's header: the title (the request's in task mode), the introduction while
// no flow asks for anything, and the flow's guidance card. Follows the view's changes.
class PermissionsPageHeader final : public QWidget {
    Q_OBJECT
public:
    explicit PermissionsPageHeader(SettingsView& view, QWidget* parent = nullptr);
    // As wide as the page column allows.
    QSize sizeHint() const override;

    QLabel* titleLabel() const { return m_title; }
    // Null while not shown.
    QLabel* introLabel() const { return m_intro; }
    PermissionFlowGuidanceCard* guidanceCard() const { return m_card; }

private:
    void render();

    SettingsView& m_view;
    QVBoxLayout* m_layout;
    QLabel* m_title;
    QLabel* m_intro = nullptr;
    PermissionFlowGuidanceCard* m_card = nullptr;
};

// The Permissions page: the card of the four permission rows and the network switch, and the
// card of the Automation rows. Each row's object name is its permission id. The rows are built
// again whenever what they show changes (statuses, the flow, running requests, the network
// setting). Main thread.
class PermissionsPage final : public QWidget {
    Q_OBJECT
public:
    PermissionsPage(SettingsView& view, PermissionRowActions* actions, QWidget* parent = nullptr);
    // As wide as the page column allows.
    QSize sizeHint() const override;
    static constexpr int preferredWidth = 760;

    // The row of a permission id ("accessibility", "automation:<id>", ...), or null.
    QWidget* row(const QString& permissionID) const;
    // The rows shown now (an earlier build may linger until the event loop deletes it).
    QWidget* content() const { return m_content; }
    // How often the rows were built (a change that shows nothing new builds nothing).
    int renders() const { return m_renders; }

    // What the rows show; equal models build the same rows.
    struct Model {
        SettingsPermissionSnapshot snapshot;
        std::optional<PermissionFlowPresentation> presentation;
        bool isTaskMode = false;
        bool networkAccessEnabled = true;
        bool hasLoadedAutomationStatuses = false;
        QSet<QString> runningAutomationRequests;
        std::optional<QString> javaScriptGuideID;
        bool darkAppearance = false;
        bool operator==(const Model&) const = default;
    };
    Model currentModel() const;

private:
    void render();
    QWidget* permissionCard(const Model& model);
    QWidget* permissionRow(const Model& model, int index);
    QWidget* networkPrivacyNoticeRow(const Model& model);

    SettingsView& m_view;
    QPointer<PermissionRowActions> m_actions;
    QPointer<SettingsPermissionsController> m_controller;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    std::optional<Model> m_shown;
    int m_renders = 0;
};

} // namespace quaymark

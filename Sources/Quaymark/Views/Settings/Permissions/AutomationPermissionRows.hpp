#pragma once

#include "Services/Permissions/PermissionFlowPresentation.hpp"
#include "Services/Permissions/Settings/SettingsPermissionSnapshot.hpp"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

namespace quaymark {

class SettingsPermissionsController;
class SettingsView;

// The Automation card of the Permissions page: the summary, then one row per scripted
// application with its status control, and under a browser's row the JavaScript guide row when
// the flow asks for it. Each row's object name is its permission id.
namespace AutomationPermissionRows {

struct Context {
    std::optional<PermissionFlowPresentation> presentation;
    bool hasLoadedStatuses = false;
    QSet<QString> runningRequests;
    // The id of the browser JavaScript permission the flow asks for, if any.
    std::optional<QString> javaScriptGuideID;
    bool isTaskMode = false;
    bool darkAppearance = false;
};

// What a row shows at its trailing edge.
enum class Control { loading, refreshButton, permissionAccessory };
Control control(const AutomationPermissionStatusItem& item, bool hasLoadedStatuses, bool requestRunning);

// The flow is shown and asks for an Automation permission.
bool flowIncludesAutomation(const std::optional<PermissionFlowPresentation>& presentation);

QWidget* section(SettingsView& view, SettingsPermissionsController* controller,
                 const QList<AutomationPermissionStatusItem>& items, const Context& context);

} // namespace AutomationPermissionRows

} // namespace quaymark

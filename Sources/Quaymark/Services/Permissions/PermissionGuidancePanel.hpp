#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

namespace quaymark {

// The privacy panes the guide leads the user to.
enum class PermissionGuidancePane { accessibility, fullDiskAccess, screenRecording };

// A small panel beside the system's settings telling the user what to switch on in which pane.
// Main thread only.
class PermissionGuidancePanel {
public:
    virtual ~PermissionGuidancePanel() = default;
    // "en" or "zh-Hans".
    virtual void setLocaleIdentifier(const QString& identifier) = 0;
    // Shows the guidance for `pane`, opening from `sourceRect` (screen points). The applications
    // are the program bundles the user may drag into the pane's list (none outside a bundle).
    virtual void guide(PermissionGuidancePane pane, const QStringList& suggestedApplications, const QRect& sourceRect) = 0;
    virtual void close(bool returnToPreviousApplication) = 0;
};

} // namespace quaymark

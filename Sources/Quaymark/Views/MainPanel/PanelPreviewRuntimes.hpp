#pragma once

#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Services/Conversations/ConversationPreview.hpp"
#include "Views/HorizontalAppHoverAction.hpp"

#include <QList>
#include <QObject>

#include <functional>

namespace quaymark {

// What the preview rules read, at the moment they run.
struct PanelPreviewConditions {
    bool browserModuleEnabled = true;
    bool windowPreviewEnabled = true;
    bool browserTabPreviewEnabled = true;
    bool showRunningApps = true;
    // At least one display reason, the panel window exists and reports itself visible.
    bool panelShowing = false;

    bool operator==(const PanelPreviewConditions&) const = default;
};

// Where a sync leaves the tab-preview runtime.
enum class TabPreviewRuntimeCondition {
    active,   // drawer window made, session open, recorder started and fed
    parked,   // drawer and session closed, a running recorder parked with the panel hidden
    shutDown, // drawer and session closed, recorder stopped (its cache kept)
};

namespace PanelPreviewRules {
bool tabPreviewsWanted(const PanelPreviewConditions& c);
bool windowPreviewsWanted(const PanelPreviewConditions& c);
TabPreviewRuntimeCondition tabPreviewCondition(const PanelPreviewConditions& c);
} // namespace PanelPreviewRules

// The calls the rules make on the two preview drawers, their session models and the tab-preview
// recorder. Main thread.
class PanelPreviewRuntimeSeam {
public:
    virtual ~PanelPreviewRuntimeSeam() = default;

    virtual bool tabPreviewDrawerHasWindow() const = 0;
    virtual void makeTabPreviewDrawerWindow() = 0;
    virtual void openTabPreviewSession() = 0;
    virtual void startTabPreviewRecorder() = 0;
    // The central state's preview targets to the drawer, and as a complete panel snapshot of now
    // to the recorder.
    virtual void feedTabPreviewTargets() = 0;
    virtual void closeTabPreviewDrawer() = 0;
    virtual void closeTabPreviewSession() = 0;
    virtual void stopTabPreviewRecorder(bool clearCache) = 0;
    // Closes the drawer and its session and parks a running recorder in its panel-hidden state.
    virtual void closeTabPreviewWithMainPanel() = 0;
    // The pointer entered or left a tab row (its frame on screen when the row reported one).
    virtual void hoverBrowserTab(const BrowserTabPreviewTarget& target, bool isHovering,
                                 const std::optional<QRectF>& rowFrame)
    {
        Q_UNUSED(target);
        Q_UNUSED(isHovering);
        Q_UNUSED(rowFrame);
    }
    // The pointer entered or left a conversation row (its frame on screen when it has one).
    virtual void hoverConversation(const ConversationPreview& conversation, bool isHovering,
                                   const std::optional<QRectF>& rowFrame)
    {
        Q_UNUSED(conversation);
        Q_UNUSED(isHovering);
        Q_UNUSED(rowFrame);
    }

    virtual void openWindowPreview(const QList<RunningAppInfo>& apps) = 0;
    virtual void closeWindowPreviewDrawer(bool immediately) = 0;
    virtual void closeWindowPreviewSession() = 0;
    virtual void disableWindowPreview() = 0;
    // Hover input of an application tile for the window previews (iconFrame in AppKit screen
    // coordinates); whether they took it (they cannot before their session is installed).
    virtual bool hoverWindowPreview(const RunningAppInfo& app, bool isHovering, const QRectF& iconFrame,
                                    const HorizontalAppHoverPresentation& presentation)
    {
        (void)app, (void)isHovering, (void)iconFrame, (void)presentation;
        return false;
    }
};

// Starts the preview runtimes while the panel shows running applications and parks or stops them
// when it hides, when its content goes away or when a setting turns them off. It keeps no state
// of the runtimes; it only remembers the inputs it last saw, so that it acts on their changes.
class PanelPreviewRuntimes : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::function<PanelPreviewConditions()> conditions;
        std::function<QList<RunningAppInfo>()> runningApps;
    };

    PanelPreviewRuntimes(PanelPreviewRuntimeSeam& seam, Inputs inputs, QObject* parent = nullptr);

    void syncBrowserTabPreviewRuntime();
    void startWindowPreviewIfNeeded();
    // The browser tab maps changed.
    void browserTabSnapshotRevisionChanged();
    // The settings may have changed: acts on the module, tab-preview, running-apps and
    // window-preview switches that did.
    void settingsMayHaveChanged();

    // The panel's content was put in place or is going away.
    void contentInserted();
    void contentRemoved();
    void panelDidShow();
    void panelDidHide();

    // After the last sync, hide or removal.
    TabPreviewRuntimeCondition lastTabPreviewCondition() const { return m_lastCondition; }

private:
    void windowPreviewShown();
    void windowPreviewHidden();

    PanelPreviewRuntimeSeam& m_seam;
    Inputs m_inputs;
    PanelPreviewConditions m_seen;
    bool m_inserted = false;
    TabPreviewRuntimeCondition m_lastCondition = TabPreviewRuntimeCondition::parked;
};

} // namespace quaymark

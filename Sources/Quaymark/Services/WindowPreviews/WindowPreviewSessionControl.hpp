#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/WindowPreviews/WindowPreviewTypes.hpp"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>

#include <functional>
#include <optional>

namespace quaymark {

// What the window-preview drawer controller and its view use of the preview session: the
// selected application's windows and the calls that drive loading, visibility and actions. All
// on the main thread.
class WindowPreviewSessionControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowPreviewSessionControl() override = default;

    // Published state.
    virtual QList<WindowPreviewSnapshot> snapshots() const = 0;
    virtual std::optional<QString> selectedAppID() const = 0;
    virtual QString targetName() const = 0;
    virtual bool isLoading() const = 0;
    virtual bool isInventoryStable() const = 0;
    virtual bool isDrawerVisible() const = 0;

    // The panel opened (with the running applications) or previews were switched off.
    virtual void open(const QList<RunningAppInfo>& apps) = 0;
    virtual void close() = 0;
    virtual void disable() = 0;
    // Starts reading an application's windows before the hover commits; cancelled when it ends.
    virtual void prewarm(const RunningAppInfo& app) = 0;
    virtual void cancelPrewarm() = 0;
    virtual void select(const RunningAppInfo& app) = 0;
    virtual void setDrawerVisible(bool visible) = 0;
    virtual void refreshForDrawerReopen() = 0;
    virtual void activate(const WindowPreviewSnapshot& snapshot) = 0;
    virtual void perform(WindowPreviewAction action, const WindowPreviewSnapshot& snapshot) = 0;

    // Selection with an explicit refresh choice (the plain form refreshes).
    virtual void select(const RunningAppInfo& app, bool forceRefresh)
    {
        Q_UNUSED(forceRefresh);
        select(app);
    }
    // The panel, and with it the session, is open; nothing loads while it is not. A session that
    // does not follow the panel answers false.
    virtual bool isPanelOpen() const { return false; }
    virtual void setPanelOpen(bool open) { Q_UNUSED(open); }

    // What the cards draw besides the snapshots; a session without pictures has none.
    virtual QHash<quint32, QImage> thumbnails() const { return {}; }
    // Why a window shows no picture, by window, where the desktop says (such as a compositor that
    // refuses pictures to this program); a window with a picture has none.
    virtual QHash<quint32, QString> pictureNotes() const { return {}; }
    // The last window action the desktop did not carry out, while its card says so.
    virtual std::optional<WindowPreviewActionFailure> actionFailure() const { return std::nullopt; }
    virtual std::optional<QIcon> targetIcon() const { return std::nullopt; }
    // A card came on screen or left it (its picture is kept fresh while it shows).
    virtual void thumbnailDidAppear(const WindowPreviewSnapshot& snapshot) { Q_UNUSED(snapshot); }
    virtual void thumbnailDidDisappear(const WindowPreviewSnapshot& snapshot) { Q_UNUSED(snapshot); }
    // Asks for a window's picture (a session without pictures ignores it).
    virtual void requestThumbnail(const WindowPreviewSnapshot& snapshot, bool forceRefresh)
    {
        Q_UNUSED(snapshot);
        Q_UNUSED(forceRefresh);
    }
    // The header's application menu is open; no card is highlighted meanwhile.
    virtual bool isAppMenuOpen() const { return false; }
    virtual void setAppMenuOpen(bool open) { Q_UNUSED(open); }

    // How many windows an application has (none: not yet known); set by the controller.
    std::function<void(const QString& appID, std::optional<int> count)> windowCountDidChange;

Q_SIGNALS:
    // Any published value changed.
    void stateChanged();
    // Only the title of this window's snapshot changed (the snapshots hold the new one): one card
    // takes it, and stateChanged does not follow.
    void windowRetitled(quint32 windowID);
};

} // namespace quaymark

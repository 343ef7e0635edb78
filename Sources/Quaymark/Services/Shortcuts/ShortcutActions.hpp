#pragma once

#include "Shortcuts/ShortcutItem.hpp"

#include <QImage>
#include <QRectF>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace quaymark {

class ApplicationDrawerPinningState;
class QuaymarkConfigurationStore;

// What the shortcut actions use besides the central state; an unset member is left out.
struct ShortcutActionsEnvironment {
    // The drawer preferences a deleted drawer shortcut switches off (null: not switched).
    QuaymarkConfigurationStore* configuration = nullptr;
    // The shortcut editor on a stored shortcut or a new one (the editor's window fills it).
    std::function<void(const ShortcutItem& shortcut, bool isUncommon, bool isNew)> openEditor;
    // Shows the file in the file manager; its answer is not used.
    std::function<bool(const QUrl&)> reveal;
    // The tile's frame on screen (none: not on screen) and the image its flight shows.
    std::function<std::optional<QRectF>(const QUuid&)> tileFrame;
    std::function<std::optional<QImage>(const ShortcutItem&)> tileImage;
    // Icon flights and the held gap run only while small animations are allowed (empty: the
    // program's motion gate).
    std::function<bool()> motionAllowed;
    // Holds the tile's place in the dock order for a moment (the key "s:" + id).
    std::function<void(const QString& tileKey)> holdGap;
};

// The shortcut tile menu's actions: edit, delete, the two placements (kept in the Dock: not in
// the uncommon set; pinned in Quick Apps: in it), reveal and new. Turning the current placement
// off deletes the shortcut; turning the other on moves it. Every change goes through the state,
// which saves it. Main thread.
class ShortcutActions {
public:
    ShortcutActions(ApplicationDrawerPinningState& state, ShortcutActionsEnvironment environment);

    void setOpenEditor(std::function<void(const ShortcutItem&, bool isUncommon, bool isNew)> openEditor);

    bool isPinned(const QUuid& id) const;
    // The first stored shortcut with the id.
    std::optional<ShortcutItem> storedShortcut(const QUuid& id) const;

    // Opens the editor on the first stored shortcut with the id; nothing when none is stored.
    void editShortcut(const QUuid& id);
    // The Trash shortcut hides the Trash (its entry stays); any other shortcut leaves the list
    // and the uncommon set, and a drawer shortcut also switches its preference off so that it is
    // not restored. Icon files stay.
    void deleteShortcut(const QUuid& id);
    // On: back into the main panel. Off: the icon vanishes from its tile (the gap held a moment),
    // then the shortcut is deleted.
    void setKeptInDock(bool kept, const ShortcutItem& shortcut);
    // On: the icon flies into the application drawer's tile and the shortcut moves to the
    // uncommon set. Off: deleted.
    void setPinned(bool pinned, const ShortcutItem& shortcut);
    // The editor on a fresh blank shortcut for the main panel.
    void newShortcut();
    void reveal(const QUrl& url);

private:
    bool motionAllowed() const;
    std::optional<QImage> image(const ShortcutItem& shortcut) const;

    ApplicationDrawerPinningState& m_state;
    ShortcutActionsEnvironment m_env;
};

} // namespace quaymark

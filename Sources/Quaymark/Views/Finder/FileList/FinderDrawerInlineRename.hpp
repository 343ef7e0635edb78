#pragma once

#include "Models/Finder/FinderDrawerFileItem.hpp"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

namespace quaymark {

class FinderDrawerRenameTextField;

// Renaming an item of the file list in place. A rename goes pending (the drawer's binding holds
// an id) -> scheduled -> started (row selected, band shown) -> editing (the field over the
// item's name, focused, its stem selected) -> ended (committed or cancelled, every marker
// cleared). Postponed steps run on the next turn of the main loop and re-check their marker. A
// committed name is trimmed; an unchanged or empty one renames nothing; one that can be no
// file's name keeps the field open with its text and says why, and so does one the file system
// then refuses. A name that is not all UTF-8 is edited from its decoding (see editableFileName).
class FinderDrawerInlineRename final : public QObject {
    Q_OBJECT
public:
    // What the list does for the rename; the table joins it to its rows.
    struct Host {
        // The item of the row with that id; none when no row shows it.
        std::function<std::optional<FinderDrawerFileItem>(const QString& id)> itemWithID;
        // Selects that row alone, reported to the drawer as a change of the user's.
        std::function<void(const QString& id)> selectItemAlone;
        std::function<void(const QString& id)> scrollToItem;
        // The band of the renaming row; none: no row is renamed.
        std::function<void(std::optional<QString> id)> setRenamingItem;
        // Where the row draws the item's name, in the viewport's coordinates.
        std::function<std::optional<QRect>(const QString& id)> titleRect;
        // The drawer's pending-rename binding.
        std::function<std::optional<QString>()> pendingRenameItemID;
        std::function<void()> clearPendingRenameItemID;
        // The drawer renames the item; when the file system refuses, it calls `refused` with why.
        std::function<void(const FinderDrawerFileItem&, const QString& newName, std::function<void(const QString& reason)> refused)>
            renameItem;
    };

    // The field lives on the viewport, over the rows.
    FinderDrawerInlineRename(QWidget* viewport, Host host, QObject* parent = nullptr);
    ~FinderDrawerInlineRename() override;

    // After every update of the list.
    void startPendingRenameIfNeeded();
    // From the menu's Rename, or the pending rename.
    void startRenaming(const QString& id);
    // The row's part: the field over the name's rectangle, its stem selected once it has the focus.
    void beginRename(const FinderDrawerFileItem& item, const QRect& titleRect);
    void cancelRenaming();
    // A rename the file system refused: the field opens again on the item with the typed name and
    // says why (nothing happens when the item is no longer listed or another rename began).
    void showRefusedRename(const QString& id, const QString& typedName, const QString& reason);

    std::optional<QString> editingItemID() const { return m_editingItemID; }
    std::optional<QString> scheduledRenameItemID() const { return m_scheduledRenameItemID; }
    // While it is true the list shows no hover preview.
    bool holdsHoverPreview() const;
    FinderDrawerRenameTextField* field() const { return m_field; }

private:
    void finishInField(bool commits);
    void finishRenaming(const FinderDrawerFileItem& item, const QString& newName);
    void clearMarkers();

    Host m_host;
    QPointer<QWidget> m_viewport;
    QPointer<FinderDrawerRenameTextField> m_field;
    std::optional<QString> m_editingItemID;
    std::optional<QString> m_scheduledRenameItemID;
    std::optional<FinderDrawerFileItem> m_fieldItem; // the item the field edits
    bool m_didFinishRenaming = true;
    int m_focusToken = 0;
};

} // namespace quaymark

#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quaymark {

// How far reading the Trash got for its drawer. Nothing returns to loading.
enum class TrashDrawerLoadState { loading, ready, unavailable, failed };

// The inline confirmation the Trash drawer asks for: deleting one item (by its id) or emptying.
struct TrashDrawerConfirmation {
    enum class Kind { item, all };
    Kind kind = Kind::all;
    QString itemID; // item only

    static TrashDrawerConfirmation all() { return {Kind::all, {}}; }
    static TrashDrawerConfirmation item(QString id) { return {Kind::item, std::move(id)}; }
    bool isItem(const QString& id) const { return kind == Kind::item && itemID == id; }
    bool operator==(const TrashDrawerConfirmation&) const = default;
};

// What the Trash drawer's controller reads of, and asks of, the drawer's model. Main thread.
class TrashDrawerContent {
public:
    virtual ~TrashDrawerContent() = default;

    virtual TrashDrawerLoadState loadState() const = 0;
    virtual qsizetype itemCount() const = 0;
    // The wide list-and-preview layout.
    virtual bool showsPreview() const = 0;
    virtual bool showsFinderPermission() const = 0;
    virtual bool isBusy() const = 0;
    virtual bool hasConfirmation() const = 0;

    virtual void setVisible(bool visible) = 0;
    virtual void prepareForFirstShow() = 0;
    virtual void pause() = 0;
    virtual void refresh() = 0;
    // The Trash list instead of the permission card.
    virtual void showTrashList() = 0;
    // The permission card for a linked folder (none: the Finder drawer itself); the content changed once.
    virtual void showFinderPermissionCard(std::optional<QUrl> linkFolderURL) = 0;

    // Installed by the controller: called after the items, the load state or the card changed.
    std::function<void()> contentDidChange;
};

} // namespace quaymark

#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <variant>

namespace quaymark {

// One selected item as the Finder drawer's inspector sees it. The URL is the item's own (an
// alias keeps its own URL); tag names are as stored (a name may carry a line feed and a label).
struct FinderDrawerPreviewItem {
    QString id;
    QString name;
    QUrl url;
    bool isDirectory = false;
    QString kind;
    std::optional<qint64> fileSize; // absent for folders
    std::optional<QDateTime> modifiedAt;
    QStringList tagNames;

    bool operator==(const FinderDrawerPreviewItem&) const = default;
};

size_t qHash(const FinderDrawerPreviewItem& item, size_t seed = 0);

// What the inspector shows: nothing, one item, or several in selection order.
struct FinderDrawerSelection {
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Single {
        FinderDrawerPreviewItem item;
        bool operator==(const Single&) const = default;
    };
    struct Multiple {
        QList<FinderDrawerPreviewItem> items;
        bool operator==(const Multiple&) const = default;
    };

    std::variant<None, Single, Multiple> value;

    static FinderDrawerSelection none() { return {None{}}; }
    static FinderDrawerSelection single(FinderDrawerPreviewItem item) { return {Single{std::move(item)}}; }
    static FinderDrawerSelection multiple(QList<FinderDrawerPreviewItem> items) { return {Multiple{std::move(items)}}; }
    // None for no items, single for one, multiple for more.
    static FinderDrawerSelection of(QList<FinderDrawerPreviewItem> items);

    bool isNone() const { return std::holds_alternative<None>(value); }
    const FinderDrawerPreviewItem* singleItem() const;
    const QList<FinderDrawerPreviewItem>* multipleItems() const;

    bool operator==(const FinderDrawerSelection&) const = default;
};

inline size_t qHash(const FinderDrawerPreviewItem& item, size_t seed)
{
    return qHashMulti(seed, item.id, item.name, item.url, item.isDirectory, item.kind, item.fileSize.value_or(-1),
                      item.modifiedAt.value_or(QDateTime()), item.tagNames);
}

inline FinderDrawerSelection FinderDrawerSelection::of(QList<FinderDrawerPreviewItem> items)
{
    if (items.isEmpty())
        return none();
    if (items.size() == 1)
        return single(items.takeFirst());
    return multiple(std::move(items));
}

inline const FinderDrawerPreviewItem* FinderDrawerSelection::singleItem() const
{
    const auto* one = std::get_if<Single>(&value);
    return one ? &one->item : nullptr;
}

inline const QList<FinderDrawerPreviewItem>* FinderDrawerSelection::multipleItems() const
{
    const auto* several = std::get_if<Multiple>(&value);
    return several ? &several->items : nullptr;
}

} // namespace quaymark

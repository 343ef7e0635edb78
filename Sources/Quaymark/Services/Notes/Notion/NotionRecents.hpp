#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace quaymark {

// The pages Notion's sidebar lists as recently visited, from the Local Storage of its web view.
// The answer is kept with a signature of the folder's files and the account, so an unchanged
// folder costs one listing. One thread at a time.
class NotionRecents {
public:
    // The newest value whose key ends with the suffix, in a LevelDB folder.
    using Lookup = std::function<std::optional<QByteArray>(QByteArrayView keySuffix, const QString& folder)>;

    static constexpr int maximumIDs = 20;

    // `lookup` none: no value is ever found.
    explicit NotionRecents(Lookup lookup = {});

    // The Local Storage folder below Notion's folder.
    static QString folder(const QString& notionDirectory);
    // The bytes a Local Storage key of the account's recents list ends with.
    static QByteArray keySuffix(const QString& userID, const QString& spaceID);
    // The account, then each file's "name:size:modified" in ascending order.
    static QStringList signature(const QString& folder, const QString& userID, const QString& spaceID);
    // The page ids of a stored value (first byte 0: UTF-16LE text, else Latin-1) in the space,
    // at most maximumIDs, in stored order.
    static QStringList decode(const QByteArray& value, const QString& spaceID);

    // The recents of the account and space in the folder; empty when anything is missing.
    QStringList ids(const QString& folder, const QString& userID, const QString& spaceID);

private:
    Lookup m_lookup;
    std::optional<std::pair<QStringList, QStringList>> m_cache;
};

} // namespace quaymark

#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace quaymark::platform {

// The attributes a desktop search index keeps for a file, by their index names
// ("kMDItemWhereFroms", "kMDItemTitle", "kMDItemAuthors", "kMDItemNumberOfPages",
// "kMDItemWordCount"). Values are texts, numbers or lists of texts.
class Spotlight {
public:
    static inline const QString whereFromsAttribute = QStringLiteral("kMDItemWhereFroms");
    static inline const QString titleAttribute = QStringLiteral("kMDItemTitle");
    static inline const QString authorsAttribute = QStringLiteral("kMDItemAuthors");
    static inline const QString numberOfPagesAttribute = QStringLiteral("kMDItemNumberOfPages");
    static inline const QString wordCountAttribute = QStringLiteral("kMDItemWordCount");

    virtual ~Spotlight() = default;

    // The item of the file; none when the index has none. May block: callers run it off the main
    // thread, under a time-out.
    virtual std::optional<QVariantMap> item(const QString& path) const = 0;
};

// Where no search index is at hand: an item for every existing file, holding its download source
// from the extended attributes browsers write (the address, then the referring page). Document
// attributes (title, authors, pages, words) are not known here.
class XattrSpotlight final : public Spotlight {
public:
    std::optional<QVariantMap> item(const QString& path) const override;
};

} // namespace quaymark::platform

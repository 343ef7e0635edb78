#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// A tag name with its colour label number (0: none).
struct FinderDrawerTagName {
    QString name;
    int labelNumber = 0;

    bool operator==(const FinderDrawerTagName&) const = default;
};

// The seven colour tags. Each has two spellings (the Chinese and the English name) that name one
// tag; the menu shows the name of the interface language, a file keeps whichever spelling it has.
class FinderDrawerSystemTags {
public:
    struct Entry {
        QString primaryName;     // "红色"
        QString alternativeName; // "Red"
        int labelNumber = 0;
        const char* key = nullptr; // text key of the shown name
    };
    static const QList<Entry>& entries();

    // The name shown and written for the tag, in the interface language.
    static QString displayName(const Entry& entry);
    // The entry a name stands for (either spelling, or the shown name), if any.
    static std::optional<Entry> entryNamed(const QString& name);

    // Cut at the first line break, white space trimmed.
    static QString cleanName(const QString& tag);
    // The number on the line after the name, when the tag carries one.
    static std::optional<int> embeddedLabel(const QString& tag);
    // The item's tags cleaned, empty ones dropped.
    static QStringList currentNames(const QStringList& tags);

    // Whether the names hold the tag under any of its spellings.
    static bool contains(const QStringList& names, const QString& tag);
    // Without every spelling of the tag when it is there; else with `tag` appended.
    static QStringList toggled(const QString& tag, const QStringList& names);

    // The names with a newly made tag: the tag's own name and the colour tags of its colour (either
    // spelling) dropped, the tag appended.
    static QStringList withCreatedTag(const QStringList& names, const QString& name, int labelNumber);

    // The embedded label, the colour tags by either spelling, then the catalogues in order; 0.
    static int labelNumber(const QString& tag, const QList<FinderDrawerTagName>& customCatalog = {},
                           const QList<FinderDrawerTagName>& systemFinderTags = {});

    // The labels of the tags above 0, each once, in the order met; none: the fallback when above 0.
    static QList<int> labelNumbersForTags(const QStringList& tags, int fallback, const QList<FinderDrawerTagName>& customCatalog = {},
                                          const QList<FinderDrawerTagName>& systemFinderTags = {});

    // Names in order, a repeated name (either spelling of one colour) keeping the first.
    static QList<FinderDrawerTagName> unique(const QList<FinderDrawerTagName>& tags);
};

} // namespace quaymark

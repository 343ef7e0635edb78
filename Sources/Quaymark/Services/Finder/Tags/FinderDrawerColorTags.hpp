#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// Finder's seven colour tags. A file may carry one under either spelling (Chinese or English);
// both are the same tag. The drawer shows them in the interface language and, when it toggles a
// colour, removes whichever spelling the file has or adds the interface language's name.
namespace FinderDrawerColorTags {

struct ColorTag {
    QString chineseName;
    QString englishName;
    int labelNumber = 0;
    QString titleKey;
};

// Tag names kept from one attribute value.
inline constexpr qsizetype kMaximumTagCount = 256;

// Red, Orange, Yellow, Green, Blue, Purple, Gray.
const QList<ColorTag>& all();
// The tag as shown and compared: its first line, trimmed.
QString displayText(const QString& storedTag);
// The colour's label number when the tag is one of the seven under either spelling.
std::optional<int> labelNumber(const QString& storedTag);
// The colour's name in the interface language; empty for a number that is no colour.
QString localizedName(int labelNumber);
// Whether the two stored tags are the same tag.
bool sameTag(const QString& first, const QString& second);
// The tags without repeats, first kept (both spellings of a colour count once).
QStringList uniqueTags(const QStringList& tags);
// Removes the tag (every spelling of it) when present, else adds it; a colour is added under its
// interface-language name.
QStringList toggled(const QStringList& tags, const QString& tag);

// The colour of a label number 1...7; invalid for any other number.
QColor labelColor(int labelNumber);

} // namespace FinderDrawerColorTags

} // namespace quaymark

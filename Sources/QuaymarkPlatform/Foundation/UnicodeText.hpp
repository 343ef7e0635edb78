#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <string>

namespace quaymark {

// Text operations of ICU that Qt lacks. Each thread builds its own ICU objects once (they are
// costly to make and not all of them may be shared between threads) and rebuilds them only when
// the default locale changed.
namespace UnicodeText {

// Folds case and diacritics in the default locale (QLocale()) and lower-cases the result:
// "Crème BRÛLÉE" gives "creme brulee"; "ß" gives "ss".
QString foldedLowercase(const QString& text);

// Mandarin to Latin ("Han-Latin; Latin-ASCII"): Han characters become their pinyin syllables,
// separated by spaces, without tone marks; Latin letters lose their marks. None when ICU has no
// such transform.
std::optional<QString> mandarinToLatin(const QString& text);

// True when foldedLowercase() of text below 128 is its plain ASCII lower case (every locale but
// the Turkic ones, whose capital I folds to a dotless i).
bool foldsAsciiPlainly();

// True when the text holds only code points below 128 (such text passes the transforms unchanged
// except for case).
bool isAscii(const QString& text);

} // namespace UnicodeText

// The localised standard order of names in the default locale: case-insensitive, accents
// significant, digits compared by their numeric value ("App 2" before "App 10").
namespace NameCollation {

// Negative, zero or positive as left sorts before, with or after right.
int compare(const QString& left, const QString& right);
// A key whose byte order (QByteArray::compare) is the order of compare(); for sorting many names.
QByteArray sortKey(const QString& name);
// sortKey() of the name appended to `keys` (many names' keys in one buffer); its length.
size_t appendSortKey(QStringView name, std::string& keys);

} // namespace NameCollation

} // namespace quaymark

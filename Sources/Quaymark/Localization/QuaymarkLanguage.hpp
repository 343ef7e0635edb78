#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// The interface languages. The language is chosen once per process from the user's preferred
// languages and never changes while the program runs.
enum class QuaymarkLanguage {
    english,
    simplifiedChinese,
};

namespace QuaymarkLanguages {

// "en" or "zh-Hans": the locale identifier and the name of the language's table.
QString identifier(QuaymarkLanguage language);
std::optional<QuaymarkLanguage> fromIdentifier(const QString& identifier);
// The locale numbers and dates are formatted in.
QLocale locale(QuaymarkLanguage language);

// The first entry that names English or Simplified Chinese decides; other languages (and
// Traditional or plain Chinese) are passed over; nothing matching gives English.
QuaymarkLanguage choose(const QStringList& preferredLanguages);

// The user's preferred languages: $QUAYMARK_LANGUAGES (comma separated) when set, else the
// system's list (QLocale::uiLanguages()).
QStringList preferredLanguages();

// The interface language of this process, chosen on first use.
QuaymarkLanguage current();

} // namespace QuaymarkLanguages

} // namespace quaymark

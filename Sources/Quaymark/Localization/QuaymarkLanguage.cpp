#include "Localization/QuaymarkLanguage.hpp"

namespace quaymark::QuaymarkLanguages {

QString identifier(QuaymarkLanguage language)
{
    switch (language) {
    case QuaymarkLanguage::english:
        return QStringLiteral("en");
    case QuaymarkLanguage::simplifiedChinese:
        return QStringLiteral("zh-Hans");
    }
    return QStringLiteral("en");
}

std::optional<QuaymarkLanguage> fromIdentifier(const QString& identifier)
{
    for (auto language : {QuaymarkLanguage::english, QuaymarkLanguage::simplifiedChinese}) {
        if (QuaymarkLanguages::identifier(language) == identifier)
            return language;
    }
    return std::nullopt;
}

QLocale locale(QuaymarkLanguage language)
{
    switch (language) {
    case QuaymarkLanguage::english:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    case QuaymarkLanguage::simplifiedChinese:
        return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    }
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

static bool isOrStartsWith(const QString& entry, QLatin1String tag)
{
    return entry == tag || (entry.size() > tag.size() && entry.startsWith(tag) && entry.at(tag.size()) == u'-');
}

QuaymarkLanguage choose(const QStringList& preferredLanguages)
{
    for (const QString& raw : preferredLanguages) {
        const QString entry = QString(raw).replace(u'_', u'-').toLower();
        if (isOrStartsWith(entry, QLatin1String("zh-hans")) || isOrStartsWith(entry, QLatin1String("zh-cn")))
            return QuaymarkLanguage::simplifiedChinese;
        if (isOrStartsWith(entry, QLatin1String("en")))
            return QuaymarkLanguage::english;
    }
    return QuaymarkLanguage::english;
}

QStringList preferredLanguages()
{
    const QString fromEnvironment = qEnvironmentVariable("QUAYMARK_LANGUAGES");
    if (!fromEnvironment.trimmed().isEmpty()) {
        QStringList list;
        for (const QString& part : fromEnvironment.split(u',', Qt::SkipEmptyParts))
            list << part.trimmed();
        return list;
    }
    return QLocale::system().uiLanguages();
}

QuaymarkLanguage current()
{
    static const QuaymarkLanguage chosen = choose(preferredLanguages());
    return chosen;
}

} // namespace quaymark::QuaymarkLanguages

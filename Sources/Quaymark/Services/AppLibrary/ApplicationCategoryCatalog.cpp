#include "Services/AppLibrary/ApplicationCategoryCatalog.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::ApplicationCategoryCatalog {

namespace {

struct CategoryRow {
    const char16_t* id;
    const char16_t* textKey;
    const char16_t* englishTitle;
};

constexpr CategoryRow categoryRows[] = {
    {u"business", u"application.category.business", u"Business"},
    {u"developer-tools", u"application.category.developerTools", u"Developer Tools"},
    {u"education", u"application.category.education", u"Education"},
    {u"entertainment", u"application.category.entertainment", u"Entertainment"},
    {u"finance", u"application.category.finance", u"Finance"},
    {u"games", u"application.category.games", u"Games"},
    {u"graphics-design", u"application.category.graphicsDesign", u"Graphics & Design"},
    {u"healthcare-fitness", u"application.category.healthFitness", u"Health & Fitness"},
    {u"lifestyle", u"application.category.lifestyle", u"Lifestyle"},
    {u"medical", u"application.category.medical", u"Medical"},
    {u"music", u"application.category.music", u"Music"},
    {u"news", u"application.category.news", u"News"},
    {u"photography", u"application.category.photography", u"Photography"},
    {u"productivity", u"application.category.productivity", u"Productivity"},
    {u"reference", u"application.category.reference", u"Reference"},
    {u"social-networking", u"application.category.social", u"Social Networking"},
    {u"sports", u"application.category.sports", u"Sports"},
    {u"travel", u"application.category.travel", u"Travel"},
    {u"utilities", u"application.category.utilities", u"Utilities"},
    {u"video", u"application.category.video", u"Video"},
    {u"weather", u"application.category.weather", u"Weather"},
};

const QString declaredTypePrefix = QStringLiteral("public.app-category.");

// Freedesktop categories (main and additional) to ids; the more specific rows first, since the
// first row an entry declares decides.
constexpr std::pair<const char16_t*, const char16_t*> desktopCategoryRows[] = {
    {u"Photography", u"photography"},
    {u"Music", u"music"},
    {u"Audio", u"music"},
    {u"Midi", u"music"},
    {u"Mixer", u"music"},
    {u"Sequencer", u"music"},
    {u"Video", u"video"},
    {u"TV", u"video"},
    {u"AudioVideo", u"video"},
    {u"Finance", u"finance"},
    {u"Economy", u"finance"},
    {u"News", u"news"},
    {u"Feed", u"news"},
    {u"Chat", u"social-networking"},
    {u"InstantMessaging", u"social-networking"},
    {u"IRCClient", u"social-networking"},
    {u"VideoConference", u"social-networking"},
    {u"Telephony", u"social-networking"},
    {u"MedicalSoftware", u"medical"},
    {u"Sports", u"sports"},
    {u"Maps", u"travel"},
    {u"Geography", u"travel"},
    {u"Dictionary", u"reference"},
    {u"Documentation", u"reference"},
    {u"Literature", u"reference"},
    {u"ProjectManagement", u"business"},
    {u"ContactManagement", u"business"},
    {u"Game", u"games"},
    {u"Development", u"developer-tools"},
    {u"IDE", u"developer-tools"},
    {u"Debugger", u"developer-tools"},
    {u"RevisionControl", u"developer-tools"},
    {u"WebDevelopment", u"developer-tools"},
    {u"Graphics", u"graphics-design"},
    {u"Education", u"education"},
    {u"Science", u"education"},
    {u"Office", u"productivity"},
    {u"WebBrowser", u"productivity"},
    {u"Email", u"productivity"},
    {u"Calendar", u"productivity"},
    {u"Amusement", u"entertainment"},
    {u"Network", u"utilities"},
    {u"Utility", u"utilities"},
    {u"System", u"utilities"},
    {u"Settings", u"utilities"},
};

} // namespace

const QHash<QString, QString>& titlesByID()
{
    static const QHash<QString, QString> titles = [] {
        QHash<QString, QString> made;
        for (const CategoryRow& row : categoryRows)
            made.insert(QString::fromUtf16(row.id), QuaymarkL10n::string(QString::fromUtf16(row.textKey), QString::fromUtf16(row.englishTitle)));
        return made;
    }();
    return titles;
}

const QStringList& knownIDs()
{
    static const QStringList ids = [] {
        QStringList made;
        for (const CategoryRow& row : categoryRows)
            made << QString::fromUtf16(row.id);
        return made;
    }();
    return ids;
}

const LaunchpadAppCategory& fallback()
{
    static const LaunchpadAppCategory other{
        fallbackID, QuaymarkL10n::string(QStringLiteral("application.category.other"), QStringLiteral("Other"))};
    return other;
}

std::optional<QString> normalizedID(const std::optional<QString>& declaredType)
{
    if (!declaredType)
        return std::nullopt;
    const QString text = declaredType->trimmed().toLower();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(declaredTypePrefix)) {
        const QString rest = text.mid(declaredTypePrefix.size());
        return rest.isEmpty() ? std::nullopt : std::optional(rest);
    }
    if (text == QLatin1String("public.app-category"))
        return std::nullopt;
    return text;
}

LaunchpadAppCategory category(const std::optional<QString>& declaredType)
{
    if (const auto id = normalizedID(declaredType))
        if (const auto title = titlesByID().constFind(*id); title != titlesByID().constEnd())
            return {*id, *title};
    return fallback();
}

const QList<std::pair<QString, QString>>& desktopCategoryTable()
{
    static const QList<std::pair<QString, QString>> rows = [] {
        QList<std::pair<QString, QString>> made;
        for (const auto& [desktopCategory, id] : desktopCategoryRows)
            made.append({QString::fromUtf16(desktopCategory), QString::fromUtf16(id)});
        return made;
    }();
    return rows;
}

std::optional<QString> idForDesktopCategories(const QStringList& categories)
{
    for (const auto& [desktopCategory, id] : desktopCategoryTable())
        if (categories.contains(desktopCategory))
            return id;
    return std::nullopt;
}

} // namespace quaymark::ApplicationCategoryCatalog

#include "Services/AppLibrary/Catalogue/ApplicationCategoryCatalog.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::ApplicationCategoryCatalog {

namespace {

// Id and localised title of each known category, in the table's order.
const QList<std::pair<QString, QString>>& categoryTitleRows()
{
    static const QList<std::pair<QString, QString>> rows{
        {QStringLiteral("business"), QuaymarkL10n::string(QStringLiteral("application.category.business"), QStringLiteral("Business"))},
        {QStringLiteral("developer-tools"),
         QuaymarkL10n::string(QStringLiteral("application.category.developerTools"), QStringLiteral("Developer Tools"))},
        {QStringLiteral("education"), QuaymarkL10n::string(QStringLiteral("application.category.education"), QStringLiteral("Education"))},
        {QStringLiteral("entertainment"),
         QuaymarkL10n::string(QStringLiteral("application.category.entertainment"), QStringLiteral("Entertainment"))},
        {QStringLiteral("finance"), QuaymarkL10n::string(QStringLiteral("application.category.finance"), QStringLiteral("Finance"))},
        {QStringLiteral("games"), QuaymarkL10n::string(QStringLiteral("application.category.games"), QStringLiteral("Games"))},
        {QStringLiteral("graphics-design"),
         QuaymarkL10n::string(QStringLiteral("application.category.graphicsDesign"), QStringLiteral("Graphics & Design"))},
        {QStringLiteral("healthcare-fitness"),
         QuaymarkL10n::string(QStringLiteral("application.category.healthFitness"), QStringLiteral("Health & Fitness"))},
        {QStringLiteral("lifestyle"), QuaymarkL10n::string(QStringLiteral("application.category.lifestyle"), QStringLiteral("Lifestyle"))},
        {QStringLiteral("medical"), QuaymarkL10n::string(QStringLiteral("application.category.medical"), QStringLiteral("Medical"))},
        {QStringLiteral("music"), QuaymarkL10n::string(QStringLiteral("application.category.music"), QStringLiteral("Music"))},
        {QStringLiteral("news"), QuaymarkL10n::string(QStringLiteral("application.category.news"), QStringLiteral("News"))},
        {QStringLiteral("photography"),
         QuaymarkL10n::string(QStringLiteral("application.category.photography"), QStringLiteral("Photography"))},
        {QStringLiteral("productivity"),
         QuaymarkL10n::string(QStringLiteral("application.category.productivity"), QStringLiteral("Productivity"))},
        {QStringLiteral("reference"), QuaymarkL10n::string(QStringLiteral("application.category.reference"), QStringLiteral("Reference"))},
        {QStringLiteral("social-networking"),
         QuaymarkL10n::string(QStringLiteral("application.category.social"), QStringLiteral("Social Networking"))},
        {QStringLiteral("sports"), QuaymarkL10n::string(QStringLiteral("application.category.sports"), QStringLiteral("Sports"))},
        {QStringLiteral("travel"), QuaymarkL10n::string(QStringLiteral("application.category.travel"), QStringLiteral("Travel"))},
        {QStringLiteral("utilities"), QuaymarkL10n::string(QStringLiteral("application.category.utilities"), QStringLiteral("Utilities"))},
        {QStringLiteral("video"), QuaymarkL10n::string(QStringLiteral("application.category.video"), QStringLiteral("Video"))},
        {QStringLiteral("weather"), QuaymarkL10n::string(QStringLiteral("application.category.weather"), QStringLiteral("Weather"))},
    };
    return rows;
}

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
        for (const auto& [id, title] : categoryTitleRows())
            made.insert(id, title);
        return made;
    }();
    return titles;
}

const QStringList& knownIDs()
{
    static const QStringList ids = [] {
        QStringList made;
        for (const auto& [id, title] : categoryTitleRows())
            made << id;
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

LaunchpadAppCategory categoryForDesktopCategories(const QStringList& categories)
{
    struct Rows {
        QHash<QString, qsizetype> firstRowOf; // freedesktop category: its first row
        QList<LaunchpadAppCategory> categoryOfRow;
    };
    static const Rows rows = [] {
        Rows made;
        const auto& table = desktopCategoryTable();
        for (qsizetype row = 0; row < table.size(); ++row) {
            made.firstRowOf.insert(table[row].first, made.firstRowOf.value(table[row].first, row));
            made.categoryOfRow.append(category(table[row].second));
        }
        return made;
    }();
    // The first row the entry declares is the lowest row of its categories.
    qsizetype first = -1;
    for (const QString& declared : categories)
        if (const auto row = rows.firstRowOf.constFind(declared); row != rows.firstRowOf.constEnd() && (first < 0 || *row < first))
            first = *row;
    return first < 0 ? fallback() : rows.categoryOfRow.at(first);
}

} // namespace quaymark::ApplicationCategoryCatalog

#include "Services/Finder/FinderDrawerSortMode.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::FinderDrawerSortModes {

namespace {

struct SortModeRow {
    const char* identifier;
};

constexpr std::array<SortModeRow, 10> kSortModeRows{{{"none"},
                                                     {"name"},
                                                     {"kind"},
                                                     {"application"},
                                                     {"lastOpened"},
                                                     {"added"},
                                                     {"modified"},
                                                     {"created"},
                                                     {"size"},
                                                     {"tags"}}};

const SortModeRow& sortModeRow(FinderDrawerSortMode mode)
{
    return kSortModeRows[static_cast<size_t>(mode)];
}

} // namespace

QString identifier(FinderDrawerSortMode mode)
{
    return QString::fromLatin1(sortModeRow(mode).identifier);
}

std::optional<FinderDrawerSortMode> fromIdentifier(const QString& text)
{
    for (FinderDrawerSortMode mode : allCases) {
        if (text == QLatin1StringView(sortModeRow(mode).identifier))
            return mode;
    }
    return std::nullopt;
}

QString titleKey(FinderDrawerSortMode mode)
{
    return QStringLiteral("finder.sort.") + identifier(mode);
}

QString title(FinderDrawerSortMode mode)
{
    switch (mode) {
    case FinderDrawerSortMode::none: return QuaymarkL10n::string(QStringLiteral("finder.sort.none"), QStringLiteral("None"));
    case FinderDrawerSortMode::name: return QuaymarkL10n::string(QStringLiteral("finder.sort.name"), QStringLiteral("Name"));
    case FinderDrawerSortMode::kind: return QuaymarkL10n::string(QStringLiteral("finder.sort.kind"), QStringLiteral("Kind"));
    case FinderDrawerSortMode::application: return QuaymarkL10n::string(QStringLiteral("finder.sort.application"), QStringLiteral("Application"));
    case FinderDrawerSortMode::lastOpened: return QuaymarkL10n::string(QStringLiteral("finder.sort.lastOpened"), QStringLiteral("Date Last Opened"));
    case FinderDrawerSortMode::added: return QuaymarkL10n::string(QStringLiteral("finder.sort.added"), QStringLiteral("Date Added"));
    case FinderDrawerSortMode::modified: return QuaymarkL10n::string(QStringLiteral("finder.sort.modified"), QStringLiteral("Date Modified"));
    case FinderDrawerSortMode::created: return QuaymarkL10n::string(QStringLiteral("finder.sort.created"), QStringLiteral("Date Created"));
    case FinderDrawerSortMode::size: return QuaymarkL10n::string(QStringLiteral("finder.sort.size"), QStringLiteral("Size"));
    case FinderDrawerSortMode::tags: return QuaymarkL10n::string(QStringLiteral("finder.sort.tags"), QStringLiteral("Tags"));
    }
    return {};
}

} // namespace quaymark::FinderDrawerSortModes

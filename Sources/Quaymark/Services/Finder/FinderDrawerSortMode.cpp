#include "Services/Finder/FinderDrawerSortMode.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::FinderDrawerSortModes {

namespace {

struct SortModeRow {
    const char* identifier;
    const char* englishTitle;
};

constexpr std::array<SortModeRow, 10> kSortModeRows{{{"none", "None"},
                                                     {"name", "Name"},
                                                     {"kind", "Kind"},
                                                     {"application", "Application"},
                                                     {"lastOpened", "Date Last Opened"},
                                                     {"added", "Date Added"},
                                                     {"modified", "Date Modified"},
                                                     {"created", "Date Created"},
                                                     {"size", "Size"},
                                                     {"tags", "Tags"}}};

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
    return QuaymarkL10n::string(titleKey(mode), QString::fromLatin1(sortModeRow(mode).englishTitle));
}

} // namespace quaymark::FinderDrawerSortModes

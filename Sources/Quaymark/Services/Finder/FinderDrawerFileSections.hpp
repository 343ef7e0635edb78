#pragma once

#include "Localization/QuaymarkLanguage.hpp"
#include "Models/Finder/FinderDrawerFileSection.hpp"
#include "Services/Finder/FinderDrawerSortMode.hpp"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace quaymark {

// The titled runs a sorted folder listing is cut into, and the title of each item's run.
namespace FinderDrawerFileSections {

// What the date titles are judged against: the moment the sections are built, the user's time
// zone for the calendar days and the language of month-and-year titles.
struct DateContext {
    QDateTime now;
    QTimeZone zone = QTimeZone::systemTimeZone();
    QuaymarkLanguage language = QuaymarkLanguages::current();
};

// The identity of the one untitled section.
inline const QString untitledID = QStringLiteral("all");

// "<mode>-<position>-<title>".
QString sectionID(FinderDrawerSortMode mode, qsizetype position, const QString& title);

QString sizeGroupTitle(const std::optional<qint64>& bytes);
// A date's month and year in the language ("December 2026", "2026年12月").
QString monthYearTitle(QDate date, QuaymarkLanguage language);
QString groupTitle(const FinderDrawerFileItem& item, FinderDrawerSortMode mode, const DateContext& context);

// `sortedItems` in runs of equal titles; none and name give the one untitled section, also
// for no items.
QList<FinderDrawerFileSection> sections(QList<FinderDrawerFileItem> sortedItems, FinderDrawerSortMode mode,
                                        const DateContext& context);
// The same for a folder's items in listing order: sections(FinderDrawerItemOrder::sorted(...)),
// each item copied into its section once.
QList<FinderDrawerFileSection> sortedSections(const QList<FinderDrawerFileItem>& items, FinderDrawerSortMode mode,
                                              const DateContext& context);

} // namespace FinderDrawerFileSections

} // namespace quaymark

#include "Ordering/LaunchpadOrder.hpp"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <array>
#include <string_view>

namespace quaymark::LaunchpadOrder {
namespace {

constexpr std::array<std::string_view, 37> kPriority{
    "com.apple.AppStore",     "com.apple.Safari",      "com.apple.mail",        "com.apple.AddressBook",
    "com.apple.iCal",         "com.apple.reminders",   "com.apple.Notes",       "com.apple.FaceTime",
    "com.apple.MobileSMS",    "com.apple.Maps",        "com.apple.findmy",      "com.apple.PhotoBooth",
    "com.apple.Photos",       "com.apple.Preview",     "com.apple.Music",       "com.apple.podcasts",
    "com.apple.TV",           "com.apple.VoiceMemos",  "com.apple.garageband10", "com.apple.iMovieApp",
    "com.apple.iWork.Numbers", "com.apple.iWork.Keynote", "com.apple.iWork.Pages", "com.apple.news",
    "com.apple.stocks",       "com.apple.iBooksX",     "com.apple.Dictionary",  "com.apple.calculator",
    "com.apple.freeform",     "com.apple.Home",        "com.apple.weather",     "com.apple.clock",
    "com.apple.Passwords",    "com.apple.ScreenContinuity", "com.apple.Siri",   "com.apple.exposelauncher",
    "com.apple.systempreferences",
};

struct Ranked {
    const Entry* entry;
    int tier;
    int priority; // position in the priority list; only meaningful in tier 0
    QList<uint> idScalars;
};

// The Finder's name comparison: case ignored, digit runs by value, in the user's locale.
QCollator finderCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C) // the C locale collates by code unit only
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    collator.setIgnorePunctuation(false);
    return collator;
}

} // namespace

QStringList defaultOrder(const QList<Entry>& entries)
{
    QHash<QString, int> priority;
    for (std::size_t i = 0; i < kPriority.size(); ++i)
        priority.insert(QString::fromLatin1(kPriority[i].data(), qsizetype(kPriority[i].size())), int(i));

    QList<Ranked> ranked;
    ranked.reserve(entries.size());
    for (const Entry& entry : entries) {
        Ranked r{&entry, 3, 0, entry.id.normalized(QString::NormalizationForm_C).toUcs4()};
        if (entry.bundleIdentifier && priority.contains(*entry.bundleIdentifier)) {
            r.tier = 0;
            r.priority = priority.value(*entry.bundleIdentifier);
        } else if (entry.path.contains(u"/Utilities/")) {
            r.tier = 2;
        } else if (entry.path.startsWith(u"/System/Applications/")) {
            r.tier = 1;
        } else if (entry.bundleIdentifier && entry.bundleIdentifier->startsWith(u"com.apple.")) {
            r.tier = 1;
        }
        ranked << r;
    }

    const QCollator collator = finderCollator();
    std::stable_sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.tier != b.tier)
            return a.tier < b.tier;
        if (a.tier == 0 && a.priority != b.priority)
            return a.priority < b.priority;
        if (const int byName = collator.compare(a.entry->name, b.entry->name); byName != 0)
            return byName < 0;
        return a.idScalars < b.idScalars;
    });

    QStringList ids;
    ids.reserve(ranked.size());
    for (const Ranked& r : ranked)
        ids << r.entry->id;
    return ids;
}

QStringList resolve(const std::optional<QStringList>& saved, const QList<Entry>& entries)
{
    const QStringList defaults = defaultOrder(entries);
    if (!saved)
        return defaults;
    const QSet<QString> installed(defaults.cbegin(), defaults.cend());
    QSet<QString> kept;
    QStringList result;
    for (const QString& id : *saved) {
        if (installed.contains(id) && !kept.contains(id)) {
            kept.insert(id);
            result << id;
        }
    }
    for (const QString& id : defaults)
        if (!kept.contains(id))
            result << id;
    return result;
}

} // namespace quaymark::LaunchpadOrder

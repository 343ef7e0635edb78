#include "Stores/AutoQuit/AutoQuitCandidate.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Models/AutoQuit/AutoQuitApplicationKey.hpp"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>
#include <QProcessEnvironment>

#include <algorithm>
#include <vector>

namespace quaymark {

namespace {

QString candidateFolder(const QString& path)
{
    const QString standard = standardizedPath(path);
    return standard.endsWith(QLatin1Char('/')) ? standard : standard + QLatin1Char('/');
}

void appendCandidateFolder(QStringList& folders, const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return;
    const QString folder = candidateFolder(path);
    if (!folders.contains(folder))
        folders.append(folder);
}

// The user's locale, digits by value and case ignored; the C locale has no natural order, so
// English stands in for it. Opening a collator is costly: one is kept per thread and locale.
const QCollator& candidateCollator()
{
    struct Kept {
        QString localeName;
        std::optional<QCollator> collator;
    };
    thread_local Kept kept;
    const QLocale system;
    const QLocale locale = system.language() == QLocale::C ? QLocale(QLocale::English) : system;
    if (!kept.collator || kept.localeName != locale.name()) {
        kept.localeName = locale.name();
        kept.collator.emplace(locale);
        kept.collator->setNumericMode(true);
        kept.collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
    return *kept.collator;
}

int candidateGroupPosition(const std::optional<AutoQuitCandidateGroup>& group)
{
    return group == AutoQuitCandidateGroup::menuBar ? 1 : 0;
}

} // namespace

QString AutoQuitCandidateGroups::title(AutoQuitCandidateGroup group)
{
    switch (group) {
    case AutoQuitCandidateGroup::program:
        return QuaymarkL10n::string(QStringLiteral("autoQuit.group.dockApps"), QStringLiteral("Dock Apps"));
    case AutoQuitCandidateGroup::menuBar:
        return QuaymarkL10n::string(QStringLiteral("autoQuit.group.menuBarApps"), QStringLiteral("Menu Bar Apps"));
    }
    return {};
}

AutoQuitCandidateLocations AutoQuitCandidateLocations::freedesktop(const QString& homeDirectory, const QString& dataHome,
                                                                   const QString& dataDirs)
{
    AutoQuitCandidateLocations locations;
    locations.bundleSuffixes = {QStringLiteral(".desktop")};
    const QString home = homeDirectory.isEmpty() ? QString() : standardizedPath(homeDirectory);
    const QString userData = QFileInfo(dataHome).isAbsolute() ? dataHome
                             : home.isEmpty()                  ? QString()
                                                               : home + QStringLiteral("/.local/share");
    appendCandidateFolder(locations.installedFolders, userData.isEmpty() ? QString() : userData + QStringLiteral("/applications"));
    QStringList systemData = dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (systemData.isEmpty())
        systemData = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    for (const QString& folder : std::as_const(systemData))
        appendCandidateFolder(locations.installedFolders, folder + QStringLiteral("/applications"));
    if (!userData.isEmpty())
        appendCandidateFolder(locations.installedFolders, userData + QStringLiteral("/flatpak/exports/share/applications"));
    appendCandidateFolder(locations.installedFolders, QStringLiteral("/var/lib/flatpak/exports/share/applications"));
    appendCandidateFolder(locations.installedFolders, QStringLiteral("/var/lib/snapd/desktop/applications"));
    return locations;
}

AutoQuitCandidateLocations AutoQuitCandidateLocations::freedesktopFromEnvironment(const QString& homeDirectory)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    return freedesktop(homeDirectory, environment.value(QStringLiteral("XDG_DATA_HOME")),
                       environment.value(QStringLiteral("XDG_DATA_DIRS")));
}

AutoQuitCandidateLocations AutoQuitCandidateLocations::simulated(const QString& homeDirectory,
                                                                 const QString& demoApplicationsFolder)
{
    AutoQuitCandidateLocations locations = freedesktopFromEnvironment(homeDirectory);
    locations.bundleSuffixes.prepend(QStringLiteral(".app"));
    QStringList folders{QStringLiteral("/Applications/"), QStringLiteral("/Library/Input Methods/")};
    if (!homeDirectory.isEmpty())
        appendCandidateFolder(folders, homeDirectory + QStringLiteral("/Applications"));
    appendCandidateFolder(folders, demoApplicationsFolder);
    for (const QString& folder : std::as_const(locations.installedFolders))
        appendCandidateFolder(folders, folder);
    locations.installedFolders = folders;
    return locations;
}

bool AutoQuitCandidateLocations::isBundle(const QString& standardizedPath) const
{
    return std::ranges::any_of(bundleSuffixes, [&](const QString& suffix) {
        return standardizedPath.size() > suffix.size() && standardizedPath.endsWith(suffix, Qt::CaseInsensitive);
    });
}

bool AutoQuitCandidateLocations::isNested(const QString& standardizedPath) const
{
    return std::ranges::any_of(bundleSuffixes, [&](const QString& suffix) {
        return standardizedPath.contains(suffix + QLatin1Char('/'), Qt::CaseInsensitive);
    });
}

bool AutoQuitCandidateLocations::isInstalled(const QString& standardizedPath) const
{
    return std::ranges::any_of(installedFolders,
                               [&](const QString& folder) { return standardizedPath.startsWith(folder); });
}

std::optional<QString> AutoQuitCandidateLocations::desktopFileID(const QString& standardizedPath) const
{
    if (!isBundle(standardizedPath))
        return std::nullopt;
    const QString suffix = QLatin1Char('.') + QFileInfo(standardizedPath).suffix();
    for (const QString& folder : installedFolders)
        if (standardizedPath.startsWith(folder)) {
            QString relative = standardizedPath.mid(folder.size());
            relative.chop(suffix.size());
            relative.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (!relative.isEmpty())
                return relative;
        }
    return QFileInfo(standardizedPath).completeBaseName();
}

std::optional<AutoQuitCandidateGroup> AutoQuitCandidates::group(platform::ActivationPolicy policy, const QString& path,
                                                                const AutoQuitCandidateLocations& locations)
{
    switch (policy) {
    case platform::ActivationPolicy::Regular:
        return AutoQuitCandidateGroup::program;
    case platform::ActivationPolicy::Accessory:
        if (locations.isNested(path) || !locations.isInstalled(path))
            return std::nullopt;
        return AutoQuitCandidateGroup::menuBar;
    case platform::ActivationPolicy::Prohibited:
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {

// A candidate for the bundle at a standardised path, its key already known.
AutoQuitCandidate candidateAt(const QString& path, QUrl url, QString id, const std::optional<QString>& bundleIdentifier,
                              const std::optional<QString>& name, const std::optional<QImage>& icon,
                              std::optional<AutoQuitCandidateGroup> group, const AutoQuitCandidateSources& sources)
{
    AutoQuitCandidate candidate;
    candidate.id = std::move(id);
    candidate.bundleIdentifier = bundleIdentifier;
    candidate.bundleURL = std::move(url);
    candidate.group = group;
    if (name) {
        candidate.name = *name;
    } else {
        const std::optional<platform::BundleMetadata> metadata =
            sources.metadata ? sources.metadata(path) : std::nullopt;
        if (metadata && metadata->displayName)
            candidate.name = *metadata->displayName;
        else if (metadata && metadata->bundleName)
            candidate.name = *metadata->bundleName;
        else
            candidate.name = QFileInfo(path).completeBaseName();
    }
    if (icon)
        candidate.icon = *icon;
    else if (sources.fileIcon)
        candidate.icon = sources.fileIcon(path);
    return candidate;
}

} // namespace

AutoQuitCandidate AutoQuitCandidates::make(const QUrl& bundleURL, const std::optional<QString>& bundleIdentifier,
                                           const std::optional<QString>& name, const std::optional<QImage>& icon,
                                           std::optional<AutoQuitCandidateGroup> group,
                                           const AutoQuitCandidateSources& sources)
{
    return candidateAt(standardizedPath(bundleURL), bundleURL,
                       AutoQuitApplicationKey::key(bundleIdentifier, bundleURL).value_or(QString()), bundleIdentifier, name,
                       icon, group, sources);
}

void AutoQuitCandidates::sort(QList<AutoQuitCandidate>& candidates)
{
    const QCollator& collator = candidateCollator();
    // One sort key per candidate, compared many times.
    struct Keyed {
        int position;
        QCollatorSortKey key;
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(candidates.size()));
    for (qsizetype i = 0; i < candidates.size(); ++i)
        keyed.push_back({candidateGroupPosition(candidates[i].group), collator.sortKey(candidates[i].name), i});
    std::ranges::stable_sort(keyed, [](const Keyed& a, const Keyed& b) {
        if (a.position != b.position)
            return a.position < b.position;
        return a.key.compare(b.key) < 0;
    });
    QList<AutoQuitCandidate> sorted;
    sorted.reserve(candidates.size());
    for (const Keyed& entry : keyed)
        sorted.append(std::move(candidates[entry.index]));
    candidates = std::move(sorted);
}

QList<AutoQuitCandidate> AutoQuitCandidates::running(const QList<platform::RunningApplication>& applications,
                                                     const QSet<QString>& existingIDs,
                                                     const AutoQuitCandidateSources& sources)
{
    QList<AutoQuitCandidate> candidates;
    QSet<QString> taken;
    for (const platform::RunningApplication& application : applications) {
        if (application.pid == sources.ownPid)
            continue;
        // Two missing identifiers are the same identifier.
        const std::optional<QString> identifier =
            application.hasBundleIdentifier() ? std::optional(application.bundleIdentifier) : std::nullopt;
        if (identifier == sources.ownBundleIdentifier)
            continue;
        if (application.bundlePath.isEmpty())
            continue;
        const QString path = standardizedPath(application.bundlePath);
        if (!sources.locations.isBundle(path))
            continue;
        const std::optional<AutoQuitCandidateGroup> group =
            AutoQuitCandidates::group(application.activationPolicy, path, sources.locations);
        if (!group)
            continue;
        QString id = identifier ? AutoQuitApplicationKey::bundleKey(*identifier) : AutoQuitApplicationKey::pathKey(path);
        if (existingIDs.contains(id) || taken.contains(id))
            continue;
        taken.insert(id);
        candidates.append(candidateAt(
            path, QUrl::fromLocalFile(path), std::move(id), identifier,
            application.name.isEmpty() ? std::nullopt : std::optional(application.name),
            application.icon.isNull() ? std::nullopt : std::optional(application.icon), group, sources));
    }
    sort(candidates);
    return candidates;
}

} // namespace quaymark

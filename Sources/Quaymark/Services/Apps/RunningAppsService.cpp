#include "Services/Apps/RunningAppsService.hpp"

#include "Models/StandardizedPath.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Apps/NotificationBadgeService.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"

#include <QPixmap>
#include <QSet>

#include <algorithm>

namespace quaymark {

namespace {

std::optional<QString> optionalText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

std::optional<QUrl> bundleURLOf(const platform::RunningApplication& application)
{
    return application.bundlePath.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(application.bundlePath));
}

} // namespace

namespace {

// Names sort by the user's language; without one (the C locale) by English rules rather than by
// code points, so "Item 2" and "item 3" still sort as people expect.
QLocale collationLocale()
{
    const QLocale system = QLocale::system();
    return system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : system;
}

} // namespace

RunningAppsService::RunningAppsService(Dependencies dependencies)
    : m_deps(std::move(dependencies)), m_caseInsensitive(collationLocale()), m_standard(collationLocale())
{
    m_caseInsensitive.setCaseSensitivity(Qt::CaseInsensitive);
    m_standard.setCaseSensitivity(Qt::CaseSensitive);
    m_standard.setNumericMode(true);
}

QString RunningAppsService::appID(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL,
                                  qint32 pid)
{
    return makeAppID(bundleIdentifier, bundleURL, pid);
}

QString RunningAppsService::appID(const platform::RunningApplication& application)
{
    return makeAppID(optionalText(application.bundleIdentifier), bundleURLOf(application), application.pid);
}

QList<WindowInfo> RunningAppsService::orderedWindows(qint32 pid, const QList<WindowInfo>& windows)
{
    if (windows.isEmpty()) {
        m_windowOrderByPID.insert(pid, {});
        return {};
    }
    QList<quint32> current;
    current.reserve(windows.size());
    QHash<quint32, const WindowInfo*> byNumber;
    for (const auto& window : windows) {
        current.append(window.id);
        if (!byNumber.contains(window.id))
            byNumber.insert(window.id, &window);
    }
    QList<quint32> order;
    QSet<quint32> known;
    for (quint32 number : m_windowOrderByPID.value(pid)) {
        if (byNumber.contains(number) && !known.contains(number)) {
            order.append(number);
            known.insert(number);
        }
    }
    for (quint32 number : current) {
        if (!known.contains(number)) {
            order.append(number);
            known.insert(number);
        }
    }
    m_windowOrderByPID.insert(pid, order);
    QList<WindowInfo> result;
    result.reserve(order.size());
    for (quint32 number : order)
        result.append(*byNumber.value(number));
    return result;
}

std::optional<QIcon> RunningAppsService::iconOf(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    const auto cached = m_iconCache.constFind(image.cacheKey());
    if (cached != m_iconCache.cend())
        return *cached;
    if (m_iconCache.size() >= iconCacheLimit)
        m_iconCache.clear();
    const QIcon icon(QPixmap::fromImage(image));
    m_iconCache.insert(image.cacheKey(), icon);
    return icon;
}

void RunningAppsService::sortByName(QList<RunningAppInfo>& apps) const
{
    std::stable_sort(apps.begin(), apps.end(), [this](const RunningAppInfo& a, const RunningAppInfo& b) {
        const int folded = m_caseInsensitive.compare(a.name, b.name);
        if (folded != 0)
            return folded < 0;
        return m_standard.compare(a.name, b.name) < 0;
    });
}

QList<RunningAppInfo> RunningAppsService::snapshot(const std::optional<QString>& activeBundleIdentifier,
                                                   const NotificationBadgeService* badgeService,
                                                   const QList<KeptDockApp>& keptApps)
{
    // 1. Kept keys.
    QSet<QString> keptKeys;
    for (const auto& kept : keptApps)
        keptKeys.insert(kept.appID());

    // 2. Candidates: regular, named, not this program.
    const auto all = m_deps.workspace->runningApplications();
    QList<const platform::RunningApplication*> candidates;
    candidates.reserve(all.size());
    for (const auto& application : all) {
        if (application.activationPolicy != platform::ActivationPolicy::Regular || application.name.isEmpty())
            continue;
        if (optionalText(application.bundleIdentifier) == m_deps.ownBundleIdentifier)
            continue;
        candidates.append(&application);
    }

    // 3. Host names by standardised bundle path; the first keeps the entry.
    QHash<QString, QString> hostNames;
    QHash<const platform::RunningApplication*, QString> standardizedPaths;
    for (const auto* application : candidates) {
        if (application->bundlePath.isEmpty())
            continue;
        const QString path = standardizedPath(application->bundlePath);
        standardizedPaths.insert(application, path);
        if (!hostNames.contains(path))
            hostNames.insert(path, application->name);
    }

    // 4. Drop a bundle nested in a running host bundle that shows the host's name.
    candidates.removeIf([&](const platform::RunningApplication* application) {
        const auto path = standardizedPaths.constFind(application);
        if (path == standardizedPaths.cend())
            return false;
        const qsizetype at = path->indexOf(QLatin1String(".app/"));
        if (at < 0)
            return false;
        const QString hostPath = path->left(at) + QStringLiteral(".app");
        const auto host = hostNames.constFind(hostPath);
        return host != hostNames.cend() && *host == application->name;
    });

    // 5. Windows of everything but the browsers and assistants (they list their own).
    QSet<qint32> excluded;
    QSet<qint32> remainingPids;
    for (const auto* application : candidates) {
        remainingPids.insert(application->pid);
        if (VerticalRunningAppPolicy::allows(optionalText(application->bundleIdentifier), bundleURLOf(*application)))
            excluded.insert(application->pid);
    }
    const auto windowsByPID = m_deps.windowListService ? m_deps.windowListService->windowsByPID(excluded)
                                                       : QHash<qint32, QList<WindowInfo>>{};

    // 6. Forget the window order of processes that are gone.
    m_windowOrderByPID.removeIf([&](const auto& entry) { return !remainingPids.contains(entry.key()); });

    // 7. Group by app ID, in first-seen order.
    QList<QString> groupOrder;
    QHash<QString, QList<const platform::RunningApplication*>> groups;
    for (const auto* application : candidates) {
        const QString id = appID(*application);
        auto it = groups.find(id);
        if (it == groups.end()) {
            groupOrder.append(id);
            groups.insert(id, {application});
        } else {
            it->append(application);
        }
    }

    const auto hasWindows = [&](const platform::RunningApplication* application) {
        const auto it = windowsByPID.constFind(application->pid);
        return it != windowsByPID.cend() && !it->isEmpty();
    };

    QList<RunningAppInfo> entries;
    entries.reserve(groupOrder.size() + keptApps.size());
    QSet<QString> runningIDs;
    for (const QString& id : groupOrder) {
        auto processes = groups.value(id);
        // 8.1 Representative: active, then with windows, then with a launch date, then lower pid.
        std::sort(processes.begin(), processes.end(), [&](const auto* a, const auto* b) {
            if (a->isActive != b->isActive)
                return a->isActive;
            const bool aw = hasWindows(a), bw = hasWindows(b);
            if (aw != bw)
                return aw;
            if (a->launchDate.has_value() != b->launchDate.has_value())
                return a->launchDate.has_value();
            return a->pid < b->pid;
        });
        const auto* representative = processes.front();
        // 8.2 Windows: the representative's first, then the others by ascending pid.
        std::sort(processes.begin() + 1, processes.end(), [](const auto* a, const auto* b) { return a->pid < b->pid; });
        QList<WindowInfo> windows;
        for (const auto* process : processes)
            windows.append(orderedWindows(process->pid, windowsByPID.value(process->pid)));

        RunningAppInfo entry;
        entry.id = id;
        entry.pid = representative->pid;
        entry.name = representative->name.isEmpty() ? QStringLiteral("App") : representative->name;
        entry.bundleIdentifier = optionalText(representative->bundleIdentifier);
        entry.bundleURL = bundleURLOf(*representative);
        entry.icon = iconOf(representative->icon);
        entry.isActive = entry.bundleIdentifier == activeBundleIdentifier;
        entry.isRunning = true;
        entry.isKeptInDock = keptKeys.contains(id);
        if (badgeService && entry.bundleIdentifier)
            entry.notificationBadgeCount = static_cast<int>(badgeService->badges().value(*entry.bundleIdentifier, 0));
        entry.windows = std::move(windows);
        entry.launchDate = representative->launchDate;
        runningIDs.insert(id);
        entries.append(std::move(entry));
    }

    // 9. Kept applications that are not running; one entry per app ID, the first kept one wins.
    QSet<QString> taken = runningIDs;
    for (const auto& kept : keptApps) {
        const QString id = kept.appID();
        if (taken.contains(id))
            continue;
        taken.insert(id);
        RunningAppInfo entry;
        entry.id = id;
        entry.pid = 0;
        entry.name = kept.name;
        entry.bundleIdentifier = kept.bundleIdentifier;
        entry.bundleURL = QUrl::fromLocalFile(kept.bundleURLPath);
        entry.icon = iconOf(m_deps.workspace->icon(kept.bundleURLPath));
        entry.isActive = false;
        entry.isRunning = false;
        entry.isKeptInDock = true;
        entries.append(std::move(entry));
    }

    // 10. By name; running entries were placed first, so equal names keep them in front.
    sortByName(entries);
    return entries;
}

QList<platform::RunningApplication> RunningAppsService::matchingRunningApplications(const RunningAppInfo& app) const
{
    QList<platform::RunningApplication> result;
    for (const auto& application : m_deps.workspace->runningApplications()) {
        if (application.activationPolicy == platform::ActivationPolicy::Regular && appID(application) == app.id)
            result.append(application);
    }
    return result;
}

QList<platform::RunningApplication> RunningAppsService::matchingApplications(const RunningAppInfo& app,
                                                                             const platform::RunningApplication& including) const
{
    auto result = matchingRunningApplications(app);
    if (std::none_of(result.cbegin(), result.cend(), [&](const auto& a) { return a.pid == including.pid; }))
        result.append(including);
    return result;
}

} // namespace quaymark

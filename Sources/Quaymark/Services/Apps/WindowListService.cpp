#include "Services/Apps/WindowListService.hpp"

#include "Platform/Workspace/WindowServer.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Accessibility/AccessibilityWindowMatchingPolicy.hpp"
#include "Services/Accessibility/SystemWindowTitlePolicy.hpp"

namespace quaymark {

namespace {

struct OwnerFacts {
    QString name;
    std::optional<QString> bundleIdentifier;
};

} // namespace

WindowListService::WindowListService(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

void WindowListService::clearTitleCache(qint32 pid)
{
    m_accessibilityTitleCache.removeIf([pid](const auto& entry) { return entry.key().pid == pid; });
    m_processAnswers.remove(pid);
}

QSet<quint32> WindowListService::visibleWindowIDs(const QList<RawWindowInfo>& records,
                                                  const std::optional<QList<AccessibilityWindowDetails>>& accessibilityWindows)
{
    QSet<quint32> all;
    for (const auto& record : records)
        all.insert(record.id);
    // Finder's windows all count: its desktop and special windows report odd roles.
    if (std::any_of(records.cbegin(), records.cend(), [](const RawWindowInfo& r) {
            return r.bundleIdentifier == QLatin1String("com.apple.finder");
        }))
        return all;

    std::vector<SystemWindowTitleCandidate> candidates;
    candidates.reserve(static_cast<size_t>(records.size()));
    for (const auto& record : records)
        candidates.push_back({record.id, record.systemTitle});
    const QSet<quint32> fallback = SystemWindowTitlePolicy::preferredWindowIDs(candidates, {});
    if (!accessibilityWindows)
        return fallback;

    QList<AccessibilityWindowDetails> standard;
    for (const auto& window : *accessibilityWindows) {
        if (window.role == QLatin1String("AXWindow") && window.subrole == QLatin1String("AXStandardWindow"))
            standard.append(window);
    }
    if (standard.isEmpty())
        return fallback;

    const QString appName = records.isEmpty() ? QString() : records.front().ownerName;
    std::vector<AccessibilityWindowMatchCandidate> matchCandidates;
    matchCandidates.reserve(static_cast<size_t>(standard.size()));
    for (qsizetype i = 0; i < standard.size(); ++i) {
        const auto& window = standard[i];
        matchCandidates.push_back({static_cast<int>(i), window.id, window.frame,
                                   window.title ? SystemWindowTitlePolicy::cleanWindowTitle(*window.title, appName).value_or(QString())
                                                : QString()});
    }
    std::vector<AccessibilityWindowMatchWindow> matchWindows;
    matchWindows.reserve(static_cast<size_t>(records.size()));
    for (const auto& record : records)
        matchWindows.push_back({record.id, record.frame, record.title});

    const QHash<quint32, int> matches = AccessibilityWindowMatchingPolicy::match(matchCandidates, matchWindows);
    QHash<quint32, QString> accessibilityTitles;
    QSet<quint32> matched;
    for (auto it = matches.cbegin(); it != matches.cend(); ++it) {
        matched.insert(it.key());
        if (it.value() >= 0 && it.value() < standard.size())
            accessibilityTitles.insert(it.key(), standard[it.value()].title.value_or(QString()).trimmed());
    }
    QSet<quint32> preferred = SystemWindowTitlePolicy::preferredWindowIDs(candidates, accessibilityTitles);
    preferred.intersect(matched);
    return preferred.isEmpty() ? fallback : preferred;
}

QHash<qint32, QList<WindowInfo>> WindowListService::windowsByPID(const QSet<qint32>& excluding)
{
    QHash<qint32, QList<WindowInfo>> result;
    const auto list = m_deps.windowServer->windowList(platform::WindowListOption::OnScreenOnly
                                                      | platform::WindowListOption::ExcludeDesktopElements);
    if (!list)
        return result;

    // Names by process: the first record stays unless it lacks a bundle identifier a later one has.
    QHash<qint32, OwnerFacts> owners;
    for (const auto& application : m_deps.workspace->runningApplications()) {
        const auto existing = owners.constFind(application.pid);
        if (existing != owners.cend() && (existing->bundleIdentifier || !application.hasBundleIdentifier()))
            continue;
        owners.insert(application.pid,
                      {application.name.isEmpty() ? QStringLiteral("App") : application.name,
                       application.hasBundleIdentifier() ? std::optional(application.bundleIdentifier) : std::nullopt});
    }

    QList<RawWindowInfo> accepted;
    accepted.reserve(list->size());
    for (const auto& window : *list) {
        if (window.layer != 0 || excluding.contains(window.ownerPid))
            continue;
        if (!(window.bounds.width() > minimumWindowSide && window.bounds.height() > minimumWindowSide))
            continue;
        RawWindowInfo record;
        record.id = window.number;
        record.ownerPID = window.ownerPid;
        const auto owner = owners.constFind(window.ownerPid);
        if (owner != owners.cend()) {
            record.ownerName = owner->name;
            record.bundleIdentifier = owner->bundleIdentifier;
        } else {
            record.ownerName = window.ownerName.isEmpty() ? QStringLiteral("App") : window.ownerName;
        }
        if (window.title)
            record.title = SystemWindowTitlePolicy::cleanWindowTitle(window.title->trimmed(), record.ownerName).value_or(QString());
        record.systemTitle = record.title;
        record.needsAccessibilityTitle = record.title.isEmpty();
        record.frame = window.bounds;
        accepted.append(std::move(record));
    }

    const Duration now = m_deps.clock->monotonic();
    const bool trusted = m_deps.accessibility && m_deps.accessibility->isTrusted();
    const std::optional<quint64> generation = m_deps.accessibility ? m_deps.accessibility->answerGeneration() : std::nullopt;

    QHash<qint32, QList<RawWindowInfo>> byProcess;
    for (const auto& record : accepted)
        byProcess[record.ownerPID].append(record);
    m_processAnswers.removeIf([&](const auto& entry) { return !byProcess.contains(entry.key()); });

    // A process whose windows the window server lists as before keeps its answer; one whose
    // windows changed has only the changed windows read again.
    QSet<qint32> pids;
    QHash<qint32, AccessibilityService::KnownWindows> known;
    for (auto it = byProcess.cbegin(); it != byProcess.cend(); ++it) {
        const auto answer = m_processAnswers.constFind(it.key());
        const bool current = answer != m_processAnswers.cend() && answer->trusted == trusted
            && (answer->answered || !trusted) && (!trusted || answer->generation == generation)
            && (!answer->titledFromAccessibility || now - answer->readAt < accessibilityTitleCacheDuration);
        if (current && answer->records == it.value())
            continue;
        pids.insert(it.key());
        if (!current || !answer->answered)
            continue;
        AccessibilityService::KnownWindows& windows = known[it.key()];
        QHash<quint32, const RawWindowInfo*> before;
        for (const RawWindowInfo& record : answer->records)
            before.insert(record.id, &record);
        for (const RawWindowInfo& record : it.value()) {
            const RawWindowInfo* was = before.value(record.id);
            if (!was || !(*was == record))
                windows.changed.insert(record.id);
        }
        for (const AccessibilityWindowDetails& details : answer->details)
            if (details.id)
                windows.known.insert(*details.id, details);
    }
    m_lastRead = pids;
    auto accessibilityWindows = m_deps.accessibility && !pids.isEmpty()
        ? m_deps.accessibility->windowsByPID(pids, known)
        : QHash<qint32, QList<AccessibilityWindowDetails>>{};

    for (const qint32 pid : std::as_const(pids)) {
        const QList<RawWindowInfo>& records = byProcess[pid];
        auto windows = accessibilityWindows.find(pid);
        const bool answered = windows != accessibilityWindows.end();
        const QSet<quint32> visible =
            visibleWindowIDs(records, answered ? std::optional(windows.value()) : std::nullopt);
        ProcessAnswer answer{records, {}, answered ? windows.value() : QList<AccessibilityWindowDetails>{}, now, generation,
                             trusted, answered, false};
        for (const RawWindowInfo& record : records) {
            if (!visible.contains(record.id))
                continue;
            QString title = record.title;
            if (record.needsAccessibilityTitle) {
                answer.titledFromAccessibility = true;
                const CacheKey key{record.ownerPID, record.id};
                const auto cached = m_accessibilityTitleCache.constFind(key);
                if (cached != m_accessibilityTitleCache.cend() && now - cached->updatedAt < accessibilityTitleCacheDuration) {
                    title = cached->title;
                } else if (answered) {
                    auto& remaining = windows.value();
                    const auto match = std::find_if(remaining.begin(), remaining.end(), [&](const AccessibilityWindowDetails& w) {
                        if (w.id && *w.id == record.id)
                            return true;
                        return w.frame && AccessibilityWindowMatchingPolicy::framesWithinTolerance(*w.frame, record.frame);
                    });
                    if (match != remaining.end()) {
                        const auto cleaned = match->title
                            ? SystemWindowTitlePolicy::cleanWindowTitle(*match->title, record.ownerName)
                            : std::nullopt;
                        remaining.erase(match);
                        if (cleaned) {
                            m_accessibilityTitleCache.insert(key, {*cleaned, now});
                            title = *cleaned;
                        }
                    }
                }
            }
            answer.windows.append(
                WindowInfo{record.id, record.ownerPID, record.ownerName, record.bundleIdentifier, title, record.frame});
        }
        // A title read from accessibility is reused as long as the title cache keeps it.
        if (answer.titledFromAccessibility) {
            for (const RawWindowInfo& record : records) {
                const auto cached = m_accessibilityTitleCache.constFind(CacheKey{record.ownerPID, record.id});
                if (record.needsAccessibilityTitle && cached != m_accessibilityTitleCache.cend())
                    answer.readAt = std::min(answer.readAt, cached->updatedAt);
            }
        }
        m_processAnswers.insert(pid, std::move(answer));
    }

    QSet<CacheKey> keptKeys;
    for (auto it = m_processAnswers.cbegin(); it != m_processAnswers.cend(); ++it) {
        if (it->windows.isEmpty())
            continue;
        for (const WindowInfo& window : it->windows)
            keptKeys.insert({it.key(), window.id});
        result.insert(it.key(), it->windows);
    }
    m_accessibilityTitleCache.removeIf([&](const auto& entry) { return !keptKeys.contains(entry.key()); });
    return result;
}

} // namespace quaymark

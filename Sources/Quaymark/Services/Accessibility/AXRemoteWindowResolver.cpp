#include "Services/Accessibility/AXRemoteWindowResolver.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityRemoteToken.hpp"
#include "Services/Accessibility/AccessibilityWindowIDResolver.hpp"

namespace quaymark {

namespace {

const QString kRemoteWindowRole = QStringLiteral("AXWindow");
const QString kRemoteWindowSubrole = QStringLiteral("AXStandardWindow");

std::optional<QString> remoteWindowText(const platform::Accessibility& ax, const platform::AccessibilityElement& element,
                                        const QString& attribute)
{
    const auto value = ax.copyAttribute(element, attribute);
    if (!value)
        return std::nullopt;
    return value->toString();
}

bool remoteWindowFlag(const platform::Accessibility& ax, const platform::AccessibilityElement& element, const QString& attribute)
{
    const auto value = ax.copyAttribute(element, attribute);
    return value && value->toBool().value_or(false);
}

std::optional<QRectF> remoteWindowFrame(const platform::Accessibility& ax, const platform::AccessibilityElement& element)
{
    const auto position = ax.copyAttribute(element, QStringLiteral("AXPosition"));
    const auto size = ax.copyAttribute(element, QStringLiteral("AXSize"));
    if (!position || !size)
        return std::nullopt;
    const auto point = position->toPoint();
    const auto extent = size->toSize();
    if (!point || !extent)
        return std::nullopt;
    return QRectF(*point, *extent);
}

} // namespace

AXRemoteWindowResolver::AXRemoteWindowResolver(std::shared_ptr<platform::Accessibility> accessibility, const Clock& clock)
    : m_accessibility(std::move(accessibility))
    , m_clock(clock)
    , m_hasRemoteTokens(m_accessibility && m_accessibility->hasRemoteTokenElements())
{
}

std::optional<AXRemoteWindowResolver::Probe> AXRemoteWindowResolver::probe(qint32 pid, quint64 elementID) const
{
    auto& ax = *m_accessibility;
    const auto element = ax.elementForRemoteToken(platform::AccessibilityRemoteToken::make(pid, elementID));
    if (!element)
        return std::nullopt;
    ax.setMessagingTimeout(*element, probeTimeout);
    if (remoteWindowText(ax, *element, QStringLiteral("AXRole")) != kRemoteWindowRole)
        return std::nullopt;
    if (remoteWindowText(ax, *element, QStringLiteral("AXSubrole")) != kRemoteWindowSubrole)
        return std::nullopt;
    const auto windowID = AccessibilityWindowIDResolver::id(ax, *element);
    if (!windowID)
        return std::nullopt;
    return Probe{*element, *windowID};
}

AccessibilityWindowDetails AXRemoteWindowResolver::details(const Probe& found) const
{
    const auto& ax = *m_accessibility;
    AccessibilityWindowDetails result;
    result.id = found.windowID;
    result.title = remoteWindowText(ax, found.element, QStringLiteral("AXTitle"));
    result.frame = remoteWindowFrame(ax, found.element);
    result.role = kRemoteWindowRole;
    result.subrole = kRemoteWindowSubrole;
    result.isMinimized = remoteWindowFlag(ax, found.element, QStringLiteral("AXMinimized"));
    result.isFullscreen = remoteWindowFlag(ax, found.element, QStringLiteral("AXFullScreen"));
    return result;
}

std::optional<platform::AccessibilityElement> AXRemoteWindowResolver::element(qint32 pid, quint32 windowID, Duration timeBudget,
                                                                              const CancellationCheck& isCancelled) const
{
    if (!m_hasRemoteTokens)
        return std::nullopt;
    const Duration deadline = m_clock.monotonic() + timeBudget;
    for (quint64 id = 0; id < elementIDCount; ++id) {
        if ((isCancelled && isCancelled()) || m_clock.monotonic() >= deadline)
            return std::nullopt;
        if (const auto found = probe(pid, id); found && found->windowID == windowID)
            return found->element;
    }
    return std::nullopt;
}

QList<AccessibilityWindowDetails> AXRemoteWindowResolver::discover(qint32 pid, const QSet<quint32>& candidateWindowIDs,
                                                                   Duration timeBudget, const CancellationCheck& isCancelled)
{
    QList<AccessibilityWindowDetails> found;
    if (!m_hasRemoteTokens || candidateWindowIDs.isEmpty())
        return found;
    const Duration deadline = m_clock.monotonic() + timeBudget;
    const auto [start, recorded] = discoveryStart(pid, candidateWindowIDs);
    quint64 id = start;
    QSet<quint32> seen;
    while (id < elementIDCount) {
        if ((isCancelled && isCancelled()) || m_clock.monotonic() >= deadline || seen.size() >= candidateWindowIDs.size())
            break;
        const auto probed = probe(pid, id);
        ++id;
        if (probed && candidateWindowIDs.contains(probed->windowID) && !seen.contains(probed->windowID)) {
            seen.insert(probed->windowID);
            found.append(details(*probed));
        }
    }
    storeDiscoveryProgress(pid, recorded, id);
    return found;
}

std::pair<quint64, QSet<quint32>> AXRemoteWindowResolver::discoveryStart(qint32 pid, const QSet<quint32>& candidateWindowIDs)
{
    const QMutexLocker locker(&m_cursorLock);
    const auto it = m_discoveryCursors.constFind(pid);
    DiscoveryCursor cursor = it != m_discoveryCursors.cend() ? *it : DiscoveryCursor{candidateWindowIDs, 0};
    if (!(cursor.candidateWindowIDs.contains(candidateWindowIDs) && cursor.nextElementID < elementIDCount))
        cursor = DiscoveryCursor{candidateWindowIDs, 0};
    m_discoveryCursors.insert(pid, cursor);
    return {cursor.nextElementID, cursor.candidateWindowIDs};
}

void AXRemoteWindowResolver::storeDiscoveryProgress(qint32 pid, const QSet<quint32>& candidateWindowIDs, quint64 nextElementID)
{
    const QMutexLocker locker(&m_cursorLock);
    const auto it = m_discoveryCursors.find(pid);
    // Another search restarted the cursor meanwhile: its walk wins.
    if (it == m_discoveryCursors.end() || it->candidateWindowIDs != candidateWindowIDs)
        return;
    it->nextElementID = std::max(it->nextElementID, nextElementID);
}

std::optional<AXRemoteWindowResolver::DiscoveryCursor> AXRemoteWindowResolver::cursor(qint32 pid) const
{
    const QMutexLocker locker(&m_cursorLock);
    const auto it = m_discoveryCursors.constFind(pid);
    if (it == m_discoveryCursors.cend())
        return std::nullopt;
    return *it;
}

AXRemoteWindowResolver::ElementLookup AXRemoteWindowResolver::elementLookup(std::shared_ptr<const AXRemoteWindowResolver> resolver)
{
    return [resolver](qint32 pid, quint32 windowID, Duration budget) -> std::optional<platform::AccessibilityElement> {
        if (!resolver)
            return std::nullopt;
        return resolver->element(pid, windowID, budget);
    };
}

} // namespace quaymark

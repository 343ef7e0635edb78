#include "Services/AppUninstall/Scan/AppUninstallMatcher.hpp"

#include <QStringList>

#include <algorithm>

namespace quaymark {

namespace {

bool isReverseDNSPart(const QString& part)
{
    if (part.isEmpty() || !part.front().isLetterOrNumber())
        return false;
    return std::all_of(part.begin(), part.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_');
    });
}

QStringList identifierParts(const QString& identifier)
{
    return identifier.split(QLatin1Char('.'), Qt::SkipEmptyParts);
}

} // namespace

bool AppUninstallMatcher::hasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool AppUninstallMatcher::isReverseDNSBundleID(const QString& identifier)
{
    const QStringList parts = identifierParts(identifier);
    return parts.size() >= 2 && std::all_of(parts.begin(), parts.end(), isReverseDNSPart);
}

bool AppUninstallMatcher::isICloudContainerID(const QString& identifier)
{
    static const QString prefix = QStringLiteral("iCloud.");
    return identifier.startsWith(prefix) && !identifier.contains(QLatin1Char('/')) && !hasControlCharacter(identifier)
        && isReverseDNSBundleID(identifier.mid(prefix.size()));
}

std::optional<std::pair<QString, QString>> AppUninstallMatcher::vendorProductTokens(const QSet<QString>& bundleIDs)
{
    QStringList sorted(bundleIDs.begin(), bundleIDs.end());
    std::sort(sorted.begin(), sorted.end());
    for (const QString& identifier : std::as_const(sorted)) {
        if (!isReverseDNSBundleID(identifier))
            continue;
        const QStringList parts = identifierParts(identifier);
        if (parts.size() < 3)
            continue;
        const QString vendor = parts.at(parts.size() - 2).toLower();
        const QString product = parts.last().toLower();
        if (vendor.size() >= 3 && product.size() >= 3)
            return std::pair{vendor, product};
    }
    return std::nullopt;
}

bool AppUninstallMatcher::isBoundary(QChar character)
{
    return character == QLatin1Char('.') || character == QLatin1Char('-') || character == QLatin1Char('_')
        || character == QLatin1Char(' ') || character == QLatin1Char('/');
}

bool AppUninstallMatcher::boundedContains(const QString& text, const QString& needle)
{
    const QString haystack = text.toLower();
    const QString lowered = needle.toLower();
    if (lowered.isEmpty())
        return false;
    const qsizetype start = haystack.indexOf(lowered);
    if (start < 0)
        return false;
    const qsizetype end = start + lowered.size();
    const bool startsAtBoundary = start == 0 || isBoundary(haystack.at(start - 1));
    const bool endsAtBoundary = end == haystack.size() || isBoundary(haystack.at(end));
    return startsAtBoundary && endsAtBoundary;
}

} // namespace quaymark

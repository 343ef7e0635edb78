#include "Services/TabPreviews/BrowserTabPreviewTargetText.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/Browsers/BrowserProgramKind.hpp"
#include "Services/Browsers/BrowserProgramAccessPolicy.hpp"

#include <QUrl>

namespace quaymark::BrowserTabPreviewTargetText {

namespace {

bool tabPreviewIsKnownAccessibilityBrowser(const BrowserTabPreviewTarget& target)
{
    if (target.key.browserKind != BrowserTabPreviewBrowserKind::accessibility || !target.bundleIdentifier ||
        target.bundleIdentifier->trimmed().isEmpty())
        return false;
    // Any program the policy does not list counts as some other browser; assistants and Chrome
    // do not count.
    const std::optional<BrowserProgramKind> kind = BrowserProgramAccessPolicy::kind(target.bundleIdentifier, true);
    return kind && isBrowserKind(*kind) && *kind != BrowserProgramKind::chrome;
}

// The host as the address writes it (QUrl lower-cases it); the parsed host when the text's own
// differs from it by more than letter case.
QString tabPreviewHostAsWritten(const QString& text, const QUrl& parsed)
{
    const QString host = parsed.host();
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    if (scheme < 0)
        return host;
    const qsizetype start = scheme + 3;
    qsizetype end = start;
    while (end < text.size() && text[end] != QLatin1Char('/') && text[end] != QLatin1Char('?') && text[end] != QLatin1Char('#'))
        ++end;
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'), end - 1);
    const QString authority = text.mid(at >= start ? at + 1 : start, end - (at >= start ? at + 1 : start));
    for (const QString& candidate : {authority, authority.section(QLatin1Char(':'), 0, 0)}) {
        if (candidate.compare(host, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return host;
}

} // namespace

bool isWebPage(const BrowserTabPreviewTarget& target)
{
    const bool known = target.key.browserKind == BrowserTabPreviewBrowserKind::chrome || tabPreviewIsKnownAccessibilityBrowser(target);
    const QUrl url = target.url ? QUrl(target.url->trimmed(), QUrl::StrictMode) : QUrl();
    if (!target.url || !url.isValid() || url.scheme().isEmpty())
        return known;
    if (known)
        return true;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("file");
}

QString displayTitle(const BrowserTabPreviewTarget& target)
{
    const QString title = target.title.trimmed();
    return title.isEmpty() ? QuaymarkL10n::string(QStringLiteral("browser.untitledTab"), QStringLiteral("Untitled Tab")) : title;
}

std::optional<QString> displayURL(const std::optional<QString>& url)
{
    if (!url || url->trimmed().isEmpty())
        return std::nullopt;
    const QString trimmed = url->trimmed();
    const QUrl parsed(trimmed);
    const bool isFile = parsed.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
    if (!isFile && !parsed.host().isEmpty()) {
        QString host = tabPreviewHostAsWritten(trimmed, parsed);
        if (host.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            host = host.mid(4);
        return host;
    }
    if (isFile && !parsed.path().isEmpty())
        return parsed.path();
    return trimmed;
}

BrowserTabPreviewTarget replacingURL(const BrowserTabPreviewTarget& target, const std::optional<QString>& url)
{
    BrowserTabPreviewTarget copy = target;
    copy.url = url;
    copy.key.navigationFingerprint = BrowserTabPreviewKey::fingerprint(url, target.title);
    copy.key.ownerPID = target.ownerPID;
    copy.key.windowID = target.windowID;
    return copy;
}

} // namespace quaymark::BrowserTabPreviewTargetText

#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"

#include "Hashing/HashBuilder.hpp"
#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <QUrl>

namespace quaymark {

namespace {

bool faviconKeyIsPlainAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// The first piece of the text between "#" marks that is not empty: what a text that starts with
// "#" keeps when the address form has nothing before its fragment.
QString faviconKeyFirstPiece(const QString& text)
{
    for (const QString& piece : text.split(QLatin1Char('#'), Qt::SkipEmptyParts))
        return piece;
    return QString();
}

} // namespace

std::optional<QString> BrowserTabFaviconKey::normalize(const std::optional<QString>& url)
{
    if (!url)
        return std::nullopt;
    const QString trimmed = url->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const qsizetype hash = trimmed.indexOf(QLatin1Char('#'));
    QString withoutFragment = hash < 0 ? trimmed : trimmed.left(hash);
    // Only an address that parses as it stands is rewritten; the rest keeps its text.
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (withoutFragment.isEmpty())
        return faviconKeyFirstPiece(trimmed);
    if (!parsed.isValid() || !faviconKeyIsPlainAscii(trimmed))
        return withoutFragment;
    const qsizetype colon = withoutFragment.indexOf(QLatin1Char(':'));
    if (!parsed.scheme().isEmpty() && colon == parsed.scheme().size())
        withoutFragment.replace(0, colon, withoutFragment.left(colon).toLower());
    if (colon >= 0 && withoutFragment.mid(colon + 1, 2) == QStringLiteral("//")) {
        const qsizetype start = colon + 3;
        qsizetype end = start;
        while (end < withoutFragment.size() && withoutFragment[end] != QLatin1Char('/') && withoutFragment[end] != QLatin1Char('?'))
            ++end;
        // User information keeps its case; the host (and port) follow the last "@".
        const qsizetype at = withoutFragment.lastIndexOf(QLatin1Char('@'), end - 1);
        const qsizetype hostStart = at >= start ? at + 1 : start;
        withoutFragment.replace(hostStart, end - hostStart, withoutFragment.mid(hostStart, end - hostStart).toLower());
    }
    return withoutFragment;
}

std::optional<BrowserTabFaviconKey> BrowserTabFaviconKey::make(const std::optional<QString>& browserIdentifier,
                                                               const std::optional<QString>& url, bool isPrivate)
{
    if (!browserIdentifier)
        return std::nullopt;
    const QString identifier = browserIdentifier->trimmed();
    if (identifier.isEmpty())
        return std::nullopt;
    const std::optional<QString> normalized = normalize(url);
    if (!normalized || normalized->isEmpty())
        return std::nullopt;
    return BrowserTabFaviconKey{identifier, *normalized, isPrivate};
}

std::optional<BrowserTabFaviconKey> BrowserTabFaviconKey::forTab(const ChromeTabInfo& tab)
{
    return make(QStringLiteral("com.google.Chrome"), tab.url, tab.isIncognito);
}

std::optional<BrowserTabFaviconKey> BrowserTabFaviconKey::forTab(const GenericTabInfo& tab)
{
    return make(tab.bundleIdentifier, tab.url, tab.isPrivate);
}

size_t qHash(const BrowserTabFaviconKey& key, size_t seed)
{
    return HashBuilder(seed).add(key.browserIdentifier).add(key.normalizedURL).add(key.isPrivate).value();
}

} // namespace quaymark

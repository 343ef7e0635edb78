#include "Services/Browsers/Generic/GenericBrowserWindowPrivacyPolicy.hpp"

#include "Services/Accessibility/AccessibilityWindowMatchingPolicy.hpp"

#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quaymark::GenericBrowserWindowPrivacyPolicy {

namespace {

bool isBoundaryScalar(char32_t scalar)
{
    return AccessibilityWindowMatchingPolicy::isSeparatorScalar(scalar);
}

bool isBoundaryText(const QString& text)
{
    const auto scalars = text.toUcs4();
    return !scalars.isEmpty() && std::all_of(scalars.cbegin(), scalars.cend(), isBoundaryScalar);
}

QString trimmedOfBoundaries(const QString& text)
{
    const auto scalars = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = scalars.size();
    while (begin < end && isBoundaryScalar(scalars[begin]))
        ++begin;
    while (end > begin && isBoundaryScalar(scalars[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()) + begin, end - begin);
}

// The character (grapheme cluster) that ends at or starts from a position.
QString characterBefore(const QString& text, qsizetype position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    const qsizetype start = finder.toPreviousBoundary();
    return start < 0 ? QString() : text.mid(start, position - start);
}

QString characterAfter(const QString& text, qsizetype position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    const qsizetype end = finder.toNextBoundary();
    return end < 0 ? QString() : text.mid(position, end - position);
}

bool isOnBoundary(const QString& text, qsizetype position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    return finder.isAtBoundary();
}

bool standsAtEnd(const QString& title, const QString& word)
{
    if (!title.endsWith(word))
        return false;
    const qsizetype start = title.size() - word.size();
    if (start == 0)
        return true;
    return isOnBoundary(title, start) && isBoundaryText(characterBefore(title, start));
}

bool standsAtStart(const QString& title, const QString& word)
{
    if (!title.startsWith(word))
        return false;
    if (word.size() == title.size())
        return true;
    return isOnBoundary(title, word.size()) && isBoundaryText(characterAfter(title, word.size()));
}

const QSet<QString>& supportedBundleIdentifiers()
{
    static const QSet<QString> ids{
        QStringLiteral("com.apple.safari"),          QStringLiteral("com.microsoft.edgemac"),
        QStringLiteral("org.mozilla.firefox"),       QStringLiteral("com.brave.browser"),
        QStringLiteral("company.thebrowser.browser"), QStringLiteral("company.thebrowser.dia"),
        QStringLiteral("com.vivaldi.vivaldi"),       QStringLiteral("com.operasoftware.opera"),
        QStringLiteral("org.chromium.chromium"),
    };
    return ids;
}

} // namespace

bool isPrivate(const std::optional<QString>& bundleIdentifier, const QString& title, bool allowsUnknownBrowser)
{
    const std::optional<QString> identifier = bundleIdentifier ? std::optional(bundleIdentifier->toLower()) : std::nullopt;
    if (!allowsUnknownBrowser && (!identifier || !supportedBundleIdentifiers().contains(*identifier)))
        return false;

    const QString normalized = trimmedOfBoundaries(title.toLower());

    static const QStringList safariWords{QStringLiteral("private browsing"), QStringLiteral(u"无痕浏览"),
                                         QStringLiteral(u"隐私浏览"), QStringLiteral(u"隱私瀏覽")};
    static const QStringList generalWords{
        QStringLiteral("incognito"),      QStringLiteral("inprivate"),    QStringLiteral("private browsing"),
        QStringLiteral("private window"), QStringLiteral("private mode"), QStringLiteral(u"无痕"),
        QStringLiteral(u"无痕浏览"),      QStringLiteral(u"隐私浏览"),    QStringLiteral(u"隱私瀏覽"),
        QStringLiteral(u"无痕窗口"),      QStringLiteral(u"隐私窗口"),    QStringLiteral(u"隱私視窗"),
    };
    if (identifier) {
        if (*identifier == QLatin1String("com.brave.browser") && standsAtEnd(normalized, QStringLiteral("private")))
            return true;
        if (*identifier == QLatin1String("com.apple.safari")
            && std::any_of(safariWords.cbegin(), safariWords.cend(), [&](const QString& w) { return standsAtStart(normalized, w); }))
            return true;
        if (*identifier == QLatin1String("com.operasoftware.opera") && standsAtStart(normalized, QStringLiteral("private mode")))
            return true;
    }
    return std::any_of(generalWords.cbegin(), generalWords.cend(), [&](const QString& w) { return standsAtEnd(normalized, w); });
}

} // namespace quaymark::GenericBrowserWindowPrivacyPolicy

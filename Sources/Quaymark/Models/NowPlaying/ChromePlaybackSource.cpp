#include "Models/NowPlaying/ChromePlaybackSource.hpp"

namespace quaymark {

QString ChromePlaybackSource::id() const
{
    if (browserName == QLatin1String("Google Chrome"))
        return QStringLiteral("chrome-tab:%1:%2").arg(windowID, tabID);
    QString slug;
    bool pendingDash = false;
    for (const QChar c : browserName.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            if (pendingDash && !slug.isEmpty())
                slug += QLatin1Char('-');
            pendingDash = false;
            slug += c;
        } else {
            pendingDash = true;
        }
    }
    return QStringLiteral("browser-tab:%1:%2:%3").arg(slug, windowID, tabID);
}

} // namespace quaymark

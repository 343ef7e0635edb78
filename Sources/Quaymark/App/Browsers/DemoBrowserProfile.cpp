#include "App/Browsers/DemoBrowserProfile.hpp"

#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"
#include "Storage/BrowserProfileDatabaseWriter.hpp"
#include "Storage/ChromeFaviconDatabaseWriter.hpp"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QUrl>

namespace quaymark::DemoBrowserProfile {

namespace demo_browser_profile_detail {

constexpr int iconPixels = 32;
constexpr auto firefoxBundle = "org.mozilla.firefox";

bool writeChromiumProfile(const QDir& profile, const QList<GenericTabHistoryRecord>& pages)
{
    if (!QDir().mkpath(profile.path()))
        return false;
    auto history = BrowserProfileDatabaseWriter::create(profile.filePath(QStringLiteral("History")),
                                                        BrowserProfileDatabaseWriter::Layout::ChromiumHistory);
    auto favicons = ChromeFaviconDatabaseWriter::create(profile.filePath(QStringLiteral("Favicons")));
    if (!history || !favicons || !history->execute("begin"))
        return false;
    QHash<QString, qint64> iconByHost;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const GenericTabHistoryRecord& page = pages.at(i);
        if (!history->addVisit(page.title, page.url, static_cast<qint64>(pages.size() - i)))
            return false;
        const QUrl url(page.url);
        qint64 icon = iconByHost.value(url.host());
        if (icon == 0) {
            icon = iconByHost.size() + 1;
            iconByHost.insert(url.host(), icon);
            const QString iconURL = url.scheme() + QStringLiteral("://") + url.host() + QStringLiteral("/favicon.ico");
            if (!favicons->addIcon(icon, iconURL) || !favicons->addBitmap(icon, iconPixels, 0, iconFor(page.url)))
                return false;
        }
        if (!favicons->addMapping(page.url, icon))
            return false;
    }
    return history->execute("commit").has_value();
}

bool writeFirefoxProfile(const QDir& profile, const QList<GenericTabHistoryRecord>& pages)
{
    using Layout = BrowserProfileDatabaseWriter::Layout;
    if (!QDir().mkpath(profile.path()))
        return false;
    auto places = BrowserProfileDatabaseWriter::create(profile.filePath(QStringLiteral("places.sqlite")), Layout::FirefoxPlaces);
    auto favicons = BrowserProfileDatabaseWriter::create(profile.filePath(QStringLiteral("favicons.sqlite")), Layout::FirefoxFavicons);
    if (!places || !favicons || !places->execute("begin") || !favicons->execute("begin"))
        return false;
    QHash<QString, qint64> iconByHost;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const GenericTabHistoryRecord& page = pages.at(i);
        if (!places->addVisit(page.title, page.url, static_cast<qint64>(pages.size() - i)))
            return false;
        const QString host = QUrl(page.url).host();
        qint64 icon = iconByHost.value(host);
        if (icon == 0) {
            icon = iconByHost.size() + 1;
            iconByHost.insert(host, icon);
            if (!favicons->addIcon(icon, iconPixels, iconFor(page.url)))
                return false;
        }
        if (!favicons->addPage(i + 1, page.url) || !favicons->linkPageToIcon(i + 1, icon))
            return false;
    }
    return places->execute("commit").has_value() && favicons->execute("commit").has_value();
}

} // namespace demo_browser_profile_detail

std::optional<QStringList> simulatedTabURLs(const platform::Platform& platform)
{
    const auto* runner = dynamic_cast<const platform::SimulatedScriptRunner*>(platform.scriptRunner.get());
    if (!runner)
        return std::nullopt;
    const platform::SimulatedDesktop& desktop = runner->desktop();
    const auto guard = desktop.lock();
    QStringList urls;
    for (const auto& app : desktop.state().applications) {
        if (app.browserKind != platform::SimulatedBrowserKind::Chromium)
            continue;
        for (const auto& window : app.browserWindows) {
            // Private windows leave nothing on disk, not even a drawn icon of their addresses.
            if (window.mode == QLatin1String("incognito"))
                continue;
            for (const auto& tab : window.tabs) {
                if (!tab.url.isEmpty() && !urls.contains(tab.url))
                    urls << tab.url;
            }
        }
    }
    return urls;
}

QByteArray iconFor(const QString& url)
{
    using demo_browser_profile_detail::iconPixels;
    const QString host = QUrl(url).host();
    QString name = host;
    if (name.startsWith(QLatin1String("www.")))
        name = name.mid(4);
    const QChar letter = name.isEmpty() ? QLatin1Char('?') : name.front().toUpper();
    const QColor colour = QColor::fromHsv(static_cast<int>(qHash(host) % 360), 150, 200);

    QImage image(iconPixels, iconPixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(0, 0, iconPixels, iconPixels), 7, 7);
        QFont font;
        font.setBold(true);
        font.setPixelSize(20);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, iconPixels, iconPixels), Qt::AlignCenter, QString(letter));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool write(const QString& dataFolder, const QStringList& urls)
{
    QDir(dataFolder).removeRecursively();
    const QDir profile(QDir(dataFolder).filePath(QStringLiteral("Default")));
    if (!QDir().mkpath(profile.path()))
        return false;
    const QString partial = profile.filePath(QStringLiteral("Favicons.partial"));
    {
        auto writer = ChromeFaviconDatabaseWriter::create(partial);
        if (!writer)
            return false;
        // One icon per host, mapped from every address of that host.
        QHash<QString, qint64> iconByHost;
        for (const QString& url : urls) {
            const QString host = QUrl(url).host();
            qint64 icon = iconByHost.value(host);
            if (icon == 0) {
                icon = iconByHost.size() + 1;
                iconByHost.insert(host, icon);
                if (!writer->addBitmap(icon, demo_browser_profile_detail::iconPixels, 0, iconFor(url)))
                    return false;
            }
            if (!writer->addMapping(url, icon))
                return false;
        }
    }
    return QFile::rename(partial, profile.filePath(QStringLiteral("Favicons")));
}

std::optional<QList<Browser>> simulatedProfileBrowsers(const platform::Platform& platform)
{
    const auto* runner = dynamic_cast<const platform::SimulatedScriptRunner*>(platform.scriptRunner.get());
    if (!runner)
        return std::nullopt;
    const platform::SimulatedDesktop& desktop = runner->desktop();
    const auto guard = desktop.lock();
    QList<Browser> browsers;
    for (const auto& app : desktop.state().applications) {
        const auto kind = app.browserKind;
        if (kind == platform::SimulatedBrowserKind::None || kind == platform::SimulatedBrowserKind::Safari
            || app.info.bundleIdentifier.isEmpty() || app.info.name.trimmed().isEmpty())
            continue;
        Browser browser{app.info.name, app.info.bundleIdentifier, {}};
        QSet<QString> seen;
        for (const auto& window : app.browserWindows) {
            // Private windows leave nothing on disk: no history, no icon.
            if (window.mode == QLatin1String("incognito"))
                continue;
            for (const auto& tab : window.tabs) {
                if (tab.url.isEmpty() || seen.contains(tab.url))
                    continue;
                seen.insert(tab.url);
                browser.pages.append({tab.title, tab.url});
            }
        }
        browsers.append(std::move(browser));
    }
    return browsers;
}

QString dataFolderName(const QString& browserName)
{
    return browserName.trimmed().toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

bool writeHome(const QString& home, const QList<Browser>& browsers)
{
    using namespace demo_browser_profile_detail;
    const QString partial = home + QStringLiteral(".partial");
    QDir(partial).removeRecursively();
    const QDir root(partial);
    for (const Browser& browser : browsers) {
        const bool written = browser.bundleIdentifier == QLatin1String(firefoxBundle)
            ? writeFirefoxProfile(QDir(root.filePath(QStringLiteral(".mozilla/firefox/demo.default-release"))), browser.pages)
            : writeChromiumProfile(QDir(root.filePath(QStringLiteral(".config/%1/Default").arg(dataFolderName(browser.name)))),
                                   browser.pages);
        if (!written) {
            QDir(partial).removeRecursively();
            return false;
        }
    }
    if (!QDir().mkpath(partial))
        return false;
    QDir(home).removeRecursively();
    return QDir().rename(partial, home);
}

} // namespace quaymark::DemoBrowserProfile

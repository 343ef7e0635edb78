#include "App/DemoBrowserProfile.hpp"

#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedScriptRunner.hpp"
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

} // namespace quaymark::DemoBrowserProfile

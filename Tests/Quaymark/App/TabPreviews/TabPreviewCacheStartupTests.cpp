#include "App/TabPreviews/BrowserTabPreviewCacheSeam.hpp"
#include "Services/Browsers/Favicons/BrowserTabFaviconFileName.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/NotificationCenter.hpp"

#include <QBuffer>
#include <QCoroTask>
#include <QDir>
#include <QImage>
#include "Foundation/QuaymarkFolders.hpp"

namespace quaymark {
namespace {

class TabPreviewCacheStartup : public DemoDesktopStartup {};

QByteArray tabPreviewCacheStartupIcon(QRgb color)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(TabPreviewCacheStartup, TheStartedProgramKeepsOrdinaryFaviconsInItsCacheFolderAndPrivateOnesInMemory)
{
    loadDemoDesktop();
    // Without Full Disk Access no browser tab is read, so only this test's icons reach the cache.
    desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);
    startDelegate();
    ASSERT_NE(delegate->appState(), nullptr);
    const auto seam =
        std::dynamic_pointer_cast<BrowserTabPreviewCacheSeam>(delegate->appState()->seams().tabPreviews);
    ASSERT_NE(seam, nullptr);
    const QString folder = QuaymarkFolders::fromEnvironment().tabPreviewsFolder() + QStringLiteral("/Favicons");
    EXPECT_EQ(seam->cache()->faviconDirectory(), folder);

    QStringList announced;
    QObject context;
    NotificationCenter::shared().observe(QStringLiteral("Quaymark.browserFaviconsDidChange"), &context,
                                         [&](const Notification& n) {
                                             announced.append(n.userInfo.value(QStringLiteral("bundleIdentifier")).toString());
                                         });

    const BrowserTabFaviconKey ordinary{QStringLiteral("com.google.Chrome"), QStringLiteral("https://news.example/a"), false};
    const BrowserTabFaviconKey secret{QStringLiteral("com.google.Chrome"), QStringLiteral("https://bank.example/"), true};
    const QByteArray icon = tabPreviewCacheStartupIcon(qRgb(10, 20, 30));
    QCoro::waitFor(seam->storeFavicon(icon, ordinary, BrowserTabFaviconSource::network, QStringLiteral("News")));
    QCoro::waitFor(seam->storeFavicon(icon, secret, BrowserTabFaviconSource::network, QStringLiteral("Bank")));
    const QHash<BrowserTabFaviconKey, QByteArray> found =
        QCoro::waitFor(seam->favicons(QList<BrowserTabFaviconKey>{ordinary, secret}));
    EXPECT_EQ(found.value(ordinary), icon);
    EXPECT_EQ(found.value(secret), icon);

    const QString ordinaryBase =
        browserTabFaviconDiskBaseName(BrowserTabPreviewCache::faviconIdentity(ordinary));
    const QStringList written = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(written.size(), 2);
    for (const QString& name : written)
        EXPECT_TRUE(name.startsWith(ordinaryBase)) << qPrintable(name);

    QCoreApplication::processEvents();
    EXPECT_EQ(announced, QStringList({QStringLiteral("com.google.Chrome"), QStringLiteral("com.google.Chrome")}));
}

} // namespace
} // namespace quaymark

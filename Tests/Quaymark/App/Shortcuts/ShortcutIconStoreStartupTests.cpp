// The started program on the demo desktop has one shortcut icon store: the shared one, over the
// configuration's icon folder. Its look-ups load the demo applications' icons (a simulated bundle
// and a desktop entry with its theme icon) and a web shortcut's glyph off the main thread; the
// start-up migration moved a picked icon into its own place and kept the stored default icon; an
// import lands in the folder and shows at the next look-up.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Freedesktop/Applications/FreedesktopApplicationIcons.hpp"
#include "Services/Shortcuts/ShortcutIconStore.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

using namespace quaymark;

namespace shortcut_icon_store_startup_test {

const QUuid kPickedID{QStringLiteral("5A1B2C3D-0000-4000-8000-0000000000B1")};

class ShortcutIconStoreStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        outside = dir.filePath("Downloads/picked.png");
        QDir().mkpath(QFileInfo(outside).path());
        ASSERT_TRUE(picture(Qt::red).save(outside));
        prepareDelegate = [this](AppDelegate&) {
            // A web shortcut with its page icon stored as the default and a picked icon kept outside.
            const QString folder = configuration->iconsFolder();
            QDir().mkpath(folder);
            storedDefault = folder + "/" + kPickedID.toString(QUuid::WithoutBraces).toUpper() + "-default.png";
            ASSERT_TRUE(picture(Qt::blue).save(storedDefault));
            configuration->updateConfiguration([this](QuaymarkConfiguration& c) {
                ShortcutItem web;
                web.id = kPickedID;
                web.title = "Docs";
                web.value = "https://docs.example";
                web.iconImagePath = outside;
                web.defaultIconImagePath = storedDefault;
                c.appSettings.shortcuts.append(web);
            });
        };
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        store = delegate->shortcutIconStore();
        ASSERT_NE(store, nullptr);
    }
    static QImage picture(QColor colour)
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }
    ShortcutItem shortcut(const QString& value) const
    {
        ShortcutItem item;
        item.id = QUuid::createUuid();
        item.title = "Item";
        item.value = value;
        return item;
    }
    // Asks until the store knows the answer, running the event loop meanwhile.
    ShortcutIconStore::Lookup settled(const ShortcutItem& item)
    {
        QSignalSpy loaded(store, &ShortcutIconStore::imagesLoaded);
        ShortcutIconStore::Lookup answer = store->lookUpConfiguredImage(item);
        for (int turn = 0; turn < 100 && !answer.known; ++turn) {
            loaded.wait(200);
            answer = store->lookUpConfiguredImage(item);
        }
        return answer;
    }

    QString outside;
    QString storedDefault;
    ShortcutIconStore* store = nullptr;
};

TEST_F(ShortcutIconStoreStartup, TheProgramsOneStoreLoadsTheDemoShortcutsIcons)
{
    EXPECT_EQ(ShortcutIconStore::shared(), store);
    EXPECT_EQ(store->iconDirectory(), configuration->iconsFolder());

    const QImage placeholder = platform::FreedesktopApplicationIcons::placeholderIcon(512);
    const QString entry = QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/applications/com.apple.Safari.desktop");
    for (const QString& value : {QStringLiteral("/Applications/Safari.app"), entry}) {
        const ShortcutIconStore::Lookup answer = settled(shortcut(value));
        ASSERT_TRUE(answer.known && answer.image) << qPrintable(value);
        EXPECT_EQ(answer.image->deviceIndependentSize(), QSizeF(128, 128)) << qPrintable(value);
        // The demo icons are no grey placeholder: they have colour at their centre.
        const QColor centre = answer.image->pixelColor(answer.image->width() / 2, answer.image->height() / 2);
        EXPECT_GT(centre.alpha(), 0) << qPrintable(value);
        EXPECT_NE(centre, placeholder.pixelColor(256, 256)) << qPrintable(value);
    }
    const ShortcutIconStore::Lookup web = settled(shortcut("https://example.com"));
    ASSERT_TRUE(web.known && web.image);
    EXPECT_EQ(*web.image, *QuaymarkIcons::image("globe", ShortcutIconImages::kGlyphPoints));
}

TEST_F(ShortcutIconStoreStartup, StartUpMovedThePickedIconInAndKeptTheDefault)
{
    const QList<ShortcutItem> shortcuts = delegate->appState()->settings().shortcuts;
    const auto web = std::find_if(shortcuts.begin(), shortcuts.end(), [](const ShortcutItem& s) { return s.id == kPickedID; });
    ASSERT_NE(web, shortcuts.end());
    ASSERT_TRUE(web->iconImagePath);
    EXPECT_EQ(QFileInfo(*web->iconImagePath).fileName(), kPickedID.toString(QUuid::WithoutBraces).toUpper() + "-custom.png");
    EXPECT_EQ(web->defaultIconImagePath, storedDefault);
    EXPECT_TRUE(QFile::exists(storedDefault)) << "the default icon the shortcut names is kept";

    // The picked icon shows; picking another replaces it in the folder and in the store.
    ShortcutIconStore::Lookup shown = settled(*web);
    ASSERT_TRUE(shown.known && shown.image);
    EXPECT_EQ(shown.image->pixelColor(8, 8), QColor(Qt::red));
    const QString another = dir.filePath("Downloads/another.png");
    ASSERT_TRUE(picture(Qt::green).save(another));
    EXPECT_EQ(store->importIconIfNeeded(another, kPickedID, true), *web->iconImagePath);
    shown = settled(*web);
    ASSERT_TRUE(shown.known && shown.image);
    EXPECT_EQ(shown.image->pixelColor(8, 8), QColor(Qt::green));
    EXPECT_TRUE(QFile::exists(storedDefault));
}

} // namespace shortcut_icon_store_startup_test

#include "Support/Apps/MenuBarIconResolver.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

RunningAppInfo iconApp(const QString& name, const std::optional<QString>& bundleIdentifier = std::nullopt,
                   const std::optional<QString>& bundlePath = std::nullopt)
{
    RunningAppInfo info;
    info.name = name;
    info.bundleIdentifier = bundleIdentifier;
    if (bundlePath)
        info.bundleURL = QUrl::fromLocalFile(*bundlePath);
    return info;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A PNG: opaque everywhere, or a ring with a transparent centre.
void writeImage(const QString& path, QColor colour, bool transparentCentre, int size = 32)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    if (transparentCentre) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(QRect(size / 4, size / 4, size / 2, size / 2), Qt::transparent);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(image.save(path));
}

const QByteArray kSquare = R"(<rect x="4" y="4" width="16" height="16" fill="#000"/>)";

// A resource folder of its own: the real alias tables, a small icon set and the Lark picture.
class MenuBarIconResolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile tables(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/MenuBar/MenuBarIconTables.json"));
        ASSERT_TRUE(tables.open(QIODevice::ReadOnly));
        writeFile(resources.filePath("MenuBar/MenuBarIconTables.json"), tables.readAll());
        writeIconSet({"slack", "wechat", "microsoftedge", "televue", "notion"});
        writeFile(resources.filePath("Iconify/icon-park/lark.svg"),
                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><circle cx="12" cy="12" r="8"/></svg>)");
    }

    void writeIconSet(const QStringList& keys, const QByteArray& extra = {})
    {
        QJsonObject icons;
        for (const QString& key : keys)
            icons.insert(key, QJsonObject{{"body", QString::fromUtf8(kSquare)}});
        QByteArray json = QJsonDocument(QJsonObject{{"prefix", "test"}, {"icons", icons}}).toJson();
        if (!extra.isEmpty())
            json = extra;
        writeFile(resources.filePath("Iconify/brand-icons/icons.json"), json);
    }

    QString bundle(const QString& name) const { return apps.filePath(name + ".app"); }

    QTemporaryDir resources;
    QTemporaryDir apps;
};

TEST(MenuBarIconRules, NameCandidates)
{
    struct Case {
        QString name;
        QStringList candidates;
    };
    const QList<Case> cases{
        {"Microsoft Edge", {"microsoftedge"}},
        {"Télé-Vue", {"televue"}},
        {"ＷｅＣｈａｔ", {"wechat"}}, // full-width letters
        {"企业微信", {"企业微信"}},
        {"iTerm 2_beta", {"iterm2beta"}},
        {"  --  ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarIconResolver::nameCandidates(c.name), c.candidates) << c.name.toStdString();
}

TEST(MenuBarIconRules, TemplateScores)
{
    struct Case {
        QString name;
        int score;
    };
    const QList<Case> cases{
        {"icon", 4},                     // qualifies through its folder only
        {"menubaricon", 11 - 60},
        {"menu-bar", 8 - 60},
        {"statusbar", 9 - 40},
        {"tray", 4 - 40},
        {"menubar-tray@2x", 15 - 60 - 40 - 5},
        {"menubar@2x", 10 - 60 - 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarIconResolver::templateScore(c.name), c.score) << c.name.toStdString();
}

TEST(MenuBarIconRules, TheDoubleResolutionTwinWinsAndAFolderAloneQualifies)
{
    QTemporaryDir folder;
    writeImage(folder.filePath("menubar.png"), Qt::black, true);
    writeImage(folder.filePath("menubar@2x.png"), Qt::black, true);
    writeImage(folder.filePath("AppIcon.png"), Qt::black, false);
    EXPECT_EQ(MenuBarIconResolver::templateImagePath(folder.path()), folder.filePath("menubar@2x.png"));

    QTemporaryDir other;
    writeImage(other.filePath("Images/StatusBar/icon.png"), Qt::black, true);
    writeImage(other.filePath("Images/logo.png"), Qt::black, true);
    writeImage(other.filePath(".hidden/tray.png"), Qt::black, true);
    writeImage(other.filePath("Plugin.bundle/tray.png"), Qt::black, true);
    writeFile(other.filePath("notes/tray.txt"), "not an image");
    EXPECT_EQ(MenuBarIconResolver::templateImagePath(other.path()), other.filePath("Images/StatusBar/icon.png"));

    QTemporaryDir none;
    writeImage(none.filePath("logo.png"), Qt::black, true);
    EXPECT_EQ(MenuBarIconResolver::templateImagePath(none.path()), std::nullopt);
    EXPECT_EQ(MenuBarIconResolver::templateImagePath(none.filePath("missing")), std::nullopt);
}

TEST(MenuBarIconRules, TransparencyInTheCentreMakesATemplate)
{
    QImage ring(40, 40, QImage::Format_ARGB32);
    ring.fill(Qt::black);
    for (int y = 18; y < 22; ++y)
        for (int x = 18; x < 22; ++x)
            ring.setPixel(x, y, qRgba(0, 0, 0, 0));
    EXPECT_TRUE(MenuBarIconResolver::hasTemplateTransparency(ring));
    QImage solid(40, 40, QImage::Format_ARGB32);
    solid.fill(Qt::red);
    EXPECT_FALSE(MenuBarIconResolver::hasTemplateTransparency(solid));
    QImage small(8, 8, QImage::Format_ARGB32); // steps of one pixel below 20 pixels
    small.fill(Qt::red);
    small.setPixel(3, 4, qRgba(0, 0, 0, 10));
    EXPECT_TRUE(MenuBarIconResolver::hasTemplateTransparency(small));
    EXPECT_FALSE(MenuBarIconResolver::hasTemplateTransparency(QImage()));
}

TEST(MenuBarIconRules, GreyCopiesKeepAlphaAndStayWithinSixtyFourPixels)
{
    QImage image(256, 128, QImage::Format_ARGB32);
    image.fill(qRgba(255, 0, 0, 128));
    const auto grey = MenuBarIconResolver::grayscaleImage(MenuBarIcon{image, QSizeF(16, 8), false});
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->image.size(), QSize(64, 32));
    EXPECT_EQ(grey->pointSize, QSizeF(16, 8));
    EXPECT_FALSE(grey->isTemplate);
    const QColor pixel = grey->image.pixelColor(10, 10);
    EXPECT_EQ(pixel.red(), pixel.green());
    EXPECT_EQ(pixel.green(), pixel.blue());
    EXPECT_NEAR(pixel.alpha(), 128, 1);
    EXPECT_FALSE(MenuBarIconResolver::grayscaleImage(MenuBarIcon{}));
}

TEST(MenuBarIconRules, IconSetDocumentsTakeEntryThenSetThenDefaultSizes)
{
    EXPECT_EQ(MenuBarIconResolver::iconSetDocument("<g/>", std::nullopt, std::nullopt, std::nullopt, std::nullopt),
              QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
                         "\n<g/>\n</svg>"));
    EXPECT_TRUE(MenuBarIconResolver::iconSetDocument("", std::nullopt, 20, 32, 16).contains(R"(width="32" height="20" viewBox="0 0 32 20")"));
    const auto rendered = MenuBarIconResolver::svgImage(
        MenuBarIconResolver::iconSetDocument(QString::fromUtf8(kSquare), std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->pointSize, QSizeF(24, 24));
}

TEST_F(MenuBarIconResolverTest, IconSetKeysByBundleIdentifierAndName)
{
    MenuBarIconResolver resolver(resources.path());
    struct Case {
        const char* what;
        RunningAppInfo app;
        std::optional<QString> key;
    };
    const QList<Case> cases{
        {"bundle alias, any letter case", iconApp("Whatever", "COM.TinySpeck.SlackMacGap"), "slack"},
        {"name alias wecom", iconApp("WeCom", "com.example.unknown"), "wechat"},
        {"Chinese name alias", iconApp("企业微信"), "wechat"},
        {"normalised name alias", iconApp("Microsoft Edge"), "microsoftedge"},
        {"a candidate that is itself a key", iconApp("Télé-Vue"), "televue"},
        {"alias whose key the set lacks", iconApp("Spotify", "com.spotify.client"), std::nullopt},
        {"bundle alias missing from the set falls to the name", iconApp("Notion", "com.figma.Desktop"), "notion"},
        {"nothing", iconApp("Nothing At All"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolver.iconKey(c.app), c.key) << c.what;
}

TEST_F(MenuBarIconResolverTest, SourcesInOrderOfPreference)
{
    // Lark: the fixed picture, whatever the bundle holds.
    writeImage(bundle("Lark") + "/Contents/Resources/tray.png", Qt::black, true);
    // Dived: its named template in the bundle beats the icon set's "openai".
    writeImage(bundle("Dived") + "/Contents/Resources/divedTemplate.png", Qt::black, true);
    // A bundle with a menu-bar image and no table entry; a Linux-style folder without Contents.
    writeImage(bundle("Foo") + "/Contents/Resources/icons/menubarTemplate.png", Qt::black, true);
    writeImage(apps.filePath("opt-bar/share/tray/bar.png"), Qt::black, true);

    MenuBarIconResolver resolver(resources.path());
    const auto lark = resolver.icon(iconApp("Lark", "com.larksuite.lark", bundle("Lark")));
    ASSERT_TRUE(lark);
    EXPECT_TRUE(lark->isTemplate);
    EXPECT_EQ(lark->pointSize, QSizeF(24, 24)) << "the SVG, not the 32-pixel PNG";
    EXPECT_TRUE(resolver.icon(iconApp("飞书")) && resolver.icon(iconApp("飞书"))->isTemplate);

    const auto dived = resolver.icon(iconApp("Dived", "com.openai.dived", bundle("Dived")));
    ASSERT_TRUE(dived);
    EXPECT_TRUE(dived->isTemplate);
    EXPECT_EQ(dived->image.size(), QSize(32, 32));

    const auto slack = resolver.icon(iconApp("Slack", "com.tinyspeck.slackmacgap", bundle("Slack")));
    ASSERT_TRUE(slack);
    EXPECT_TRUE(slack->isTemplate);

    const auto foo = resolver.icon(iconApp("Foo", "com.example.foo", bundle("Foo")));
    ASSERT_TRUE(foo);
    EXPECT_TRUE(foo->isTemplate);
    const auto bar = resolver.icon(iconApp("Bar", "com.example.bar", apps.filePath("opt-bar")));
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isTemplate);
}

TEST_F(MenuBarIconResolverTest, FallsBackToTheOwnIconInGreyThenToTheAppSymbol)
{
    MenuBarIconResolver resolver(resources.path());
    RunningAppInfo coloured = iconApp("Colourful");
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    coloured.icon = QIcon(QPixmap::fromImage(red));
    const auto grey = resolver.icon(coloured);
    ASSERT_TRUE(grey);
    EXPECT_FALSE(grey->isTemplate);
    const QColor pixel = grey->image.pixelColor(5, 5);
    EXPECT_EQ(pixel.red(), pixel.green());
    EXPECT_LE(grey->image.width(), 64);

    const auto symbol = resolver.icon(iconApp("Bare"));
    if (symbol) { // the line icons are present in a bootstrapped build
        EXPECT_TRUE(symbol->isTemplate);
    }
}

TEST_F(MenuBarIconResolverTest, EachApplicationIsResolvedOnce)
{
    MenuBarIconResolver resolver(resources.path());
    RunningAppInfo info = iconApp("Colourful", "com.example.colourful");
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    info.icon = QIcon(QPixmap::fromImage(red));
    const auto first = resolver.icon(info);
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    info.icon = QIcon(QPixmap::fromImage(blue));
    EXPECT_EQ(resolver.icon(info).get(), first.get()) << "the same object, though the icon changed";

    // The cache is keyed by bundle: another record of the same bundle gets the same icon.
    RunningAppInfo renamed = info;
    renamed.name = QStringLiteral("Renamed");
    EXPECT_EQ(resolver.icon(renamed).get(), first.get());
}

TEST_F(MenuBarIconResolverTest, AnUndecodableIconSetIsGivenUpForGood)
{
    writeIconSet({}, R"({"icons": {"slack": {"width": 24}}})"); // an entry without its body
    MenuBarIconResolver resolver(resources.path());
    EXPECT_EQ(resolver.iconKey(iconApp("Slack", "com.tinyspeck.slackmacgap")), std::nullopt);
    writeIconSet({"slack"});
    EXPECT_EQ(resolver.iconKey(iconApp("Slack", "com.tinyspeck.slackmacgap")), std::nullopt) << "not tried again";
    MenuBarIconResolver fresh(resources.path());
    EXPECT_EQ(fresh.iconKey(iconApp("Slack", "com.tinyspeck.slackmacgap")), "slack");
}

TEST(MenuBarIconResources, TheShippedSetCoversEveryAliasAndTheLarkPictureLoads)
{
    MenuBarIconResolver resolver(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR));
    const auto& tables = resolver.tables();
    EXPECT_EQ(tables.bundleAliases.size(), 92);
    EXPECT_EQ(tables.nameAliases.size(), 70);
    for (auto it = tables.bundleAliases.cbegin(); it != tables.bundleAliases.cend(); ++it)
        EXPECT_TRUE(resolver.hasIconSetEntry(it.value())) << it.key().toStdString();
    for (auto it = tables.nameAliases.cbegin(); it != tables.nameAliases.cend(); ++it)
        EXPECT_TRUE(resolver.hasIconSetEntry(it.value())) << it.key().toStdString();
    const auto slack = resolver.icon(iconApp("Slack", "com.tinyspeck.slackmacgap"));
    ASSERT_TRUE(slack);
    EXPECT_TRUE(slack->isTemplate);
    EXPECT_TRUE(MenuBarIconResolver::hasTemplateTransparency(slack->image));
    const auto lark = resolver.icon(iconApp("Feishu"));
    ASSERT_TRUE(lark);
    EXPECT_TRUE(lark->isTemplate);
}

} // namespace

#include "Models/Browsers/BrowserCapabilityCatalog.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

QString plistWithSchemes(const QStringList& schemes)
{
    QString array;
    for (const QString& scheme : schemes)
        array += QStringLiteral("<string>%1</string>").arg(scheme);
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>org.example.browser</string>
  <key>CFBundleURLTypes</key><array>
    <dict><key>CFBundleURLName</key><string>Web</string><key>CFBundleURLSchemes</key><array>%1</array></dict>
  </array>
</dict></plist>)")
        .arg(array);
}

void writeFile(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Builds an application bundle inside a temporary folder.
struct BundleBuilder {
    QTemporaryDir root;

    QString make(const QString& name, const QStringList& schemes, const QString& framework,
                 bool versioned = false)
    {
        const QString bundle = root.filePath(name + QStringLiteral(".app"));
        writeFile(bundle + QStringLiteral("/Contents/Info.plist"), plistWithSchemes(schemes).toUtf8());
        if (!framework.isEmpty()) {
            const QString resources = bundle + QStringLiteral("/Contents/Frameworks/") + framework
                + (versioned ? QStringLiteral("/Versions/120.0/Resources/") : QStringLiteral("/Resources/"));
            writeFile(resources + QStringLiteral("chrome_100_percent.pak"));
            writeFile(resources + QStringLiteral("icudtl.dat"));
        }
        return bundle;
    }
};

TEST(VerticalRunningAppPolicy, AllowsAssistantsAndKnownBrowsers)
{
    struct Case {
        std::optional<QString> bundleIdentifier;
        bool allowed;
    };
    const std::vector<Case> cases{
        {QStringLiteral("  COM.OPENAI.DIVED "), true},
        {QStringLiteral("com.openai.chat"), true},
        {QStringLiteral("com.anthropic.claudefordesktop"), true},
        {QStringLiteral("org.mozilla.firefox"), true},
        {QStringLiteral("com.apple.TextEdit"), false},
        {std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VerticalRunningAppPolicy::allows(c.bundleIdentifier, std::nullopt), c.allowed)
            << c.bundleIdentifier.value_or("(none)").toStdString();
}

TEST(VerticalRunningAppPolicy, ChromiumBundlesAreAllowedOnlyAfterPrewarming)
{
    BundleBuilder bundles;
    const QUrl browser = QUrl::fromLocalFile(bundles.make("Kite", {"http", "HTTPS"}, "Kite Framework.framework"));
    const auto id = std::optional<QString>(QStringLiteral("org.example.kite"));

    EXPECT_FALSE(VerticalRunningAppPolicy::allows(id, browser));
    EXPECT_FALSE(VerticalRunningAppPolicy::browserTabMoveCapability(id, browser));
    // The same bundle named twice is examined once; later calls find it known.
    EXPECT_TRUE(VerticalRunningAppPolicy::prewarmChromiumBrowserCache({browser, browser}));
    EXPECT_FALSE(VerticalRunningAppPolicy::prewarmChromiumBrowserCache({browser}));
    EXPECT_TRUE(VerticalRunningAppPolicy::allows(id, browser));
    // A path written with "." and a trailing slash names the same bundle.
    const QUrl sameBundle = QUrl::fromLocalFile(bundles.root.path() + QStringLiteral("/./Kite.app/"));
    EXPECT_TRUE(VerticalRunningAppPolicy::allows(std::nullopt, sameBundle));
    EXPECT_EQ(VerticalRunningAppPolicy::browserTabMoveCapability(id, browser), BrowserTabMoveCapability::chromium);
}

TEST(VerticalRunningAppPolicy, BundleTestsRejectElectronAndIncompleteSchemes)
{
    BundleBuilder bundles;
    struct Case {
        const char* name;
        QString bundle;
        bool isChromium;
    };
    const std::vector<Case> cases{
        {"versioned framework", bundles.make("Versioned", {"http", "https"}, "Core.framework", true), true},
        {"electron", bundles.make("Chatty", {"http", "https"}, "electron framework.framework"), false},
        {"https only", bundles.make("Secure", {"https"}, "Core.framework"), false},
        {"no frameworks", bundles.make("Plain", {"http", "https"}, ""), false},
        {"not a framework", bundles.make("Odd", {"http", "https"}, "Core.bundle"), false},
        {"missing bundle", bundles.root.filePath("Missing.app"), false},
    };
    for (const auto& c : cases) {
        const bool result = VerticalRunningAppPolicy::declaresWebSchemes(c.bundle)
            && VerticalRunningAppPolicy::containsChromiumRuntime(c.bundle);
        EXPECT_EQ(result, c.isChromium) << c.name;
    }
    // Every answer is cached, the negative ones too.
    const QUrl electron = QUrl::fromLocalFile(cases[1].bundle);
    EXPECT_FALSE(VerticalRunningAppPolicy::prewarmChromiumBrowserCache({electron}));
    EXPECT_EQ(VerticalRunningAppPolicy::chromiumBrowserCache().result(cases[1].bundle), false);
}

TEST(VerticalRunningAppPolicy, MoveCapabilityFollowsTheCatalogueFirst)
{
    BundleBuilder bundles;
    const QUrl chromiumBundle = QUrl::fromLocalFile(bundles.make("Any", {"http", "https"}, "Core.framework"));
    ASSERT_TRUE(VerticalRunningAppPolicy::prewarmChromiumBrowserCache({chromiumBundle}));

    struct Case {
        QString bundleIdentifier;
        std::optional<QUrl> url;
        std::optional<BrowserTabMoveCapability> capability;
    };
    const std::vector<Case> cases{
        {"com.apple.Safari", chromiumBundle, BrowserTabMoveCapability::safari},
        {"company.thebrowser.Browser", chromiumBundle, BrowserTabMoveCapability::chromium},
        {"company.thebrowser.Browser", std::nullopt, std::nullopt},
        {"org.mozilla.firefox", chromiumBundle, std::nullopt}, // its row does not detect Chromium
        {"com.brave.Browser", std::nullopt, BrowserTabMoveCapability::chromium},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VerticalRunningAppPolicy::browserTabMoveCapability(c.bundleIdentifier, c.url), c.capability)
            << c.bundleIdentifier.toStdString();
}

} // namespace

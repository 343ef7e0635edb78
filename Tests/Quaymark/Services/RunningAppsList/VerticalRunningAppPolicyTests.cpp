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

namespace {

// A desktop entry running a program in its own folder, with or without a browser's runtime
// files beside it, reached through a link in a "bin" folder as packages install them.
struct EntryBuilder {
    QTemporaryDir root;

    QString make(const QString& name, const QString& mimeTypes, bool runtime, bool electron = false, bool linked = true)
    {
        const QString folder = root.filePath(QStringLiteral("opt/") + name);
        const QString program = folder + QStringLiteral("/") + name;
        writeFile(program, "#!/bin/sh\n");
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        if (runtime) {
            writeFile(folder + QStringLiteral("/chrome_100_percent.pak"));
            writeFile(folder + QStringLiteral("/icudtl.dat"));
        }
        if (electron)
            writeFile(folder + QStringLiteral("/resources/app.asar"));
        QString exec = program;
        if (linked) {
            QDir().mkpath(root.filePath(QStringLiteral("bin")));
            exec = root.filePath(QStringLiteral("bin/") + name);
            QFile::link(program, exec);
        }
        const QString entry = root.filePath(QStringLiteral("applications/") + name + QStringLiteral(".desktop"));
        writeFile(entry, QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %U\nMimeType=%3\n")
                             .arg(name, exec, mimeTypes)
                             .toUtf8());
        return entry;
    }
};

} // namespace

// On the user's own desktop an application is its desktop entry: a browser says it opens web
// addresses, and its program's folder holds the Chromium runtime.
TEST(VerticalRunningAppPolicy, DesktopEntriesAreExaminedByWhatTheyOpenAndTheirProgramsFolder)
{
    EntryBuilder entries;
    const QString web = QStringLiteral("text/html;x-scheme-handler/http;x-scheme-handler/https;");
    struct Case {
        const char* name;
        QString entry;
        bool isChromium;
    };
    const std::vector<Case> cases{
        {"browser through a link", entries.make("kite", web, true), true},
        {"browser by its own path", entries.make("gull", web, true, false, false), true},
        {"electron application", entries.make("chatty", web, true, true), false},
        {"https only", entries.make("secure", QStringLiteral("x-scheme-handler/https;"), true), false},
        {"no runtime", entries.make("plain", web, false), false},
        {"missing entry", entries.root.filePath(QStringLiteral("applications/missing.desktop")), false},
    };
    for (const auto& c : cases) {
        const bool result = VerticalRunningAppPolicy::declaresWebSchemes(c.entry)
            && VerticalRunningAppPolicy::containsChromiumRuntime(c.entry);
        EXPECT_EQ(result, c.isChromium) << c.name;
    }
    const QUrl kite = QUrl::fromLocalFile(cases[0].entry);
    EXPECT_TRUE(VerticalRunningAppPolicy::prewarmChromiumBrowserCache({kite}));
    EXPECT_TRUE(VerticalRunningAppPolicy::allows(std::nullopt, kite));
}

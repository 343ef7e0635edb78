#include "Quaymark/Services/EventLoopWait.hpp"

#include "Services/Browsers/Chromium/ChromeTabExternalBrowserOpener.hpp"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

void writeBrowserEntry(const QString& folder, const QString& file, const QString& body)
{
    QDir().mkpath(folder);
    QFile out(folder + QLatin1Char('/') + file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(body.toUtf8());
}

QString browserEntry(const QString& name, const QString& exec = QStringLiteral("browser %u"))
{
    QString body = QStringLiteral("[Desktop Entry]\nType=Application\n");
    if (!name.isEmpty())
        body += QStringLiteral("Name=") + name + QLatin1Char('\n');
    body += QStringLiteral("Exec=") + exec + QStringLiteral("\nIcon=web-browser\nMimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n");
    return body;
}

struct Launch {
    QString program;
    QStringList arguments;
};

class ExternalBrowsersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_home = m_folder.filePath(QStringLiteral("home/applications"));
        m_system = m_folder.filePath(QStringLiteral("system/applications"));
        writeBrowserEntry(m_home, QStringLiteral("firefox.desktop"), browserEntry(QStringLiteral("Firefox"), QStringLiteral("firefox %u")));
        writeBrowserEntry(m_home, QStringLiteral("browser-10.desktop"), browserEntry(QStringLiteral("Browser 10"), QStringLiteral("b10 --new %U")));
        writeBrowserEntry(m_home, QStringLiteral("browser-2.desktop"), browserEntry(QStringLiteral("browser 2")));
        writeBrowserEntry(m_home, QStringLiteral("com.google.Chrome.desktop"), browserEntry(QStringLiteral("Google Chrome")));
        writeBrowserEntry(m_home, QStringLiteral("google-chrome.desktop"), browserEntry(QStringLiteral("Google Chrome")));
        writeBrowserEntry(m_home, QStringLiteral("notes.desktop"), browserEntry(QStringLiteral("Ever-Note")));
        writeBrowserEntry(m_home, QStringLiteral("com.yinxiang.Mac.desktop"), browserEntry(QStringLiteral("Yinxiang")));
        writeBrowserEntry(m_home, QStringLiteral("com.example.Quaymark.desktop"), browserEntry(QStringLiteral("Quaymark")));
        writeBrowserEntry(m_home, QStringLiteral("unnamed.desktop"), browserEntry(QString()));
        writeBrowserEntry(m_home, QStringLiteral("mail.desktop"),
                   QStringLiteral("[Desktop Entry]\nType=Application\nName=Mail\nExec=mail %u\nMimeType=x-scheme-handler/mailto;\n"));
        writeBrowserEntry(m_home, QStringLiteral("gone.desktop"), browserEntry(QStringLiteral("Gone")) + QStringLiteral("Hidden=true\n"));
        // A second folder: an id seen before is hidden, a link to a listed entry is listed once.
        writeBrowserEntry(m_system, QStringLiteral("firefox.desktop"), browserEntry(QStringLiteral("Shadowed")));
        writeBrowserEntry(m_system, QStringLiteral("zed.desktop"), browserEntry(QStringLiteral("Zed")));
        ASSERT_TRUE(QFile::link(m_home + QStringLiteral("/firefox.desktop"), m_system + QStringLiteral("/firefox-link.desktop")));
    }

    ChromeTabExternalBrowserOpener opener(bool launchSucceeds = true)
    {
        ChromeTabExternalBrowserOpener::Environment environment;
        environment.applicationRoots = {m_home, m_system};
        environment.ownBundleIdentifier = QStringLiteral("com.example.Quaymark");
        environment.launcher = [this, launchSucceeds](const QString& program, const QStringList& arguments) {
            m_launches.push_back({program, arguments});
            return launchSucceeds;
        };
        return ChromeTabExternalBrowserOpener(environment);
    }

    static QStringList names(const QList<ChromeTabExternalBrowserInfo>& browsers)
    {
        QStringList out;
        for (const auto& browser : browsers)
            out.append(browser.name);
        return out;
    }

    QTemporaryDir m_folder;
    QString m_home;
    QString m_system;
    std::vector<Launch> m_launches;
};

} // namespace

TEST_F(ExternalBrowsersTest, ListsOtherWebBrowsersOnceInNaturalOrder)
{
    const auto browsers = opener().browsers(QUrl(QStringLiteral("https://example.com/")), QStringLiteral("com.google.Chrome"));
    EXPECT_EQ(names(browsers), (QStringList{QStringLiteral("browser 2"), QStringLiteral("Browser 10"), QStringLiteral("Firefox"),
                                           QStringLiteral("unnamed"), QStringLiteral("Zed")}));
    // The link resolves to the entry it names.
    const auto firefox = std::find_if(browsers.begin(), browsers.end(), [](const auto& b) { return b.name == QStringLiteral("Firefox"); });
    ASSERT_NE(firefox, browsers.end());
    EXPECT_EQ(firefox->appURL, QUrl::fromLocalFile(QFileInfo(m_home + QStringLiteral("/firefox.desktop")).canonicalFilePath()));
}

TEST_F(ExternalBrowsersTest, ExcludesTheTabsOwnBrowser)
{
    struct Case {
        std::optional<QString> excluded;
        QStringList absent;
        QStringList present;
    };
    const Case cases[] = {
        {QStringLiteral("firefox"), {QStringLiteral("Firefox")}, {QStringLiteral("Google Chrome"), QStringLiteral("Zed")}},
        {QStringLiteral("FIREFOX"), {QStringLiteral("Firefox")}, {QStringLiteral("Zed")}},
        {QStringLiteral("com.google.Chrome"), {QStringLiteral("Google Chrome")}, {QStringLiteral("Firefox")}},
        {std::nullopt, {QStringLiteral("Quaymark"), QStringLiteral("Ever-Note"), QStringLiteral("Yinxiang")},
         {QStringLiteral("Google Chrome"), QStringLiteral("Firefox")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.excluded.value_or(QStringLiteral("<none>")).toStdString());
        const QStringList listed = names(opener().browsers(QUrl(QStringLiteral("https://example.com/")), c.excluded));
        for (const QString& name : c.absent)
            EXPECT_FALSE(listed.contains(name)) << name.toStdString();
        for (const QString& name : c.present)
            EXPECT_TRUE(listed.contains(name)) << name.toStdString();
        EXPECT_FALSE(listed.contains(QStringLiteral("Mail")));
        EXPECT_FALSE(listed.contains(QStringLiteral("Gone")));
        EXPECT_FALSE(listed.contains(QStringLiteral("Shadowed")));
    }
}

TEST(ChromeTabExternalBrowserOpener, WebURLTakesOnlyHttpAndHttps)
{
    struct Case {
        std::optional<QString> text;
        bool isWeb;
    };
    const Case cases[] = {
        {QStringLiteral("https://example.com/"), true}, {QStringLiteral("HTTPS://example.com/"), true},
        {QStringLiteral("http://example.com"), true},   {QStringLiteral("file:///tmp/a.html"), false},
        {QStringLiteral("chrome://newtab/"), false},    {QStringLiteral("example.com"), false},
        {QString(), false},                             {std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(ChromeTabExternalBrowserOpener::webURL(c.text).has_value(), c.isWeb);
    }
}

TEST(ChromeTabExternalBrowserOpener, LaunchCommandsExpandTheExecLine)
{
    const QList<QUrl> urls{QUrl(QStringLiteral("https://a.example/x")), QUrl(QStringLiteral("https://b.example/y z;$(rm)"))};
    const QString a = QStringLiteral("https://a.example/x");
    const QString b = urls[1].toString(QUrl::FullyEncoded);
    struct Case {
        QString exec;
        std::optional<QList<QStringList>> expected;
    };
    const Case cases[] = {
        {QStringLiteral("firefox %u"), QList<QStringList>{{QStringLiteral("firefox"), a}, {QStringLiteral("firefox"), b}}},
        {QStringLiteral("b10 --new %U"), QList<QStringList>{{QStringLiteral("b10"), QStringLiteral("--new"), a, b}}},
        {QStringLiteral("plain"), QList<QStringList>{{QStringLiteral("plain"), a, b}}},
        {QStringLiteral("\"/opt/My Browser/run\" --name=%c %i %k 100%% %d"),
         QList<QStringList>{{QStringLiteral("/opt/My Browser/run"), QStringLiteral("--name=Name"), QStringLiteral("--icon"),
                             QStringLiteral("web"), QStringLiteral("/apps/b.desktop"), QStringLiteral("100%"), a, b}}},
        {QStringLiteral("run \"say \\\\\"hi\\\\\"\" %U"), QList<QStringList>{{QStringLiteral("run"), QStringLiteral("say \"hi\""), a, b}}},
        {QStringLiteral("\"open %u"), std::nullopt},
        {QStringLiteral("%u"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec.toStdString());
        EXPECT_EQ(ChromeTabExternalBrowserOpener::launchCommands(c.exec, urls, QStringLiteral("Name"), QStringLiteral("web"),
                                                                 QStringLiteral("/apps/b.desktop")),
                  c.expected);
    }
}

TEST_F(ExternalBrowsersTest, OpenReportsOnTheMainThreadLaterWhetherTheBrowserStarted)
{
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        m_launches.clear();
        const auto browsers = opener().browsers(QUrl(QStringLiteral("https://example.com/")), std::nullopt);
        const auto b10 = std::find_if(browsers.begin(), browsers.end(), [](const auto& b) { return b.name == QStringLiteral("Browser 10"); });
        ASSERT_NE(b10, browsers.end());
        std::optional<bool> reported;
        opener(succeeds).open({QUrl(QStringLiteral("https://a.example/")), QUrl(QStringLiteral("https://b.example/"))}, *b10,
                              [&](bool ok) { reported = ok; });
        EXPECT_FALSE(reported.has_value());
        ASSERT_TRUE(waitUntil([&] { return reported.has_value(); }));
        EXPECT_EQ(*reported, succeeds);
        ASSERT_EQ(m_launches.size(), 1u);
        EXPECT_EQ(m_launches[0].program, QStringLiteral("b10"));
        EXPECT_EQ(m_launches[0].arguments,
                  (QStringList{QStringLiteral("--new"), QStringLiteral("https://a.example/"), QStringLiteral("https://b.example/")}));
    }
}

TEST(ChromeTabExternalBrowserOpener, AppNameFallsBackToTheFileName)
{
    struct Case {
        std::optional<platform::BundleMetadata> bundle;
        QString path;
        QString expected;
    };
    const Case cases[] = {
        {platform::BundleMetadata{QStringLiteral("x"), QStringLiteral("Shown"), QStringLiteral("Named")}, QStringLiteral("/a/x.desktop"), QStringLiteral("Shown")},
        {platform::BundleMetadata{QStringLiteral("x"), QString(), QStringLiteral("Named")}, QStringLiteral("/a/x.desktop"), QStringLiteral("Named")},
        {platform::BundleMetadata{QStringLiteral("x"), std::nullopt, std::nullopt}, QStringLiteral("/a/Web.app"), QStringLiteral("Web")},
        {std::nullopt, QStringLiteral("/a/org.example.Web.desktop"), QStringLiteral("org.example.Web")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ChromeTabExternalBrowserOpener::appName(c.path, c.bundle), c.expected);
    }
}

TEST_F(ExternalBrowsersTest, NamesBrowsersInTheUsersLanguage)
{
    writeBrowserEntry(m_home, QStringLiteral("web.desktop"),
               browserEntry(QStringLiteral("Web")) + QStringLiteral("Name[de]=Netz\nName[fr_FR]=Toile\n"));
    const QLocale before;
    struct Case {
        const char* locale;
        QString expected;
    };
    const Case cases[] = {{"de_DE", QStringLiteral("Netz")}, {"fr_FR", QStringLiteral("Toile")}, {"it_IT", QStringLiteral("Web")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_TRUE(names(opener().browsers(QUrl(QStringLiteral("https://example.com/")), std::nullopt)).contains(c.expected));
    }
    QLocale::setDefault(before);
}

#include "Services/NowPlaying/PlayerAppLauncher.hpp"

#include "Platform/Workspace/ApplicationBundles.hpp"

#include "Simulated/SimulatedDesktop.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUrl>

// The configured player: where a setting's text points, whether an application is installed
// there, its name, and a launch that starts nothing for a path that is not an application.

namespace quaymark {
namespace {

class PlayerAppLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
        ASSERT_TRUE(loaded.has_value());
        desktop = *loaded;
        platform = desktop->platform();
    }
    bool runs(const QString& bundle) const
    {
        for (const auto& app : platform.workspace->runningApplications())
            if (app.bundleIdentifier == bundle)
                return true;
        return false;
    }

    std::shared_ptr<platform::SimulatedDesktop> desktop;
    platform::Platform platform;
    const QString home = QStringLiteral("/home/listener");
};

TEST_F(PlayerAppLauncherTest, TextsBecomeFileLocations)
{
    const struct {
        const char* text;
        const char* path;
    } cases[] = {
        {"/System/Applications/Music.app", "/System/Applications/Music.app"},
        {"~/Applications/Radio.app", "/home/listener/Applications/Radio.app"},
        {"~", "/home/listener"},
        {"file:///Applications/My%20Player.app", "/Applications/My Player.app"},
        // Not a file address that parses: read as a plain path.
        {"file://[bad/Player.app", "file://[bad/Player.app"},
        {"relative/Player.app", "relative/Player.app"},
    };
    for (const auto& c : cases) {
        const QUrl url = PlayerAppLauncher::appURL(QString::fromUtf8(c.text), home);
        EXPECT_TRUE(url.isLocalFile()) << c.text;
        EXPECT_EQ(url.toLocalFile(), QString::fromUtf8(c.path)) << c.text;
    }
}

TEST_F(PlayerAppLauncherTest, OnlyInstalledApplicationsAreValidAndNamed)
{
    const auto* bundles = platform.applicationBundles.get();
    const struct {
        const char* path;
        bool valid;
        std::optional<QString> name;
    } cases[] = {
        {"/System/Applications/Music.app", true, QStringLiteral("Music")},
        {"file:///System/Applications/Calculator.app", true, QStringLiteral("Calculator")},
        {"/Applications/Gone Player.app", false, std::nullopt},
        {"/System/Applications/Music", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(PlayerAppLauncher::isValidAppBundle(PlayerAppLauncher::appURL(path, home), bundles), c.valid) << c.path;
        EXPECT_EQ(PlayerAppLauncher::appDisplayName(path, home, bundles), c.name) << c.path;
    }
    EXPECT_FALSE(PlayerAppLauncher::isValidAppBundle(QUrl::fromLocalFile(QStringLiteral("/System/Applications/Music.app")), nullptr))
        << "without the platform's bundles nothing counts as installed";
}

// Bundles that know an application at every path: only the name's suffix decides.
class EveryPathBundles final : public platform::ApplicationBundles {
public:
    std::optional<platform::BundleMetadata> metadata(const QString&) const override
    {
        return platform::BundleMetadata{QStringLiteral("org.example.Player"), QStringLiteral("Player"), std::nullopt};
    }
};

TEST(PlayerAppLauncherSuffix, AnApplicationSuffixCountsInAnyLetterCase)
{
    const EveryPathBundles bundles;
    const struct {
        const char* path;
        bool valid;
    } cases[] = {
        {"/opt/Player.app", true},   {"/opt/Player.APP", true},     {"/opt/Player.App", true},
        {"/usr/share/applications/player.desktop", true}, {"/usr/share/applications/player.DESKTOP", true},
        {"/opt/Player.apps", false}, {"/opt/Player", false},        {"/opt/app", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayerAppLauncher::isValidAppBundle(QUrl::fromLocalFile(QString::fromUtf8(c.path)), &bundles), c.valid) << c.path;
}

TEST_F(PlayerAppLauncherTest, AMissingPlayerFailsClearlyAndStartsNothing)
{
    const int before = int(platform.workspace->runningApplications().size());
    bool finished = false;
    const auto result = PlayerAppLauncher::launchApp(QStringLiteral("/Applications/Gone Player.app"), home, platform.workspace,
                                                     platform.applicationBundles.get(), [&](const auto&) { finished = true; });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, PlayerAppLaunchError::Kind::notAnApplication);
    EXPECT_EQ(result.error().message(), QStringLiteral("No player application is installed at /Applications/Gone Player.app."));
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished) << "nothing was started, so nothing finishes";
    EXPECT_EQ(int(platform.workspace->runningApplications().size()), before);
}

TEST_F(PlayerAppLauncherTest, AnInstalledPlayerIsLaunchedThroughTheWorkspace)
{
    ASSERT_FALSE(runs(QStringLiteral("com.apple.calculator")));
    std::optional<std::expected<void, PlayerAppLaunchError>> outcome;
    const auto result = PlayerAppLauncher::launchApp(QStringLiteral("/System/Applications/Calculator.app"), home,
                                                     platform.workspace, platform.applicationBundles.get(),
                                                     [&](const auto& done) { outcome = done; });
    ASSERT_TRUE(result.has_value());
    for (int i = 0; i < 20 && !outcome; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->has_value());
    EXPECT_TRUE(runs(QStringLiteral("com.apple.calculator")));
}

} // namespace
} // namespace quaymark

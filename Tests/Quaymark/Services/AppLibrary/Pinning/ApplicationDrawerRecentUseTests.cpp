#include "Services/AppLibrary/Pinning/ApplicationDrawerRecentUse.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

TEST(ApplicationDrawerRecentUse, AProcessMatchesByBundlePathOrByTheIdentifierOfARegularApp)
{
    LaunchpadAppInfo noIdentifier;
    noIdentifier.id = QStringLiteral("path:/apps/tool.desktop");
    noIdentifier.name = QStringLiteral("Tool");
    noIdentifier.bundleIdentifier = QString();
    noIdentifier.appURL = QUrl::fromLocalFile(QStringLiteral("/apps/tool.desktop"));
    LaunchpadAppInfo editor;
    editor.id = QStringLiteral("bundle:org.example.editor");
    editor.name = QStringLiteral("Editor");
    editor.bundleIdentifier = QStringLiteral("org.example.editor");
    editor.appURL = QUrl::fromLocalFile(QStringLiteral("/apps/editor.desktop"));
    const QList<LaunchpadAppInfo> apps{noIdentifier, editor};

    struct Case {
        const char* name;
        QString bundleIdentifier;
        QString bundlePath;
        platform::ActivationPolicy policy;
        std::optional<QString> expected;
    };
    using P = platform::ActivationPolicy;
    for (const Case& c : QList<Case>{
             {"the same path, spelled otherwise", QString(), QStringLiteral("/apps/./editor.desktop"), P::Accessory, editor.id},
             {"a regular app by identifier elsewhere", QStringLiteral("org.example.editor"), QStringLiteral("/opt/editor.desktop"), P::Regular,
              editor.id},
             {"a background process with the identifier elsewhere", QStringLiteral("org.example.editor"),
              QStringLiteral("/opt/editor-helper"), P::Prohibited, std::nullopt},
             {"an accessory with the identifier elsewhere", QStringLiteral("org.example.editor"), QString(), P::Accessory, std::nullopt},
             {"an empty identifier never matches an empty one", QString(), QString(), P::Regular, std::nullopt},
             {"a path of another letter case", QString(), QStringLiteral("/apps/Editor.desktop"), P::Regular, std::nullopt},
             {"the path of an entry without identifier", QString(), QStringLiteral("/apps/tool.desktop"), P::Regular, noIdentifier.id},
         }) {
        SCOPED_TRACE(c.name);
        platform::RunningApplication running;
        running.pid = 7;
        running.bundleIdentifier = c.bundleIdentifier;
        running.bundlePath = c.bundlePath;
        running.activationPolicy = c.policy;
        const std::optional<LaunchpadAppInfo> matched = ApplicationDrawerRecentUse::matchedApp(apps, running);
        EXPECT_EQ(matched ? std::optional<QString>(matched->id) : std::nullopt, c.expected);
    }
}

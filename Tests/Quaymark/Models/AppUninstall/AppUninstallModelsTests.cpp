#include "Models/AppUninstall/AppUninstallFailure.hpp"
#include "Models/AppUninstall/AppUninstallItem.hpp"
#include "Models/AppUninstall/AppUninstallTarget.hpp"

#include <gtest/gtest.h>

#include <QSet>

using namespace quaymark;

TEST(AppUninstallModels, ATargetFromACatalogueRecordKeepsItsIdentifierAndReadsNothing)
{
    LaunchpadAppInfo app;
    app.id = QStringLiteral("org.example.Editor");
    app.name = QStringLiteral("Editor");
    app.bundleIdentifier = QStringLiteral("org.example.Editor");
    app.appURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent//share/applications/./org.example.Editor.desktop"));
    const AppUninstallTarget target(app);
    EXPECT_EQ(target.id, QStringLiteral("/nonexistent/share/applications/org.example.Editor.desktop"));
    EXPECT_EQ(target.appURL, QUrl::fromLocalFile(target.id));
    EXPECT_EQ(target.bundleIdentifier, QStringLiteral("org.example.Editor"));
    EXPECT_EQ(target.executableName, std::nullopt);
    EXPECT_FALSE(target.isRead);
    EXPECT_EQ(target.movedPaths, QStringList{target.id});

    app.bundleIdentifier = QString();
    EXPECT_EQ(AppUninstallTarget(app).bundleIdentifier, std::nullopt) << "an empty identifier is none";
}

TEST(AppUninstallModels, RiskRawValuesTitlesAndItemIdentity)
{
    for (AppUninstallRisk risk : {AppUninstallRisk::certain, AppUninstallRisk::possible})
        EXPECT_EQ(app_uninstall_risk::fromRaw(app_uninstall_risk::toRaw(risk)), risk);
    EXPECT_EQ(app_uninstall_risk::toRaw(AppUninstallRisk::certain), QStringLiteral("确定相关"));
    EXPECT_EQ(app_uninstall_risk::fromRaw(QStringLiteral("certain")), std::nullopt);
    EXPECT_EQ(app_uninstall_risk::title(AppUninstallRisk::possible), QStringLiteral("Possible"));

    AppUninstallItem unknown{QStringLiteral("/a"), QUrl::fromLocalFile(QStringLiteral("/a")), QStringLiteral("a"), QStringLiteral("/a"),
                             std::nullopt, AppUninstallRisk::certain, QStringLiteral("r"), true};
    AppUninstallItem empty = unknown;
    empty.byteCount = 0;
    EXPECT_NE(unknown, empty) << "an unknown size is not a size of 0";
    EXPECT_EQ(QSet<AppUninstallItem>({unknown, empty, unknown}).size(), 2);

    const AppUninstallFailure failure{QStringLiteral("/a"), QStringLiteral("/a"), QStringLiteral("m"),
                                      AppUninstallPermissionRequirement::appBackgroundActivity};
    EXPECT_EQ(QSet<AppUninstallPermissionRequirement>({*failure.requiredPermission, AppUninstallPermissionRequirement::fullDiskAccess}).size(), 2);
}

#include "Services/Permissions/Settings/SettingsPermissionGuidancePolicy.hpp"
#include "Services/Permissions/Settings/SettingsPermissionSnapshot.hpp"

#include <gtest/gtest.h>

#include <QSet>

using namespace quaymark;

namespace {

using D = PermissionDisplayStatus;
using T = TCCPermissionStatus;
using F = FullDiskAccessEffectiveState;
using S = ScreenRecordingEffectiveState;

SettingsPermissionSnapshot::Sources sources(bool trusted, T background, QSet<QString> installed = {})
{
    SettingsPermissionSnapshot::Sources s;
    s.isAccessibilityTrusted = [trusted] { return trusted; };
    s.appBackgroundActivity = [background] { return background; };
    s.isInstalled = [installed](const QString& id) { return installed.contains(id); };
    return s;
}

QStringList ids(const SettingsPermissionSnapshot& snapshot)
{
    QStringList list;
    for (const auto& item : snapshot.automationItems)
        list.append(item.id);
    return list;
}

} // namespace

TEST(SettingsPermissionSnapshot, MapsEachSourceToWhatTheRowShows)
{
    struct Case {
        const char* name;
        bool trusted;
        F fullDiskAccess;
        S screenRecording;
        T background;
        D accessibility, fullDisk, screen, backgroundShown;
    };
    const Case cases[] = {
        {"all in force", true, F::effective, S::effective, T::allowed, D::granted, D::granted, D::granted, D::granted},
        {"waiting for a restart", false, F::needsRestart, S::needsRestart, T::denied, D::notGranted, D::needsRestart,
         D::needsRestart, D::denied},
        {"nothing granted", false, F::unavailable, S::unavailable, T::notDetermined, D::notGranted, D::notGranted, D::notGranted,
         D::notGranted},
        {"the helper unknown", true, F::unavailable, S::effective, T::unknown, D::granted, D::notGranted, D::granted, D::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto snapshot =
            SettingsPermissionSnapshot::current(c.fullDiskAccess, c.screenRecording, {}, {}, sources(c.trusted, c.background));
        EXPECT_EQ(snapshot.accessibility, c.accessibility);
        EXPECT_EQ(snapshot.fullDiskAccess, c.fullDisk);
        EXPECT_EQ(snapshot.screenRecording, c.screen);
        EXPECT_EQ(snapshot.appBackgroundActivity, c.backgroundShown);
    }
}

TEST(SettingsPermissionSnapshot, AutomationRowsKeepKnownInstalledOrPreferredTargets)
{
    const QHash<QString, T> stored{{QStringLiteral("com.apple.Safari"), T::allowed},
                                   {QStringLiteral("com.google.Chrome"), T::denied},
                                   {QStringLiteral("com.brave.Browser"), T::notDetermined},
                                   {QStringLiteral("com.vivaldi.Vivaldi"), T::unknown}};
    const QList<AutomationPermissionTarget> preferred{{QStringLiteral("Helium"), QStringLiteral("NET.IMPUT.HELIUM")}};
    const auto snapshot = SettingsPermissionSnapshot::current(F::effective, S::effective, stored, preferred,
                                                              sources(true, T::allowed, {QStringLiteral("com.operasoftware.Opera")}));
    EXPECT_EQ(ids(snapshot), (QStringList{QStringLiteral("NET.IMPUT.HELIUM"), QStringLiteral("com.apple.finder"),
                                          QStringLiteral("com.apple.Safari"), QStringLiteral("com.google.Chrome"),
                                          QStringLiteral("com.brave.Browser"), QStringLiteral("com.operasoftware.Opera"),
                                          QStringLiteral("com.apple.systemevents")}));
    const QHash<QString, D> expected{{QStringLiteral("NET.IMPUT.HELIUM"), D::unknown},   {QStringLiteral("com.apple.finder"), D::unknown},
                                     {QStringLiteral("com.apple.Safari"), D::granted},   {QStringLiteral("com.google.Chrome"), D::denied},
                                     {QStringLiteral("com.brave.Browser"), D::notGranted}, {QStringLiteral("com.operasoftware.Opera"), D::unknown},
                                     {QStringLiteral("com.apple.systemevents"), D::unknown}};
    for (const auto& item : snapshot.automationItems) {
        EXPECT_EQ(item.status, expected.value(item.id)) << item.id.toStdString();
    }
    EXPECT_EQ(snapshot.automationItems.first().name, QStringLiteral("Helium")) << "the preferred name";
}

TEST(SettingsPermissionSnapshot, StartsUnknownAndEmpty)
{
    const auto start = SettingsPermissionSnapshot::unknown();
    for (D status : {start.accessibility, start.screenRecording, start.appBackgroundActivity, start.fullDiskAccess}) {
        EXPECT_EQ(status, D::unknown);
    }
    EXPECT_TRUE(start.automationItems.isEmpty());
    const auto empty = SettingsPermissionSnapshot::current(F::unavailable, S::unavailable, {}, {}, {});
    EXPECT_EQ(empty.accessibility, D::notGranted) << "no trust source reads as not trusted";
    EXPECT_EQ(ids(empty), (QStringList{QStringLiteral("com.apple.finder"), QStringLiteral("com.apple.systemevents")}));
}

TEST(SettingsPermissionGuidancePolicy, ShowsTheCardOnlyForSomethingToDo)
{
    PermissionFlowPresentation missing;
    missing.featureName = QStringLiteral("Tab Actions");
    missing.statesByPermissionID.insert(QStringLiteral("accessibility"), PermissionEffectiveState::missing);
    missing.orderedPermissionIDs = {QStringLiteral("accessibility")};
    PermissionFlowPresentation done = missing;
    done.statesByPermissionID[QStringLiteral("accessibility")] = PermissionEffectiveState::effective;
    PermissionFlowPresentation restart = missing;
    restart.statesByPermissionID[QStringLiteral("accessibility")] = PermissionEffectiveState::grantedNeedsRestart;

    EXPECT_TRUE(SettingsPermissionGuidancePolicy::showsIntro(std::nullopt));
    EXPECT_FALSE(SettingsPermissionGuidancePolicy::content(std::nullopt));
    EXPECT_TRUE(SettingsPermissionGuidancePolicy::showsIntro(done));
    EXPECT_FALSE(SettingsPermissionGuidancePolicy::content(done));
    EXPECT_FALSE(SettingsPermissionGuidancePolicy::showsIntro(restart));
    for (const auto& presentation : {missing, restart}) {
        const auto content = SettingsPermissionGuidancePolicy::content(presentation);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->text, QStringLiteral("To use Tab Actions, enable the permissions outlined in blue."));
    }
}

TEST(SettingsPermissionSnapshot, TargetsAreKeptMatchedAndGivenIconsByTheirOwnRules)
{
    const QString safari = QStringLiteral("com.apple.Safari");
    const QString chrome = QStringLiteral("com.google.Chrome");
    const QString edge = QStringLiteral("com.microsoft.edgemac");
    const QString systemEvents = QStringLiteral("com.apple.systemevents");
    const QString finder = QStringLiteral("com.apple.finder");
    const QString flowOnly = QStringLiteral("org.example.Flow");
    struct Case {
        const char* name;
        QHash<QString, T> stored;
        QList<AutomationPermissionTarget> preferred;
        QSet<QString> installed;
        QString id;
        bool listed;
        D status;
        bool hasIcon;
        QString shownName;
    };
    const Case cases[] = {
        {"a browser not installed with a stored denial", {{chrome, T::denied}}, {}, {}, chrome, true, D::denied, false,
         QStringLiteral("Google Chrome")},
        {"a browser not installed and undecided", {}, {}, {}, chrome, false, D::unknown, false, {}},
        {"an installed browser", {}, {}, {edge}, edge, true, D::unknown, true, QStringLiteral("Microsoft Edge")},
        {"the stored map is matched with its letter case", {{QStringLiteral("com.apple.safari"), T::allowed}}, {}, {safari}, safari,
         true, D::unknown, true, QStringLiteral("Safari")},
        {"a flow target differing only in case is listed once, as the flow names it",
         {}, {{QStringLiteral("Safari Preview"), QStringLiteral("COM.APPLE.SAFARI")}}, {}, QStringLiteral("COM.APPLE.SAFARI"),
         true, D::unknown, false, QStringLiteral("Safari Preview")},
        {"a flow target neither installed nor decided", {}, {{QStringLiteral("Flow"), flowOnly}}, {}, flowOnly, true, D::unknown,
         false, QStringLiteral("Flow")},
        {"System Events shows the settings icon though not installed", {}, {}, {}, systemEvents, true, D::unknown, true,
         QStringLiteral("System Events")},
        {"Finder always listed, no icon without a location", {}, {}, {}, finder, true, D::unknown, false, QStringLiteral("Finder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = sources(true, T::allowed, c.installed);
        QStringList askedIcons;
        s.icon = [&askedIcons](const QString& id) {
            askedIcons.append(id);
            QImage image(4, 4, QImage::Format_ARGB32);
            image.fill(Qt::red);
            return image;
        };
        const auto snapshot = SettingsPermissionSnapshot::current(F::effective, S::effective, c.stored, c.preferred, s);
        const auto found = std::find_if(snapshot.automationItems.cbegin(), snapshot.automationItems.cend(),
                                        [&](const AutomationPermissionStatusItem& item) { return item.id == c.id; });
        ASSERT_EQ(found != snapshot.automationItems.cend(), c.listed);
        if (!c.listed)
            continue;
        EXPECT_EQ(found->status, c.status);
        EXPECT_EQ(!found->icon.isNull(), c.hasIcon);
        EXPECT_EQ(found->name, c.shownName);
        if (!c.preferred.isEmpty()) {
            EXPECT_EQ(snapshot.automationItems.first().id, c.preferred.first().bundleIdentifier) << "the flow's targets first";
            EXPECT_EQ(ids(snapshot).filter(c.id, Qt::CaseInsensitive).size(), 1);
        }
    }
}

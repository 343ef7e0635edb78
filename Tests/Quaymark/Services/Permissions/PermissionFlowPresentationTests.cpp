#include "Services/Permissions/PermissionFlowPresentation.hpp"

#include <QSet>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

using PermissionState = PermissionEffectiveState;
using P = QuaymarkPermission;

TEST(QuaymarkPermissionIdentity, IdsNameTheKindAndTheBundleIdentifierAsGiven)
{
    struct Case {
        QuaymarkPermission permission;
        const char* id;
    };
    const Case cases[] = {
        {P::automation("com.apple.finder", "Finder"), "automation:com.apple.finder"},
        {P::automation("Com.Apple.Finder", "Finder"), "automation:Com.Apple.Finder"},
        {P::automation("", ""), "automation:"},
        {P::browserJavaScript("com.google.Chrome", "Google Chrome"), "browser-javascript:com.google.Chrome"},
        {P::browserJavaScript("", ""), "browser-javascript:"},
        {P::accessibility(), "accessibility"},
        {P::screenRecording(), "screen-recording"},
        {P::appBackgroundActivity(), "app-background-activity"},
        {P::fullDiskAccess(), "full-disk-access"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.permission.id(), QString::fromUtf8(c.id));
}

TEST(QuaymarkPermissionIdentity, EqualityAndHashingFollowTheIdAlone)
{
    const P finder = P::automation("com.apple.finder", "Finder");
    const P renamed = P::automation("com.apple.finder", "Le Finder");
    EXPECT_EQ(finder, renamed);
    EXPECT_EQ(qHash(finder), qHash(renamed));
    EXPECT_EQ((QSet<P>{finder, renamed}).size(), 1);

    EXPECT_NE(finder, P::browserJavaScript("com.apple.finder", "Finder")) << "same bundle, another kind";
    EXPECT_NE(finder, P::automation("com.apple.Finder", "Finder")) << "no case folding";
}

TEST(CanonicalPermissionOrder, SortsByRankThenIdAndKeepsTheFirstOfEachId)
{
    struct Case {
        const char* what;
        QList<P> given;
        QList<P> ordered;
    };
    const P chrome = P::automation("com.google.Chrome", "Google Chrome");
    const P chromeRenamed = P::automation("com.google.Chrome", "Chrome");
    const P edge = P::automation("com.microsoft.edgemac", "Microsoft Edge");
    const P arc = P::automation("company.thebrowser.Browser", "Arc");
    const P chromeScripts = P::browserJavaScript("com.google.Chrome", "Google Chrome");
    const Case cases[] = {
        {"empty", {}, {}},
        {"ranks",
         {chromeScripts, edge, P::fullDiskAccess(), P::appBackgroundActivity(), P::screenRecording(), P::accessibility()},
         {P::accessibility(), P::screenRecording(), P::appBackgroundActivity(), P::fullDiskAccess(), edge, chromeScripts}},
        {"automation by bundle identifier", {arc, edge, chrome}, {chrome, edge, arc}},
        {"duplicates", {P::accessibility(), chromeRenamed, P::accessibility(), chrome}, {P::accessibility(), chromeRenamed}},
    };
    for (const Case& c : cases) {
        const QList<P> ordered = orderedUniquePermissions(c.given);
        EXPECT_EQ(ordered, c.ordered) << c.what;
        if (std::string(c.what) == "duplicates") {
            const qsizetype at = ordered.indexOf(chrome);
            EXPECT_EQ(ordered.at(at).targetApplicationName, "Chrome") << "the first given of one id stays";
        }
    }
}

TEST(PermissionFlowPresentationText, ScrollTargetAndHeaderFollowMissingThenRestart)
{
    struct Case {
        const char* what;
        QHash<QString, PermissionState> states;
        QStringList order;
        std::optional<QString> scrollTarget;
        std::optional<QString> header;
    };
    const QString enable = "To use Move Tab, enable the permissions outlined in blue.";
    const QString restart = "Restart Quaymark to finish enabling Move Tab.";
    const Case cases[] = {
        {"all in force",
         {{"accessibility", PermissionState::effective}, {"full-disk-access", PermissionState::effective}},
         {"accessibility", "full-disk-access"},
         std::nullopt,
         std::nullopt},
        {"missing wins over an earlier restart row",
         {{"full-disk-access", PermissionState::grantedNeedsRestart}, {"automation:a", PermissionState::missing}},
         {"full-disk-access", "automation:a"},
         "automation:a",
         enable},
        {"only restarts: the first in order",
         {{"screen-recording", PermissionState::grantedNeedsRestart}, {"full-disk-access", PermissionState::grantedNeedsRestart}},
         {"screen-recording", "full-disk-access"},
         "screen-recording",
         restart},
        {"an unlisted id never scrolls, though it sets the header",
         {{"automation:x", PermissionState::missing}, {"accessibility", PermissionState::effective}},
         {"accessibility"},
         std::nullopt,
         enable},
        {"the first of several missing", {{"a", PermissionState::missing}, {"b", PermissionState::missing}}, {"b", "a"}, "b", enable},
    };
    for (const Case& c : cases) {
        PermissionFlowPresentation presentation;
        presentation.featureName = "Move Tab";
        presentation.statesByPermissionID = c.states;
        presentation.orderedPermissionIDs = c.order;
        EXPECT_EQ(presentation.scrollTargetID(), c.scrollTarget) << c.what;
        EXPECT_EQ(presentation.headerText(), c.header) << c.what;
    }
}

TEST(PermissionFlowPresentationText, SetsSplitTheStates)
{
    PermissionFlowPresentation presentation;
    presentation.statesByPermissionID = {{"a", PermissionState::missing}, {"b", PermissionState::grantedNeedsRestart}, {"c", PermissionState::effective},
                                         {"d", PermissionState::missing}};
    EXPECT_EQ(presentation.missingPermissionIDs(), (QSet<QString>{"a", "d"}));
    EXPECT_EQ(presentation.restartPermissionIDs(), (QSet<QString>{"b"}));
}

TEST(PermissionEffectiveStateDerivation, OnlyAllowedAndInForceSnapshotsAreEffective)
{
    using S = TCCPermissionStatus;
    for (const auto& [status, state] : {std::pair{S::allowed, PermissionState::effective}, std::pair{S::denied, PermissionState::missing},
                                        std::pair{S::notDetermined, PermissionState::missing}, std::pair{S::unknown, PermissionState::missing}})
        EXPECT_EQ(PermissionEffectiveStates::fromStatus(status), state);
    using F = FullDiskAccessEffectiveState;
    EXPECT_EQ(PermissionEffectiveStates::fromFullDiskAccess(std::nullopt), PermissionState::missing);
    EXPECT_EQ(PermissionEffectiveStates::fromFullDiskAccess(F::unavailable), PermissionState::missing);
    EXPECT_EQ(PermissionEffectiveStates::fromFullDiskAccess(F::needsRestart), PermissionState::grantedNeedsRestart);
    EXPECT_EQ(PermissionEffectiveStates::fromFullDiskAccess(F::effective), PermissionState::effective);
    using R = ScreenRecordingEffectiveState;
    EXPECT_EQ(PermissionEffectiveStates::fromScreenRecording(std::nullopt), PermissionState::missing);
    EXPECT_EQ(PermissionEffectiveStates::fromScreenRecording(R::unavailable), PermissionState::missing);
    EXPECT_EQ(PermissionEffectiveStates::fromScreenRecording(R::needsRestart), PermissionState::grantedNeedsRestart);
    EXPECT_EQ(PermissionEffectiveStates::fromScreenRecording(R::effective), PermissionState::effective);
}

} // namespace

#include "Services/Permissions/PermissionFlowPresentation.hpp"

#include <QSet>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

using State = PermissionEffectiveState;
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
        QHash<QString, State> states;
        QStringList order;
        std::optional<QString> scrollTarget;
        std::optional<QString> header;
    };
    const QString enable = "To use Move Tab, enable the permissions outlined in blue.";
    const QString restart = "Restart Quaymark to finish enabling Move Tab.";
    const Case cases[] = {
        {"all in force",
         {{"accessibility", State::effective}, {"full-disk-access", State::effective}},
         {"accessibility", "full-disk-access"},
         std::nullopt,
         std::nullopt},
        {"missing wins over an earlier restart row",
         {{"full-disk-access", State::grantedNeedsRestart}, {"automation:a", State::missing}},
         {"full-disk-access", "automation:a"},
         "automation:a",
         enable},
        {"only restarts: the first in order",
         {{"screen-recording", State::grantedNeedsRestart}, {"full-disk-access", State::grantedNeedsRestart}},
         {"screen-recording", "full-disk-access"},
         "screen-recording",
         restart},
        {"an unlisted id never scrolls, though it sets the header",
         {{"automation:x", State::missing}, {"accessibility", State::effective}},
         {"accessibility"},
         std::nullopt,
         enable},
        {"the first of several missing", {{"a", State::missing}, {"b", State::missing}}, {"b", "a"}, "b", enable},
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
    presentation.statesByPermissionID = {{"a", State::missing}, {"b", State::grantedNeedsRestart}, {"c", State::effective},
                                         {"d", State::missing}};
    EXPECT_EQ(presentation.missingPermissionIDs(), (QSet<QString>{"a", "d"}));
    EXPECT_EQ(presentation.restartPermissionIDs(), (QSet<QString>{"b"}));
}

TEST(PermissionEffectiveStateDerivation, OnlyAllowedAndInForceSnapshotsAreEffective)
{
    using S = TCCPermissionStatus;
    for (const auto& [status, state] : {std::pair{S::allowed, State::effective}, std::pair{S::denied, State::missing},
                                        std::pair{S::notDetermined, State::missing}, std::pair{S::unknown, State::missing}})
        EXPECT_EQ(PermissionEffectiveStates::fromStatus(status), state);
    using F = FullDiskAccessEffectiveState;
    EXPECT_EQ(PermissionEffectiveStates::fromFullDiskAccess(std::nullopt), State::missing);
    EXPECT_EQ(PermissionEffectiveStates::fromFullDiskAccess(F::unavailable), State::missing);
    EXPECT_EQ(PermissionEffectiveStates::fromFullDiskAccess(F::needsRestart), State::grantedNeedsRestart);
    EXPECT_EQ(PermissionEffectiveStates::fromFullDiskAccess(F::effective), State::effective);
    using R = ScreenRecordingEffectiveState;
    EXPECT_EQ(PermissionEffectiveStates::fromScreenRecording(std::nullopt), State::missing);
    EXPECT_EQ(PermissionEffectiveStates::fromScreenRecording(R::unavailable), State::missing);
    EXPECT_EQ(PermissionEffectiveStates::fromScreenRecording(R::needsRestart), State::grantedNeedsRestart);
    EXPECT_EQ(PermissionEffectiveStates::fromScreenRecording(R::effective), State::effective);
}

} // namespace

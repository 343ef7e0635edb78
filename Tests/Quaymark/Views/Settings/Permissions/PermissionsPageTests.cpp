// The Permissions page: which rows offer Authorize, the rows' names, the summary's details link,
// the header and guidance card of a flow, and the network switch's confirmation.
#include "Quaymark/Views/Settings/Permissions/PermissionsPageFixture.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkSymbolView.hpp"
#include "Views/Settings/PermissionGuides/PermissionFlowHighlight.hpp"
#include "Views/Settings/Permissions/AutomationPermissionRows.hpp"
#include "Views/Settings/Permissions/PermissionFlowGuidanceCard.hpp"
#include "Views/Settings/Permissions/PermissionRows.hpp"
#include "Views/Settings/Permissions/PermissionSummaryLabel.hpp"
#include "Views/Settings/Permissions/PermissionsPage.hpp"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace permissionspagetest;

namespace {

using Status = PermissionDisplayStatus;
using State = PermissionEffectiveState;

QAbstractButton* authorizeOf(QWidget* row)
{
    return row ? row->findChild<QAbstractButton*>(QStringLiteral("permissionAuthorizeButton")) : nullptr;
}

class PermissionsPageTest : public PermissionsPageFixture {};

} // namespace

TEST(PermissionRowsRuleTest, AuthorizeShowsInTaskModeOnlyForAMissingPermissionNotYetOn)
{
    const struct {
        const char* name;
        bool taskMode;
        Status status;
        std::optional<State> state;
        bool shows;
    } cases[] = {
        {"missing and off", true, Status::notGranted, State::missing, true},
        {"missing and denied", true, Status::denied, State::missing, true},
        {"missing and unknown", true, Status::unknown, State::missing, true},
        {"the switch is already on", true, Status::granted, State::missing, false},
        {"waiting for a restart on the page", true, Status::needsRestart, State::missing, false},
        {"the flow waits for a restart", true, Status::notGranted, State::grantedNeedsRestart, false},
        {"the flow has it in force", true, Status::notGranted, State::effective, false},
        {"not part of the flow", true, Status::notGranted, std::nullopt, false},
        {"out of task mode", false, Status::notGranted, State::missing, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PermissionRows::showsAuthorize(c.taskMode, c.status, c.state), c.shows) << c.name;
    }
}

TEST(PermissionRowsRuleTest, TheSwitchIsOnForAPermissionInForceOrWaitingForARestart)
{
    const struct {
        Status status;
        bool on;
    } cases[] = {{Status::granted, true}, {Status::needsRestart, true}, {Status::notGranted, false},
                 {Status::denied, false}, {Status::unknown, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(PermissionRows::toggleIsOn(c.status), c.on) << static_cast<int>(c.status);
        int calls = 0;
        std::unique_ptr<SettingsDesignToggle> toggle(PermissionRows::toggle(c.status, QStringLiteral("Row"), [&] { ++calls; }));
        toggle->show();
        QTest::mouseClick(toggle.get(), Qt::LeftButton);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(toggle->isOn(), c.on) << "a click asks; the switch keeps the status";
    }
}

TEST(AutomationPermissionRowsRuleTest, ARowShowsProgressUntilReadThenItsControlByStatus)
{
    using Control = AutomationPermissionRows::Control;
    const struct {
        const char* name;
        Status status;
        bool loaded;
        bool running;
        Control control;
    } cases[] = {
        {"nothing read since the page was selected", Status::granted, false, false, Control::loading},
        {"a request for it runs", Status::notGranted, true, true, Control::loading},
        {"read, but nothing definite", Status::unknown, true, false, Control::refreshButton},
        {"granted", Status::granted, true, false, Control::permissionAccessory},
        {"denied", Status::denied, true, false, Control::permissionAccessory},
        {"not decided", Status::notGranted, true, false, Control::permissionAccessory},
    };
    for (const auto& c : cases) {
        AutomationPermissionStatusItem item;
        item.id = QStringLiteral("com.apple.Safari");
        item.name = QStringLiteral("Safari");
        item.status = c.status;
        EXPECT_EQ(AutomationPermissionRows::control(item, c.loaded, c.running), c.control) << c.name;
    }
    PermissionFlowPresentation presentation;
    presentation.orderedPermissionIDs = {QuaymarkPermission::accessibilityID};
    EXPECT_FALSE(AutomationPermissionRows::flowIncludesAutomation(std::nullopt));
    EXPECT_FALSE(AutomationPermissionRows::flowIncludesAutomation(presentation));
    presentation.orderedPermissionIDs.append(QuaymarkPermission::automation(QStringLiteral("com.apple.finder"), {}).id());
    EXPECT_TRUE(AutomationPermissionRows::flowIncludesAutomation(presentation));
}

TEST_F(PermissionsPageTest, OnTheUsersOwnDesktopTheAutomationSectionListsNoTargetsAndSaysLinuxGrantsNone)
{
    makeView();
    QList<AutomationPermissionStatusItem> items;
    for (const auto& [id, name] : {std::pair{"com.apple.finder", "Finder"}, std::pair{"com.google.Chrome", "Google Chrome"}}) {
        AutomationPermissionStatusItem item;
        item.id = QLatin1String(id);
        item.name = QLatin1String(name);
        item.status = PermissionDisplayStatus::granted;
        items << item;
    }
    const auto targetNames = [](QWidget* section) {
        QStringList names;
        for (const QLabel* label : section->findChildren<QLabel*>(QStringLiteral("automationTargetName")))
            names << label->text();
        return names;
    };
    const struct {
        bool own;
        QStringList targets;
        bool saysLinuxGrantsNone;
    } cases[] = {
        {false, {QStringLiteral("Finder"), QStringLiteral("Google Chrome")}, false},
        {true, {}, true},
    };
    for (const auto& c : cases) {
        QuaymarkDesktopWords::setOwnDesktop(c.own);
        std::unique_ptr<QWidget> section(AutomationPermissionRows::section(*view, nullptr, items, {}));
        QuaymarkDesktopWords::setOwnDesktop(false);
        EXPECT_EQ(targetNames(section.get()), c.targets) << c.own;
        QStringList texts;
        for (const QLabel* label : section->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_EQ(texts.join(u'|').contains(QStringLiteral("Linux grants no separate permission for controlling other apps")), c.saysLinuxGrantsNone)
            << qPrintable(texts.join(u'|'));
    }
}

TEST_F(PermissionsPageTest, RowsCarryTheirPermissionIDs)
{
    makeView();
    PermissionsPage page(*view, nullptr);
    for (const QString& id : {QuaymarkPermission::accessibilityID, QuaymarkPermission::screenRecordingID,
                              QuaymarkPermission::fullDiskAccessID, QuaymarkPermission::appBackgroundActivityID})
        EXPECT_NE(page.row(id), nullptr) << qPrintable(id);
    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("networkPrivacyNotice")), nullptr);
    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("automationPermissions")), nullptr);
}

TEST_F(PermissionsPageTest, TheDetailsLinkSelectsTheEntryAndOtherLinksOpenOnTheDesktop)
{
    makeView();
    LinkCatcher web(QStringLiteral("https"));
    LinkCatcher lookalike(QStringLiteral("quaymark-permission-detailsx"));
    PermissionSummaryLabel label(*view, QuaymarkPermission::fullDiskAccessID, QStringLiteral("Full Disk Access"),
                                 QStringLiteral("Reads the Trash."));
    EXPECT_TRUE(label.text().contains(PermissionSummaryLabel::detailsLink));

    const struct {
        const char* link;
        bool selects;
    } cases[] = {
        {"https://example.com/quaymark-permission-details://open", false},
        {"quaymark-permission-detailsx://open", false},
        {"quaymark-permission-details://open", true},
        {"quaymark-permission-details://elsewhere/path", true},
    };
    for (const auto& c : cases) {
        view->updateLocal([](SettingsViewLocalState& local) { local.selectedPermissionDetails.reset(); });
        web.urls.clear();
        lookalike.urls.clear();
        Q_EMIT label.linkActivated(QString::fromUtf8(c.link));
        EXPECT_EQ(view->local().selectedPermissionDetails.has_value(), c.selects) << c.link;
        if (c.selects) {
            EXPECT_EQ(view->local().selectedPermissionDetails, QuaymarkPermission::fullDiskAccessID) << c.link;
        }
        EXPECT_EQ(web.urls + lookalike.urls, c.selects ? QList<QUrl>{} : QList<QUrl>{QUrl(QString::fromUtf8(c.link))})
            << c.link;
    }
}

TEST_F(PermissionsPageTest, AFlowTurnsThePageIntoTheRequestWithAuthorizeOnTheMissingRowsAndJoinedHighlights)
{
    navigation.setSelectedCategory(SettingsCategory::permissions);
    makeView();
    PermissionsPageHeader header(*view);
    PermissionsPage page(*view, nullptr);
    EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("Permissions"));
    EXPECT_NE(header.introLabel(), nullptr);
    EXPECT_EQ(header.guidanceCard(), nullptr);
    for (const QString& id : {QuaymarkPermission::accessibilityID, QuaymarkPermission::fullDiskAccessID}) {
        EXPECT_EQ(authorizeOf(page.row(id)), nullptr) << "no flow: no Authorize on " << qPrintable(id);
    }

    presentFlow({QuaymarkPermission::fullDiskAccess(), QuaymarkPermission::accessibility()});
    ASSERT_TRUE(view->isPermissionTaskMode());
    EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("Authorization Request"));
    EXPECT_EQ(header.introLabel(), nullptr);
    ASSERT_NE(header.guidanceCard(), nullptr);
    EXPECT_EQ(header.guidanceCard()->text(), QStringLiteral("To use Tab Search, enable the permissions outlined in blue."));

    const struct {
        QString id;
        bool authorize;
        bool inFlow;
        bool joinsPrevious;
    } rows[] = {
        {QuaymarkPermission::accessibilityID, true, true, false},
        {QuaymarkPermission::screenRecordingID, false, false, true},
        {QuaymarkPermission::fullDiskAccessID, true, true, false},
        {QuaymarkPermission::appBackgroundActivityID, false, false, true},
    };
    for (const auto& r : rows) {
        QWidget* row = page.row(r.id);
        ASSERT_NE(row, nullptr) << qPrintable(r.id);
        EXPECT_EQ(authorizeOf(row) != nullptr, r.authorize) << qPrintable(r.id);
        const PermissionFlowHighlight* highlight = PermissionFlowHighlight::of(row);
        ASSERT_NE(highlight, nullptr) << qPrintable(r.id);
        EXPECT_TRUE(highlight->options().isGuidanceActive) << qPrintable(r.id);
        EXPECT_EQ(highlight->options().state.has_value(), r.inFlow) << qPrintable(r.id);
        EXPECT_EQ(highlight->options().joinsPreviousHighlight, r.joinsPrevious) << qPrintable(r.id);
    }
    const PermissionFlowHighlight* network =
        PermissionFlowHighlight::of(page.content()->findChild<QWidget*>(QStringLiteral("networkPrivacyNotice")));
    ASSERT_NE(network, nullptr);
    EXPECT_FALSE(network->options().state.has_value()) << "never part of a flow";
    EXPECT_TRUE(network->options().isGuidanceActive) << "dimmed like every row outside it";

    flow().cancelPendingRequest();
    EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("Permissions"));
    EXPECT_EQ(header.guidanceCard(), nullptr);
    EXPECT_EQ(authorizeOf(page.row(QuaymarkPermission::accessibilityID)), nullptr);
}

TEST_F(PermissionsPageTest, TheRowsAreRebuiltOnlyWhenWhatTheyShowChanges)
{
    navigation.setSelectedCategory(SettingsCategory::permissions);
    makeView();
    PermissionsPage page(*view, nullptr);
    const int first = page.renders();
    view->updateLocal([](SettingsViewLocalState& local) { local.showsServiceTerms = true; });
    EXPECT_EQ(page.renders(), first) << "a change the rows do not show builds nothing";
    presentFlow({QuaymarkPermission::accessibility()});
    EXPECT_EQ(page.renders(), first + 1);
}

TEST_F(PermissionsPageTest, TheNetworkSwitchTurnsOnAtOnceAndOffOnlyAfterConfirming)
{
    makeView();
    view->show();
    const QuaymarkSetting<bool>& network = view->settings().networkAccessEnabled;
    network.setValue(true);
    PermissionsPage page(*view, nullptr);
    const auto toggle = [&] { return page.content()->findChild<SettingsDesignToggle*>(QStringLiteral("networkAccessToggle")); };
    ASSERT_NE(toggle(), nullptr);
    EXPECT_TRUE(toggle()->isOn());

    const struct {
        const char* name;
        const char* buttonKey;
        bool storedAfter;
    } cases[] = {
        {"Keep On leaves it on", "settings.network.keepOn", true},
        {"Turn Off Anyway stores off", "settings.network.turnOff", false},
    };
    for (const auto& c : cases) {
        network.setValue(true);
        QTest::mouseClick(toggle(), Qt::LeftButton);
        EXPECT_TRUE(network.value()) << c.name << ": nothing is stored before the answer";
        EXPECT_TRUE(view->local().showsNetworkDisableConfirmation) << c.name;
        QMessageBox* alert = view->presentedAlert();
        ASSERT_NE(alert, nullptr) << c.name;
        QAbstractButton* chosen = nullptr;
        const QString title = c.buttonKey == std::string_view("settings.network.keepOn")
                                  ? QuaymarkL10n::string(QStringLiteral("settings.network.keepOn"), QStringLiteral("Keep On"))
                                  : QuaymarkL10n::string(QStringLiteral("settings.network.turnOff"), QStringLiteral("Turn Off Anyway"));
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == title)
                chosen = button;
        ASSERT_NE(chosen, nullptr) << c.name;
        chosen->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(network.value(), c.storedAfter) << c.name;
        EXPECT_FALSE(view->local().showsNetworkDisableConfirmation) << c.name;
        EXPECT_EQ(toggle()->isOn(), c.storedAfter) << c.name;
    }
    QTest::mouseClick(toggle(), Qt::LeftButton);
    EXPECT_TRUE(network.value()) << "on is stored at once";
    EXPECT_EQ(view->presentedAlert(), nullptr);
    network.setValue(true);
}

TEST(PermissionFlowGuidanceCardTest, ALongTextWrapsAndTheCardGrowsWhileAnEmptyOneKeepsTheFrame)
{
    QWidget host;
    host.resize(500, 400);
    PermissionFlowGuidanceCard shortCard(QStringLiteral("To use Tab Search, enable the permissions outlined in blue."), &host);
    PermissionFlowGuidanceCard longCard(QString(QStringLiteral("To use a feature with a very long name indeed, ")).repeated(6), &host);
    PermissionFlowGuidanceCard emptyCard(QString(), &host);
    for (PermissionFlowGuidanceCard* card : {&shortCard, &longCard, &emptyCard})
        card->setFixedWidth(480);
    const int shortHeight = shortCard.heightForWidth(480) > 0 ? shortCard.heightForWidth(480) : shortCard.sizeHint().height();
    const int longHeight = longCard.heightForWidth(480) > 0 ? longCard.heightForWidth(480) : longCard.sizeHint().height();
    EXPECT_GT(longHeight, shortHeight);
    EXPECT_TRUE(longCard.textLabel()->wordWrap());
    EXPECT_EQ(emptyCard.symbol()->symbolName(), QStringLiteral("lock.app.dashed"));
    EXPECT_GE(emptyCard.sizeHint().height(), 30 + 2 * 13) << "the symbol and the paddings stay";

    const PermissionFlowGuidanceCard::Colors light = PermissionFlowGuidanceCard::colors(false);
    const PermissionFlowGuidanceCard::Colors dark = PermissionFlowGuidanceCard::colors(true);
    EXPECT_EQ(dark.fill, PermissionFlowHighlightStyle::darkBackgroundColor());
    EXPECT_EQ(light.fill, PermissionFlowHighlightStyle::lightBackgroundColor());
    EXPECT_EQ(dark.title, PermissionFlowHighlightStyle::darkTitleColor());
    EXPECT_NE(light.title, dark.title);
    EXPECT_NE(light.border, dark.border);
}

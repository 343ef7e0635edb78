#include "Quaymark/Views/RecordingBrowserTabActions.hpp"

#include "Services/Browsers/Chromium/ChromeTabExternalBrowserOpener.hpp"
#include "Views/Browsers/BrowserTabContextMenus.hpp"
#include "Views/Browsers/Chromium/ChromeTabContextMenuFactory.hpp"
#include "Views/Browsers/Generic/GenericTabContextMenuFactory.hpp"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;
using quaymark::testing::RecordingBrowserTabActions;

namespace {

ChromeTabInfo chromeTab(const QString& id, const QString& title, const QString& url, bool incognito = false)
{
    ChromeTabInfo tab;
    tab.id = id;
    tab.title = title;
    tab.url = url;
    tab.isIncognito = incognito;
    return tab;
}

GenericTabInfo genericTab(const QString& id, const QString& title, std::optional<QString> url, bool isPrivate = false)
{
    GenericTabInfo tab;
    tab.id = id;
    tab.ownerPID = 42;
    tab.title = title;
    tab.url = std::move(url);
    tab.bundleIdentifier = QStringLiteral("org.example.Browser");
    tab.isPrivate = isPrivate;
    return tab;
}

// "Title", "-" for a separator, "Title >" for a submenu, "(Title)" when disabled, "[x] " when
// ticked, the key after a blank.
QString describe(const QAction* action)
{
    if (action->isSeparator())
        return QStringLiteral("-");
    QString text = action->text();
    if (action->menu())
        text += QStringLiteral(" >");
    if (!action->shortcut().isEmpty())
        text += QStringLiteral(" ") + action->shortcut().toString();
    if (action->isChecked())
        text = QStringLiteral("[x] ") + text;
    if (!action->isEnabled())
        text = QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}

QStringList entries(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions())
        out.append(describe(action));
    return out;
}

QAction* find(QMenu* menu, const QStringList& path)
{
    QMenu* current = menu;
    for (qsizetype i = 0; i < path.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* action : current->actions()) {
            if (action->text() == path[i])
                found = action;
        }
        if (!found)
            return nullptr;
        if (i + 1 == path.size())
            return found;
        current = found->menu();
        if (!current)
            return nullptr;
    }
    return nullptr;
}

QMenu* submenu(QMenu* menu, const QString& title)
{
    QAction* action = find(menu, {title});
    return action ? action->menu() : nullptr;
}

void processEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class BrowserTabMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_applications = m_folder.filePath(QStringLiteral("applications"));
        QDir().mkpath(m_applications);
        writeBrowser(QStringLiteral("org.example.Other.desktop"), QStringLiteral("Other Browser"), QStringLiteral("other %U"));
        writeBrowser(QStringLiteral("com.google.Chrome.desktop"), QStringLiteral("Google Chrome"), QStringLiteral("chrome %U"));
        writeBrowser(QStringLiteral("org.example.Browser.desktop"), QStringLiteral("Example Browser"), QStringLiteral("example %U"));
        ChromeTabExternalBrowserOpener::setShouldCloseChromeAfterOpen(true);
    }

    void TearDown() override { ChromeTabExternalBrowserOpener::setShouldCloseChromeAfterOpen(true); }

    void writeBrowser(const QString& file, const QString& name, const QString& exec)
    {
        QFile out(m_applications + QLatin1Char('/') + file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
                      .arg(name, exec)
                      .toUtf8());
    }

    std::shared_ptr<const BrowserTabMenuEnvironment> environment(std::optional<RunningAppInfo> source = std::nullopt)
    {
        BrowserTabMenuEnvironment e;
        e.actions = &m_actions;
        ChromeTabExternalBrowserOpener::Environment opener;
        opener.applicationRoots = {m_applications};
        opener.launcher = [this](const QString& program, const QStringList& arguments) {
            m_launches.append(QStringList{program} + arguments);
            return m_launchSucceeds;
        };
        e.externalBrowsers = std::make_shared<const ChromeTabExternalBrowserOpener>(opener);
        e.sharingServices = [this](const QList<QUrl>& urls) {
            m_sharingProbes.append(urls);
            if (!m_offersSharing)
                return QList<BrowserTabSharingService>{};
            BrowserTabSharingService mail;
            mail.title = QStringLiteral("Mail Link");
            mail.perform = [this](const QList<QUrl>& shared) { m_shared.append(shared); };
            return QList<BrowserTabSharingService>{mail};
        };
        e.importQuickLinkIcon = [](const std::optional<QByteArray>& data, const QUuid& id) -> std::optional<QString> {
            return data ? std::optional(QStringLiteral("/icons/") + id.toString(QUuid::WithoutBraces)) : std::nullopt;
        };
        e.copyText = [this](const QString& text) { m_copied.append(text); };
        e.beep = [this] { ++m_beeps; };
        e.sourceApplication = std::move(source);
        return std::make_shared<const BrowserTabMenuEnvironment>(std::move(e));
    }

    std::unique_ptr<ChromeTabActionRetainingMenu> chromeMenu(const ChromeTabInfo& tab, const QList<ChromeTabInfo>& selected)
    {
        return std::unique_ptr<ChromeTabActionRetainingMenu>(ChromeTabContextMenuFactory::menu(tab, selected, environment()));
    }

    std::unique_ptr<ChromeTabActionRetainingMenu> genericMenu(const GenericTabInfo& tab, const QList<GenericTabInfo>& selected)
    {
        RunningAppInfo app;
        app.name = QStringLiteral("Example Browser");
        app.bundleIdentifier = QStringLiteral("org.example.Browser");
        return std::unique_ptr<ChromeTabActionRetainingMenu>(GenericTabContextMenuFactory::menu(tab, selected, environment(app)));
    }

    QTemporaryDir m_folder;
    QString m_applications;
    RecordingBrowserTabActions m_actions;
    QList<QStringList> m_launches;
    bool m_launchSucceeds = true;
    bool m_offersSharing = true;
    QList<QList<QUrl>> m_sharingProbes;
    QList<QList<QUrl>> m_shared;
    QStringList m_copied;
    int m_beeps = 0;
};

const ChromeTabInfo docs = chromeTab(QStringLiteral("c1"), QStringLiteral("Docs"), QStringLiteral("https://example.com/docs"));
const ChromeTabInfo news = chromeTab(QStringLiteral("c2"), QStringLiteral("News"), QStringLiteral("https://news.example/"));
const ChromeTabInfo settingsPage = chromeTab(QStringLiteral("c3"), QStringLiteral("Settings"), QStringLiteral("chrome://settings/"));

const QStringList singleTabEntries{QStringLiteral("New Tab Below"), QStringLiteral("Duplicate"), QStringLiteral("Share >"),
                                   QStringLiteral("Add to >"), QStringLiteral("-"), QStringLiteral("Open in Private Window"),
                                   QStringLiteral("Open with Another Browser >"), QStringLiteral("-"), QStringLiteral("Reload"),
                                   QStringLiteral("-"), QStringLiteral("Back Ctrl+["), QStringLiteral("Forward Ctrl+]"),
                                   QStringLiteral("Reopen Closed Tab Ctrl+Shift+T"), QStringLiteral("Close Tab Ctrl+W")};

QStringList without(QStringList list, const QString& entry)
{
    list.removeAll(entry);
    return list;
}

QStringList multiTabEntries(int count)
{
    return {QStringLiteral("Close %1 Tabs Ctrl+W").arg(count), QStringLiteral("Duplicate %1 Tabs").arg(count), QStringLiteral("-"),
            QStringLiteral("Open with Another Browser >"), QStringLiteral("-"), QStringLiteral("Reload %1 Tabs").arg(count)};
}

} // namespace

TEST_F(BrowserTabMenusTest, EntriesFollowTheTabKindAndSelection)
{
    const GenericTabInfo page = genericTab(QStringLiteral("g1"), QStringLiteral("Page"), QStringLiteral("https://example.org/"));
    const GenericTabInfo other = genericTab(QStringLiteral("g2"), QStringLiteral("Other"), std::nullopt);
    const GenericTabInfo third = genericTab(QStringLiteral("g3"), QStringLiteral("Third"), QStringLiteral("https://third.example/"));
    const GenericTabInfo privatePage = genericTab(QStringLiteral("g4"), QStringLiteral("Secret"), QStringLiteral("https://example.org/"), true);
    const ChromeTabInfo incognito = chromeTab(QStringLiteral("c9"), QStringLiteral("Hidden"), QStringLiteral("https://example.com/"), true);

    struct Case {
        const char* name;
        std::function<std::unique_ptr<ChromeTabActionRetainingMenu>()> build;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"one chrome tab", [&] { return chromeMenu(docs, {docs}); }, singleTabEntries},
        {"chrome, empty selection", [&] { return chromeMenu(docs, {}); }, singleTabEntries},
        {"incognito chrome tab", [&] { return chromeMenu(incognito, {incognito}); },
         without(singleTabEntries, QStringLiteral("Open in Private Window"))},
        {"two chrome tabs", [&] { return chromeMenu(docs, {docs, news}); }, multiTabEntries(2)},
        {"one other tab", [&] { return genericMenu(page, {page}); }, singleTabEntries},
        {"private other tab", [&] { return genericMenu(privatePage, {privatePage}); },
         without(singleTabEntries, QStringLiteral("Open in Private Window"))},
        {"three other tabs", [&] { return genericMenu(page, {page, other, third}); }, multiTabEntries(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto menu = c.build();
        EXPECT_EQ(entries(menu.get()), c.expected);
    }
}

TEST_F(BrowserTabMenusTest, EachItemCallsItsOperationWithTheCapturedTabs)
{
    const GenericTabInfo page = genericTab(QStringLiteral("g1"), QStringLiteral("Page"), QStringLiteral("https://example.org/"));
    const GenericTabInfo other = genericTab(QStringLiteral("g2"), QStringLiteral("Other"), QStringLiteral("https://other.example/"));
    struct Case {
        const char* name;
        bool chrome;
        bool multi;
        QStringList path;
        QString expected;
    };
    const Case cases[] = {
        {"new tab", true, false, {QStringLiteral("New Tab Below")}, QStringLiteral("newTabAfter chrome c1 Docs")},
        {"duplicate", true, false, {QStringLiteral("Duplicate")}, QStringLiteral("duplicate chrome c1 Docs")},
        {"private", true, false, {QStringLiteral("Open in Private Window")}, QStringLiteral("openInIncognito chrome c1 Docs")},
        {"reload", true, false, {QStringLiteral("Reload")}, QStringLiteral("reload chrome c1 Docs")},
        {"back", true, false, {QStringLiteral("Back")}, QStringLiteral("shortcut back chrome c1 Docs")},
        {"forward", true, false, {QStringLiteral("Forward")}, QStringLiteral("shortcut forward chrome c1 Docs")},
        {"reopen", true, false, {QStringLiteral("Reopen Closed Tab")}, QStringLiteral("shortcut reopenClosed chrome c1 Docs")},
        {"close", true, false, {QStringLiteral("Close Tab")}, QStringLiteral("close chrome c1 Docs")},
        {"close all", true, true, {QStringLiteral("Close 2 Tabs")}, QStringLiteral("batch close chrome c1 Docs, chrome c2 News")},
        {"duplicate all", true, true, {QStringLiteral("Duplicate 2 Tabs")}, QStringLiteral("batch duplicate chrome c1 Docs, chrome c2 News")},
        {"reload all", true, true, {QStringLiteral("Reload 2 Tabs")}, QStringLiteral("batch reload chrome c1 Docs, chrome c2 News")},
        {"other new tab", false, false, {QStringLiteral("New Tab Below")}, QStringLiteral("newTabAfter generic g1 Page")},
        {"other duplicate", false, false, {QStringLiteral("Duplicate")}, QStringLiteral("duplicate generic g1 Page")},
        {"other private", false, false, {QStringLiteral("Open in Private Window")}, QStringLiteral("openInPrivateWindow generic g1 Page")},
        {"other reload", false, false, {QStringLiteral("Reload")}, QStringLiteral("reload generic g1 Page")},
        {"other back", false, false, {QStringLiteral("Back")}, QStringLiteral("shortcut back generic g1 Page")},
        {"other close", false, false, {QStringLiteral("Close Tab")}, QStringLiteral("close generic g1 Page")},
        {"other close all", false, true, {QStringLiteral("Close 2 Tabs")}, QStringLiteral("batch close generic g1 Page, generic g2 Other")},
        {"other reload all", false, true, {QStringLiteral("Reload 2 Tabs")}, QStringLiteral("batch reload generic g1 Page, generic g2 Other")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_actions.calls.clear();
        const auto menu = c.chrome ? chromeMenu(docs, c.multi ? QList<ChromeTabInfo>{docs, news} : QList<ChromeTabInfo>{docs})
                                   : genericMenu(page, c.multi ? QList<GenericTabInfo>{page, other} : QList<GenericTabInfo>{page});
        EXPECT_TRUE(m_actions.calls.isEmpty());
        QAction* item = find(menu.get(), c.path);
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_EQ(m_actions.calls, QStringList{c.expected});
    }
}

TEST_F(BrowserTabMenusTest, EveryMenuKeepsOneTargetPerChoosableItem)
{
    auto menu = chromeMenu(docs, {docs});
    std::function<void(ChromeTabActionRetainingMenu*)> check = [&](ChromeTabActionRetainingMenu* m) {
        qsizetype choosable = 0;
        for (QAction* action : m->actions()) {
            if (auto* sub = qobject_cast<ChromeTabActionRetainingMenu*>(action->menu()))
                check(sub);
            else if (!action->isSeparator() && action->isEnabled())
                ++choosable;
        }
        SCOPED_TRACE(m->title().toStdString());
        EXPECT_EQ(m->retainedTargets().size(), choosable);
    };
    check(menu.get());
    // Targets go with their menu.
    QPointer<ChromeTabMenuActionTarget> target = menu->retainedTargets().first();
    menu.reset();
    EXPECT_TRUE(target.isNull());
}

TEST(ChromeTabActionRetainingMenu, ToggleItemsFlipTheirStateAndPassIt)
{
    struct Case {
        MenuItemState before;
        bool passed;
        MenuItemState after;
    };
    const Case cases[] = {
        {MenuItemState::off, true, MenuItemState::on},
        {MenuItemState::on, false, MenuItemState::off},
        {MenuItemState::mixed, true, MenuItemState::on},
    };
    for (const Case& c : cases) {
        ChromeTabActionRetainingMenu menu(QStringLiteral("m"));
        std::optional<bool> received;
        QAction* item = menu.addToggleItem(QStringLiteral("Switch"), false, [&](bool on) { received = on; });
        ChromeTabActionRetainingMenu::setState(item, c.before);
        item->trigger();
        EXPECT_EQ(received, c.passed);
        EXPECT_EQ(ChromeTabActionRetainingMenu::state(item), c.after);
        EXPECT_EQ(item->isChecked(), c.after == MenuItemState::on);
    }
}

TEST_F(BrowserTabMenusTest, ShareCopiesTheTitleAndStoredLinkOfAChromeTab)
{
    const ChromeTabInfo odd = chromeTab(QStringLiteral("c5"), QStringLiteral("  A [b] \\ "), QStringLiteral("https://example.com/a"));
    auto menu = chromeMenu(odd, {odd});
    QMenu* share = submenu(menu.get(), QStringLiteral("Share"));
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(entries(share), (QStringList{QStringLiteral("Copy Title and Link"), QStringLiteral("-"), QStringLiteral("Mail Link")}));
    EXPECT_EQ(m_sharingProbes, QList<QList<QUrl>>{{QUrl(QStringLiteral("https://example.com/a"))}});
    find(share, {QStringLiteral("Copy Title and Link")})->trigger();
    EXPECT_EQ(m_copied, QStringList{QStringLiteral("[ A \\[b\\] \\\\ ](https://example.com/a)")});
    find(share, {QStringLiteral("Mail Link")})->trigger();
    EXPECT_EQ(m_shared, QList<QList<QUrl>>{{QUrl(QStringLiteral("https://example.com/a"))}});

    // A page that is no web page still copies its own address; nothing else is offered.
    menu = chromeMenu(settingsPage, {settingsPage});
    share = submenu(menu.get(), QStringLiteral("Share"));
    EXPECT_EQ(entries(share), (QStringList{QStringLiteral("Copy Title and Link"), QStringLiteral("-"),
                                           QStringLiteral("(This Tab Isn't a Web Page)")}));
    find(share, {QStringLiteral("Copy Title and Link")})->trigger();
    EXPECT_EQ(m_copied.last(), QStringLiteral("[ Settings ](chrome://settings/)"));

    m_offersSharing = false;
    menu = chromeMenu(docs, {docs});
    EXPECT_EQ(entries(submenu(menu.get(), QStringLiteral("Share"))),
              (QStringList{QStringLiteral("Copy Title and Link"), QStringLiteral("-"), QStringLiteral("(No Sharing Options Available)")}));
}

TEST_F(BrowserTabMenusTest, ShareOfAnotherBrowsersTabUsesItsCurrentAddress)
{
    const GenericTabInfo page = genericTab(QStringLiteral("g1"), QStringLiteral("Page [1]"), QStringLiteral("about:blank"));
    const auto menu = genericMenu(page, {page});
    QMenu* share = submenu(menu.get(), QStringLiteral("Share"));
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(entries(share), (QStringList{QStringLiteral("Copy Title and Link"), QStringLiteral("-"), QStringLiteral("Mail Link")}));
    EXPECT_EQ(m_sharingProbes, QList<QList<QUrl>>{{ChromeTabActionRetainingMenu::placeholderWebURL()}});

    find(share, {QStringLiteral("Copy Title and Link")})->trigger();
    EXPECT_TRUE(m_copied.isEmpty());
    ASSERT_EQ(m_actions.pendingURLReads.size(), 1u);
    EXPECT_EQ(m_actions.pendingURLReads[0].first, page);
    m_actions.pendingURLReads[0].second(QUrl(QStringLiteral("https://live.example/now")));
    EXPECT_EQ(m_copied, QStringList{QStringLiteral("[ Page \\[1\\] ](https://live.example/now)")});

    find(share, {QStringLiteral("Mail Link")})->trigger();
    ASSERT_EQ(m_actions.pendingURLReads.size(), 2u);
    EXPECT_TRUE(m_shared.isEmpty());
    m_actions.pendingURLReads[1].second(QUrl(QStringLiteral("https://live.example/now")));
    EXPECT_EQ(m_shared, QList<QList<QUrl>>{{QUrl(QStringLiteral("https://live.example/now"))}});
}

// A tab whose web address the row knows is shared with it at once: nothing is asked of the browser,
// which would select the tab to read its page.
TEST_F(BrowserTabMenusTest, ShareOfAnotherBrowsersTabWithAKnownAddressTouchesNothingInTheBrowser)
{
    const GenericTabInfo page = genericTab(QStringLiteral("g1"), QStringLiteral("same"), QStringLiteral("http://local.test/same2.html"));
    const auto menu = genericMenu(page, {page});
    QMenu* share = submenu(menu.get(), QStringLiteral("Share"));
    ASSERT_NE(share, nullptr);
    find(share, {QStringLiteral("Copy Title and Link")})->trigger();
    EXPECT_EQ(m_copied, QStringList{QStringLiteral("[ same ](http://local.test/same2.html)")});
    find(share, {QStringLiteral("Mail Link")})->trigger();
    EXPECT_EQ(m_shared, QList<QList<QUrl>>{{QUrl(QStringLiteral("http://local.test/same2.html"))}});
    EXPECT_TRUE(m_actions.pendingURLReads.empty());
    EXPECT_TRUE(m_actions.calls.isEmpty()) << m_actions.calls.join(u'|').toStdString();
}

TEST_F(BrowserTabMenusTest, DesktopDefaultsCopyToTheClipboard)
{
    BrowserTabMenuRequest request;
    request.chromeTabs = {docs};
    const std::unique_ptr<ChromeTabActionRetainingMenu> menu(BrowserTabContextMenus::makeMenu(request, m_actions));
    ASSERT_NE(menu, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    find(menu.get(), {QStringLiteral("Share"), QStringLiteral("Copy Title and Link")})->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("[ Docs ](https://example.com/docs)"));
    find(menu.get(), {QStringLiteral("Share"), QStringLiteral("Copy Link")})->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.com/docs"));

    EXPECT_EQ(BrowserTabContextMenus::makeMenu(BrowserTabMenuRequest{}, m_actions), nullptr);
}

TEST_F(BrowserTabMenusTest, OpeningTheQuickLinkMenuDeletesNoShortcut)
{
    ShortcutItem first;
    first.id = QUuid::createUuid();
    first.title = QStringLiteral("first");
    first.value = docs.url;
    ShortcutItem second = first;
    second.id = QUuid::createUuid();
    second.title = QStringLiteral("second");
    m_actions.items = {first, second};
    m_actions.uncommon = {second.id};

    auto menu = chromeMenu(docs, {docs});
    QMenu* addTo = submenu(menu.get(), QStringLiteral("Add to"));
    ASSERT_NE(addTo, nullptr);
    EXPECT_EQ(entries(addTo), (QStringList{QStringLiteral("Common Shortcuts"), QStringLiteral("[x] Quick Apps-Pinned")}));
    EXPECT_EQ(m_actions.items, (QList<ShortcutItem>{first, second}));
    EXPECT_FALSE(m_actions.calls.contains(QStringLiteral("setShortcuts")));

    // The ticked entry removes the address and its duplicate.
    find(addTo, {QStringLiteral("Quick Apps-Pinned")})->trigger();
    EXPECT_TRUE(m_actions.items.isEmpty());
    EXPECT_TRUE(m_actions.uncommon.isEmpty());

    // Nothing matches now: neither is ticked, and an entry pins the tab anew.
    menu = chromeMenu(docs, {docs});
    addTo = submenu(menu.get(), QStringLiteral("Add to"));
    EXPECT_EQ(entries(addTo), (QStringList{QStringLiteral("Common Shortcuts"), QStringLiteral("Quick Apps-Pinned")}));
    find(addTo, {QStringLiteral("Common Shortcuts")})->trigger();
    ASSERT_EQ(m_actions.items.size(), 1);
    EXPECT_EQ(m_actions.items[0].value, docs.url);
    EXPECT_EQ(m_actions.items[0].title, QStringLiteral("Docs"));
    EXPECT_TRUE(m_actions.uncommon.isEmpty());
    EXPECT_EQ(m_beeps, 0);

    menu = chromeMenu(docs, {docs});
    EXPECT_EQ(entries(submenu(menu.get(), QStringLiteral("Add to"))),
              (QStringList{QStringLiteral("[x] Common Shortcuts"), QStringLiteral("Quick Apps-Pinned")}));
}

TEST_F(BrowserTabMenusTest, QuickLinksOfTabsWithoutAKnownAddress)
{
    const ChromeTabInfo blank = chromeTab(QStringLiteral("c7"), QStringLiteral("New Tab"), QString());
    auto menu = chromeMenu(blank, {blank});
    EXPECT_EQ(entries(submenu(menu.get(), QStringLiteral("Add to"))), QStringList{QStringLiteral("(This Tab Isn't a Web Page)")});

    // An address that is only blanks is read when an entry is chosen.
    const GenericTabInfo unknown = genericTab(QStringLiteral("g5"), QStringLiteral("Live"), QStringLiteral("   "));
    menu = genericMenu(unknown, {unknown});
    QMenu* addTo = submenu(menu.get(), QStringLiteral("Add to"));
    EXPECT_EQ(entries(addTo), (QStringList{QStringLiteral("Common Shortcuts"), QStringLiteral("Quick Apps-Pinned")}));
    find(addTo, {QStringLiteral("Quick Apps-Pinned")})->trigger();
    ASSERT_EQ(m_actions.pendingURLReads.size(), 1u);
    EXPECT_TRUE(m_actions.items.isEmpty());
    m_actions.pendingURLReads[0].second(QUrl(QStringLiteral("https://live.example/")));
    ASSERT_EQ(m_actions.items.size(), 1);
    EXPECT_EQ(m_actions.uncommon, QSet<QUuid>{m_actions.items[0].id});

    // Choosing the same group again for that address changes nothing: a beep.
    m_actions.items[0].defaultIconImagePath = QStringLiteral("/icons/set");
    menu = genericMenu(unknown, {unknown});
    find(submenu(menu.get(), QStringLiteral("Add to")), {QStringLiteral("Quick Apps-Pinned")})->trigger();
    ASSERT_EQ(m_actions.pendingURLReads.size(), 2u);
    m_actions.pendingURLReads[1].second(QUrl(QStringLiteral("https://live.example/")));
    EXPECT_EQ(m_actions.items.size(), 1);
    EXPECT_EQ(m_beeps, 1);

    // Text that is an address but no link at all is known not to be a web page.
    const GenericTabInfo broken = genericTab(QStringLiteral("g6"), QStringLiteral("Broken"), QStringLiteral("no address"));
    menu = genericMenu(broken, {broken});
    EXPECT_EQ(entries(submenu(menu.get(), QStringLiteral("Add to"))), QStringList{QStringLiteral("(This Tab Isn't a Web Page)")});
}

TEST_F(BrowserTabMenusTest, OtherBrowserListLeavesOutTheTabsOwn)
{
    auto menu = chromeMenu(docs, {docs});
    EXPECT_EQ(entries(submenu(menu.get(), QStringLiteral("Open with Another Browser"))),
              (QStringList{QStringLiteral("Example Browser"), QStringLiteral("Other Browser"), QStringLiteral("-"),
                           QStringLiteral("[x] Also Close in Chrome")}));
    const GenericTabInfo page = genericTab(QStringLiteral("g1"), QStringLiteral("Page"), std::nullopt);
    menu = genericMenu(page, {page});
    EXPECT_EQ(entries(submenu(menu.get(), QStringLiteral("Open with Another Browser"))),
              (QStringList{QStringLiteral("Google Chrome"), QStringLiteral("Other Browser"), QStringLiteral("-"),
                           QStringLiteral("[x] Also Close in Example Browser")}));

    menu = chromeMenu(settingsPage, {settingsPage});
    EXPECT_EQ(entries(submenu(menu.get(), QStringLiteral("Open with Another Browser"))),
              QStringList{QStringLiteral("(This Tab Isn't a Web Page)")});
    menu = chromeMenu(settingsPage, {settingsPage, chromeTab(QStringLiteral("c8"), QStringLiteral("x"), QStringLiteral("file:///a"))});
    EXPECT_EQ(entries(submenu(menu.get(), QStringLiteral("Open with Another Browser"))),
              QStringList{QStringLiteral("(No Web Pages Selected)")});

    // The switch, turned off in one menu, stays off in the next.
    menu = chromeMenu(docs, {docs});
    find(menu.get(), {QStringLiteral("Open with Another Browser"), QStringLiteral("Also Close in Chrome")})->trigger();
    EXPECT_FALSE(ChromeTabExternalBrowserOpener::shouldCloseChromeAfterOpen());
    menu = chromeMenu(docs, {docs});
    EXPECT_FALSE(find(menu.get(), {QStringLiteral("Open with Another Browser"), QStringLiteral("Also Close in Chrome")})->isChecked());

    QDir(m_applications).removeRecursively();
    menu = chromeMenu(docs, {docs});
    EXPECT_EQ(entries(submenu(menu.get(), QStringLiteral("Open with Another Browser"))),
              QStringList{QStringLiteral("(No Other Browsers Found)")});
}

TEST_F(BrowserTabMenusTest, AChromeTabIsClosedOnlyAfterTheOtherBrowserOpenedIt)
{
    struct Case {
        bool launchSucceeds;
        bool closeSwitch;
        QStringList callsAfter;
        int beeps;
    };
    const Case cases[] = {
        {true, true, {QStringLiteral("close chrome c1 Docs")}, 0},
        {true, false, {}, 0},
        {false, true, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.launchSucceeds << c.closeSwitch);
        m_actions.calls.clear();
        m_launches.clear();
        m_beeps = 0;
        m_launchSucceeds = c.launchSucceeds;
        ChromeTabExternalBrowserOpener::setShouldCloseChromeAfterOpen(c.closeSwitch);
        const auto menu = chromeMenu(docs, {docs});
        find(menu.get(), {QStringLiteral("Open with Another Browser"), QStringLiteral("Other Browser")})->trigger();
        EXPECT_EQ(m_launches, (QList<QStringList>{{QStringLiteral("other"), QStringLiteral("https://example.com/docs")}}));
        EXPECT_TRUE(m_actions.calls.isEmpty());
        processEvents();
        EXPECT_EQ(m_actions.calls, c.callsAfter);
        EXPECT_EQ(m_beeps, c.beeps);
    }
}

TEST_F(BrowserTabMenusTest, SeveralChromeTabsOpenTogetherAndOnlyThePagesClose)
{
    for (const bool closeSwitch : {true, false}) {
        SCOPED_TRACE(closeSwitch);
        m_actions.calls.clear();
        m_launches.clear();
        m_beeps = 0;
        ChromeTabExternalBrowserOpener::setShouldCloseChromeAfterOpen(closeSwitch);
        const auto menu = chromeMenu(docs, {docs, settingsPage, news});
        find(menu.get(), {QStringLiteral("Open with Another Browser"), QStringLiteral("Other Browser")})->trigger();
        EXPECT_EQ(m_beeps, 1);
        EXPECT_EQ(m_launches, (QList<QStringList>{{QStringLiteral("other"), docs.url, news.url}}));
        processEvents();
        EXPECT_EQ(m_actions.calls, closeSwitch ? QStringList{QStringLiteral("batch close chrome c1 Docs, chrome c2 News")} : QStringList{});
    }
    m_actions.calls.clear();
    m_launchSucceeds = false;
    ChromeTabExternalBrowserOpener::setShouldCloseChromeAfterOpen(true);
    const auto menu = chromeMenu(docs, {docs, news});
    find(menu.get(), {QStringLiteral("Open with Another Browser"), QStringLiteral("Other Browser")})->trigger();
    processEvents();
    EXPECT_TRUE(m_actions.calls.isEmpty());
}

TEST_F(BrowserTabMenusTest, OtherBrowsersTabsOpenWithTheirCurrentAddresses)
{
    const GenericTabInfo page = genericTab(QStringLiteral("g1"), QStringLiteral("Page"), std::nullopt);
    const GenericTabInfo other = genericTab(QStringLiteral("g2"), QStringLiteral("Other"), QStringLiteral("https://other.example/"));

    auto menu = genericMenu(page, {page});
    find(menu.get(), {QStringLiteral("Open with Another Browser"), QStringLiteral("Other Browser")})->trigger();
    ASSERT_EQ(m_actions.pendingURLReads.size(), 1u);
    EXPECT_TRUE(m_launches.isEmpty());
    m_actions.pendingURLReads[0].second(QUrl(QStringLiteral("https://live.example/")));
    EXPECT_EQ(m_launches, (QList<QStringList>{{QStringLiteral("other"), QStringLiteral("https://live.example/")}}));
    EXPECT_EQ(m_actions.calls, QStringList{QStringLiteral("readURL generic g1 Page")});
    processEvents();
    EXPECT_EQ(m_actions.calls.last(), QStringLiteral("close generic g1 Page"));

    m_actions.calls.clear();
    m_launches.clear();
    menu = genericMenu(page, {page, other});
    find(menu.get(), {QStringLiteral("Open with Another Browser"), QStringLiteral("Other Browser")})->trigger();
    ASSERT_EQ(m_actions.pendingURLListReads.size(), 1u);
    EXPECT_EQ(m_actions.pendingURLListReads[0].first, (QList<GenericTabInfo>{page, other}));
    // One tab could not be read: the other opens and closes alone.
    m_actions.pendingURLListReads[0].second({GenericTabWebLocation{other, QUrl(QStringLiteral("https://other.example/"))}});
    processEvents();
    EXPECT_EQ(m_launches, (QList<QStringList>{{QStringLiteral("other"), QStringLiteral("https://other.example/")}}));
    EXPECT_EQ(m_actions.calls.last(), QStringLiteral("batch close generic g2 Other"));

    // A browser that does not start keeps the tab open.
    m_actions.calls.clear();
    m_launchSucceeds = false;
    menu = genericMenu(page, {page});
    find(menu.get(), {QStringLiteral("Open with Another Browser"), QStringLiteral("Other Browser")})->trigger();
    m_actions.pendingURLReads.back().second(QUrl(QStringLiteral("https://live.example/")));
    processEvents();
    EXPECT_EQ(m_actions.calls, QStringList{QStringLiteral("readURL generic g1 Page")});
    EXPECT_EQ(m_beeps, 1);
    m_launchSucceeds = true;

    // Nothing read: nothing opens.
    m_launches.clear();
    m_actions.pendingURLListReads.clear();
    menu = genericMenu(page, {page, other});
    find(menu.get(), {QStringLiteral("Open with Another Browser"), QStringLiteral("Other Browser")})->trigger();
    m_actions.pendingURLListReads[0].second({});
    processEvents();
    EXPECT_TRUE(m_launches.isEmpty());
}

TEST_F(BrowserTabMenusTest, RendersTheSingleTabMenu)
{
    const auto menu = chromeMenu(docs, {docs});
    menu->ensurePolished();
    menu->adjustSize();
    const QImage image = menu->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.height(), image.width() / 4);
    // Some pixels differ from the background: the items are drawn.
    const QRgb background = image.pixel(1, 1);
    int differing = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            differing += image.pixel(x, y) != background ? 1 : 0;
    }
    EXPECT_GT(differing, 50);
    const QString shots = qEnvironmentVariable("QUAYMARK_TABMENUS_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        image.save(shots + QStringLiteral("/chrome-tab-menu.png"));
        submenu(menu.get(), QStringLiteral("Open with Another Browser"))->grab().save(shots + QStringLiteral("/other-browsers.png"));
    }
}

TEST_F(BrowserTabMenusTest, PopUpShowsTheMenuAndLetsItGoWhenClosed)
{
    QWidget parent;
    parent.resize(200, 200);
    parent.show();
    BrowserTabMenuRequest request;
    request.genericTabs = {genericTab(QStringLiteral("g1"), QStringLiteral("Page"), QStringLiteral("https://example.org/"))};
    request.app.name = QStringLiteral("Example Browser");
    request.app.bundleIdentifier = QStringLiteral("org.example.Browser");
    request.globalPosition = QPoint(20, 30);
    // The desktop's own browsers: those of the test's data folder.
    const auto saved = [](const char* name) {
        return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    };
    const auto dataHome = saved("XDG_DATA_HOME");
    const auto dataDirs = saved("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", m_folder.path().toUtf8());
    qputenv("XDG_DATA_DIRS", m_folder.filePath(QStringLiteral("none")).toUtf8());
    BrowserTabContextMenus::popUp(request, m_actions, &parent);
    restore("XDG_DATA_HOME", dataHome);
    restore("XDG_DATA_DIRS", dataDirs);
    const QList<ChromeTabActionRetainingMenu*> menus = parent.findChildren<ChromeTabActionRetainingMenu*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(menus.size(), 1);
    QPointer<ChromeTabActionRetainingMenu> menu = menus.first();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(entries(menu), singleTabEntries);
    EXPECT_EQ(entries(submenu(menu, QStringLiteral("Open with Another Browser"))),
              (QStringList{QStringLiteral("Google Chrome"), QStringLiteral("Other Browser"), QStringLiteral("-"),
                           QStringLiteral("[x] Also Close in Example Browser")}));
    menu->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull());
}

#pragma once
// The program on a real X11 desktop beside Debian's Firefox ESR and Chromium, each on a private
// profile, showing pages served on 127.0.0.1: the fixture the browser tab start-up tests share.
// The program's windows show on that desktop through xcb, and the pointer reaches them through
// XTest as a user's hand does.
#include "Quaymark/App/Desktop/PanelByHand.hpp"
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "Freedesktop/Accessibility/AtspiAccessibility.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/System/InMemorySystemLog.hpp"
#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecorder.hpp"
#include "Services/TabPreviews/BrowserTabPreviewSessionModel.hpp"
#include "Views/Browsers/BrowserTabRow.hpp"
#include "Views/Browsers/BrowserTabPreviewFrameStore.hpp"
#include "Views/TabPreviews/BrowserTabPreviewDrawerView.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include "Support/AtspiTreeProbe.hpp"
#include "Support/LocalHttpServer.hpp"
#include "AtspiStartupRequest.hpp"
#include "Support/PrivateAtspiSession.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"
#include "Quaymark/App/TabPreviews/ProgramTabPreviewCache.hpp"
#include "Support/X11Hand.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Support/X11TestServer.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QAbstractButton>
#include <QLabel>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <expected>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <sstream>

#include <lz4.h>

#include <unistd.h>

using namespace quaymark;


namespace browser_tabs_startup {

// A browser as Debian installs it, and how a test starts it on a private profile.
struct BrowserCase {
    const char* name;
    QString entryId;       // its desktop entry, without ".desktop"
    QString program;
    QByteArray entry;      // the entry the test writes for it
    // The arguments before the pages, given the profile folder.
    std::function<QStringList(const QString&)> arguments;
    bool documentPerTab = false; // its tree holds every tab's page, not the active one's only
    // The arguments that hand a page to the running browser of that profile.
    std::function<QStringList(const QString&, const QString&)> opening;
    // The item of its tab's context menu that duplicates the tab.
    QString duplicateItem;
    // The arguments before the pages with no profile of the test's: the browser takes its own
    // default profile in the home, making it on its first start.
    std::function<QStringList()> ownProfileArguments;
};

inline void PrintTo(const BrowserCase& browser, std::ostream* out)
{
    *out << browser.name;
}

inline const QList<BrowserCase>& browserCases()
{
    static const QList<BrowserCase> cases{
        {"Firefox", QStringLiteral("firefox-esr"), QStringLiteral("/usr/bin/firefox-esr"),
         "[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=/usr/lib/firefox-esr/firefox-esr %u\nStartupWMClass=firefox-esr\n",
         // Without -no-remote: a later start hands its page to this one, over the test's own bus and display.
         [](const QString& profile) { return QStringList{QStringLiteral("-profile"), profile}; }, true,
         [](const QString& profile, const QString& url) { return QStringList{QStringLiteral("-profile"), profile, QStringLiteral("--new-tab"), url}; },
         QStringLiteral("Duplicate Tab"), [] { return QStringList{}; }},
        // Chromium builds its tree for AT-SPI only with --force-renderer-accessibility: with the
        // session's switch alone its windows answer with no children. As root it needs --no-sandbox.
        {"Chromium", QStringLiteral("chromium"), QStringLiteral("/usr/bin/chromium"),
         "[Desktop Entry]\nType=Application\nName=Chromium Web Browser\nExec=/usr/bin/chromium %U\nStartupWMClass=chromium\n",
         [](const QString& profile) {
             QStringList arguments{QStringLiteral("--user-data-dir=") + profile, QStringLiteral("--no-first-run"),
                                   QStringLiteral("--no-default-browser-check"), QStringLiteral("--force-renderer-accessibility"),
                                   QStringLiteral("--password-store=basic")};
             if (::geteuid() == 0)
                 arguments << QStringLiteral("--no-sandbox");
             return arguments;
         },
         false,
         [](const QString& profile, const QString& url) {
             QStringList arguments{QStringLiteral("--user-data-dir=") + profile, QStringLiteral("--no-first-run"),
                                   QStringLiteral("--no-default-browser-check"), QStringLiteral("--force-renderer-accessibility"),
                                   QStringLiteral("--password-store=basic")};
             if (::geteuid() == 0)
                 arguments << QStringLiteral("--no-sandbox");
             return arguments << url;
         },
         QStringLiteral("Duplicate"),
         [] {
             QStringList arguments{QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
                                   QStringLiteral("--force-renderer-accessibility"), QStringLiteral("--password-store=basic")};
             if (::geteuid() == 0)
                 arguments << QStringLiteral("--no-sandbox");
             return arguments;
         }},
    };
    return cases;
}

// Firefox's first start opens its own pages beside the given ones; these settings keep it to them.
inline constexpr const char* firefoxSettings = R"(user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("startup.homepage_welcome_url.additional", "");
user_pref("datareporting.policy.dataSubmissionPolicyBypassNotification", true);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.newtab.preload", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.sessionstore.resume_from_crash", false);
)";

inline const QStringList pageTitles{QStringLiteral("Harbour Notes"), QStringLiteral("Lighthouse Log"), QStringLiteral("Tide Tables")};
// Each page's background, so that its picture can be told from another's and from an icon card.
inline const QList<QColor> pageColours{QColor(200, 60, 60), QColor(60, 170, 80), QColor(60, 90, 200), QColor(200, 160, 40)};
inline const QString openedTitle = QStringLiteral("Ferry Times");
inline const QString tickingTitle = QStringLiteral("Tick");

class BrowserTabsStartup : public DemoDesktopStartup, public ::testing::WithParamInterface<BrowserCase> {
protected:
    void SetUp() override
    {
        if (!desktop)
            GTEST_SKIP() << "needs its own X11 desktop (runs as FirefoxAsNormalUser and ChromiumAsNormalUser)";
        if (!QFile::exists(GetParam().program))
            FAIL() << GetParam().program.toStdString() << " is missing (scripts/bootstrap installs it)";
        session = std::make_unique<quaymark::testing::PrivateAtspiSession>(desktop->display());
        if (!session->isUp())
            GTEST_SKIP() << session->skipReason().toStdString();
        // The applications' list, where each tab keeps its row's place: the time list (the first
        // start's page) moves its rows as their times change, and a row moving under a resting
        // pointer rightly gives the drawer the row that comes there.
        QuaymarkRuntimeStore::shared().set(PanelListNavigator::appMode, PanelListNavigator::modeKey);
        QuaymarkRuntimeStore::shared().setData(std::nullopt, QStringLiteral("Quaymark.browserWindowRegistry.v1"));
        QuaymarkRuntimeStore::shared().setData(std::nullopt, BrowserClosedTabStore::runtimeKey);

        // The pages, each with a title of its own.
        port = server.listen();
        ASSERT_NE(port, 0);
        const QStringList paths{QStringLiteral("harbour"), QStringLiteral("lighthouse"), QStringLiteral("tides"), QStringLiteral("ferry")};
        const QStringList titles = pageTitles + QStringList{openedTitle};
        for (qsizetype i = 0; i < paths.size(); ++i) {
            quaymark::testing::LocalHttpServer::Response page;
            page.body = QStringLiteral("<!doctype html><html><head><title>%1</title></head><body style=\"background: %3\"><h1>%1</h1>"
                                       "<p>Page %2.</p></body></html>")
                            .arg(titles[i]).arg(i + 1).arg(pageColours[i].name()).toUtf8();
            page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            server.route(port, "/" + paths[i].toUtf8(), page);
            urls << quaymark::testing::LocalHttpServer::origin(port) + paths[i];
        }
        // A second page of the first page's title.
        quaymark::testing::LocalHttpServer::Response again;
        again.body = QStringLiteral("<!doctype html><html><head><title>%1</title></head><body style=\"background: %2\"><h1>%1</h1>"
                                    "<p>Page again.</p></body></html>")
                         .arg(pageTitles[0], pageColours[3].name())
                         .toUtf8();
        again.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        server.route(port, "/harbour-again", again);
        sameTitleURL = quaymark::testing::LocalHttpServer::origin(port) + QStringLiteral("harbour-again");
        // A page whose title ticks every second, as a clock's or a chat's does.
        quaymark::testing::LocalHttpServer::Response ticking;
        ticking.body = QStringLiteral("<!doctype html><html><head><title>%1 0</title></head><body><h1>Ticks</h1><script>"
                                      "let ticks = 0; setInterval(() => { document.title = '%1 ' + (++ticks); }, 1000);"
                                      "</script></body></html>")
                           .arg(tickingTitle)
                           .toUtf8();
        ticking.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        server.route(port, "/ticking", ticking);
        tickingURL = quaymark::testing::LocalHttpServer::origin(port) + QStringLiteral("ticking");
        // A page whose title comes at once and whose body takes about 50 s more.
        quaymark::testing::LocalHttpServer::Response slow;
        slow.body = QByteArray("<!doctype html><html><head><title>Slow harbour</title></head><body><p>")
                    + QByteArray(1000, 'x') + QByteArray("</p></body></html>");
        slow.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}};
        slow.trickle = std::chrono::milliseconds(50);
        server.route(port, "/slow", slow);
        slowURL = quaymark::testing::LocalHttpServer::origin(port) + QStringLiteral("slow");

        // The browser's entry where the desktop's data folders are read.
        const QDir applications(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications"));
        ASSERT_TRUE(QDir().mkpath(applications.path()));
        entryPath = applications.filePath(GetParam().entryId + QStringLiteral(".desktop"));
        QFile entry(entryPath);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(GetParam().entry);
        entry.close();

        ASSERT_TRUE(profile.isValid());
        QProcessEnvironment environment = session->environment();
        environment.insert(QStringLiteral("HOME"), profile.path());
        if (inItsOwnProfile) {
            // A fresh home for the browser and the program alike, with no configuration home set:
            // the browser makes its default profile where it does, and the program looks there.
            // The process-wide settings store keeps the run's folder it was made for: made here,
            // it would write into this home after the home is gone.
            (void)QuaymarkConfigurationStore::shared();
            homeVariable.emplace("HOME", QFile::encodeName(profile.path()));
            configHomeVariable.emplace("XDG_CONFIG_HOME", std::nullopt);
            environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        } else if (GetParam().entryId.startsWith(QLatin1String("firefox"))) {
            QFile settings(profile.filePath(QStringLiteral("user.js")));
            ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
            settings.write(firefoxSettings);
        }
        // A profile folder whose path holds spaces, where a suite asks for one.
        const QString profileFolder = spacedProfile ? profile.filePath(QStringLiteral("my browser profile")) : profile.path();
        ASSERT_TRUE(QDir().mkpath(profileFolder));
        browser.setProcessEnvironment(environment);
        browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        browser.setStandardOutputFile(QProcess::nullDevice());
        browser.start(GetParam().program,
                      (inItsOwnProfile ? GetParam().ownProfileArguments() : GetParam().arguments(profileFolder)) + urls.mid(0, 3));
        ASSERT_TRUE(browser.waitForStarted(30000));

        DesktopRequest request = quaymark::testing::atspiX11DesktopRequest(desktop->display(), *session);
        auto loaded = quaymark::testing::loadProgramDesktop(request);
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
        ASSERT_EQ(loaded->choice.kind, DesktopChoice::Kind::X11) << qPrintable(loaded->choice.note);
        platform = loaded->platform;
        atspi = loaded->atspi;
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        // The alert sounds the program plays, counted on their way to the desktop's own.
        platform.beep = [this, desktopBeep = platform.beep] {
            ++beeps;
            if (desktopBeep)
                desktopBeep();
        };
        displays = platform.displays;
        // The recorder's debug lines, told when a picture does not come.
        systemLog->setEnabled(platform::SystemLogType::Debug, true);
        platform.systemLog = systemLog;
        log.mark();
        // The program keeps its tab previews in the cache folder it starts with: this test's own.
        cacheHomeVariable.emplace("XDG_CACHE_HOME", QFile::encodeName(profile.filePath(QStringLiteral("cache"))));
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        cache = quaymark::testing::programTabPreviewCache(*state);
        ASSERT_NE(cache, nullptr);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<PanelView*>())
                panel = found;
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->verticalListView(), nullptr);
        list = panel->verticalListView()->verticalList();
        probe = std::make_unique<quaymark::testing::AtspiTreeProbe>(session->sessionBus());
        ASSERT_TRUE(probe->isConnected());
        hand = std::make_unique<quaymark::testing::X11Hand>(desktop->display());
        ASSERT_TRUE(hand->isConnected());
        ASSERT_TRUE(revealPanel()) << "the panel did not come out at the screen's edge";
        // The browser's window beside the panel and its drawers, which stand over the screen's
        // left part, as a user keeps a window the panel would cover.
        ASSERT_TRUE(runUntil([&] { return app() != nullptr; })) << "the browser's window is not listed";
        ASSERT_TRUE(placeWindow(quint32(app()->windows.front().id), browserPlace)) << "the window manager did not place the browser";
    }
    void TearDown() override
    {
        if (stoppedPid > 0)
            ::kill(stoppedPid, SIGCONT);
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        if (browser.state() != QProcess::NotRunning) {
            browser.terminate();
            if (!browser.waitForFinished(15000)) {
                browser.kill();
                browser.waitForFinished(5000);
            }
        }
        if (!entryPath.isEmpty())
            QFile::remove(entryPath);
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }

    // Runs the program's loop and clock until the condition holds; a browser's start on a busy
    // machine takes its time, so the bound is generous.
    bool runUntil(const std::function<bool()>& condition, int milliseconds = 120000)
    {
        return quaymark::testing::processEventsUntil([&] {
            scheduler.advance(std::chrono::milliseconds(100));
            return condition();
        }, milliseconds);
    }

    // As runUntil, with the program's clock no faster than the wall's.
    bool runAlongTheWall(const std::function<bool()>& condition, int milliseconds = 120000)
    {
        QElapsedTimer wall;
        wall.start();
        qint64 advanced = 0;
        return quaymark::testing::processEventsUntil([&] {
            const qint64 now = wall.elapsed();
            scheduler.advance(std::chrono::milliseconds(now - advanced));
            advanced = now;
            return condition();
        }, milliseconds);
    }

    // One turn of the program's loop and clock while the hand moves.
    void step()
    {
        scheduler.advance(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    }
    // The panel brought out at the screen's edge unless it shows, the pointer resting on it.
    ::testing::AssertionResult revealPanel()
    {
        return quaymark::testing::revealPanelByHand(*hand, delegate->mainPanel()->panel(), [this] { step(); },
                                                    [this](const std::function<bool()>& done) { return runUntil(done, 30000); });
    }
    // The pointer off the panel, into the middle of the browser's place: the panel and its
    // drawers go, as the edge revealed it (a click on the page ends a panel shown otherwise).
    bool leavePanel()
    {
        PanelController& shown = delegate->mainPanel()->panel();
        const auto gone = [&] {
            return !shown.isShown() && !delegate->mainPanel()->hoverDrawers()->browserTabPreview().drawer().isVisible();
        };
        hand->moveTo(browserPlace.center(), [this] { step(); });
        if (runUntil(gone, 10000))
            return true;
        hand->click([this] { step(); });
        return runUntil(gone, 20000);
    }
    // A click on a row (of a tab, or its close button) as the list now stands, the panel brought
    // out first where it went.
    // The pointer on the row of the title shows its close button; the browser stops (until the
    // case or its end continues it), and the button is clicked (a row made again meanwhile is
    // found again, its button clicked once).
    ::testing::AssertionResult clickCloseWithTheBrowserStopped(const QString& title)
    {
        const qint32 pid = app() ? app()->pid : 0;
        if (pid <= 0)
            return ::testing::AssertionFailure() << "the browser is not listed";
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto shown = hoveredCloseButton(title);
            if (!shown)
                return ::testing::AssertionFailure() << shown.error();
            const QPointer<QAbstractButton> close = *shown;
            if (!close)
                continue;
            if (stoppedPid == 0) {
                if (::kill(pid, SIGSTOP) != 0)
                    return ::testing::AssertionFailure() << std::strerror(errno);
                stoppedPid = pid;
            }
            if (clickByHand(close))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the close button was never clicked: " << describe();
    }
    bool clickByHand(QWidget* widget)
    {
        QPointer<QWidget> aimed = widget;
        if (!delegate->mainPanel()->panel().isShown() && !revealPanel())
            return false;
        return aimed && hand->click(*aimed, [this] { step(); });
    }
    // The browser's window brought to the front and given the keyboard, as a click on it or the
    // window manager's switcher does; whether it took them.
    bool activateBrowser()
    {
        const RunningAppInfo* browserApp = app();
        if (!browserApp)
            return false;
        QProcess activate;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(desktop->display()));
        activate.setProcessEnvironment(environment);
        activate.start(QStringLiteral("xdotool"),
                       {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(browserApp->windows.front().id)});
        return activate.waitForFinished(30000) && activate.exitStatus() == QProcess::NormalExit && activate.exitCode() == 0;
    }
    // The browser's window activated and a key typed with these modifiers held, once the server
    // gives the keyboard to a window of the browser's (its dialog's, where one is up).
    bool typeToBrowser(quint32 keysym, const QList<quint32>& modifiers)
    {
        const RunningAppInfo* browserApp = app();
        if (!browserApp || !activateBrowser())
            return false;
        return hand->typeTo(browserApp->pid, keysym, modifiers, [this] { step(); });
    }

    const RunningAppInfo* app() const
    {
        for (const RunningAppInfo& candidate : state->runningApps())
            if (candidate.bundleIdentifier == GetParam().entryId && candidate.isRunning && !candidate.windows.isEmpty())
                return &candidate;
        return nullptr;
    }
    QList<BrowserTabRow*> rows() const
    {
        QList<BrowserTabRow*> found;
        const RunningAppInfo* browserApp = app();
        RunningAppListRow* row = browserApp ? list->row(browserApp->id) : nullptr;
        if (!row)
            return found;
        for (QWidget* widget : row->genericTabRows())
            if (auto* tabRow = qobject_cast<BrowserTabRow*>(widget))
                found << tabRow;
        return found;
    }
    QStringList rowTitles() const
    {
        QStringList titles;
        for (const BrowserTabRow* row : rows())
            titles << row->drawn().title;
        return titles;
    }
    // The row of the title; of two tabs of one title, the one this many rows of that title down.
    BrowserTabRow* row(const QString& title, int occurrence = 0) const
    {
        for (BrowserTabRow* candidate : rows())
            if (candidate->drawn().title == title && occurrence-- == 0)
                return candidate;
        return nullptr;
    }
    QString activeRowTitle() const
    {
        QStringList active;
        for (const BrowserTabRow* row : rows())
            if (row->isActiveTab())
                active << row->drawn().title;
        return active.size() == 1 ? active.front() : QString();
    }
    // The browser's own page tabs, by name (a Chromium tab may add its state, " - Memory usage - ...").
    QList<quaymark::testing::AtspiTreeProbe::PageTab> browserTabs() const
    {
        const RunningAppInfo* browserApp = app();
        if (!browserApp)
            return {};
        return probe->pageTabs(browserApp->pid).value_or(QList<quaymark::testing::AtspiTreeProbe::PageTab>{});
    }
    // Hands pages to the running browser by its own command line, as a desktop's "open link" does.
    void startOpening(QProcess& opener, const QString& url, const QStringList& more = {})
    {
        opener.setProcessEnvironment(browser.processEnvironment());
        opener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        opener.setStandardOutputFile(QProcess::nullDevice());
        opener.start(GetParam().program, GetParam().opening(profile.path(), url) + more);
    }
    static bool names(const QString& tabName, const QString& title)
    {
        return tabName == title || tabName.startsWith(title + QStringLiteral(" - "));
    }
    // The first page whose tab is not the selected one (by the selected tab's name).
    static QString backgroundTitle(const QString& selected)
    {
        const auto found = std::find_if(pageTitles.cbegin(), pageTitles.cend(), [&](const QString& t) { return !names(selected, t); });
        return found != pageTitles.cend() ? *found : QString();
    }
    // The close button the row of the title shows with the pointer on it (of alike titles, the row
    // this many down): none where the row was made again meanwhile, which the caller finds again; a
    // row that stays without one, or no row at all, is what went wrong.
    std::expected<QPointer<QAbstractButton>, std::string> hoveredCloseButton(const QString& title, int occurrence = 0)
    {
        BrowserTabRow* found = nullptr;
        if (!runUntil([&] { return (found = row(title, occurrence)) != nullptr; }))
            return std::unexpected("no row of " + title.toStdString() + ": " + describe());
        QPointer<BrowserTabRow> hovered = found;
        if (!revealPanel())
            return std::unexpected(std::string("the panel is not shown"));
        if (!hovered || !hand->moveOnto(*hovered, [this] { step(); }))
            return nullptr;
        QPointer<QAbstractButton> close;
        runUntil([&] { return hovered && (close = hovered->closeButton()) && close->isVisible(); }, 10000);
        if (!hovered)
            return nullptr;
        if (!close || !close->isVisible())
            return std::unexpected("the row of " + title.toStdString() + " has no close button");
        return close;
    }
    // Clicks the close button of the tab's row until the browser holds only `left`: a row being
    // replaced may take the click, so the row as it then stands is clicked again (at most twice more).
    // The tabs are told by their titles without the state Chromium adds to a name, which comes,
    // goes and changes while the tabs stay (" - Memory usage - 31.2 MB").
    bool closeThroughItsRow(const QString& title, const QStringList& left)
    {
        const auto bare = [](QStringList titles) {
            for (QString& each : titles)
                each = each.section(QStringLiteral(" - "), 0, 0);
            return titles;
        };
        const auto holdsOnlyLeft = [&] { return bare(browserTitles()) == bare(left); };
        for (int click = 0; click < 3; ++click) {
            BrowserTabRow* closedRow = nullptr;
            if (!runUntil([&] { return (closedRow = row(title)) != nullptr || holdsOnlyLeft(); }))
                return false;
            if (closedRow != nullptr) {
                // The pointer on the row shows its close button, which it then clicks.
                QPointer<BrowserTabRow> hovered = closedRow;
                if (!revealPanel() || !hovered || !hand->moveOnto(*hovered, [this] { step(); })) {
                    continue;
                }
                QPointer<QAbstractButton> close;
                runUntil([&] { return hovered && (close = hovered->closeButton()) && close->isVisible(); }, 10000);
                if (!hovered)
                    continue;
                if (!close || !close->isVisible()) {
                    ADD_FAILURE() << "the row of " << title.toStdString() << " has no close button";
                    return false;
                }
                clickByHand(close);
            }
            if (runUntil(holdsOnlyLeft, 30000))
                return true;
        }
        return false;
    }
    QStringList browserTitles() const
    {
        QStringList titles;
        for (const auto& tab : browserTabs()) {
            const auto known = std::find_if(pageTitles.cbegin(), pageTitles.cend(), [&](const QString& t) { return names(tab.name, t); });
            titles << (known != pageTitles.cend() ? *known : names(tab.name, openedTitle) ? openedTitle : tab.name);
        }
        return titles;
    }
    QString browserSelected() const
    {
        for (const auto& tab : browserTabs())
            if (tab.selected)
                return tab.name;
        return QString();
    }
    // The window manager's title of the browser's window.
    QString windowTitle() const
    {
        const RunningAppInfo* browserApp = app();
        if (!browserApp)
            return {};
        const auto windows = platform.windowServer->windowList({});
        if (!windows)
            return {};
        for (const auto& window : *windows)
            if (window.number == browserApp->windows.front().id)
                return window.title.value_or(QString());
        return {};
    }
    QString addresses() const
    {
        QStringList found;
        for (const BrowserTabRow* tabRow : rows())
            found << tabRow->drawn().title + QStringLiteral(" <") + tabRow->genericIdentity()->tab.url.value_or(QString()) + u'>';
        return found.join(QStringLiteral(", "));
    }
    // The hints the list shows in place of a window's tabs (a rebuilt section's old widgets may
    // wait hidden for their deletion).
    QStringList shownHints() const
    {
        QStringList shown;
        for (const QLabel* label : list->findChildren<QLabel*>(QStringLiteral("treelessWindowHint")))
            if (label->isVisibleTo(list))
                shown << label->text();
        return shown;
    }
    std::string describe() const
    {
        return "rows [" + rowTitles().join(", ").toStdString() + "] active '" + activeRowTitle().toStdString() + "'; browser ["
               + browserTitles().join(", ").toStdString() + "] selected '" + browserSelected().toStdString() + "'; window '"
               + windowTitle().toStdString() + "'";
    }
    // The tab-preview target of the browser's tab with this title, as the program knows it now.
    std::optional<BrowserTabPreviewTarget> target(const QString& title) const
    {
        const RunningAppInfo* browserApp = app();
        for (const BrowserTabPreviewTarget& candidate : state->browserTabPreviewTargets())
            if (browserApp && candidate.ownerPID == browserApp->pid && names(candidate.title, title))
                return candidate;
        return std::nullopt;
    }
    std::optional<BrowserTabPreviewRecord> picture(const QString& title) const
    {
        const auto found = target(title);
        return found ? cache->latestRecord(*found) : std::nullopt;
    }
    // Whether most of the picture's middle band is the page's background.
    static bool showsPage(const QImage& image, const QColor& colour)
    {
        if (image.isNull())
            return false;
        int matching = 0;
        constexpr int samples = 20;
        for (int i = 0; i < samples; ++i) {
            const QColor seen = image.pixelColor(image.width() * (i + 1) / (samples + 1), image.height() * 3 / 4);
            matching += std::abs(seen.red() - colour.red()) < 24 && std::abs(seen.green() - colour.green()) < 24
                        && std::abs(seen.blue() - colour.blue()) < 24;
        }
        return matching >= samples / 2;
    }
    // The places along a picture's edges (two pixels in, past the blend of a scaled edge) that
    // are not the page's background: a strip of the browser's toolbar or frame, or of the desktop,
    // where the page's area was cut in the wrong place. The page's background fills its whole
    // area; its text sits in its top part, inside its top margin.
    static QStringList strayEdges(const QImage& image, const QColor& colour)
    {
        if (image.width() < 8 || image.height() < 8)
            return {QStringLiteral("no picture")};
        const auto near = [&](const QColor& seen) {
            return std::abs(seen.red() - colour.red()) < 32 && std::abs(seen.green() - colour.green()) < 32
                   && std::abs(seen.blue() - colour.blue()) < 32;
        };
        QStringList stray;
        constexpr int samples = 24;
        constexpr int inset = 2;
        const int w = image.width();
        const int h = image.height();
        for (int i = 0; i < samples; ++i) {
            // The sides below the heading, which starts at the page's left margin.
            const int y = h * 2 / 5 + (h * 3 / 5) * i / samples;
            const int x = w * (i + 1) / (samples + 1);
            const QList<std::pair<QPoint, const char*>> points{{QPoint(inset, y), "left"},
                                                               {QPoint(w - 1 - inset, y), "right"},
                                                               {QPoint(x, inset), "top"},
                                                               {QPoint(x, h - 1 - inset), "bottom"}};
            for (const auto& [point, edge] : points) {
                const QColor seen = image.pixelColor(point);
                if (!near(seen))
                    stray << QStringLiteral("%1 (%2,%3) %4").arg(QLatin1String(edge)).arg(point.x()).arg(point.y()).arg(seen.name());
            }
        }
        return stray;
    }
    // The pictures a failed check looked at, and the screen as it is now, kept for a person to
    // see in a folder of the build's named for the test and the check; where, for its message.
    std::string keptPictures(const char* check, const QList<std::pair<const char*, QImage>>& pictures) const
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        QString name = QString::fromLatin1(info->test_suite_name()) + u'.' + QString::fromLatin1(info->name()) + u'.'
                       + QString::fromLatin1(check);
        name.replace(u'/', u'_');
        QDir folder(QStringLiteral(QUAYMARK_TEST_BINARY_DIR "/Testing/pictures"));
        if (!folder.mkpath(name) || !folder.cd(name))
            return " (no folder for its pictures in " + folder.path().toStdString() + ")";
        for (const auto& [label, image] : pictures)
            if (!image.isNull())
                image.save(folder.filePath(QLatin1String(label) + QStringLiteral(".png")));
        hand->server().screenPixels(QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->geometry().size()))
            .save(folder.filePath(QStringLiteral("screen.png")));
        return " (its pictures in " + folder.path().toStdString() + ")";
    }
    static std::string listed(const QStringList& places)
    {
        return places.mid(0, 8).join(QStringLiteral(", ")).toStdString();
    }
    // The card's page as it draws itself now.
    QImage drawnPage() const
    {
        BrowserTabPreviewDrawerController& drawer = delegate->mainPanel()->hoverDrawers()->browserTabPreview();
        const auto* content = drawer.contentHost() ? drawer.contentHost()->findChild<BrowserTabPreviewDrawerView*>() : nullptr;
        BrowserTabPreviewPageView* page = content ? content->page() : nullptr;
        if (!page || !page->showsPicture())
            return {};
        return page->grab().toImage();
    }
    // Moves and resizes the browser's window as its user would, through the window manager.
    bool placeWindow(quint32 window, const QRect& frame) const
    {
        QProcess mover;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(desktop->display()));
        mover.setProcessEnvironment(environment);
        mover.start(QStringLiteral("xdotool"),
                    {QStringLiteral("windowsize"), QString::number(window), QString::number(frame.width()), QString::number(frame.height()),
                     QStringLiteral("windowmove"), QString::number(window), QString::number(frame.x()), QString::number(frame.y())});
        return mover.waitForFinished(30000) && mover.exitStatus() == QProcess::NormalExit && mover.exitCode() == 0;
    }
    // The pointer rests on a tab's row (of two tabs of one title, the one this many rows of that
    // title down): the drawer's session shows that tab once it settles.
    BrowserTabPreviewSessionModel* hover(const QString& title, int occurrence = 0)
    {
        BrowserTabPreviewDrawerController& drawer = delegate->mainPanel()->hoverDrawers()->browserTabPreview();
        drawer.drawer().animationsAllowed = [] { return false; };
        BrowserTabPreviewSessionModel* session = nullptr;
        // A row made again under the resting pointer (the list is made again when the browser's
        // tabs are read again) may miss its enter: the pointer comes to the row then standing there
        // again, at most six times (a busy machine reads the tabs again more often meanwhile).
        for (int attempt = 0; attempt < 6; ++attempt) {
            BrowserTabRow* tabRow = nullptr;
            if (!runUntil([&] { return (tabRow = row(title, occurrence)) != nullptr; }))
                return nullptr;
            // Rows that slide to a new place (a tab closed above them) carry another row under a
            // pointer aimed at them: the list comes to rest first, on the toolkit's clock.
            for (QWidget* up = tabRow; up; up = up->parentWidget())
                if (QPointer<RunningAppsVerticalList> list = qobject_cast<RunningAppsVerticalList*>(up)) {
                    runUntil([&] { return !list || !list->isContentMoving(); });
                    break;
                }
            if (!runUntil([&] { return (tabRow = row(title, occurrence)) != nullptr; }))
                return nullptr;
            QPointer<BrowserTabRow> aimed = tabRow;
            // The pointer comes onto the row from the panel's resting place, as a real hand
            // comes to a row it was not on; a title two rows share is told by the row's own tab.
            const bool shared = row(title, 1) != nullptr;
            const QString id = QStringLiteral("accessibility:") + tabRow->genericIdentity()->tab.id;
            if (!revealPanel())
                return nullptr;
            if (!aimed || !hand->moveOnto(*aimed, [this] { step(); }))
                continue;
            const auto ready = [&] {
                session = drawer.session();
                return session && session->target() && names(session->target()->title, title) && (!shared || session->target()->id == id)
                       && !session->isLoading();
            };
            if (runUntil(ready, 20000))
                break;
            std::cerr << "hover " << title.toStdString() << " attempt " << attempt << ": " << describe(session) << "\n"
                      << whereRowsStand() << std::flush;
            // A drawer that took the hover is given the rest of the minute to load.
            if (session && session->target()) {
                runUntil(ready, 40000);
                break;
            }
        }
        return session;
    }
    // Diagnostic: the pointer, and each row as the frame store and the widget place it.
    std::string whereRowsStand() const
    {
        std::ostringstream out;
        const auto point = [](QPointF p) { return "(" + std::to_string(int(p.x())) + "," + std::to_string(int(p.y())) + ")"; };
        const auto rect = [&](QRectF r) { return point(r.topLeft()) + " " + std::to_string(int(r.width())) + "x" + std::to_string(int(r.height())); };
        const QPointF pointer = displays->pointerLocation();
        out << "  pointer (AppKit) " << point(pointer) << "\n";
        auto& store = BrowserTabPreviewFrameStore::shared();
        for (BrowserTabRow* r : rows()) {
            const auto frame = store.frame(r->rowID());
            out << "  row '" << r->drawn().title.toStdString() << "' id " << r->rowID().toStdString() << " hovering " << r->isHovering()
                << " store " << (frame ? rect(*frame) : std::string("none")) << " widget "
                << rect(QRectF(QPointF(r->mapToGlobal(QPoint(0, 0))), QSizeF(r->size()))) << (r->isVisible() ? "" : " hidden")
                << (store.rowView(r->rowID()) == r ? "" : " (store holds another view)");
            if (QWidget* held = store.rowView(r->rowID()); held && held != r) {
                out << " held: " << held->metaObject()->className() << (held->isVisible() ? " shown" : " hidden")
                    << (list->isAncestorOf(held) ? " in the list" : " elsewhere") << " window "
                    << held->window()->metaObject()->className() << " '" << held->window()->objectName().toStdString() << "'";
                for (QWidget* up = held->parentWidget(); up && up != held->window(); up = up->parentWidget())
                    out << " < " << up->metaObject()->className();
            }
            out << " mine: " << (list->isAncestorOf(r) ? "in the list" : "elsewhere");
            for (QWidget* up = r->parentWidget(); up && up != r->window(); up = up->parentWidget())
                out << " < " << up->metaObject()->className() << (up->isVisible() ? "" : "(hidden)");
            out << "\n";
        }
        const auto primary = displays->primaryDisplay();
        const QPointF global = primary ? platform::ScreenGeometry::toTopLeft(pointer, primary->frame) : pointer;
        const auto nearest = store.nearestTab(global);
        out << "  nearest tab " << (nearest ? nearest->id.toStdString() + " " + rect(nearest->frame) : std::string("none")) << "\n";
        return out.str();
    }
    static std::string describe(const BrowserTabPreviewSessionModel* session)
    {
        if (!session)
            return "no session";
        return "session '" + (session->target() ? session->target()->title.toStdString() : std::string("none")) + "' picture "
               + std::to_string(session->image().width()) + "x" + std::to_string(session->image().height())
               + (session->isRecordingEffective() ? "" : " (no recording)") + (session->isLoading() ? " (loading)" : "");
    }
    // The last lines the program logged in the category (the picture recorder's by default).
    std::string recorderLog(const char* category = BrowserTabPreviewRecorder::logCategory) const
    {
        QStringList lines;
        for (const auto& line : systemLog->lines())
            if (line.category == QLatin1String(category))
                lines << line.message;
        return lines.mid(std::max<qsizetype>(0, lines.size() - 30)).join(u'\n').toStdString();
    }

    // Where the browser's window stands on the 1600x1000 screen: right of the panel and its drawers.
    static inline const QRect browserPlace{800, 40, 780, 920};
    // The run's own desktop (1600x1000), where the program's windows and the browsers show.
    quaymark::testing::PrivateX11Desktop* const desktop = quaymark::testing::programDesktop();
    std::unique_ptr<quaymark::testing::X11Hand> hand;
    std::shared_ptr<platform::InMemorySystemLog> systemLog = std::make_shared<platform::InMemorySystemLog>();
    std::shared_ptr<platform::Displays> displays;
    std::shared_ptr<BrowserTabPreviewCache> cache;
    std::unique_ptr<quaymark::testing::PrivateAtspiSession> session;
    std::shared_ptr<platform::AtspiAccessibility> atspi;
    qint32 stoppedPid = 0;
    int beeps = 0;
    quaymark::testing::LocalHttpServer server;
    std::unique_ptr<quaymark::testing::AtspiTreeProbe> probe;
    quint16 port = 0;
    QStringList urls;
    QString sameTitleURL;
    QString tickingURL;
    QString slowURL;
    QString entryPath;
    bool inItsOwnProfile = false; // set by a suite whose browser runs on its default profile
    bool spacedProfile = false;   // set by a suite whose browser's profile folder has spaces in its path
    std::optional<quaymark::testing::ScopedEnvironmentVariable> homeVariable;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> configHomeVariable;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> cacheHomeVariable;
    QTemporaryDir profile;
    QProcess browser;
    AppState* state = nullptr;
    PanelView* panel = nullptr;
    RunningAppsVerticalList* list = nullptr;
};

} // namespace browser_tabs_startup

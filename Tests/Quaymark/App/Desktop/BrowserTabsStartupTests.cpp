// The program started on a real X11 desktop (Xvfb, openbox, a private session bus with AT-SPI's
// bus launcher and the session's accessibility switch on) beside Debian's Firefox ESR and
// Chromium, each on a private profile, showing pages served on 127.0.0.1: the browser's tabs are
// listed under its row with their titles and the active one marked; a row's click brings its tab
// to the front; a row's close button closes its tab; a tab opened in the browser shows within the
// refresh. Every effect is checked against the browser's own tree and its window's title. The
// tab-preview drawer shows the active tab's page cut from the browser's window (in front, or behind
// another program's window), and a tab never in front shows its icon and says it has no picture.
// Each browser is also started with no profile of the test's in a fresh home, where it makes its
// own default profile, and the program finds that profile's session file.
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
#include "Support/X11TestDesktop.hpp"
#include "Support/X11TestServer.hpp"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <sstream>

#include <lz4.h>

#include <unistd.h>

using namespace quaymark;

namespace {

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

// The simulated screens with the pointer where the test rests it (the program's windows are not
// on the X server: its pointer is the screens').
class RestingPointerDisplays final : public platform::Displays {
public:
    explicit RestingPointerDisplays(std::shared_ptr<platform::Displays> screens) : m_screens(std::move(screens))
    {
        connect(m_screens.get(), &platform::Displays::screenParametersChanged, this, &platform::Displays::screenParametersChanged);
    }
    QList<platform::Display> displays() const override { return m_screens->displays(); }
    std::optional<platform::Display> primaryDisplay() const override { return m_screens->primaryDisplay(); }
    QPointF pointerLocation() const override { return resting.value_or(m_screens->pointerLocation()); }
    unsigned pressedMouseButtons() const override { return m_screens->pressedMouseButtons(); }
    std::optional<platform::WindowEvent> lastWindowEvent() const override { return m_screens->lastWindowEvent(); }
    std::optional<quint32> keyWindowDisplay() const override { return m_screens->keyWindowDisplay(); }

    // Rests the pointer at a point of Qt's global coordinates.
    void rest(QPointF global)
    {
        const auto primary = m_screens->primaryDisplay();
        resting = primary ? platform::ScreenGeometry::toAppKit(global, primary->frame) : global;
    }
    std::optional<QPointF> resting;

private:
    std::shared_ptr<platform::Displays> m_screens;
};

void PrintTo(const BrowserCase& browser, std::ostream* out)
{
    *out << browser.name;
}

const QList<BrowserCase>& browserCases()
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
constexpr const char* firefoxSettings = R"(user_pref("browser.aboutwelcome.enabled", false);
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

const QStringList pageTitles{QStringLiteral("Harbour Notes"), QStringLiteral("Lighthouse Log"), QStringLiteral("Tide Tables")};
// Each page's background, so that its picture can be told from another's and from an icon card.
const QList<QColor> pageColours{QColor(200, 60, 60), QColor(60, 170, 80), QColor(60, 90, 200), QColor(200, 160, 40)};
const QString openedTitle = QStringLiteral("Ferry Times");
const QString tickingTitle = QStringLiteral("Tick");

class BrowserTabsStartup : public DemoDesktopStartup, public ::testing::WithParamInterface<BrowserCase> {
protected:
    void SetUp() override
    {
        if (x11.display().isEmpty())
            GTEST_SKIP() << x11.skipReason().toStdString();
        if (!QFile::exists(GetParam().program))
            FAIL() << GetParam().program.toStdString() << " is missing (scripts/bootstrap installs it)";
        session = std::make_unique<quaymark::testing::PrivateAtspiSession>(x11.display());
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
        browser.setProcessEnvironment(environment);
        browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        browser.setStandardOutputFile(QProcess::nullDevice());
        browser.start(GetParam().program,
                      (inItsOwnProfile ? GetParam().ownProfileArguments() : GetParam().arguments(profile.path())) + urls.mid(0, 3));
        ASSERT_TRUE(browser.waitForStarted(30000));

        DesktopRequest request = quaymark::testing::atspiX11DesktopRequest(x11.display(), *session);
        auto loaded = quaymark::testing::loadProgramDesktop(request);
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
        ASSERT_EQ(loaded->choice.kind, DesktopChoice::Kind::X11) << qPrintable(loaded->choice.note);
        platform = loaded->platform;
        atspi = loaded->atspi;
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        displays = std::make_shared<RestingPointerDisplays>(platform.displays);
        platform.displays = displays;
        // The recorder's debug lines, told when a picture does not come.
        systemLog->setEnabled(platform::SystemLogType::Debug, true);
        platform.systemLog = systemLog;
        QuaymarkDiagnostics::installStore(&log);
        cache = std::make_shared<BrowserTabPreviewCache>(nullptr, profile.filePath(QStringLiteral("previews")),
                                                         BrowserTabPreviewCache::defaultDiskByteLimit,
                                                         BrowserTabPreviewCache::defaultMemoryByteLimit);
        prepareDelegate = [this](AppDelegate& d) { d.useTabPreviewCache(cache); };
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<PanelView*>())
                panel = found;
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->verticalListView(), nullptr);
        list = panel->verticalListView()->verticalList();
        probe = std::make_unique<quaymark::testing::AtspiTreeProbe>(session->sessionBus());
        ASSERT_TRUE(probe->isConnected());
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
    static bool names(const QString& tabName, const QString& title)
    {
        return tabName == title || tabName.startsWith(title + QStringLiteral(" - "));
    }
    // Clicks the close button of the tab's row until the browser holds only `left`: a row being
    // replaced may take the click, so the row as it then stands is clicked again (at most twice more).
    bool closeThroughItsRow(const QString& title, const QStringList& left)
    {
        for (int click = 0; click < 3; ++click) {
            BrowserTabRow* closedRow = nullptr;
            if (!runUntil([&] { return (closedRow = row(title)) != nullptr || browserTitles() == left; }))
                return false;
            if (closedRow != nullptr) {
                QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
                QApplication::sendEvent(closedRow, &enter);
                if (closedRow->closeButton() == nullptr) {
                    ADD_FAILURE() << "the row of " << title.toStdString() << " has no close button";
                    return false;
                }
                QTest::mouseClick(closedRow->closeButton(), Qt::LeftButton);
            }
            if (runUntil([&] { return browserTitles() == left; }, 30000))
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
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(x11.display()));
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
        // A real pointer resting there enters a row that replaced the one it entered (the list is
        // made again when the browser's tabs are read again); the test's one event does not, so it
        // enters the row then standing there again, at most six times (a busy machine reads the
        // tabs again more often while the test waits).
        for (int attempt = 0; attempt < 6; ++attempt) {
            BrowserTabRow* tabRow = nullptr;
            if (!runUntil([&] { return (tabRow = row(title, occurrence)) != nullptr; }))
                return nullptr;
            // Where the row stands as the drawer reads the rows (their registered frames); a title
            // two rows share is told by the row's own tab.
            const bool shared = row(title, 1) != nullptr;
            const QString id = QStringLiteral("accessibility:") + tabRow->genericIdentity()->tab.id;
            const auto shown = shared ? std::optional<BrowserTabPreviewTarget>() : target(title);
            const auto frame = BrowserTabPreviewFrameStore::shared().frame(shown ? shown->id : id);
            const QPointF centre = frame ? frame->center() : QPointF(tabRow->mapToGlobal(tabRow->rect().center()));
            displays->rest(centre);
            // A real pointer left the row it stood on before (perhaps this one, entered by a look
            // before): a row the test entered and never left takes no second enter.
            for (BrowserTabRow* hovered : rows())
                if (hovered->isHovering()) {
                    QEvent leave(QEvent::Leave);
                    QApplication::sendEvent(hovered, &leave);
                }
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), centre);
            QApplication::sendEvent(tabRow, &enter);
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
    std::string recorderLog() const
    {
        QStringList lines;
        for (const auto& line : systemLog->lines())
            if (line.category == QLatin1String(BrowserTabPreviewRecorder::logCategory))
                lines << line.message;
        return lines.mid(std::max<qsizetype>(0, lines.size() - 30)).join(u'\n').toStdString();
    }

    quaymark::testing::PrivateX11Desktop x11{QSize(1600, 1000)};
    std::shared_ptr<platform::InMemorySystemLog> systemLog = std::make_shared<platform::InMemorySystemLog>();
    std::shared_ptr<RestingPointerDisplays> displays;
    std::shared_ptr<BrowserTabPreviewCache> cache;
    std::unique_ptr<quaymark::testing::PrivateAtspiSession> session;
    std::shared_ptr<platform::AtspiAccessibility> atspi;
    qint32 stoppedPid = 0;
    quaymark::testing::LocalHttpServer server;
    std::unique_ptr<quaymark::testing::AtspiTreeProbe> probe;
    quint16 port = 0;
    QStringList urls;
    QString sameTitleURL;
    QString tickingURL;
    QString slowURL;
    QString entryPath;
    bool inItsOwnProfile = false; // set by a suite whose browser runs on its default profile
    std::optional<quaymark::testing::ScopedEnvironmentVariable> homeVariable;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> configHomeVariable;
    QTemporaryDir profile;
    QProcess browser;
    AppState* state = nullptr;
    PanelView* panel = nullptr;
    RunningAppsVerticalList* list = nullptr;
};

} // namespace

TEST_P(BrowserTabsStartup, ItsTabsAreListedSelectedClosedAndFollowedThroughItsOwnTree)
{
    // Listed under the browser's row, in the browser's order, the browser's active tab marked.
    ASSERT_TRUE(runUntil([&] { return app() != nullptr; })) << "the browser's window is listed";
    ASSERT_TRUE(runUntil([&] { return browserTitles() == pageTitles; })) << "the browser shows its pages: " << describe();
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    EXPECT_TRUE(names(browserSelected(), activeRowTitle())) << describe();
    // Addresses from the pages' documents: every tab's where the browser keeps a document per
    // tab (Firefox), else the active tab's.
    EXPECT_TRUE(runUntil([&] {
        for (const BrowserTabRow* tabRow : rows()) {
            const qsizetype page = pageTitles.indexOf(tabRow->drawn().title);
            const auto& url = tabRow->genericIdentity()->tab.url;
            if ((tabRow->isActiveTab() || GetParam().documentPerTab) && url != std::optional(urls.value(page)))
                return false;
        }
        return true;
    })) << describe() << " " << addresses().toStdString();

    // A click on a background tab's row brings that tab to the front.
    const QString target = activeRowTitle() == pageTitles[2] ? pageTitles[0] : pageTitles[2];
    // The list may lay its rows out anew at any read: each row is taken as it stands.
    // A click the list takes while it lays its rows out anew may go to a row being replaced: the
    // row is clicked again if its tab did not come to the front (at most twice more).
    bool selected = false;
    for (int click = 0; click < 3 && !selected; ++click) {
        BrowserTabRow* targetRow = nullptr;
        ASSERT_TRUE(runUntil([&] { return (targetRow = row(target)) != nullptr; })) << describe();
        QTest::mouseClick(targetRow, Qt::LeftButton, {}, targetRow->rect().center());
        selected = runUntil([&] { return names(browserSelected(), target); }, 30000);
    }
    EXPECT_TRUE(selected) << "the browser's tree: " << describe();
    EXPECT_TRUE(runUntil([&] { return windowTitle().startsWith(target); })) << "the window's title: " << describe();
    EXPECT_TRUE(runUntil([&] { return activeRowTitle() == target; })) << describe();

    // The close button of another tab's row closes that tab in the browser, and its row goes.
    const QString closed = pageTitles[1];
    QStringList left = pageTitles;
    left.removeOne(closed);
    const bool closedInBrowser = closeThroughItsRow(closed, left);
    EXPECT_TRUE(closedInBrowser) << describe();
    EXPECT_TRUE(runUntil([&] { return rowTitles() == left; })) << describe();

    // A tab opened in the browser itself shows at the next read: the page handed to the running
    // browser by its own command line, as a desktop's "open link" does.
    QProcess opener;
    opener.setProcessEnvironment(browser.processEnvironment());
    opener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.start(GetParam().program, GetParam().opening(profile.path(), urls[3]));
    ASSERT_TRUE(opener.waitForStarted(30000));
    EXPECT_TRUE(runUntil([&] { return browserTitles().contains(openedTitle); })) << "the browser opened the page: " << describe();
    opener.waitForFinished(30000);
    EXPECT_TRUE(runUntil([&] { return rowTitles() == left + QStringList{openedTitle} && activeRowTitle() == openedTitle; }))
        << describe();
}

TEST_P(BrowserTabsStartup, TheActiveTabShowsItsWindowsPictureInFrontOrBehindAndATabNeverInFrontSaysItHasNone)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    const QString first = activeRowTitle();
    const QColor firstColour = pageColours[pageTitles.indexOf(first)];

    // The active page is taken from the browser's own window, its web area cut out, and the
    // drawer shows it for its row.
    // A page not painted yet is taken again: the clock runs no faster than the wall's here, so the
    // browser has the time it would have to paint.
    // A capture that found no picture is not tried again by the recorder (on a busy machine the
    // browser's tree may not answer in time, or the page was still loading under another title):
    // the drawer asks for the missing picture as the pointer comes to rest on the row.
    std::optional<BrowserTabPreviewRecord> record;
    const QString neverShown = first == pageTitles[1] ? pageTitles[2] : pageTitles[1];
    bool taken = runAlongTheWall([&] { return (record = picture(first)).has_value(); }, 60000);
    for (int look = 0; look < 3 && !taken; ++look) {
        hover(neverShown);
        hover(first);
        taken = runAlongTheWall([&] { return (record = picture(first)).has_value(); }, 30000);
    }
    ASSERT_TRUE(taken) << describe() << "\n" << recorderLog();
    EXPECT_TRUE(runAlongTheWall([&] {
        record = picture(first);
        return record && showsPage(record->image, firstColour);
    })) << "the picture is the page's\n" << recorderLog();
    BrowserTabPreviewSessionModel* session = hover(first);
    ASSERT_TRUE(session && session->target() && names(session->target()->title, first)) << describe(session);
    EXPECT_TRUE(showsPage(session->image(), firstColour)) << "the drawer shows the active tab's picture: " << describe(session);
    // Cut where the page is: its background reaches every edge of the picture, and the card
    // draws it to its own edges.
    EXPECT_TRUE(strayEdges(record->image, firstColour).isEmpty())
        << "the picture's edges: " << listed(strayEdges(record->image, firstColour));
    EXPECT_TRUE(strayEdges(drawnPage(), firstColour).isEmpty())
        << "the card's page: " << listed(strayEdges(drawnPage(), firstColour));

    // A tab never in front has no picture: its card shows the tab's icon and says why.
    session = hover(neverShown);
    ASSERT_TRUE(session && session->target() && names(session->target()->title, neverShown)) << describe(session);
    EXPECT_TRUE(session->image().isNull()) << "a tab never shown has a picture";
    EXPECT_FALSE(session->isLoading());
    BrowserTabPreviewDrawerController& drawer = delegate->mainPanel()->hoverDrawers()->browserTabPreview();
    BrowserTabPreviewPageView* page = nullptr;
    EXPECT_TRUE(runUntil([&] {
        const auto* content = drawer.contentHost() ? drawer.contentHost()->findChild<BrowserTabPreviewDrawerView*>() : nullptr;
        page = content ? content->page() : nullptr;
        return page && !page->note().isEmpty();
    }, 30000)) << "the card says why it shows no picture";
    if (page) {
        EXPECT_FALSE(page->showsPicture());
    }

    // With the browser behind another program's window and no picture kept, its active tab is
    // taken from its window when the drawer asks for it.
    const auto other = x11.startClient({"--class", "Other", "--title", "Other", "--geometry", "140x140+1450+850"});
    ASSERT_NE(other.window, 0u);
    ASSERT_TRUE(runUntil([&] {
        const auto front = platform.workspace->frontmostApplication();
        return app() && (!front || front->pid != app()->pid);
    })) << "the other program comes to the front";
    cache->clear();
    ASSERT_FALSE(picture(first).has_value());
    const auto shownFirst = target(first);
    // Each look asks once; a look whose reads of the browser's tree ran out of time, or that found
    // the page not drawn yet (a busy machine), is followed by another as the pointer comes back to
    // the row, for a minute.
    session = hover(first);
    for (const QDeadlineTimer looks(std::chrono::minutes(1)); !looks.hasExpired() && session && session->image().isNull();) {
        hover(neverShown);
        session = hover(first);
    }
    ASSERT_TRUE(session && session->target() && names(session->target()->title, first)) << describe(session);
    EXPECT_FALSE(session->image().isNull()) << "the active tab of a browser behind: " << describe(session) << "\n" << recorderLog();
    EXPECT_TRUE(picture(first).has_value()) << "kept for the next look";
    EXPECT_TRUE(strayEdges(session->image(), firstColour).isEmpty())
        << "the picture of the browser behind: " << listed(strayEdges(session->image(), firstColour));

    // The window moved and resized after its tabs were read: the picture taken then is cut where
    // the page is now, not where it was.
    const WindowInfo window = app()->windows.front();
    const QRect placed(520, 60, 1000, 620);
    ASSERT_TRUE(placeWindow(window.id, placed));
    ASSERT_TRUE(runUntil([&] {
        const auto windows = platform.windowServer->windowList({});
        return windows && std::any_of(windows->cbegin(), windows->cend(), [&](const platform::WindowServerWindow& w) {
                   return w.number == window.id && std::abs(w.bounds.left() - window.frame.left()) > 100;
               });
    }, 60000)) << "the window manager never placed the window";
    cache->clear();
    session = hover(neverShown);
    session = hover(first);
    // A window just resized may not have drawn its page at the new size yet.
    for (const QDeadlineTimer looks(std::chrono::minutes(1)); !looks.hasExpired() && session && session->image().isNull();) {
        hover(neverShown);
        session = hover(first);
    }
    ASSERT_TRUE(session && session->target() && names(session->target()->title, first)) << describe(session);
    EXPECT_FALSE(session->image().isNull()) << "the moved window's page: " << describe(session) << "\n" << recorderLog();
    EXPECT_TRUE(strayEdges(session->image(), firstColour).isEmpty())
        << "the moved window's picture: " << listed(strayEdges(session->image(), firstColour));
    EXPECT_TRUE(strayEdges(drawnPage(), firstColour).isEmpty())
        << "the card's page of the moved window: " << listed(strayEdges(drawnPage(), firstColour));
}

TEST_P(BrowserTabsStartup, PicturesStayWithTheirTabsThroughACloseAMoveAndADuplicate)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    const auto colourOf = [&](const QString& title) { return pageColours[pageTitles.indexOf(title)]; };
    // Each tab in front in turn, its picture taken (the drawer asks for a missing one as the
    // pointer comes to rest on the row).
    for (const QString& title : pageTitles) {
        bool selected = false;
        for (int click = 0; click < 3 && !selected; ++click) {
            BrowserTabRow* tabRow = nullptr;
            ASSERT_TRUE(runUntil([&] { return (tabRow = row(title)) != nullptr; })) << describe();
            QTest::mouseClick(tabRow, Qt::LeftButton, {}, tabRow->rect().center());
            selected = runUntil([&] { return names(browserSelected(), title) && activeRowTitle() == title; }, 30000);
        }
        ASSERT_TRUE(selected) << describe();
        bool taken = runAlongTheWall([&] { return showsPage(picture(title) ? picture(title)->image : QImage(), colourOf(title)); }, 30000);
        for (int look = 0; look < 3 && !taken; ++look) {
            hover(title == pageTitles[0] ? pageTitles[1] : pageTitles[0]);
            hover(title);
            taken = runAlongTheWall([&] { return showsPage(picture(title) ? picture(title)->image : QImage(), colourOf(title)); }, 30000);
        }
        ASSERT_TRUE(taken) << title.toStdString() << ": " << describe() << "\n" << recorderLog();
    }
    // Every listed tab's card shows its own page, or no picture with its note; never another's.
    const auto eachShowsItsOwn = [&](const char* after) {
        const QStringList listed = rowTitles();
        for (qsizetype at = 0; at < listed.size(); ++at) {
            const QString& title = listed[at];
            // Of two rows of one title, the second is the second of them.
            const int occurrence = int(listed.mid(0, at).count(title));
            // Right after a change the drawer may still show the card it had: the pointer comes
            // back to the row from a row of another title (at most twice more), as a user's would.
            const auto forTitle = [&](BrowserTabPreviewSessionModel* s) { return s && s->target() && names(s->target()->title, title); };
            const auto other = std::find_if(listed.cbegin(), listed.cend(), [&](const QString& t) { return t != title; });
            BrowserTabPreviewSessionModel* session = hover(title, occurrence);
            for (int look = 1; look < 3 && !forTitle(session) && other != listed.cend(); ++look) {
                hover(*other);
                session = hover(title, occurrence);
            }
            ASSERT_TRUE(forTitle(session)) << after << ": " << describe(session);
            const QImage shown = session->image();
            for (const QColor& colour : pageColours) {
                if (colour != colourOf(title)) {
                    EXPECT_FALSE(showsPage(shown, colour)) << after << ": " << title.toStdString() << " shows another tab's page";
                }
            }
            if (shown.isNull()) {
                BrowserTabPreviewDrawerController& drawer = delegate->mainPanel()->hoverDrawers()->browserTabPreview();
                EXPECT_TRUE(runUntil([&] {
                    const auto* content = drawer.contentHost() ? drawer.contentHost()->findChild<BrowserTabPreviewDrawerView*>() : nullptr;
                    return content && content->page() && !content->page()->note().isEmpty();
                }, 30000)) << after << ": " << title.toStdString() << " has no picture and no note: " << describe(session) << ", "
                              << (drawer.contentHost() ? drawer.contentHost()->findChildren<BrowserTabPreviewDrawerView*>().size() : 0)
                              << " drawer views";
            } else {
                EXPECT_TRUE(showsPage(shown, colourOf(title))) << after << ": " << title.toStdString() << " " << describe(session);
            }
        }
    };

    // A close: the first tab goes, the others move up a place in the strip.
    const QString closed = pageTitles[0];
    QStringList left = pageTitles;
    left.removeOne(closed);
    const bool closedInBrowser = closeThroughItsRow(closed, left);
    ASSERT_TRUE(closedInBrowser) << describe();
    ASSERT_TRUE(runUntil([&] { return rowTitles() == left; })) << describe();
    eachShowsItsOwn("after the close");

    // A move: the selected tab taken a place along the strip with the browser's own keys.
    const QString moved = activeRowTitle();
    ASSERT_FALSE(moved.isEmpty()) << describe();
    const QStringList before = rowTitles();
    QStringList reordered = before;
    reordered.swapItemsAt(0, 1);
    QProcess keys;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(x11.display()));
    keys.setProcessEnvironment(environment);
    const QString window = QString::number(app()->windows.front().id);
    keys.start(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window, QStringLiteral("key"),
                                           QStringLiteral("--clearmodifiers"),
                                           before.indexOf(moved) == 0 ? QStringLiteral("ctrl+shift+Next") : QStringLiteral("ctrl+shift+Prior")});
    ASSERT_TRUE(keys.waitForFinished(30000) && keys.exitCode() == 0);
    ASSERT_TRUE(runUntil([&] { return browserTitles() == reordered; })) << "the browser moved its tab: " << describe();
    ASSERT_TRUE(runUntil([&] { return rowTitles() == reordered; })) << describe();
    eachShowsItsOwn("after the move");

    // A duplicate: the browser's own Duplicate command from a tab's context menu, the pointer's
    // right button on the tab in the strip, then the menu's item. The copy goes where the browser
    // puts it (beside the tab, or at the strip's end).
    const QString copied = reordered[0];
    const QString copiedURL = urls[pageTitles.indexOf(copied)];
    const auto duplicated = [&](const QStringList& titles) {
        QStringList others = titles;
        return others.removeOne(copied) && others == reordered;
    };
    bool madeCopy = false;
    for (int attempt = 0; attempt < 3 && !madeCopy && browserTitles().count(copied) == 1; ++attempt) {
        const auto tabs = browserTabs();
        const auto tab = std::find_if(tabs.cbegin(), tabs.cend(), [&](const auto& t) { return names(t.name, copied); });
        ASSERT_NE(tab, tabs.cend()) << describe();
        ASSERT_FALSE(tab->extents.isEmpty()) << "the browser gives no place for its tab " << copied.toStdString();
        QProcess pointer;
        pointer.setProcessEnvironment(environment);
        pointer.start(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window, QStringLiteral("mousemove"), QString::number(tab->extents.center().x()),
                       QString::number(tab->extents.center().y()), QStringLiteral("click"), QStringLiteral("3")});
        ASSERT_TRUE(pointer.waitForFinished(30000) && pointer.exitCode() == 0);
        const qint32 pid = app()->pid;
        // A menu that did not open (the click came before the window took it) is asked for again.
        // The item is asked for once: the condition is looked at again after it holds.
        bool asked = false;
        if (!runUntil([&] { return asked = asked || probe->activateMenuItem(pid, GetParam().duplicateItem); }, 20000))
            continue;
        madeCopy = runUntil([&] { return duplicated(browserTitles()); }, 30000);
    }
    // A menu item taken just after its look ran out of time still makes its copy.
    madeCopy = madeCopy || runUntil([&] { return duplicated(browserTitles()); }, 30000);
    ASSERT_TRUE(madeCopy) << "the browser duplicated its tab: " << describe();
    // The pointer leaves the strip, where a tab's own hover card would cover the page.
    QProcess away;
    away.setProcessEnvironment(environment);
    away.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("1599"), QStringLiteral("999")});
    ASSERT_TRUE(away.waitForFinished(30000) && away.exitCode() == 0);
    ASSERT_TRUE(runUntil([&] { return duplicated(rowTitles()); })) << describe();
    // The copy and its tab share their title and address: each row of the title has the page's
    // address where the browser's tree gives one (every tab's in Firefox, the one in front's in
    // Chromium), and never another.
    EXPECT_TRUE(runUntil([&] {
        int withAddress = 0;
        for (int n = 0; n < 2; ++n) {
            const BrowserTabRow* copy = row(copied, n);
            if (!copy)
                return false;
            const auto& url = copy->genericIdentity()->tab.url;
            if (url && *url != copiedURL)
                return false;
            withAddress += url.has_value();
            if ((GetParam().documentPerTab || copy->isActiveTab()) && !url)
                return false;
        }
        return withAddress > 0;
    })) << describe() << " " << addresses().toStdString();
    eachShowsItsOwn("after the duplicate");
}

TEST_P(BrowserTabsStartup, ABackgroundTabWhoseTitleTicksKeepsItsAddressAndIsNeverListedClosed)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    BrowserClosedTabStore* closed = BrowserClosedTabStore::shared();
    ASSERT_NE(closed, nullptr);
    ASSERT_TRUE(runUntil([&] { return closed->comparesBrowser(GetParam().entryId); })) << describe();
    const auto ticker = [&]() -> const BrowserTabRow* {
        for (const BrowserTabRow* tabRow : rows())
            if (tabRow->drawn().title.startsWith(tickingTitle + u' '))
                return tabRow;
        return nullptr;
    };
    const auto url = [](const BrowserTabRow* tabRow) { return tabRow->genericIdentity()->tab.url.value_or(QString()); };

    // The ticking page opened in the browser comes to the front with its address.
    QProcess opener;
    opener.setProcessEnvironment(browser.processEnvironment());
    opener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.start(GetParam().program, GetParam().opening(profile.path(), tickingURL));
    ASSERT_TRUE(opener.waitForStarted(30000));
    opener.waitForFinished(30000);
    ASSERT_TRUE(runUntil([&] {
        const BrowserTabRow* tabRow = ticker();
        return tabRow && tabRow->isActiveTab() && url(tabRow) == tickingURL;
    })) << describe() << " " << addresses().toStdString();

    // Another tab brought to the front: the ticking one goes on ticking behind it.
    const QString front = pageTitles[0];
    bool selected = false;
    for (int click = 0; click < 3 && !selected; ++click) {
        BrowserTabRow* frontRow = nullptr;
        ASSERT_TRUE(runUntil([&] { return (frontRow = row(front)) != nullptr; })) << describe();
        QTest::mouseClick(frontRow, Qt::LeftButton, {}, frontRow->rect().center());
        selected = runUntil([&] { return names(browserSelected(), front) && activeRowTitle() == front; }, 30000);
    }
    ASSERT_TRUE(selected) << describe();

    // Through several of its titles, as the panel reads the tabs again: it keeps its address where
    // the browser's tree holds every tab's page (Firefox), takes no other one where it holds the
    // active tab's only (Chromium), and no read lists it as closed.
    QSet<QString> seenTitles;
    QStringList lost;
    QStringList listedClosed;
    runAlongTheWall([&] {
        if (const BrowserTabRow* tabRow = ticker()) {
            seenTitles.insert(tabRow->drawn().title);
            const QString read = tabRow->drawn().title + QStringLiteral(" <") + url(tabRow) + u'>';
            const bool kept = url(tabRow) == tickingURL || (!GetParam().documentPerTab && url(tabRow).isEmpty());
            if (!kept && !lost.contains(read))
                lost << read;
        }
        for (const BrowserClosedTabStore::Entry& entry : closed->entries())
            if (entry.url == tickingURL && !listedClosed.contains(entry.title))
                listedClosed << entry.title;
        return seenTitles.size() >= 5;
    }, 180000);
    EXPECT_GE(seenTitles.size(), 5) << "the ticking tab's titles were not followed: " << describe();
    EXPECT_TRUE(lost.isEmpty()) << "read without its address or with another: " << lost.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(listedClosed.isEmpty()) << "listed as closed while open: " << listedClosed.join(QStringLiteral(", ")).toStdString();
}

TEST_P(BrowserTabsStartup, TwoTabsOfOneTitleKeepTheirOwnAddresses)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    // A page of the first page's title, opened in the browser: it comes to the front.
    QProcess opener;
    opener.setProcessEnvironment(browser.processEnvironment());
    opener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.start(GetParam().program, GetParam().opening(profile.path(), sameTitleURL));
    ASSERT_TRUE(opener.waitForStarted(30000));
    opener.waitForFinished(30000);
    const auto alike = [&] {
        QList<const BrowserTabRow*> found;
        for (const BrowserTabRow* tabRow : rows())
            if (tabRow->drawn().title == pageTitles[0])
                found << tabRow;
        return found;
    };
    const auto url = [](const BrowserTabRow* tabRow) { return tabRow->genericIdentity()->tab.url.value_or(QString()); };
    // The new tab in front has its own page's address; the other never takes it. (A browser may
    // open the page in a window of its own, where the first tab is its window's active one too.)
    const auto ownAddressInFront = [&](const BrowserTabRow* r) { return r->isActiveTab() && url(r) == sameTitleURL; };
    EXPECT_TRUE(runUntil([&] {
        const auto both = alike();
        return both.size() == 2 && std::any_of(both.cbegin(), both.cend(), ownAddressInFront);
    })) << describe() << " " << addresses().toStdString();
    const auto both = alike();
    for (const BrowserTabRow* tabRow : both) {
        if (!ownAddressInFront(tabRow)) {
            EXPECT_TRUE(url(tabRow).isEmpty() || url(tabRow) == urls[0])
                << "the other tab took the new tab's address: " << addresses().toStdString();
        }
    }
}

TEST_P(BrowserTabsStartup, ATabStillLoadingItsPageShowsTheLoadingMarkUntilThePageHasCome)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    QProcess opener;
    opener.setProcessEnvironment(browser.processEnvironment());
    opener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.start(GetParam().program, GetParam().opening(profile.path(), slowURL));
    ASSERT_TRUE(opener.waitForStarted(30000));
    opener.waitForFinished(30000);
    const auto slowRow = [&]() -> const BrowserTabRow* {
        for (const BrowserTabRow* tabRow : rows())
            if (tabRow->drawn().title == QLatin1String("Slow harbour"))
                return tabRow;
        return nullptr;
    };
    const auto marked = [&](const BrowserTabRow* tabRow) {
        const auto* mark = tabRow ? tabRow->findChild<QWidget*>(QStringLiteral("tabLoadingIndicator")) : nullptr;
        return mark && mark->isVisibleTo(tabRow);
    };
    EXPECT_TRUE(runUntil([&] { return marked(slowRow()); }, 45000))
        << "the loading page's row has no loading mark: " << describe();
    EXPECT_TRUE(runUntil([&] { return slowRow() && !marked(slowRow()); }, 150000))
        << "the mark stays after the page came: " << describe();
    for (const BrowserTabRow* tabRow : rows()) {
        if (tabRow != slowRow()) {
            EXPECT_FALSE(marked(tabRow)) << tabRow->drawn().title.toStdString();
        }
    }
}

TEST_P(BrowserTabsStartup, ABrowserThatStopsAnsweringKeepsItsRowsAndClosesNoTab)
{
    ASSERT_NE(atspi, nullptr);
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    BrowserClosedTabStore* closed = BrowserClosedTabStore::shared();
    ASSERT_NE(closed, nullptr);
    // A complete read of the browser is known: a read of no tabs would list them all as closed.
    ASSERT_TRUE(runUntil([&] { return closed->comparesBrowser(GetParam().entryId); })) << describe();
    const qint32 pid = app()->pid;
    const WindowInfo window = app()->windows.front();
    const auto stale = [&] {
        const auto tabs = state->genericTabs(window);
        return tabs && tabs->isStale;
    };
    // The user keeps the panel in view (pinned): a hidden panel reads no tabs, and a browser
    // window that takes the keyboard late (a busy machine) would hide the panel shown at start.
    PanelController& shown = delegate->mainPanel()->panel();
    shown.show(PanelDisplayReason::pinned(), shown.interactionScreen(), false, false, false);
    ASSERT_TRUE(runUntil([&] { return shown.isShown(); })) << "the pinned panel is not shown";

    // Stopped as a debugger or a heavy page stops it: its calls run out of time, and its rows stay.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    stoppedPid = pid;
    QStringList seen = pageTitles;
    const auto rowsStay = [&] {
        if (rowTitles() != pageTitles)
            seen = rowTitles();
        return seen == pageTitles;
    };
    // What a failure says: whether reads ran at all while the browser stood still, and what the
    // accessibility connection made of its calls.
    const bool readingAtStop = state->isRefreshingAccessibilityTabs();
    const bool windowsReadingAtStop = state->browserWindowInventoryState().isRefreshing();
    const int requestsAtStop = state->genericTabInventoryValues().accessibilityRefreshRequests;
    const int skipsAtStop = state->genericTabInventoryValues().settledAccessibilityReadsSkipped;
    const qint64 ticksAtStop = state->refreshLoopValues().ticksRun;
    const auto connectionState = [&] {
        const std::optional<quint64> silences = atspi->applicationSilences(pid);
        return std::string("stale ") + (stale() ? "yes" : "no") + ", "
               + (silences ? "answering (" + std::to_string(*silences) + " silences)" : std::string("unresponsive")) + ", calls timed out "
               + std::to_string(atspi->timedOutCalls()) + ", refused " + std::to_string(atspi->refusedCalls()) + ", reads pending "
               + std::to_string(atspi->pendingReads()) + ", known " + (atspi->knowsApplication(pid) ? "yes" : "no")
               + ", tab read running at the stop " + (readingAtStop ? "yes" : "no") + " and now "
               + (state->isRefreshingAccessibilityTabs() ? "yes" : "no")
               + ", window read running at the stop " + (windowsReadingAtStop ? "yes" : "no") + " and now "
               + (state->browserWindowInventoryState().isRefreshing() ? "yes" : "no") + ", tab reads asked "
               + std::to_string(state->genericTabInventoryValues().accessibilityRefreshRequests - requestsAtStop) + ", skipped as settled "
               + std::to_string(state->genericTabInventoryValues().settledAccessibilityReadsSkipped - skipsAtStop) + ", panel "
               + (shown.isShown() ? "shown" : "hidden") + ", refresh ticks run " + std::to_string(state->refreshLoopValues().ticksRun - ticksAtStop)
               + ", resting until tick " + std::to_string(state->refreshLoopValues().restsUntilTick) + " (now "
               + std::to_string(state->refreshLoopValues().refreshTick) + "), a drag "
               + (state->seams().panel && state->seams().panel->isAnyDragActive() ? "active" : "none");
    };
    EXPECT_TRUE(runAlongTheWall([&] { return !rowsStay() || (stale() && !atspi->applicationSilences(pid)); }))
        << "the stopped browser's read was never found unanswered: " << connectionState() << "; " << describe();
    EXPECT_TRUE(stale()) << "rows read while stopped: " << describe();
    // Its rows say so: drawn as last read, in the secondary colour, their tips saying why.
    const auto rowsDrawnStale = [&](bool wanted) {
        const QList<BrowserTabRow*> shown = rows();
        return !shown.isEmpty()
            && std::all_of(shown.cbegin(), shown.cend(), [wanted](const BrowserTabRow* r) { return r->drawn().isStale == wanted; });
    };
    EXPECT_TRUE(runAlongTheWall([&] { return rowsDrawnStale(true); }, 30000)) << "the stopped browser's rows look live";
    // About ten seconds stopped, the panel refreshing all along.
    QElapsedTimer stopped;
    stopped.start();
    runAlongTheWall([&] { return !rowsStay() || stopped.elapsed() > 10000; }, 60000);
    EXPECT_EQ(seen, pageTitles) << "the stopped browser's rows left the panel";

    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    stoppedPid = 0;
    EXPECT_TRUE(runAlongTheWall([&] { return !rowsStay() || (!stale() && atspi->applicationSilences(pid).has_value()); }))
        << "the browser was never read again: " << describe();
    EXPECT_TRUE(runAlongTheWall([&] { return rowsDrawnStale(false); }, 30000)) << "the answering browser's rows stay marked";
    EXPECT_EQ(seen, pageTitles);
    // Reads after the continue compare with the one before the stop: nothing was closed.
    runAlongTheWall([&] { return !rowsStay() || stopped.elapsed() > 16000; }, 60000);
    EXPECT_EQ(seen, pageTitles);
    QStringList recorded;
    for (const BrowserClosedTabStore::Entry& entry : closed->entries())
        recorded << entry.title + QStringLiteral(" <") + entry.url + u'>';
    EXPECT_TRUE(recorded.isEmpty()) << "recorded as closed: " << recorded.join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Debian, BrowserTabsStartup, ::testing::ValuesIn(browserCases()),
                         [](const ::testing::TestParamInfo<BrowserCase>& info) { return std::string(info.param.name); });

namespace {

// Firefox alone: Chromium's clear-data command opens a tab, not a dialog over the strip.
class BrowserDialogStartup : public BrowserTabsStartup {};

} // namespace

// Firefox's "Clear browsing data and cookies" dialog (Ctrl+Shift+Delete) takes the window's tab
// list out of its tree while it is up: such a read is no answer about the tabs. The rows stay,
// drawn as last read, no tab goes to Recently Closed, and once the dialog is gone the rows are live.
TEST_P(BrowserDialogStartup, ADialogThatHidesTheTabStripClosesNoTab)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    BrowserClosedTabStore* closed = BrowserClosedTabStore::shared();
    ASSERT_NE(closed, nullptr);
    ASSERT_TRUE(runUntil([&] { return closed->comparesBrowser(GetParam().entryId); })) << describe();
    const WindowInfo window = app()->windows.front();
    const auto stale = [&] {
        const auto tabs = state->genericTabs(window);
        return tabs && tabs->isStale;
    };
    const auto press = [&](const QString& key) {
        QProcess keys;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(x11.display()));
        keys.setProcessEnvironment(environment);
        keys.start(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window.id),
                                               QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
        return keys.waitForFinished(30000) && keys.exitCode() == 0;
    };
    QStringList seen = pageTitles;
    const auto rowsStay = [&] {
        if (rowTitles() != pageTitles)
            seen = rowTitles();
        return seen == pageTitles;
    };

    ASSERT_TRUE(press(QStringLiteral("ctrl+shift+Delete")));
    // A read found the window without its tab list: the rows are the last read's now.
    EXPECT_TRUE(runAlongTheWall([&] { return !rowsStay() || stale(); }, 30000)) << "no read found the strip hidden: " << describe();
    QElapsedTimer up;
    up.start();
    runAlongTheWall([&] { return !rowsStay() || up.elapsed() > 8000; }, 60000);
    EXPECT_EQ(seen, pageTitles) << "the rows left the panel while the dialog was up";

    ASSERT_TRUE(press(QStringLiteral("Escape")));
    EXPECT_TRUE(runAlongTheWall([&] { return !rowsStay() || !stale(); }, 30000)) << "the rows stay marked: " << describe();
    EXPECT_EQ(seen, pageTitles);
    QStringList recorded;
    for (const BrowserClosedTabStore::Entry& entry : closed->entries())
        recorded << entry.title + QStringLiteral(" <") + entry.url + u'>';
    EXPECT_TRUE(recorded.isEmpty()) << "recorded as closed: " << recorded.join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Debian, BrowserDialogStartup, ::testing::Values(browserCases()[0]),
                         [](const ::testing::TestParamInfo<BrowserCase>& info) { return std::string(info.param.name); });

namespace {

// Chromium as its desktop entry starts it: without the flag that makes it build its tree.
class BrowserWithoutItsTree : public BrowserTabsStartup {
protected:
    // The hints the list shows (a rebuilt section's old widgets may wait hidden for their deletion).
    QStringList hints() const { return shownHints(); }
};

BrowserCase chromiumWithoutItsFlag()
{
    BrowserCase browser = browserCases()[1];
    browser.name = "ChromiumWithoutItsFlag";
    browser.arguments = [](const QString& profile) {
        QStringList arguments{QStringLiteral("--user-data-dir=") + profile, QStringLiteral("--no-first-run"),
                              QStringLiteral("--no-default-browser-check"), QStringLiteral("--password-store=basic")};
        if (::geteuid() == 0)
            arguments << QStringLiteral("--no-sandbox");
        return arguments;
    };
    return browser;
}

} // namespace

TEST_P(BrowserWithoutItsTree, ItsRowSaysHowToBringItsTabs)
{
    ASSERT_TRUE(runUntil([&] { return app() != nullptr; })) << "the browser's window is listed";
    EXPECT_TRUE(runUntil([&] { return hints().size() == 1 && hints().front().contains(QLatin1String("--force-renderer-accessibility")); }))
        << "hints [" << hints().join(QStringLiteral(" | ")).toStdString() << "] " << describe();
    EXPECT_TRUE(rows().isEmpty());
    // The log tells of the missing switch, once for the process however many reads find no tree.
    const auto told = [&] {
        QStringList lines;
        const DiagnosticLogSnapshot snapshot = log.snapshot();
        for (const QString& line : snapshot.persistentEntries + snapshot.ephemeralEntries)
            if (line.contains(QLatin1String("browser_tabs_unreadable")))
                lines << line;
        return lines;
    };
    ASSERT_TRUE(runUntil([&] { return !told().isEmpty(); })) << "the log says nothing of the missing switch";
    EXPECT_TRUE(told().front().contains(QLatin1String("--force-renderer-accessibility"))) << told().front().toStdString();
    // Three more reads of the window, each without its tree.
    int reads = 0;
    bool reading = false;
    EXPECT_TRUE(runAlongTheWall([&] {
        const bool now = state->isRefreshingAccessibilityTabs();
        reads += reading && !now ? 1 : 0;
        reading = now;
        return reads >= 3;
    }, 60000)) << "reads seen: " << reads;
    ASSERT_EQ(hints().size(), 1);
    EXPECT_EQ(told().size(), 1) << told().join(u'\n').toStdString();
}

TEST_P(BrowserTabsStartup, AWindowWithItsTreeShowsNoHint)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    // Reads go on while the rows stand: none of them counts the window as one without a tree.
    QElapsedTimer reading;
    reading.start();
    bool hinted = false;
    runAlongTheWall([&] {
        hinted = hinted || !shownHints().isEmpty();
        return hinted || reading.elapsed() > 6000;
    }, 60000);
    EXPECT_FALSE(hinted) << describe();
}

INSTANTIATE_TEST_SUITE_P(Debian, BrowserWithoutItsTree, ::testing::Values(chromiumWithoutItsFlag()),
                         [](const ::testing::TestParamInfo<BrowserCase>& info) { return std::string(info.param.name); });

namespace {

// The browser started with no profile of the test's in a fresh home: it makes its own default
// profile where it does on this system, and the program, started in the same home, finds it.
class BrowserInItsOwnProfile : public BrowserTabsStartup {
protected:
    BrowserInItsOwnProfile() { inItsOwnProfile = true; }

    // Whether a session file the browser wrote anywhere under the home names every page:
    // Gecko's LZ4 block of "sessionstore-backups/recovery.jsonlz4", Chromium's command logs in
    // "Sessions" (addresses stored as they are).
    bool sessionFileNamesThePages(const QStringList& pages) const
    {
        QDirIterator found(profile.path(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (found.hasNext()) {
            const QFileInfo file(found.next());
            const QString folder = file.dir().dirName();
            const bool gecko = folder == QLatin1String("sessionstore-backups") && file.fileName() == QLatin1String("recovery.jsonlz4");
            if (!(gecko || (folder == QLatin1String("Sessions") && file.fileName().startsWith(QLatin1String("Session_")))))
                continue;
            QFile open(file.filePath());
            if (file.size() > 16 * 1024 * 1024 || !open.open(QIODevice::ReadOnly))
                continue;
            QByteArray bytes = open.readAll();
            if (gecko) {
                // "mozLz40\0", the text's size (little-endian), one LZ4 block.
                if (bytes.size() < 12 || !bytes.startsWith(QByteArrayView("mozLz40\0", 8)))
                    continue;
                const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + 8);
                if (size > 64 * 1024 * 1024)
                    continue;
                QByteArray text(qsizetype(size), Qt::Uninitialized);
                const int got = LZ4_decompress_safe(bytes.constData() + 12, text.data(), int(bytes.size() - 12), int(text.size()));
                if (got < 0)
                    continue;
                text.resize(got);
                bytes = text;
            }
            if (std::all_of(pages.cbegin(), pages.cend(), [&](const QString& page) { return bytes.contains(page.toUtf8()); }))
                return true;
        }
        return false;
    }
    // The rows of the pages with their addresses; a row of another page (a browser's own first
    // page) is left out.
    bool pagesListedWithTheirAddresses() const
    {
        for (qsizetype page = 0; page < pageTitles.size(); ++page) {
            const BrowserTabRow* pageRow = row(pageTitles[page]);
            if (!pageRow || pageRow->genericIdentity()->tab.url != std::optional(urls[page]))
                return false;
        }
        return true;
    }
};

} // namespace

TEST_P(BrowserInItsOwnProfile, ItsDefaultProfileInAFreshHomeIsFoundAndItsSessionFileGivesTheTabsAddresses)
{
    ASSERT_TRUE(runUntil([&] { return app() != nullptr; })) << "the browser's window is listed";
    const auto showsThePages = [&] {
        const QStringList shown = browserTitles();
        return std::all_of(pageTitles.cbegin(), pageTitles.cend(), [&](const QString& t) { return shown.contains(t); });
    };
    ASSERT_TRUE(runUntil(showsThePages)) << "the browser shows its pages: " << describe();
    // The browser writes its session a while after its pages load.
    const QStringList pages = urls.mid(0, 3);
    ASSERT_TRUE(runAlongTheWall([&] { return sessionFileNamesThePages(pages); }, 120000))
        << "the browser wrote no session file naming its pages under its home";

    if (GetParam().documentPerTab) {
        // Its tree gives every loaded tab's page: the file alone knows the tabs it restores after
        // a crash and loads only when they come to the front.
        browser.kill();
        ASSERT_TRUE(browser.waitForFinished(30000));
        browser.start(GetParam().program, GetParam().ownProfileArguments());
        ASSERT_TRUE(browser.waitForStarted(30000));
        const qint64 restarted = browser.processId();
        ASSERT_TRUE(runUntil([&] { return app() && app()->pid == restarted && showsThePages(); }))
            << "the browser restored its pages: " << describe();
    }
    // Its background tabs have the addresses its session file gives them.
    EXPECT_TRUE(runUntil([&] { return pagesListedWithTheirAddresses(); })) << describe() << " " << addresses().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Debian, BrowserInItsOwnProfile, ::testing::ValuesIn(browserCases()),
                         [](const ::testing::TestParamInfo<BrowserCase>& info) { return std::string(info.param.name); });

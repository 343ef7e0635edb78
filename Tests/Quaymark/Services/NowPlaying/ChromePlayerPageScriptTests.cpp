// The player command and seek scripts run for real: in a headless Chromium page, with a small
// stand-in for the browser's scripting objects (the application, its windows and tabs, tab
// switching and the wait call) and the page's own DOM for the in-page part.
#include "Services/NowPlaying/ChromeTabPlayerControl.hpp"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

using namespace quaymark;

namespace {

struct PageCase {
    QString name;
    QString html;   // the page's content while the script runs
    QString script; // the full script text as the program sends it
    QJsonArray tabs = {5, 9, 12};
    int active = 1;
    int windowID = 3;
    int tabID = 9;
    int loadAfterProbes = -1; // media loads after this many probes once the tab is shown; -1: never
};

// The stand-in: Application(name) answers a browser with window `windowID` holding `tabs`; its
// tab `tabID` runs page JavaScript in this document. Every step lands in `events`.
const char* pageHarness = R"JS(
const results = {};
for (const sc of scenarios) {
  const stage = document.getElementById('stage');
  stage.innerHTML = sc.html;
  const events = [];
  let active = sc.active;
  let shown = false;
  let probesSinceShown = 0;
  const media = Array.from(stage.querySelectorAll('audio,video'));
  for (const m of media) {
    m.play = () => { events.push('play'); return Promise.reject(new Error('no source')); };
    m.pause = () => events.push('pause');
  }
  for (const el of stage.querySelectorAll('button,[role=button]'))
    el.addEventListener('click', () => events.push('click:' + el.id));
  for (const el of stage.querySelectorAll('input,[role=slider]')) {
    el.addEventListener('input', () => events.push('input:' + el.id));
    el.addEventListener('change', () => events.push('change:' + el.id));
  }
  const tab = {
    id: () => sc.tabID,
    execute: ({ javascript }) => {
      if (javascript.includes('unloadedProbe')) {
        if (shown && sc.loadAfterProbes >= 0 && ++probesSinceShown > sc.loadAfterProbes)
          for (const m of media) Object.defineProperty(m, 'readyState', { value: 4, configurable: true });
        const answer = (0, eval)(javascript);
        events.push('probe:' + answer);
        return answer;
      }
      return (0, eval)(javascript);
    },
  };
  const win = { tabs: { byId: n => { if (n !== sc.tabID) throw new Error('no such tab'); return tab; }, id: () => sc.tabs } };
  Object.defineProperty(win, 'activeTabIndex', {
    get: () => () => active,
    set: v => { events.push('show:' + v); active = v; shown = true; },
  });
  const browser = { running: () => true, windows: { byId: n => { if (n !== sc.windowID) throw new Error('no such window'); return win; } } };
  globalThis.Application = name => { events.push('app:' + name); return browser; };
  globalThis.delay = s => events.push('delay:' + s);
  let answer;
  try { answer = String((0, eval)(sc.script)); } catch (error) { answer = 'threw:' + error; }
  const values = {};
  for (const el of stage.querySelectorAll('[id]'))
    values[el.id] = el instanceof HTMLInputElement ? el.value : (el.getAttribute('aria-valuenow') || '');
  results[sc.name] = { answer, events, values };
  stage.innerHTML = '';
}
document.body.setAttribute('data-result', encodeURIComponent(JSON.stringify(results)));
)JS";

// Runs every case in one headless Chromium page; the result per case name.
QJsonObject runInChromium(const QList<PageCase>& cases)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    EXPECT_FALSE(chromium.isEmpty()) << "scripts/bootstrap installs chromium";
    if (chromium.isEmpty())
        return {};
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    QJsonArray scenarios;
    for (const PageCase& c : cases) {
        scenarios.append(QJsonObject{{QStringLiteral("name"), c.name},
                                     {QStringLiteral("html"), c.html},
                                     {QStringLiteral("script"), c.script},
                                     {QStringLiteral("tabs"), c.tabs},
                                     {QStringLiteral("active"), c.active},
                                     {QStringLiteral("windowID"), c.windowID},
                                     {QStringLiteral("tabID"), c.tabID},
                                     {QStringLiteral("loadAfterProbes"), c.loadAfterProbes}});
    }
    // "</" would end the script element early.
    const QByteArray data = QJsonDocument(scenarios).toJson(QJsonDocument::Compact).replace("</", "<\\/");
    QFile page(dir.filePath(QStringLiteral("page.html")));
    EXPECT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><div id=\"stage\"></div><script>\nconst scenarios = ");
    page.write(data);
    page.write(";\n");
    page.write(pageHarness);
    page.write("</script></body></html>");
    page.close();

    QProcess browser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        environment.insert(QString::fromLatin1(name), dir.filePath(QStringLiteral("home")));
    // Nothing of the host's session: no bus, no display, no keyring.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    browser.setProcessEnvironment(environment);
    browser.setProcessChannelMode(QProcess::SeparateChannels);
    browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                             QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                             QStringLiteral("--disable-component-update"), QStringLiteral("--password-store=basic"),
                             QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("profile")),
                             QStringLiteral("--dump-dom"), QUrl::fromLocalFile(page.fileName()).toString()});
    EXPECT_TRUE(browser.waitForFinished(180000)) << "chromium did not finish";
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("data-result=\"([^\"]*)\"")).match(dom);
    EXPECT_TRUE(match.hasMatch()) << qPrintable(QString::fromUtf8(browser.readAllStandardError()).right(2000));
    if (!match.hasMatch())
        return {};
    return QJsonDocument::fromJson(QUrl::fromPercentEncoding(match.captured(1).toUtf8()).toUtf8()).object();
}

QStringList eventsOf(const QJsonObject& result)
{
    QStringList list;
    for (const QJsonValue& event : result.value(QStringLiteral("events")).toArray())
        list.append(event.toString());
    return list;
}

QString command(const QString& name, const QString& browser = QStringLiteral("Google Chrome"))
{
    return ChromeTabPlayerControl::commandScript(browser, QStringLiteral("3"), QStringLiteral("9"), name);
}

} // namespace

TEST(ChromePlayerPageScripts, RunInAPageTheyDriveItsMediaTabsButtonsAndSliders)
{
    const QString audio = QStringLiteral("<audio id=\"m\"></audio>");
    const QString slider = QStringLiteral("<input id=\"s\" type=\"range\" aria-label=\"Playback progress\" min=\"0\" max=\"%1\" value=\"%2\">");
    const QString awkwardBrowser = QStringLiteral("Chro\"me\\ \nBeta\r");
    const QList<PageCase> cases = {
        // A never-shown background tab: shown inside its window, waited for, toggled, hidden again.
        {QStringLiteral("background"), audio, command(QStringLiteral("toggle")), {5, 9, 12}, 1, 3, 9, 2},
        {QStringLiteral("neverLoads"), audio, command(QStringLiteral("toggle")), {5, 9, 12}, 1, 3, 9, -1},
        {QStringLiteral("alreadyShown"), audio, command(QStringLiteral("toggle")), {5, 9, 12}, 2, 3, 9, -1},
        {QStringLiteral("awkwardName"), audio, command(QStringLiteral("toggle"), awkwardBrowser), {9}, 1, 3, 9, -1},
        {QStringLiteral("goneTab"), audio, command(QStringLiteral("toggle")), {5, 9, 12}, 1, 3, 10, -1},
        // No media element: a visible, enabled "next track" button in any letter case.
        {QStringLiteral("next"),
         QStringLiteral("<button id=\"hidden\" aria-label=\"Next\" style=\"display:none\">n</button>"
                        "<button id=\"off\" aria-label=\"NEXT TRACK\" disabled>n</button>"
                        "<button id=\"other\" aria-label=\"Previous track\">p</button>"
                        "<div id=\"on\" role=\"button\" title=\" Next Track \" style=\"width:20px;height:20px\"></div>"),
         command(QStringLiteral("next"))},
        {QStringLiteral("nextDisabledOnly"), QStringLiteral("<button id=\"off\" aria-label=\"Next track\" disabled>n</button>"),
         command(QStringLiteral("next"))},
        {QStringLiteral("nextByPrefix"), QStringLiteral("<button id=\"b\" aria-label=\"Next track (N)\">n</button>"),
         command(QStringLiteral("next"))},
        // Sliders: a maximum above a day counts in thousandths of a second.
        {QStringLiteral("forwardMs"), slider.arg(200000).arg(5000), command(QStringLiteral("forward"))},
        {QStringLiteral("forwardSeconds"), slider.arg(86400).arg(5000), command(QStringLiteral("forward"))},
        {QStringLiteral("backwardAria"),
         QStringLiteral("<div id=\"s\" role=\"slider\" aria-label=\"1:05 / 3:00\" aria-valuemax=\"180\" aria-valuenow=\"5\" "
                        "style=\"width:100px;height:10px\"></div>"),
         command(QStringLiteral("backward"))},
        {QStringLiteral("shortSlider"), slider.arg(30).arg(5), command(QStringLiteral("forward"))},
        {QStringLiteral("seekMs"), slider.arg(200000).arg(0),
         ChromeTabPlayerControl::seekScript(QStringLiteral("Google Chrome"), QStringLiteral("3"), QStringLiteral("9"), 12.5)},
        {QStringLiteral("seekPastEnd"), slider.arg(600).arg(0),
         ChromeTabPlayerControl::seekScript(QStringLiteral("Google Chrome"), QStringLiteral("3"), QStringLiteral("9"), 900)},
    };
    const QJsonObject results = runInChromium(cases);
    ASSERT_EQ(results.size(), cases.size());
    const auto answer = [&](const char* name) { return results.value(QLatin1String(name)).toObject().value(QStringLiteral("answer")).toString(); };
    const auto events = [&](const char* name) { return eventsOf(results.value(QLatin1String(name)).toObject()); };
    const auto value = [&](const char* name, const char* id) {
        return results.value(QLatin1String(name)).toObject().value(QStringLiteral("values")).toObject().value(QLatin1String(id)).toString();
    };

    // Shown at its place (2 of 3), waited for while it loads, toggled, then the old tab again.
    EXPECT_EQ(answer("background"), QStringLiteral("1"));
    EXPECT_EQ(events("background"),
              (QStringList{QStringLiteral("app:Google Chrome"), QStringLiteral("probe:1"), QStringLiteral("show:2"), QStringLiteral("probe:1"),
                           QStringLiteral("delay:0.1"), QStringLiteral("probe:1"), QStringLiteral("delay:0.1"), QStringLiteral("probe:0"),
                           QStringLiteral("play"), QStringLiteral("show:1")}));
    // Media that never loads: twenty waits of a tenth of a second, then the command anyway.
    const QStringList neverLoads = events("neverLoads");
    EXPECT_EQ(neverLoads.count(QStringLiteral("delay:0.1")), 20);
    EXPECT_EQ(neverLoads.count(QStringLiteral("probe:1")), 21);
    ASSERT_GE(neverLoads.size(), 2);
    EXPECT_EQ(neverLoads.mid(neverLoads.size() - 2), (QStringList{QStringLiteral("play"), QStringLiteral("show:1")}));
    EXPECT_EQ(events("alreadyShown"), (QStringList{QStringLiteral("app:Google Chrome"), QStringLiteral("probe:1"), QStringLiteral("play")}));
    EXPECT_EQ(events("awkwardName").value(0), QStringLiteral("app:") + awkwardBrowser) << "the name reaches the script intact";
    EXPECT_EQ(answer("goneTab"), QStringLiteral("0"));
    EXPECT_EQ(events("goneTab"), QStringList{QStringLiteral("app:Google Chrome")});

    EXPECT_EQ(answer("next"), QStringLiteral("1"));
    EXPECT_EQ(events("next").mid(1), QStringList{QStringLiteral("click:on")});
    EXPECT_EQ(answer("nextDisabledOnly"), QStringLiteral("0"));
    EXPECT_EQ(events("nextDisabledOnly").mid(1), QStringList{});
    EXPECT_EQ(events("nextByPrefix").mid(1), QStringList{QStringLiteral("click:b")});

    EXPECT_EQ(answer("forwardMs"), QStringLiteral("1"));
    EXPECT_EQ(value("forwardMs", "s"), QStringLiteral("15000"));
    EXPECT_EQ(events("forwardMs").mid(1), (QStringList{QStringLiteral("input:s"), QStringLiteral("change:s")}));
    EXPECT_EQ(value("forwardSeconds", "s"), QStringLiteral("5010"));
    EXPECT_EQ(value("backwardAria", "s"), QStringLiteral("0"));
    EXPECT_EQ(answer("shortSlider"), QStringLiteral("0")) << "a maximum of 30 or less is no progress control";
    EXPECT_EQ(value("shortSlider", "s"), QStringLiteral("5"));
    EXPECT_EQ(answer("seekMs"), QStringLiteral("1"));
    EXPECT_EQ(value("seekMs", "s"), QStringLiteral("12500"));
    EXPECT_EQ(value("seekPastEnd", "s"), QStringLiteral("600"));
}

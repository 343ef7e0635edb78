#include "Simulated/DesktopFixture.hpp"
#include "Simulated/DesktopFixtureJson.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <span>
#include <variant>

using namespace quaymark::platform;

namespace {

QString fixture(const QString& name)
{
    return QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/") + name;
}

QJsonObject readObject(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return QJsonDocument::fromJson(file.readAll()).object();
}

using Step = std::variant<const char*, int>;

// Replaces (or, with an undefined value, removes) the value at a path of keys and indices.
QJsonValue replaced(const QJsonValue& node, std::span<const Step> path, const QJsonValue& value)
{
    if (path.empty())
        return value;
    if (const auto* key = std::get_if<const char*>(&path.front())) {
        QJsonObject object = node.toObject();
        const QString name = QString::fromLatin1(*key);
        if (path.size() == 1 && value.isUndefined())
            object.remove(name);
        else
            object.insert(name, replaced(object.value(name), path.subspan(1), value));
        return object;
    }
    QJsonArray array = node.toArray();
    const int index = std::get<int>(path.front());
    if (index == array.size())
        array.append(replaced(QJsonValue(), path.subspan(1), value));
    else
        array.replace(index, replaced(array.at(index), path.subspan(1), value));
    return array;
}

QJsonObject with(QJsonObject root, std::initializer_list<Step> path, const QJsonValue& value)
{
    const std::vector<Step> steps(path);
    return replaced(root, steps, value).toObject();
}

QString writeTemporary(const QTemporaryDir& dir, const QString& name, const QJsonObject& document)
{
    const QString path = dir.filePath(name + QStringLiteral(".json"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(document).toJson());
    return path;
}

// A volume record with some fields replaced.
QJsonObject usbVolume(std::initializer_list<std::pair<const char*, QJsonValue>> changes)
{
    QJsonObject volume{{"name", "USB"}, {"path", "/Volumes/USB"}, {"device", "disk4s1"}, {"removable", true}};
    for (const auto& [key, value] : changes)
        volume.insert(QString::fromLatin1(key), value);
    return volume;
}

} // namespace

TEST(DesktopFixture, DemoDesktopLoadsWithWhatThePanelNeeds)
{
    const auto state = DesktopFixture::loadFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
    ASSERT_TRUE(state.has_value()) << qPrintable(state.error().message());

    ASSERT_EQ(state->displays.size(), 2);
    EXPECT_TRUE(state->displays[0].display.isPrimary);
    EXPECT_TRUE(state->displays[0].display.notchArea.has_value());
    EXPECT_FALSE(state->displays[1].display.notchArea.has_value());

    QSet<QString> running;
    int regular = 0;
    for (const auto& app : state->applications) {
        if (!app.isRunning)
            continue;
        running.insert(app.info.bundleIdentifier);
        regular += app.info.activationPolicy == ActivationPolicy::Regular ? 1 : 0;
    }
    EXPECT_GE(regular, 8);
    for (const char* id : {"com.apple.finder", "com.google.Chrome", "com.microsoft.edgemac", "com.apple.Safari",
                           "com.apple.Music", "com.openai.dived"})
        EXPECT_TRUE(running.contains(QString::fromLatin1(id))) << id;

    int chromiumBrowsers = 0;
    for (const auto& app : state->applications) {
        if (app.browserKind != SimulatedBrowserKind::Chromium)
            continue;
        ++chromiumBrowsers;
        EXPECT_GE(app.browserWindows.size(), 2) << qPrintable(app.info.name);
        for (const auto& window : app.browserWindows)
            EXPECT_FALSE(window.tabs.isEmpty());
    }
    EXPECT_GE(chromiumBrowsers, 2);

    QSet<quint64> spacesWithWindows;
    for (const auto& window : state->windows) {
        if (window.layer == 0)
            spacesWithWindows.insert(window.space);
    }
    EXPECT_GE(spacesWithWindows.size(), 2);

    // For the window previews: a Space not shown holding several windows, a minimised window and
    // a full-screen window on a full-screen Space.
    QSet<quint64> shown;
    QSet<quint64> fullscreenSpaces;
    for (const auto& display : state->displays) {
        shown.insert(display.currentSpace);
        for (const auto& space : display.spaces) {
            if (space.type == SpaceType::Fullscreen)
                fullscreenSpaces.insert(space.id);
        }
    }
    QHash<quint64, int> hiddenSpaceWindows;
    bool minimised = false;
    bool fullscreen = false;
    for (const auto& window : state->windows) {
        if (window.layer != 0)
            continue;
        if (window.space != 0 && !shown.contains(window.space))
            ++hiddenSpaceWindows[window.space];
        minimised = minimised || window.isMinimized;
        fullscreen = fullscreen || (window.isFullscreen && fullscreenSpaces.contains(window.space));
    }
    EXPECT_TRUE(std::any_of(hiddenSpaceWindows.cbegin(), hiddenSpaceWindows.cend(), [](int count) { return count >= 3; }));
    EXPECT_TRUE(minimised);
    EXPECT_TRUE(fullscreen);

    ASSERT_EQ(state->volumes.size(), 1);
    EXPECT_TRUE(state->volumes[0].isRemovable);
    EXPECT_FALSE(state->volumes[0].deviceIdentifier.isEmpty());
}

TEST(DesktopFixture, ReadsRecordsReferencesAndDefaults)
{
    const auto state = DesktopFixture::loadFile(fixture(QStringLiteral("minimal.json")));
    ASSERT_TRUE(state.has_value()) << qPrintable(state.error().message());

    const auto& chrome = state->applications[1];
    EXPECT_EQ(chrome.info.pid, 500);
    EXPECT_TRUE(chrome.info.isActive);
    EXPECT_EQ(chrome.info.launchDate, QDateTime(QDate(2026, 12, 16), QTime(8, 30), Qt::UTC));
    ASSERT_EQ(chrome.browserWindows.size(), 2);
    EXPECT_EQ(chrome.browserWindows[0].activeTabIndex, 2);
    EXPECT_EQ(chrome.browserWindows[1].mode, QStringLiteral("incognito"));
    EXPECT_TRUE(chrome.browserWindows[0].tabs[2].isLoading);

    // A browser window without a title takes its active tab's; windows follow the given order.
    QList<quint32> order;
    for (const auto& window : state->windows)
        order << window.number;
    EXPECT_EQ(order, QList<quint32>({201, 301, 101, 202, 102}));
    EXPECT_EQ(state->windows[0].title, QStringLiteral("Docs"));
    EXPECT_EQ(state->windows[0].ownerPid, 500);

    // Without a Space a window joins the current Space of the display under its centre.
    EXPECT_EQ(state->windows[0].space, 1u);
    EXPECT_EQ(state->windows[3].space, 3u);
    EXPECT_EQ(state->windows[4].space, 2u);

    const auto& notes = state->applications[3];
    EXPECT_FALSE(notes.isRunning);
    EXPECT_EQ(notes.info.pid, 0);
    EXPECT_EQ(state->permissions.automation.value(QStringLiteral("com.brave.Browser")), PermissionStatus::Denied);
    EXPECT_EQ(state->loginItem, LoginItemStatus::NotRegistered);
    EXPECT_TRUE(state->volumes.isEmpty());
}

struct BadFixture {
    const char* name;
    std::function<QJsonObject(QJsonObject)> change;
    const char* path;
    const char* problem;
};

void PrintTo(const BadFixture& bad, std::ostream* out)
{
    *out << bad.name;
}

class DesktopFixtureRejects : public ::testing::TestWithParam<BadFixture> {};

TEST_P(DesktopFixtureRejects, WithOneMessageNamingFilePathAndProblem)
{
    const BadFixture& bad = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = writeTemporary(dir, QString::fromLatin1(bad.name), bad.change(readObject(fixture(QStringLiteral("minimal.json")))));

    const auto state = DesktopFixture::loadFile(path);
    ASSERT_FALSE(state.has_value());
    EXPECT_EQ(state.error().file, path);
    EXPECT_EQ(state.error().path, QString::fromUtf8(bad.path));
    EXPECT_EQ(state.error().problem, QString::fromUtf8(bad.problem));
    EXPECT_EQ(state.error().message(), path + QStringLiteral(": ") + QString::fromUtf8(bad.path) + QStringLiteral(": ")
                                           + QString::fromUtf8(bad.problem));
    EXPECT_FALSE(state.error().message().contains(QLatin1Char('\n')));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DesktopFixtureRejects,
    ::testing::Values(
        BadFixture{"unknownPolicy", [](QJsonObject o) { return with(o, {"applications", 2, "activationPolicy"}, "sometimes"); },
                   "applications[2].activationPolicy",
                   "unknown activation policy \"sometimes\" (expected regular, accessory or prohibited)"},
        BadFixture{"pidAsText", [](QJsonObject o) { return with(o, {"applications", 0, "pid"}, "401"); },
                   "applications[0].pid", "expected a number, found a string"},
        BadFixture{"ownerMissing", [](QJsonObject o) { return with(o, {"applications", 2, "windows", 0, "owner"}, 999); },
                   "applications[2].windows[0].owner", "no application has process id 999"},
        BadFixture{"tabInUnknownWindow", [](QJsonObject o) { return with(o, {"applications", 1, "browser", "windows", 1, "window"}, 301); },
                   "applications[1].browser.windows[1].window", "no window 301 of this application"},
        BadFixture{"duplicateWindow", [](QJsonObject o) { return with(o, {"applications", 2, "windows", 0, "number"}, 101); },
                   "applications[2].windows[0].number", "window number 101 is already used by applications[0].windows[0]"},
        BadFixture{"duplicatePid", [](QJsonObject o) { return with(o, {"applications", 2, "pid"}, 401); },
                   "applications[2].pid", "process id 401 is already used by applications[0]"},
        BadFixture{"unknownField", [](QJsonObject o) { return with(o, {"applications", 0, "windows", 1, "titel"}, "x"); },
                   "applications[0].windows[1].titel", "unknown field"},
        BadFixture{"unknownSpace", [](QJsonObject o) { return with(o, {"applications", 0, "windows", 1, "space"}, 7); },
                   "applications[0].windows[1].space", "no display has space 7"},
        BadFixture{"shortBounds", [](QJsonObject o) { return with(o, {"applications", 0, "windows", 0, "bounds"}, QJsonArray{1, 2, 3}); },
                   "applications[0].windows[0].bounds", "expected [x, y, width, height], found an array"},
        BadFixture{"activeTabOutside", [](QJsonObject o) { return with(o, {"applications", 1, "browser", "windows", 0, "activeTab"}, 4); },
                   "applications[1].browser.windows[0].activeTab", "tab 4 is outside the window's 3 tabs"},
        BadFixture{"badMode", [](QJsonObject o) { return with(o, {"applications", 1, "browser", "windows", 1, "mode"}, "private"); },
                   "applications[1].browser.windows[1].mode",
                   "unknown browser window mode \"private\" (expected normal or incognito)"},
        BadFixture{"twoPrimaries", [](QJsonObject o) { return with(o, {"displays", 1, "primary"}, true); },
                   "displays", "exactly one display must be primary, found 2"},
        BadFixture{"twoActive", [](QJsonObject o) { return with(o, {"applications", 2, "active"}, true); },
                   "applications[2].active", "applications[1] is active already"},
        BadFixture{"windowsOfStoppedApp", [](QJsonObject o) {
                       return with(o, {"applications", 3, "windows"}, QJsonArray{QJsonObject{{"number", 900}, {"bounds", QJsonArray{0, 0, 10, 10}}}});
                   },
                   "applications[3].windows", "an application that is not running has no windows"},
        BadFixture{"badPermission", [](QJsonObject o) { return with(o, {"permissions", "automation", "com.google.Chrome"}, "maybe"); },
                   "permissions.automation.com.google.Chrome",
                   "unknown permission status \"maybe\" (expected allowed, denied, notDetermined or unknown)"},
        BadFixture{"badDate", [](QJsonObject o) { return with(o, {"applications", 0, "launchDate"}, "yesterday"); },
                   "applications[0].launchDate", "not an ISO 8601 date: \"yesterday\""},
        BadFixture{"missingName", [](QJsonObject o) { return with(o, {"applications", 2, "name"}, QJsonValue(QJsonValue::Undefined)); },
                   "applications[2].name", "is required"},
        BadFixture{"orderUnknownWindow", [](QJsonObject o) { return with(o, {"windowOrder", 5}, 404); },
                   "windowOrder[5]", "no window has number 404"},
        BadFixture{"volumeFlagAsText", [](QJsonObject o) { return with(o, {"volumes", 0}, usbVolume({{"removable", "yes"}})); },
                   "volumes[0].removable", "expected true or false, found a string"},
        BadFixture{"volumeUnknownField", [](QJsonObject o) { return with(o, {"volumes", 0}, usbVolume({{"mountPoint", "/x"}})); },
                   "volumes[0].mountPoint", "unknown field"},
        BadFixture{"volumeRelativePath", [](QJsonObject o) { return with(o, {"volumes", 0}, usbVolume({{"path", "Volumes/USB"}})); },
                   "volumes[0].path", "must be an absolute path"},
        BadFixture{"volumeMountedTwice", [](QJsonObject o) {
                       return with(with(o, {"volumes", 0}, usbVolume({})), {"volumes", 1}, usbVolume({{"name", "Other"}}));
                   },
                   "volumes[1].path", "\"/Volumes/USB\" is mounted twice"},
        BadFixture{"volumesNotAList", [](QJsonObject o) { return with(o, {"volumes"}, QJsonObject{}); },
                   "volumes", "expected an array, found an object"},
        BadFixture{"mediaSessionUnknownMode", [](QJsonObject o) {
                       return with(o, {"mediaSessions"}, QJsonArray{QJsonObject{{"bundleIdentifier", "com.apple.Music"}, {"mode", "repeatAll"}}});
                   },
                   "mediaSessions[0].mode", "expected off, singleLoop, listLoop or listShuffle"},
        BadFixture{"mediaSessionNegativeTime", [](QJsonObject o) {
                       return with(o, {"mediaSessions"}, QJsonArray{QJsonObject{{"bundleIdentifier", "com.apple.Music"}, {"elapsed", -1}}});
                   },
                   "mediaSessions[0]", "media times must not be negative"},
        BadFixture{"mediaSessionWithoutPlayer", [](QJsonObject o) {
                       return with(o, {"mediaSessions"}, QJsonArray{QJsonObject{{"title", "Song"}}});
                   },
                   "mediaSessions[0].bundleIdentifier", "is required"},
        BadFixture{"settingsPaneUnknownPermission", [](QJsonObject o) {
                       return with(o, {"settingsPanes"}, QJsonObject{{"panes", QJsonArray{QJsonObject{{"id", "a"}, {"permission", "camera"}}}}});
                   },
                   "settingsPanes.panes[0].permission",
                   "unknown permission \"camera\" (expected accessibility, screenRecording, fullDiskAccess or automation)"},
        BadFixture{"settingsPaneListedTwice", [](QJsonObject o) {
                       return with(o, {"settingsPanes"}, QJsonObject{{"panes", QJsonArray{QJsonObject{{"id", "a"}}, QJsonObject{{"id", "a"}}}}});
                   },
                   "settingsPanes.panes[1].id", "pane a is listed twice"},
        BadFixture{"legacyPaneNotAName", [](QJsonObject o) {
                       return with(o, {"settingsPanes"}, QJsonObject{{"legacyPanes", QJsonArray{3}}});
                   },
                   "settingsPanes.legacyPanes[0]", "expected a pane file name, found a number"},
        BadFixture{"badColour", [](QJsonObject o) { return with(o, {"applications", 1, "icon", "color"}, "yellowish"); },
                   "applications[1].icon.color", "not a colour: \"yellowish\""}),
    [](const ::testing::TestParamInfo<BadFixture>& info) { return std::string(info.param.name); });

// Delays and volume sizes are read up to their bound and refused past it, as are numbers no
// integer or duration holds.
TEST(DesktopFixture, DelaysAndVolumeSizesStayWithinTheirBounds)
{
    using namespace quaymark;
    const QJsonObject minimal = readObject(fixture(QStringLiteral("minimal.json")));
    const double maxDelay = DesktopFixtureJson::maximumDelaySeconds;
    const double maxBytes = double(DesktopFixtureJson::maximumVolumeBytes);
    const double pastBytes = std::nextafter(maxBytes, 2 * maxBytes);
    struct Case {
        const char* key;
        double value;
        bool read;
    };
    for (const Case& c : {Case{"quitDelay", maxDelay, true}, Case{"quitDelay", maxDelay + 0.001, false},
                          Case{"quitDelay", -0.5, false}, Case{"quitDelay", 1e300, false},
                          Case{"accessibilityAnswerDelay", maxDelay, true}, Case{"accessibilityAnswerDelay", 1e300, false},
                          Case{"capacity", maxBytes, true}, Case{"capacity", pastBytes, false},
                          Case{"capacity", 1e300, false}, Case{"available", maxBytes, true},
                          Case{"available", -1e300, false}}) {
        const bool isVolume = QByteArray(c.key) == "capacity" || QByteArray(c.key) == "available";
        const QJsonObject document = isVolume ? with(minimal, {"volumes", 0}, usbVolume({{c.key, c.value}}))
                                              : with(minimal, {"applications", 2, c.key}, c.value);
        const auto state = DesktopFixture::parse(QJsonDocument(document).toJson(), QStringLiteral("bounds.json"), QString());
        ASSERT_EQ(state.has_value(), c.read) << c.key << " " << c.value;
        if (!c.read) {
            EXPECT_EQ(state.error().path, isVolume ? QStringLiteral("volumes[0].") + QString::fromLatin1(c.key)
                                                   : QStringLiteral("applications[2].") + QString::fromLatin1(c.key));
            continue;
        }
        if (QByteArray(c.key) == "quitDelay")
            EXPECT_EQ(state->applications[2].quitDelay, seconds(maxDelay));
        else if (QByteArray(c.key) == "accessibilityAnswerDelay")
            EXPECT_EQ(state->applications[2].accessibilityAnswerDelay, seconds(maxDelay));
        else if (QByteArray(c.key) == "capacity")
            EXPECT_EQ(state->volumes[0].totalCapacity, DesktopFixtureJson::maximumVolumeBytes);
        else
            EXPECT_EQ(state->volumes[0].availableCapacity, DesktopFixtureJson::maximumVolumeBytes);
    }
}

TEST(DesktopFixture, FilesThatAreNoDesktopAreRejectedAsAWhole)
{
    const auto brokenOwner = DesktopFixture::loadFile(fixture(QStringLiteral("broken-owner.json")));
    ASSERT_FALSE(brokenOwner.has_value());
    EXPECT_EQ(brokenOwner.error().message(),
              fixture(QStringLiteral("broken-owner.json")) + QStringLiteral(": applications[1].windows[1].owner: no application has process id 999"));

    const auto notJson = DesktopFixture::loadFile(fixture(QStringLiteral("not-json.json")));
    ASSERT_FALSE(notJson.has_value());
    EXPECT_TRUE(notJson.error().path.isEmpty());
    EXPECT_TRUE(notJson.error().problem.startsWith(QStringLiteral("not valid JSON"))) << qPrintable(notJson.error().problem);

    const auto missing = DesktopFixture::loadFile(fixture(QStringLiteral("no-such-desktop.json")));
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().message().startsWith(fixture(QStringLiteral("no-such-desktop.json")) + QStringLiteral(": cannot read")));
}

namespace {

AccessibilityElement historyFixtureChild(Accessibility& ax, const AccessibilityElement& element, int index)
{
    const auto children = ax.copyAttribute(element, QStringLiteral("AXChildren"));
    const auto list = children ? children->toElements() : std::nullopt;
    return list && index < list->size() ? list->at(index) : AccessibilityElement{};
}

} // namespace

TEST(DesktopFixture, MenuItemsCarryGlyphsMarksAndOpenTheirPagesAsTabs)
{
    auto state = DesktopFixture::loadFile(fixture(QStringLiteral("history-menu-zh.json")));
    ASSERT_TRUE(state.has_value()) << qPrintable(state.error().message());
    auto desktop = std::make_shared<SimulatedDesktop>(*state);
    auto& ax = *desktop->platform().accessibility;
    const auto menuBar = ax.copyAttribute(ax.applicationElement(610), QStringLiteral("AXMenuBar"))->toElement();
    ASSERT_TRUE(menuBar.has_value());
    // The system menu, the application's menu, 文件, 历史记录.
    const auto history = historyFixtureChild(ax, *menuBar, 3);
    EXPECT_EQ(ax.copyAttribute(history, QStringLiteral("AXTitle"))->toString(), QStringLiteral("历史记录"));
    const auto menu = historyFixtureChild(ax, history, 0);
    const auto up = historyFixtureChild(ax, menu, 2);
    EXPECT_EQ(ax.copyAttribute(up, QStringLiteral("AXMenuItemCmdGlyph"))->toNumber(), 30.0);
    EXPECT_EQ(ax.copyAttribute(up, QStringLiteral("AXMenuItemCmdModifiers"))->toNumber(), 8.0);
    EXPECT_FALSE(ax.copyAttribute(up, QStringLiteral("AXMenuItemCmdChar")).has_value());
    const auto marked = historyFixtureChild(ax, menu, 5);
    EXPECT_EQ(ax.copyAttribute(marked, QStringLiteral("AXMenuItemMarkChar"))->toString(), QStringLiteral("✓"));
    EXPECT_FALSE(ax.copyAttribute(up, QStringLiteral("AXMenuItemMarkChar")).has_value());

    ASSERT_TRUE(ax.performAction(marked, QStringLiteral("AXPress")).has_value());
    const auto& tabs = desktop->runningApplication(610)->browserWindows.at(0).tabs;
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs.last().url, QStringLiteral("https://www.bilibili.com/"));
    EXPECT_EQ(tabs.last().title, QStringLiteral("哔哩哔哩"));
    EXPECT_EQ(desktop->runningApplication(610)->browserWindows.at(0).activeTabIndex, 2);
}

// The user's own desktop is made of its own services: every member of the platform the start-up
// builds (the desktop, the machine's and the session's services, as the program's main builds
// them) is a real service or empty, none is an object of the simulated desktop outside the short
// list of what is simulated on every desktop, and the demo desktop's file is never opened.
#include "App/Desktop/DesktopChoice.hpp"
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "Freedesktop/Settings/GnomeAnimationsSetting.hpp"
#include "Platform/Platform.hpp"
#include "Platform/System/AutomationConsent.hpp"

#include "Support/FakeToplevelCompositor.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cxxabi.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <typeinfo>

using namespace quaymark;

namespace own_desktop_platform_test {

// The members that are simulated on every desktop, as the platform names them.
bool simulatedEverywhere(const QString& name)
{
    for (const std::string_view member : platform::Platform::simulatedOnEveryDesktop)
        if (name == QLatin1String(member.data(), qsizetype(member.size())))
            return true;
    return false;
}

QString demangled(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString text = QString::fromUtf8(status == 0 && readable ? readable : name);
    std::free(readable);
    return text;
}

// The classes the simulated desktop's sources declare.
QSet<QString> simulatedClasses()
{
    QSet<QString> names;
    const QRegularExpression declaration(QStringLiteral("\\b(?:class|struct)\\s+(\\w+)\\s*(?:final\\s*)?[:{]"));
    QDirIterator sources(QStringLiteral(QUAYMARK_SOURCE_DIR "/QuaymarkPlatform/Simulated"), {QStringLiteral("*.hpp"), QStringLiteral("*.cpp")},
                         QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        QFile file(sources.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = declaration.globalMatch(text); match.hasNext();)
            names.insert(match.next().captured(1));
    }
    return names;
}

// Whether a type's name names one of those classes as itself or as a scope (a lambda inside it).
bool namesSimulated(const QString& typeName, const QSet<QString>& classes)
{
    static const QRegularExpression word(QStringLiteral("\\w+"));
    for (auto match = word.globalMatch(typeName); match.hasNext();)
        if (classes.contains(match.next().captured()))
            return true;
    return false;
}

struct Member {
    QString name;
    bool filled = false;
    QString type; // the object's own class (a function's target), empty when unfilled
};

template <typename T>
Member member(const char* name, const std::shared_ptr<T>& pointer)
{
    if (!pointer)
        return {QString::fromLatin1(name), false, {}};
    if constexpr (std::is_polymorphic_v<T>)
        return {QString::fromLatin1(name), true, demangled(typeid(*pointer).name())};
    else
        return {QString::fromLatin1(name), true, demangled(typeid(T).name())};
}

template <typename R, typename... A>
Member member(const char* name, const std::function<R(A...)>& function)
{
    return {QString::fromLatin1(name), bool(function), function ? demangled(function.target_type().name()) : QString()};
}

// Every member of the platform; a member added to the platform must be added here.
QList<Member> membersOf(const platform::Platform& p)
{
    static_assert(sizeof(platform::Platform) == 47 * sizeof(std::shared_ptr<void>) + 3 * sizeof(std::function<void()>),
                  "a member was added to the platform: walk it here");
    return {member("workspace", p.workspace),
            member("windowServer", p.windowServer),
            member("displays", p.displays),
            member("accessibility", p.accessibility),
            member("accessibilitySwitch", p.accessibilitySwitch),
            member("scriptRunner", p.scriptRunner),
            member("loginItems", p.loginItems),
            member("permissions", p.permissions),
            member("hotKeys", p.hotKeys),
            member("systemLog", p.systemLog),
            member("eventMonitor", p.eventMonitor),
            member("pointerMonitor", p.pointerMonitor),
            member("keyEvents", p.keyEvents),
            member("mouseEvents", p.mouseEvents),
            member("statusLabels", p.statusLabels),
            member("networkConfiguration", p.networkConfiguration),
            member("volumes", p.volumes),
            member("desktopAppearance", p.desktopAppearance),
            member("openCommand", p.openCommand),
            member("applicationBundles", p.applicationBundles),
            member("applicationCatalogue", p.applicationCatalogue),
            member("multitouch", p.multitouch),
            member("showDesktop", p.showDesktop),
            member("ownWindowDesktops", p.ownWindowDesktops),
            member("ownWindowStacking", p.ownWindowStacking),
            member("ownWindowCompositing", p.ownWindowCompositing),
            member("mediaRemote", p.mediaRemote),
            member("audioActivity", p.audioActivity),
            member("fileEvents", p.fileEvents),
            member("fileNameSearch", p.fileNameSearch),
            member("fileReveal", p.fileReveal),
            member("fileManagerScripting", p.fileManagerScripting),
            member("dockPreferences", p.dockPreferences),
            member("processRecords", p.processRecords),
            member("pinnedApplications", p.pinnedApplications),
            member("localAuthentication", p.localAuthentication),
            member("serviceManagement", p.serviceManagement),
            member("preferenceDomains", p.preferenceDomains),
            member("restartSystemProcess", p.restartSystemProcess),
            member("desktopAnimations", p.desktopAnimations),
            member("systemSettings", p.systemSettings),
            member("powerAssertions", p.powerAssertions),
            member("sessionEvents", p.sessionEvents),
            member("sessionCommands", p.sessionCommands),
            member("keyboardCapture", p.keyboardCapture),
            member("settingsPanes", p.settingsPanes),
            member("automationConsent", p.automationConsent),
            member("beep", p.beep),
            member("displayUUID", p.displayUUID),
            member("backend", p.backend)};
}

// The members that are objects of the simulated desktop, "name: type" each.
QStringList simulatedMembers(const platform::Platform& platform)
{
    const QSet<QString> classes = simulatedClasses();
    QStringList found;
    for (const Member& one : membersOf(platform))
        if (one.filled && !simulatedEverywhere(one.name) && (one.name == QLatin1String("backend") || namesSimulated(one.type, classes)))
            found << one.name + QStringLiteral(": ") + one.type;
    return found;
}

// Watches a copy of the demo desktop's files for every open.
class DemoFilesWatch {
public:
    DemoFilesWatch()
    {
        const QString demo = folder.filePath(QStringLiteral("Demo"));
        QDir().mkpath(demo);
        QFile::copy(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"), demo + QStringLiteral("/desktop.json"));
        path = demo + QStringLiteral("/desktop.json");
        descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (descriptor >= 0)
            ::inotify_add_watch(descriptor, QFile::encodeName(demo).constData(), IN_OPEN | IN_ACCESS);
    }
    ~DemoFilesWatch()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    bool watching() const { return descriptor >= 0 && QFile::exists(path); }
    // The events since the start: opens and reads of the folder's files.
    int opens() const
    {
        alignas(inotify_event) char buffer[4096];
        int count = 0;
        for (;;) {
            const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
            if (got <= 0)
                return count;
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                ++count;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
    }

    QTemporaryDir folder;
    QString path;
    int descriptor = -1;
};

// The platform as the program's main builds it, on the display the test gives.
struct StartedPlatform {
    std::optional<LoadedDesktop> desktop;
    QString error;
};

StartedPlatform startPlatform(const DesktopRequest& request)
{
    auto loaded = quaymark::testing::loadProgramDesktop(request);
    if (!loaded)
        return {std::nullopt, loaded.error()};
    return {std::move(*loaded), {}};
}

class OwnDesktopPlatform : public ::testing::Test {
protected:
    quaymark::testing::PrivateX11Desktop x11;
    DemoFilesWatch demo;
};

TEST_F(OwnDesktopPlatform, OnX11EveryMemberIsTheDesktopsOwnOrEmptyAndTheDemoFileIsNeverOpened)
{
    if (x11.display().isEmpty())
        GTEST_SKIP() << x11.skipReason().toStdString();
    ASSERT_TRUE(demo.watching());
    DesktopRequest request;
    request.windowSystem = QStringLiteral("xcb");
    request.displayName = x11.display();
    request.demoPath = demo.path;
    const StartedPlatform started = startPlatform(request);
    ASSERT_TRUE(started.desktop.has_value()) << qPrintable(started.error);
    ASSERT_EQ(started.desktop->choice.kind, DesktopChoice::Kind::X11);
    const platform::Platform& platform = started.desktop->platform;
    const QStringList simulated = simulatedMembers(platform);
    EXPECT_TRUE(simulated.isEmpty()) << qPrintable(simulated.join(QStringLiteral("; ")));
    EXPECT_EQ(demo.opens(), 0);
    EXPECT_TRUE(started.desktop->simulatedDesktopPath.isEmpty());
    // The desktop's own, where it has them.
    for (const char* name : {"workspace", "windowServer", "displays", "accessibility", "permissions", "keyEvents", "applicationBundles",
                             "applicationCatalogue", "processRecords", "loginItems", "systemLog", "hotKeys", "showDesktop",
                             "pointerMonitor", "ownWindowStacking", "sessionCommands", "settingsPanes", "systemSettings", "volumes",
                             "mediaRemote"}) {
        bool filled = false;
        for (const Member& one : membersOf(platform))
            filled = filled || (one.name == QLatin1String(name) && one.filled);
        EXPECT_TRUE(filled) << name;
    }
}

TEST_F(OwnDesktopPlatform, OnAWaylandSessionEveryMemberIsTheSessionsOwnOrEmpty)
{
    if (x11.display().isEmpty())
        GTEST_SKIP() << x11.skipReason().toStdString();
    quaymark::testing::FakeToplevelCompositor compositor{true};
    ASSERT_FALSE(compositor.socketPath().isEmpty()) << "the test's compositor comes up";
    DesktopRequest request;
    request.windowSystem = QStringLiteral("xcb");
    request.displayName = x11.display();
    request.waylandDisplay = compositor.socketPath();
    request.currentDesktop = QStringLiteral("sway");
    request.demoPath = demo.path;
    const StartedPlatform started = startPlatform(request);
    ASSERT_TRUE(started.desktop.has_value()) << qPrintable(started.error);
    ASSERT_EQ(started.desktop->choice.kind, DesktopChoice::Kind::Wayland);
    const QStringList simulated = simulatedMembers(started.desktop->platform);
    EXPECT_TRUE(simulated.isEmpty()) << qPrintable(simulated.join(QStringLiteral("; ")));
    EXPECT_EQ(demo.opens(), 0);
}

// The walk sees the simulated desktop where it is: the demo desktop's members are its objects.
TEST_F(OwnDesktopPlatform, TheDemoDesktopIsTheSimulatedDesktopsAndReadsItsFile)
{
    ASSERT_TRUE(demo.watching());
    DesktopRequest request;
    request.setting = QStringLiteral("demo");
    request.windowSystem = QStringLiteral("offscreen");
    request.demoPath = demo.path;
    auto loaded = loadDesktop(request);
    ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
    const QStringList simulated = simulatedMembers(loaded->platform);
    for (const char* name : {"workspace", "windowServer", "openCommand", "statusLabels", "backend", "beep", "restartSystemProcess"})
        EXPECT_TRUE(simulated.filter(QRegularExpression(QStringLiteral("^%1: ").arg(QLatin1String(name)))).size() == 1) << name;
    EXPECT_GT(demo.opens(), 0);
}

} // namespace own_desktop_platform_test

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Foundation/SerialQueue.hpp"
#include "Processes/SelfProbeProcess.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11TestDesktop.hpp"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {
std::string userFoldersPath;
}

int main(int argc, char** argv)
{
    // A run whose program shows its windows on a private X11 desktop has it before the toolkit.
    if (QString reason; !quaymark::testing::startProgramDesktop(reason)) {
        std::fprintf(stderr, "no private X11 desktop: %s\n", qPrintable(reason));
        return 1;
    }
    // Widget tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Data, configuration and caches of the program (its diagnostic log among them) go to a
    // folder of this run, never the user's own.
    QTemporaryDir userFolders;
    if (userFolders.isValid()) {
        // Removed at exit, after process-wide stores have written their pending lines.
        userFolders.setAutoRemove(false);
        userFoldersPath = QFile::encodeName(userFolders.path()).toStdString();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(userFoldersPath, ignored);
        });
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString path = userFolders.filePath(QString::fromLatin1(name));
            QDir().mkpath(path);
            qputenv(name, QFile::encodeName(path));
        }
        // The runtime folder is the user's alone.
        const QString runtime = userFolders.filePath(QStringLiteral("XDG_RUNTIME_DIR"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    // On a real window system the toolkit's accessibility bridge and the program's desktop
    // backends reach for the session bus: a private one of this run, never the user's own, nor
    // one D-Bus would start for the display on the main thread's behalf.
    std::optional<quaymark::platform::testing::PrivateBus> sessionBus;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform != "offscreen" && platform != "minimal") {
        sessionBus.emplace();
        if (!sessionBus->isUp()) {
            std::fputs("no private session bus: dbus-daemon did not start (scripts/bootstrap installs it)\n", stderr);
            return 1;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBus->address().toUtf8());
    }
    // A test binary never starts itself as a permission probe: a test that runs one names the program.
    quaymark::platform::SelfProbeProcess::setExecutable({});
    int status = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleMock(&argc, argv);
        status = RUN_ALL_TESTS();
        // A filter that names no case is a group that tests nothing: a renamed case left behind.
        const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
        if (status == 0 && run.test_to_run_count() == 0 && ::testing::GTEST_FLAG(filter) != "*") {
            std::fprintf(stderr, "the filter %s names no case\n", ::testing::GTEST_FLAG(filter).c_str());
            status = 1;
        }
        // Jobs a test left on the worker pool end before the process's statics they use go.
        quaymark::SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30));
    }
    // The toolkit's connection ends before its display does.
    quaymark::testing::endProgramDesktop();
    return status;
}

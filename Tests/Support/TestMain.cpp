#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Foundation/SerialQueue.hpp"
#include "Processes/SelfProbeProcess.hpp"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string userFoldersPath;
}

int main(int argc, char** argv)
{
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
    // A test binary never starts itself as a permission probe: a test that runs one names the program.
    quaymark::platform::SelfProbeProcess::setExecutable({});
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Jobs a test left on the worker pool end before the process's statics they use go.
    quaymark::SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30));
    return status;
}

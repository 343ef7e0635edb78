#pragma once

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/System/FilePreferenceDomains.hpp"
#include "Services/SystemDock/SystemDockService.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <functional>

namespace quaymark::system_dock_tests {

// The real preference tool over a private root, behind a wrapper that refuses writes while a flag
// file exists, and a Dock restart that only writes a line into a log.
class SystemDockTools {
public:
    SystemDockTools()
    {
        // A space in every path: the shell must get each as one word.
        QDir().mkpath(base());
        root = base() + QStringLiteral("/preferences");
        markers = base() + QStringLiteral("/run");
        QDir().mkpath(markers);
        QFile::setPermissions(markers, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // While the flag exists the program's writes fail; the watchdog's (its parent is the watchdog) do not.
        writeScript(tool(), QStringLiteral("#!/bin/sh\n"
                                           "if [ \"$1\" = write ] && [ -e '%1' ] && ! tr '\\0' ' ' < /proc/$PPID/cmdline | grep -q quaymark-dock-watchdog; then\n"
                                           "  exit 1\nfi\nexec '%2' \"$@\"\n")
                                .arg(failFlag(), QStringLiteral(QUAYMARK_DEFAULTS_TOOL)));
        writeScript(restart(), QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(restartLog()));
    }

    // A watchdog left by a test ends before its folder goes.
    ~SystemDockTools()
    {
        (void)eventually([this] { return runningWatchdogs() == 0; });
    }

    QString base() const { return dir.filePath("dock tools"); }
    QString tool() const { return base() + QStringLiteral("/defaults"); }
    QString restart() const { return base() + QStringLiteral("/restart-dock"); }
    QString restartLog() const { return base() + QStringLiteral("/restarts.log"); }
    QString failFlag() const { return base() + QStringLiteral("/fail-writes"); }

    void failWrites(bool fail)
    {
        if (fail) {
            QFile flag(failFlag());
            ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
        } else {
            QFile::remove(failFlag());
        }
    }

    SystemDockService::Environment environment(QuaymarkRuntimeStore* runtime, int handoffRounds = 600) const
    {
        SystemDockService::Environment environment;
        environment.runtime = runtime;
        environment.tools = {tool(), restart(), QStringLiteral("Dock")};
        QProcessEnvironment children = QProcessEnvironment::systemEnvironment();
        children.insert(QStringLiteral("QUAYMARK_PREFERENCES_ROOT"), root);
        environment.toolEnvironment = children.toStringList();
        environment.markerFolder = markers;
        environment.commandTimeout = std::chrono::seconds(30);
        environment.handoffRounds = handoffRounds;
        return environment;
    }

    platform::FilePreferenceDomains domains() const { return platform::FilePreferenceDomains(root); }
    std::optional<platform::PreferenceValue> dock(const char* key) const { return domains().read("com.apple.dock", key); }
    void setDock(const char* key, const platform::PreferenceValue& value) const
    {
        ASSERT_TRUE(domains().write("com.apple.dock", key, value));
    }
    bool dockIsHidden() const
    {
        return dock("autohide") == platform::PreferenceValue::boolean(true)
               && dock("autohide-delay") == platform::PreferenceValue::real(1000)
               && dock("autohide-time-modifier") == platform::PreferenceValue::real(0);
    }
    int restarts() const
    {
        QFile log(restartLog());
        return log.open(QIODevice::ReadOnly) ? static_cast<int>(log.readAll().count('\n')) : 0;
    }
    QStringList markerFiles() const { return QDir(markers).entryList(QDir::Files); }

    // Watchdogs started over this fixture's tool (their command lines name it), from /proc.
    int runningWatchdogs() const
    {
        int count = 0;
        QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (processes.hasNext()) {
            QFile cmdline(processes.next() + QStringLiteral("/cmdline"));
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = cmdline.readAll();
            if (text.contains("quaymark-dock-watchdog") && text.contains(QFile::encodeName(tool())))
                ++count;
        }
        return count;
    }

    // Waits, with a generous deadline, until the condition holds.
    static bool eventually(const std::function<bool()>& condition)
    {
        for (int round = 0; round < 600; ++round) {
            if (condition())
                return true;
            QThread::msleep(50);
        }
        return condition();
    }

    QTemporaryDir dir;
    QString root;
    QString markers;

private:
    static void writeScript(const QString& path, const QString& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

} // namespace quaymark::system_dock_tests

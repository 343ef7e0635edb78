#pragma once

#include "Services/AppUninstall/Scan/AppUninstallRoots.hpp"

#include "Foundation/Clock.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stop_token>

// A temporary system tree with a home below it, for the uninstaller's scan.
class AppUninstallFakeTree {
public:
    AppUninstallFakeTree() : roots(quaymark::AppUninstallRoots::underHome(m_dir.path() + QStringLiteral("/home/user"), m_dir.path()))
    {
        QDir().mkpath(roots.home);
    }

    const QString& root() const { return roots.systemRoot; }
    QString home(const QString& rest) const { return roots.home + rest; }
    QString system(const QString& rest) const { return roots.systemRoot + rest; }

    // A file of the given size, its folders made.
    static QString file(const QString& path, qsizetype bytes = 1, const QByteArray& contents = {})
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
        out.write(contents.isEmpty() ? QByteArray(bytes, 'x') : contents);
        return path;
    }
    static QString folder(const QString& path)
    {
        QDir().mkpath(path);
        return path;
    }
    static QString link(const QString& target, const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(QFile::link(target, path)) << path.toStdString();
        return path;
    }

private:
    QTemporaryDir m_dir;

public:
    quaymark::AppUninstallRoots roots;
};

// A clock that moves 100 ms each time it is read, as a long folder walk would see time pass.
class AppUninstallTickingClock final : public quaymark::Clock {
public:
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC); }
    quaymark::Duration monotonic() const override { return quaymark::Duration(100 * ++m_reads); }

private:
    mutable qint64 m_reads = 0;
};

// Asks the scan to stop the first time the collector reads it, that is while sizing the first item.
class AppUninstallStoppingClock final : public quaymark::Clock {
public:
    explicit AppUninstallStoppingClock(std::stop_source stop) : m_stop(std::move(stop)) {}
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC); }
    quaymark::Duration monotonic() const override
    {
        m_stop.request_stop();
        return quaymark::Duration(0);
    }

private:
    mutable std::stop_source m_stop;
};

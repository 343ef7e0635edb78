#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <array>
#include <atomic>

// Data, configuration, cache and state folders of one test (the program started by a test writes
// there): fresh folders beside those of the test run (which the run removes at exit), the run's own
// put back afterwards. Construct before anything that reads the folders.
class OwnUserFolders {
public:
    OwnUserFolders()
    {
        static std::atomic<int> tests{0};
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        const QString runFolder = data.isEmpty() ? QDir::tempPath() : QFileInfo(data).absolutePath();
        const QString own = QDir(runFolder).filePath(QStringLiteral("test-%1").arg(++tests));
        for (size_t i = 0; i < names.size(); ++i) {
            previous[i] = qgetenv(names[i]);
            const QString path = QDir(own).filePath(QString::fromLatin1(names[i]));
            QDir().mkpath(path);
            qputenv(names[i], QFile::encodeName(path));
        }
        m_folder = own;
    }
    ~OwnUserFolders()
    {
        for (size_t i = 0; i < names.size(); ++i) {
            if (previous[i].isNull())
                qunsetenv(names[i]);
            else
                qputenv(names[i], previous[i]);
        }
    }
    OwnUserFolders(const OwnUserFolders&) = delete;
    OwnUserFolders& operator=(const OwnUserFolders&) = delete;

    // The folder holding this test's four.
    QString folder() const { return m_folder; }

private:
    static constexpr std::array<const char*, 4> names{"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
    std::array<QByteArray, 4> previous;
    QString m_folder;
};

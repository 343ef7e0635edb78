// Writes the configuration in a loop until it is killed; the crash test kills it at random moments.
// Usage: QuaymarkConfigurationCrashWriter <folder>
#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace quaymark;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: QuaymarkConfigurationCrashWriter <folder>\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QuaymarkConfigurationStoreOptions options;
    options.coalesceDelay = std::chrono::milliseconds(0);
    options.resourceFolder = folder.path();
    QuaymarkConfigurationStore store(folder.filePath(QStringLiteral("configuration.json")), options);
    if (store.loadFailed()) {
        std::fputs("unreadable\n", stdout);
        std::fflush(stdout);
        return 3;
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);

    const QString counterKey = QStringLiteral("Quaymark.crashCounter");
    for (;;) {
        const qint64 next = store.value(counterKey, qint64(0)) + 1;
        store.updateConfiguration([next, &counterKey](QuaymarkConfiguration& c) {
            c.preferences.insert(counterKey, QByteArray::number(next));
            // The file grows and shrinks, so a torn write could not pass for a whole one.
            c.runningApps.horizontalOrder.clear();
            for (qint64 i = 0; i < (next * 37) % 400; ++i)
                c.runningApps.horizontalOrder.append(QStringLiteral("bundle:com.example.app%1").arg(i));
        });
        if (!store.flush())
            return 4;
    }
}

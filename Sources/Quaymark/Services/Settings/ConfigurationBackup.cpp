#include "Services/Settings/ConfigurationBackup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <qcoro/qcorofuture.h>

namespace quaymark {

namespace {

SerialQueue& backupQueue()
{
    static SerialQueue queue(QStringLiteral("com.quaymark.settings.configurationBackup"));
    return queue;
}

} // namespace

ConfigurationBackup::Outcome ConfigurationBackup::exportConfiguration(QuaymarkConfigurationStore& store,
                                                                      const QString& destination)
{
    if (auto flushed = store.flush(); !flushed)
        return std::unexpected(flushed.error().description());
    QFile source(store.filePath());
    if (!source.open(QIODevice::ReadOnly))
        return std::unexpected(source.errorString());
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return std::unexpected(source.errorString());
    // Into the folder the user chose, never one made for it.
    if (!QFileInfo(QFileInfo(destination).absolutePath()).isDir())
        return std::unexpected(
            FileOperationError{QStringLiteral("Writing"), destination, ENOENT, QString::fromLocal8Bit(std::strerror(ENOENT))}.description());
    // Private as the configuration itself (0600), and put in place in one step.
    if (auto written = QuaymarkAtomicFile::write(destination, bytes, QStringLiteral("quaymark-export")); !written)
        return std::unexpected(written.error().description());
    return {};
}

ConfigurationBackup::Outcome ConfigurationBackup::importConfiguration(QuaymarkConfigurationStore& store,
                                                                      const QString& path)
{
    if (auto imported = store.importConfiguration(path); !imported)
        return std::unexpected(imported.error().description());
    return {};
}

QCoro::Task<ConfigurationBackup::Outcome> ConfigurationBackup::exportInBackground(QuaymarkConfigurationStore* store,
                                                                                  QString destination)
{
    auto future = backupQueue().submit([store, destination] { return exportConfiguration(*store, destination); });
    // Awaited into a local: GCC 12 destroys coroutine parameters twice after "co_return co_await".
    auto result = co_await future;
    co_return result;
}

QCoro::Task<ConfigurationBackup::Outcome> ConfigurationBackup::checkImportInBackground(QString path)
{
    auto future = backupQueue().submit([path] { return checkImport(path); });
    auto result = co_await future;
    co_return result;
}

} // namespace quaymark

// The configuration backup: an export is the store's file as it stands after a flush, an import
// check refuses what the store could not take, and an exported file imports into another store.
#include "Services/Settings/ConfigurationBackup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkConfigurationCodec.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>

#include <sys/stat.h>

using namespace quaymark;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file of this size without writing its bytes.
void writeSized(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

// Runs a background form to its end on this thread's event loop.
template <typename Task>
ConfigurationBackup::Outcome await(Task task)
{
    std::optional<ConfigurationBackup::Outcome> outcome;
    auto run = [&]() -> QCoro::Task<> { outcome = co_await std::move(task); };
    auto running = run();
    for (int i = 0; i < 5000 && !outcome; ++i) {
        QCoreApplication::processEvents();
        SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(10));
    }
    return outcome.value_or(std::unexpected(QStringLiteral("never finished")));
}

class ConfigurationBackupTest : public ::testing::Test {
protected:
    // A writer that waits an hour: only a flush puts a change on disk.
    QuaymarkConfigurationStore::Options lazyWriter() const
    {
        QuaymarkConfigurationStore::Options options;
        options.coalesceDelay = std::chrono::hours(1);
        options.resourceFolder = resources.path();
        return options;
    }
    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
    QTemporaryDir resources;
};

TEST_F(ConfigurationBackupTest, ExportIsTheFlushedFileAndImportsIntoAnotherStore)
{
    QuaymarkConfigurationStore source(path("source/configuration.json"), lazyWriter());
    source.updateConfiguration([](QuaymarkConfiguration& c) {
        c.appearance.panelFontSize = 21;
        c.preferences.insert(QStringLiteral("Quaymark.test.marker"), QByteArrayLiteral("\"exported\""));
    });
    const QString backup = path("Quaymark-Configuration.quaymarkconfig");

    const ConfigurationBackup::Outcome exported = await(ConfigurationBackup::exportInBackground(&source, backup));
    ASSERT_TRUE(exported.has_value()) << exported.error().toStdString();
    const QByteArray bytes = readAll(backup);
    EXPECT_EQ(bytes, readAll(source.filePath())) << "a byte copy of the store's file";
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(backup).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "as private as the configuration itself";
    const auto decoded = QuaymarkConfigurationCodec::decode(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->configuration.appearance.panelFontSize, 21) << "the change still waiting was flushed first";

    const ConfigurationBackup::Outcome checked = await(ConfigurationBackup::checkImportInBackground(backup));
    ASSERT_TRUE(checked.has_value()) << checked.error().toStdString();
    QuaymarkConfigurationStore target(path("target/configuration.json"), lazyWriter());
    const QByteArray before = readAll(target.filePath());
    ASSERT_TRUE(ConfigurationBackup::importConfiguration(target, backup).has_value());
    EXPECT_EQ(target.configuration(), source.configuration());
    EXPECT_EQ(readAll(target.filePath() + QStringLiteral(".bak")), before) << "the replaced file is kept";
}

TEST_F(ConfigurationBackupTest, ExportFailuresLeaveTheDestinationAlone)
{
    {
        SCOPED_TRACE("a destination folder that does not exist");
        QuaymarkConfigurationStore store(path("a/configuration.json"), lazyWriter());
        const auto outcome = ConfigurationBackup::exportConfiguration(store, path("missing/backup.quaymarkconfig"));
        ASSERT_FALSE(outcome.has_value());
        EXPECT_FALSE(outcome.error().isEmpty());
        EXPECT_FALSE(QFile::exists(path("missing/backup.quaymarkconfig")));
    }
    {
        SCOPED_TRACE("a store whose file cannot be written");
        QuaymarkConfigurationStore store(path("b/configuration.json"), lazyWriter());
        ASSERT_TRUE(QDir(path("b")).removeRecursively());
        ASSERT_NO_FATAL_FAILURE(writeAll(path("b"), "a file, not a folder"));
        const QString destination = path("b-backup.quaymarkconfig");
        ASSERT_NO_FATAL_FAILURE(writeAll(destination, "earlier backup"));
        const auto outcome = ConfigurationBackup::exportConfiguration(store, destination);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_FALSE(outcome.error().isEmpty());
        EXPECT_EQ(readAll(destination), "earlier backup");
    }
}

TEST_F(ConfigurationBackupTest, ImportCheckRefusesWhatTheStoreCouldNotTake)
{
    const QString tooLarge = QuaymarkConfigurationError::tooLarge().description();
    const QString invalid = QuaymarkConfigurationError::invalidFile().description();
    const struct {
        const char* name;
        std::function<void(const QString& path)> make;
        std::optional<QString> expected; // none: any non-empty reading error
    } cases[] = {
        {"one byte over 64 MiB", [](const QString& p) { writeSized(p, ConfigurationBackup::maximumImportBytes + 1); }, tooLarge},
        {"exactly 64 MiB passes the size check, then fails to decode",
         [](const QString& p) { writeSized(p, ConfigurationBackup::maximumImportBytes); }, invalid},
        {"not JSON", [](const QString& p) { writeAll(p, "{ this is not json"); }, invalid},
        {"JSON of another format", [](const QString& p) { writeAll(p, R"({"format":"other","version":1,"configuration":{}})"); },
         invalid},
        {"a later version",
         [](const QString& p) { writeAll(p, R"({"format":"com.quaymark.configuration","version":99,"configuration":{}})"); },
         QuaymarkConfigurationError::unsupportedVersion(99).description()},
        {"no file", [](const QString&) {}, std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString file = folder.filePath(QStringLiteral("import-%1.json").arg(++n));
        ASSERT_NO_FATAL_FAILURE(c.make(file));
        const ConfigurationBackup::Outcome outcome = ConfigurationBackup::checkImport(file);
        ASSERT_FALSE(outcome.has_value()) << c.name;
        if (c.expected) {
            EXPECT_EQ(outcome.error(), *c.expected) << c.name;
        } else {
            EXPECT_FALSE(outcome.error().isEmpty() || outcome.error() == tooLarge || outcome.error() == invalid) << c.name;
        }
        QFile::remove(file);
    }
}

TEST_F(ConfigurationBackupTest, TheBytesCheckTakesADocumentAndRefusesTooManyBytes)
{
    const QByteArray document = QuaymarkConfigurationCodec::encode(QuaymarkConfigurationCodec::defaultDocument()).value();
    EXPECT_TRUE(ConfigurationBackup::checkImportBytes(document).has_value());
    const QByteArray padded = document + QByteArray(ConfigurationBackup::maximumImportBytes + 1 - document.size(), ' ');
    const auto refused = ConfigurationBackup::checkImportBytes(padded);
    ASSERT_FALSE(refused.has_value()) << "a valid document made too long by trailing blanks";
    EXPECT_EQ(refused.error(), QuaymarkConfigurationError::tooLarge().description());
}

TEST_F(ConfigurationBackupTest, AStoreThatCannotWriteRefusesTheImportAndKeepsItsConfiguration)
{
    // The store's folder is a plain file, so nothing can be written beside it.
    ASSERT_NO_FATAL_FAILURE(writeAll(path("blocked"), "a file, not a folder"));
    QuaymarkConfigurationStore store(path("blocked/configuration.json"), lazyWriter());
    const QuaymarkConfiguration before = store.configuration();
    QuaymarkConfigurationDocument document = QuaymarkConfigurationCodec::defaultDocument();
    document.configuration.appearance.panelFontSize = 30;
    const QString file = path("valid.quaymarkconfig");
    ASSERT_NO_FATAL_FAILURE(writeAll(file, QuaymarkConfigurationCodec::encode(document).value()));
    ASSERT_TRUE(ConfigurationBackup::checkImport(file).has_value());

    const ConfigurationBackup::Outcome imported = ConfigurationBackup::importConfiguration(store, file);
    ASSERT_FALSE(imported.has_value());
    EXPECT_FALSE(imported.error().isEmpty());
    EXPECT_EQ(store.configuration(), before);
}

} // namespace

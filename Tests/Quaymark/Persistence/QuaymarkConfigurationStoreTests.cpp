#include "Persistence/QuaymarkConfigurationStore.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Persistence/QuaymarkCheckedImport.hpp"
#include "Support/LogSince.hpp"

#include <gtest/gtest.h>

#include <functional>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

using namespace quaymark;

namespace {

using Kind = QuaymarkConfigurationError::Kind;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray pngBytes(QColor color)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QuaymarkConfigurationDocument decodeFile(const QString& path)
{
    auto document = QuaymarkConfigurationCodec::decode(fileBytes(path));
    EXPECT_TRUE(document.has_value()) << path.toStdString();
    return document ? *document : QuaymarkConfigurationDocument();
}

// Waits (processing events) until the condition holds or five seconds pass.
template <class F>
bool eventually(F condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

struct Announcements {
    explicit Announcements(QuaymarkConfigurationStore* store)
        : context(new QObject)
    {
        QObject::connect(store, &QuaymarkConfigurationStore::changed, context.get(), [this] { ++signals; });
        NotificationCenter::shared().observe(QuaymarkConfigurationStore::didChangeNotification, context.get(),
                                             [this](const Notification&) { ++notifications; }, store);
    }
    std::unique_ptr<QObject> context;
    int signals = 0;
    int notifications = 0;
};

class ConfigurationStoreTest : public ::testing::Test {
protected:
    QString path() const { return folder.filePath(QStringLiteral("Quaymark/configuration.json")); }
    QuaymarkConfigurationStore::Options options(int delayMs = 50) const
    {
        QuaymarkConfigurationStore::Options o;
        o.coalesceDelay = std::chrono::milliseconds(delayMs);
        o.resourceFolder = resources.path();
        o.clock = &clock;
        return o;
    }
    QTemporaryDir folder;
    QTemporaryDir resources;
    // Damaged files are kept under this local time.
    ManualClock clock{QDateTime(QDate(2026, 12, 28), QTime(10, 40), Qt::LocalTime).toUTC()};
};

} // namespace

TEST_F(ConfigurationStoreTest, FirstStartCreatesTheFolderTheFileAndTheIconsFolder)
{
    QuaymarkConfigurationStore store(path(), options());
    EXPECT_FALSE(store.loadFailed());
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("Quaymark/ShortcutIcons"))).isDir());
    EXPECT_EQ(decodeFile(path()).configuration, QuaymarkConfigurationCodec::defaultDocument().configuration);
    EXPECT_EQ(store.writeCount(), 1u);
}

TEST_F(ConfigurationStoreTest, ABurstOfChangesIsWrittenOnceWithTheLastState)
{
    QuaymarkConfigurationStore store(path(), options(1500));
    Announcements announced(&store);
    const quint64 writesBefore = store.writeCount();
    for (int i = 1; i <= 1000; ++i)
        store.updateConfiguration([i](QuaymarkConfiguration& c) { c.runningApps.horizontalOrder = {QString::number(i)}; });
    EXPECT_EQ(announced.signals, 1000);
    EXPECT_EQ(announced.notifications, 1000);
    EXPECT_EQ(store.revision(), 1000u);

    ASSERT_TRUE(eventually([&] { return store.writeCount() > writesBefore; }));
    QThread::msleep(1700); // past the coalescing delay: a second write would have come by now
    EXPECT_EQ(store.writeCount(), writesBefore + 1);
    EXPECT_EQ(decodeFile(path()).configuration.runningApps.horizontalOrder, QStringList{QStringLiteral("1000")});
}

TEST_F(ConfigurationStoreTest, AnUnchangedConfigurationAnnouncesAndWritesNothing)
{
    QuaymarkConfigurationStore store(path(), options());
    Announcements announced(&store);
    EXPECT_FALSE(store.updateConfiguration([](QuaymarkConfiguration& c) { c.menuBarBadgesEnabled = true; }));
    store.set(true, QStringLiteral("Quaymark.menuBarBadgesEnabled"));
    QThread::msleep(120);
    EXPECT_EQ(announced.signals, 0);
    EXPECT_EQ(store.revision(), 0u);
    EXPECT_EQ(store.writeCount(), 1u);
}

TEST_F(ConfigurationStoreTest, FlushWaitsForQueuedWritesAndWritesOnce)
{
    QuaymarkConfigurationStore store(path(), options(10'000));
    store.updateConfiguration([](QuaymarkConfiguration& c) { c.playback.defaultPlayerAppPath = QStringLiteral("/P.app"); });
    const quint64 before = store.writeCount();
    ASSERT_TRUE(store.flush().has_value());
    EXPECT_EQ(decodeFile(path()).configuration.playback.defaultPlayerAppPath, QStringLiteral("/P.app"));
    EXPECT_EQ(store.writeCount(), before + 1) << "the queued save gives way to the flush";
}

// A flush, and the save an import makes first for its backup, write only when the file lacks the
// current revision; the file and the backup hold the latest state either way.
TEST_F(ConfigurationStoreTest, FlushAndTheSaveBeforeAnImportWriteOnlyWhatTheFileLacks)
{
    QuaymarkConfigurationStore source(folder.filePath(QStringLiteral("export/configuration.json")), options());
    source.set(QuaymarkTheme::dark, QStringLiteral("Quaymark.theme"));
    ASSERT_TRUE(source.flush().has_value());

    QuaymarkConfigurationStore store(path(), options(10'000));
    const struct {
        const char* name;
        std::function<void()> before;
        bool import;
        quint64 writes;
        double fontSizeInTheBackup;
    } steps[] = {
        {"a change waiting is flushed", [&] { store.set(22.0, QStringLiteral("Quaymark.panelFontSize")); }, false, 1, 0},
        {"a second flush finds the file current", [] {}, false, 0, 0},
        {"a file removed is written again", [&] { ASSERT_TRUE(QFile::remove(path())); }, false, 1, 0},
        {"an import over a current file saves nothing first", [] {}, true, 1, 22},
        {"after an import the file is current", [] {}, false, 0, 0},
        {"an import after a change saves it first", [&] { store.set(18.0, QStringLiteral("Quaymark.panelFontSize")); }, true, 2, 18},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        const quint64 writes = store.writeCount();
        if (step.import) {
            ASSERT_TRUE(store.importConfiguration(source.filePath()).has_value());
            EXPECT_EQ(decodeFile(path() + QStringLiteral(".bak")).configuration.appearance.panelFontSize, step.fontSizeInTheBackup);
        } else {
            ASSERT_TRUE(store.flush().has_value());
        }
        EXPECT_EQ(store.writeCount(), writes + step.writes);
        EXPECT_EQ(decodeFile(path()).configuration, store.configuration());
    }
}

TEST_F(ConfigurationStoreTest, AChangeStillWaitingIsWrittenWhenTheStoreEnds)
{
    {
        QuaymarkConfigurationStore store(path(), options(10'000));
        store.set(QStringLiteral("/Q.app"), QStringLiteral("Quaymark.defaultPlayerAppPath"));
    }
    EXPECT_EQ(decodeFile(path()).configuration.playback.defaultPlayerAppPath, QStringLiteral("/Q.app"));
}

TEST_F(ConfigurationStoreTest, AnUnreadableFileIsKeptAsideAndTheDefaultsAreSavedFromThenOn)
{
    for (const QByteArray& broken :
         {QByteArray("not json at all"), QByteArray(R"({"format":"other","version":1,"configuration":{}})"),
          QByteArray(R"({"format":"com.quaymark.configuration","version":0,"configuration":{}})")}) {
        QDir(folder.filePath(QStringLiteral("Quaymark"))).removeRecursively();
        writeFile(path(), broken);
        QuaymarkConfigurationStore store(path(), options(10));
        EXPECT_TRUE(store.loadFailed());
        const auto report = store.loadReport();
        ASSERT_TRUE(report.has_value());
        EXPECT_TRUE(report->wholeFile);
        EXPECT_EQ(report->keptAs, path() + QStringLiteral(".bad-2026-12-28T10-40-00"));
        EXPECT_EQ(fileBytes(path() + QStringLiteral(".bad-2026-12-28T10-40-00")), broken) << "kept byte for byte";
        EXPECT_EQ(store.configuration(), QuaymarkConfiguration()) << "the store runs on the defaults";
        ASSERT_TRUE(eventually([&] { return QuaymarkConfigurationCodec::decode(fileBytes(path())).has_value(); }))
            << "the defaults replace the damaged file";

        for (int i = 0; i < 5; ++i)
            store.set(qint64(i), QStringLiteral("Quaymark.counter"));
        ASSERT_TRUE(store.flush().has_value());
        EXPECT_EQ(decodeFile(path()).configuration.preferences.value(QStringLiteral("Quaymark.counter")), QByteArray("4"))
            << "changes are saved";
        EXPECT_FALSE(store.persistenceError().has_value());

        QSettings legacy(folder.filePath(QStringLiteral("legacy.ini")), QSettings::IniFormat);
        legacy.setValue(QStringLiteral("Quaymark.panelFontSize"), 12);
        store.clearLegacyUserDefaults(&legacy);
        EXPECT_TRUE(legacy.contains(QStringLiteral("Quaymark.panelFontSize"))) << "nothing is cleared after a failed load";
    }
}

TEST_F(ConfigurationStoreTest, TheLogNamesTheVersionOfAFileItCannotRead)
{
    const quaymark::testing::LogSince log;
    writeFile(path(), R"({"format":"com.quaymark.configuration","version":0,"configuration":{}})");
    {
        QuaymarkConfigurationStore store(path(), options(10));
        EXPECT_TRUE(store.loadFailed());
    }
    const DiagnosticLogSnapshot snapshot = log.snapshot();
    const QStringList lines = (snapshot.persistentEntries + snapshot.ephemeralEntries).filter(QStringLiteral("Configuration could not be read"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains(QStringLiteral("Configuration version 0 is not supported"))) << qPrintable(lines.first());
    EXPECT_FALSE(lines.first().contains(QStringLiteral("%d"))) << qPrintable(lines.first());
}

TEST_F(ConfigurationStoreTest, ANewerFileGivesTheKeysThisBuildKnowsAndKeepsTheRest)
{
    const quaymark::testing::LogSince log;
    writeFile(path(), R"({"format": "com.quaymark.configuration", "version": 3,
        "configuration": {"appearance": {"theme": "dark", "glassTint": 0.4}, "futureSection": {"items": [1, 2]}}})");
    {
        QuaymarkConfigurationStore store(path(), options(10));
        EXPECT_FALSE(store.loadFailed()) << "a newer file is not dropped whole";
        store.set(true, QStringLiteral("Quaymark.windowLayoutEnabled"));
        ASSERT_TRUE(store.flush().has_value());
    }
    const DiagnosticLogSnapshot snapshot = log.snapshot();
    const QStringList lines = (snapshot.persistentEntries + snapshot.ephemeralEntries).filter(QStringLiteral("Configuration version 3 is newer"));
    EXPECT_EQ(lines.size(), 1) << "the log says what was read";

    const QByteArray written = fileBytes(path());
    const QJsonObject top = QJsonDocument::fromJson(written).object();
    const QJsonObject configuration = top.value(QStringLiteral("configuration")).toObject();
    EXPECT_EQ(top.value(QStringLiteral("version")).toInteger(), 3) << "the newer build reads its file again";
    EXPECT_EQ(configuration.value(QStringLiteral("futureSection")).toObject().value(QStringLiteral("items")).toArray(), (QJsonArray{1, 2}));
    EXPECT_EQ(configuration.value(QStringLiteral("appearance")).toObject().value(QStringLiteral("glassTint")).toDouble(), 0.4);
    const auto decoded = QuaymarkConfigurationCodec::decode(written, true);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->configuration.appearance.theme, QuaymarkTheme::dark) << "a known key of the newer file is read";
    EXPECT_TRUE(decoded->configuration.windowLayoutEnabled) << "this build's change is written";
    EXPECT_FALSE(QuaymarkConfigurationCodec::decode(written).has_value()) << "the strict reader still tells the version apart";
}

TEST_F(ConfigurationStoreTest, OneBadValueFallsBackAloneAndTheFileAsItWasIsKept)
{
    const QByteArray original = R"({"format": "com.quaymark.configuration", "version": 1, "configuration": {
        "appearance": {"theme": "dark", "panelFontSize": "big"}, "windowLayoutEnabled": true,
        "playback": {"defaultPlayerAppPath": "/P.app"}, "futureSwitch": "on"}})";
    writeFile(path(), original);
    QuaymarkConfigurationStore store(path(), options(10));

    const QuaymarkConfiguration loaded = store.configuration();
    EXPECT_EQ(loaded.appearance.theme, QuaymarkTheme::dark);
    EXPECT_EQ(loaded.appearance.panelFontSize, 14);
    EXPECT_TRUE(loaded.windowLayoutEnabled);
    EXPECT_EQ(loaded.playback.defaultPlayerAppPath, QStringLiteral("/P.app"));
    const auto report = store.loadReport();
    ASSERT_TRUE(report.has_value());
    EXPECT_FALSE(report->wholeFile);
    EXPECT_EQ(report->resetKeys, QStringList{QStringLiteral("appearance.panelFontSize")});
    ASSERT_TRUE(report->keptAs.has_value());
    EXPECT_EQ(fileBytes(*report->keptAs), original);

    // The repaired file is written at once, with what this build does not know.
    ASSERT_TRUE(eventually([&] { return QuaymarkConfigurationCodec::decode(fileBytes(path())).has_value(); }));
    EXPECT_EQ(decodeFile(path()).configuration, loaded);
    const QJsonObject written = QJsonDocument::fromJson(fileBytes(path())).object().value(QStringLiteral("configuration")).toObject();
    EXPECT_EQ(written.value(QStringLiteral("futureSwitch")).toString(), QStringLiteral("on"));
}

TEST_F(ConfigurationStoreTest, APanelSizeOutOfItsRangeFallsBackAloneAndTheLogNamesIt)
{
    const QuaymarkConfiguration defaults;
    using Settings = const AppSettings&;
    const struct {
        const char* key;
        double stored;
        bool inRange;
        std::function<bool(Settings)> loaded;
    } cases[] = {
        {"panelWidth", -99999, false, [&](Settings s) { return s.panelWidth == defaults.appSettings.panelWidth; }},
        {"panelWidth", 99999, false, [&](Settings s) { return s.panelWidth == defaults.appSettings.panelWidth; }},
        {"panelWidth", 1e308, false, [&](Settings s) { return s.panelWidth == defaults.appSettings.panelWidth; }},
        {"panelWidth", 239.5, false, [&](Settings s) { return s.panelWidth == defaults.appSettings.panelWidth; }},
        {"panelWidth", 620, true, [](Settings s) { return s.panelWidth == 620; }},
        {"centeredPanelWidth", -1, false, [](Settings s) { return !s.centeredPanelWidth.has_value(); }},
        {"centeredPanelWidth", 500, true, [](Settings s) { return s.centeredPanelWidth == 500; }},
        {"triggerWidth", 0, false, [&](Settings s) { return s.triggerWidth == defaults.appSettings.triggerWidth; }},
        {"shortcutIconSize", 1e6, false, [&](Settings s) { return s.shortcutIconSize == defaults.appSettings.shortcutIconSize; }},
    };
    for (const auto& c : cases) {
        const QString key = QLatin1String(c.key);
        const QString where = key + QStringLiteral(" ") + QString::number(c.stored);
        const QJsonObject configuration{
            {QStringLiteral("appSettings"), QJsonObject{{key, c.stored}, {QStringLiteral("showTrash"), false}}},
            {QStringLiteral("appearance"), QJsonObject{{QStringLiteral("theme"), QStringLiteral("dark")}}}};
        writeFile(path(), QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("com.quaymark.configuration")},
                                                    {QStringLiteral("version"), 1},
                                                    {QStringLiteral("configuration"), configuration}})
                              .toJson());
        const quaymark::testing::LogSince log;
        {
            QuaymarkConfigurationStore store(path(), options(10));
            const QuaymarkConfiguration loaded = store.configuration();
            EXPECT_TRUE(c.loaded(loaded.appSettings)) << qPrintable(where);
            EXPECT_FALSE(loaded.appSettings.showTrash) << qPrintable(where) << ": the other keys are kept";
            EXPECT_EQ(loaded.appearance.theme, QuaymarkTheme::dark) << qPrintable(where);
            const auto report = store.loadReport();
            EXPECT_EQ(report.has_value(), !c.inRange) << qPrintable(where);
            if (report) {
                EXPECT_FALSE(report->wholeFile) << qPrintable(where);
                EXPECT_EQ(report->resetKeys, QStringList{QStringLiteral("appSettings.") + key}) << qPrintable(where);
            }
            ASSERT_TRUE(store.flush().has_value()) << qPrintable(where);
        }
        const DiagnosticLogSnapshot snapshot = log.snapshot();
        const QStringList lines =
            (snapshot.persistentEntries + snapshot.ephemeralEntries).filter(QStringLiteral("Configuration values reset to their defaults"));
        if (c.inRange) {
            EXPECT_TRUE(lines.isEmpty()) << qPrintable(where);
        } else {
            ASSERT_EQ(lines.size(), 1) << qPrintable(where);
            EXPECT_TRUE(lines.first().contains(QStringLiteral("appSettings.") + key)) << qPrintable(lines.first());
        }

        // What is written back is what was loaded: the default (or no key) in place of the stored size.
        const QJsonObject written = QJsonDocument::fromJson(fileBytes(path()))
                                        .object()
                                        .value(QStringLiteral("configuration"))
                                        .toObject()
                                        .value(QStringLiteral("appSettings"))
                                        .toObject();
        EXPECT_EQ(written.value(key) == QJsonValue(c.stored), c.inRange) << qPrintable(where);
        EXPECT_TRUE(c.loaded(decodeFile(path()).configuration.appSettings)) << qPrintable(where);
        EXPECT_FALSE(written.value(QStringLiteral("showTrash")).toBool(true)) << qPrintable(where);
    }
}

TEST_F(ConfigurationStoreTest, ASecondDamagedStartInTheSameSecondNeverReplacesTheFirstCopy)
{
    for (const QByteArray& broken : {QByteArray("{ first"), QByteArray("{ second")}) {
        writeFile(path(), broken);
        QuaymarkConfigurationStore store(path(), options(10));
        ASSERT_TRUE(store.loadReport().has_value());
        ASSERT_TRUE(store.flush().has_value());
    }
    EXPECT_EQ(fileBytes(path() + QStringLiteral(".bad-2026-12-28T10-40-00")), QByteArray("{ first"));
    EXPECT_EQ(fileBytes(path() + QStringLiteral(".bad-2026-12-28T10-40-00-2")), QByteArray("{ second"));
}

TEST_F(ConfigurationStoreTest, AFailingSaveIsToldOnceAndTriedAgainWithAGrowingDelayUntilItSucceeds)
{
    ManualScheduler scheduler;
    QuaymarkConfigurationStore store(path(), options(0));
    store.useScheduler(&scheduler);
    int failures = 0, recoveries = 0;
    QObject::connect(&store, &QuaymarkConfigurationStore::saveFailed, [&](const QString& text) {
        EXPECT_FALSE(text.isEmpty());
        ++failures;
    });
    QObject::connect(&store, &QuaymarkConfigurationStore::saveRecovered, [&] { ++recoveries; });

    // The folder gives way to a plain file (a read-only folder does not stop root).
    const QString folderPath = folder.filePath(QStringLiteral("Quaymark"));
    ASSERT_TRUE(QDir().rename(folderPath, folder.filePath(QStringLiteral("moved"))));
    writeFile(folderPath, "blocker");
    store.set(true, QStringLiteral("Quaymark.windowLayoutEnabled"));
    ASSERT_TRUE(eventually([&] { return failures == 1 && scheduler.pendingCount() == 1; }));
    EXPECT_TRUE(store.persistenceError().has_value());

    // The first retry after a second fails as well, silently, and the next waits two seconds.
    scheduler.advance(QuaymarkConfigurationStore::retryDelay(1));
    ASSERT_TRUE(eventually([&] { return scheduler.pendingCount() == 1; }));
    EXPECT_EQ(failures, 1) << "told once, not per retry";

    ASSERT_TRUE(QFile::remove(folderPath));
    ASSERT_TRUE(QDir().rename(folder.filePath(QStringLiteral("moved")), folderPath));
    scheduler.advance(std::chrono::milliseconds(1900));
    EXPECT_EQ(scheduler.pendingCount(), 1) << "not yet due";
    scheduler.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(eventually([&] { return recoveries == 1; }));
    EXPECT_TRUE(decodeFile(path()).configuration.windowLayoutEnabled) << "the change was kept and is saved";
    EXPECT_FALSE(store.persistenceError().has_value());
    EXPECT_EQ(failures, 1);
}

TEST(ConfigurationStoreRetry, TheDelayDoublesFromOneSecondUpToFiveMinutes)
{
    using Store = QuaymarkConfigurationStore;
    EXPECT_EQ(Store::retryDelay(1), std::chrono::seconds(1));
    EXPECT_EQ(Store::retryDelay(2), std::chrono::seconds(2));
    EXPECT_EQ(Store::retryDelay(5), std::chrono::seconds(16));
    EXPECT_EQ(Store::retryDelay(9), std::chrono::seconds(256));
    EXPECT_EQ(Store::retryDelay(10), std::chrono::seconds(300));
    EXPECT_EQ(Store::retryDelay(1000), std::chrono::seconds(300));
}

TEST_F(ConfigurationStoreTest, KeysOfANewerBuildSurviveAChangeAndAnImport)
{
    const QByteArray newer = R"({"format": "com.quaymark.configuration", "version": 1, "writtenBy": "Quaymark 9",
        "configuration": {"appearance": {"theme": "dark", "glassTint": 0.4}, "futureSection": {"items": [1, 2]}}})";
    auto unknownKeysOf = [](const QByteArray& bytes) {
        const QJsonObject top = QJsonDocument::fromJson(bytes).object();
        const QJsonObject configuration = top.value(QStringLiteral("configuration")).toObject();
        return QStringList{top.value(QStringLiteral("writtenBy")).toString(),
                           QString::number(configuration.value(QStringLiteral("appearance")).toObject().value(QStringLiteral("glassTint")).toDouble()),
                           QString::fromUtf8(QJsonDocument(configuration.value(QStringLiteral("futureSection")).toObject()).toJson(QJsonDocument::Compact))};
    };
    const QStringList expected{QStringLiteral("Quaymark 9"), QStringLiteral("0.4"), QStringLiteral(R"({"items":[1,2]})")};

    // A newer file changed by this build.
    writeFile(path(), newer);
    {
        QuaymarkConfigurationStore store(path(), options());
        store.set(true, QStringLiteral("Quaymark.windowLayoutEnabled"));
        ASSERT_TRUE(store.flush().has_value());
        EXPECT_EQ(unknownKeysOf(fileBytes(path())), expected);
        EXPECT_TRUE(decodeFile(path()).configuration.windowLayoutEnabled);
    }

    // A newer file imported, then changed.
    const QString exported = folder.filePath(QStringLiteral("newer.quaymarkconfig"));
    writeFile(exported, newer);
    QuaymarkConfigurationStore store(folder.filePath(QStringLiteral("other/configuration.json")), options());
    ASSERT_TRUE(store.importConfiguration(exported).has_value());
    EXPECT_EQ(unknownKeysOf(fileBytes(store.filePath())), expected);
    store.set(20.0, QStringLiteral("Quaymark.panelFontSize"));
    ASSERT_TRUE(store.flush().has_value());
    EXPECT_EQ(unknownKeysOf(fileBytes(store.filePath())), expected);
    EXPECT_EQ(decodeFile(store.filePath()).configuration.appearance.panelFontSize, 20);
}

TEST_F(ConfigurationStoreTest, ImportKeepsABackupAndAnnounces)
{
    QuaymarkConfigurationStore source(folder.filePath(QStringLiteral("export/configuration.json")), options());
    source.set(QuaymarkTheme::dark, QStringLiteral("Quaymark.theme"));
    ASSERT_TRUE(source.flush().has_value());

    QuaymarkConfigurationStore store(path(), options());
    store.set(22.0, QStringLiteral("Quaymark.panelFontSize"));
    ASSERT_TRUE(store.flush().has_value());
    const QByteArray before = fileBytes(path());

    Announcements announced(&store);
    ASSERT_TRUE(store.importConfiguration(source.filePath()).has_value());
    EXPECT_EQ(fileBytes(path() + QStringLiteral(".bak")), before);
    EXPECT_EQ(store.configuration().appearance.theme, QuaymarkTheme::dark);
    EXPECT_EQ(store.configuration().appearance.panelFontSize, 14);
    EXPECT_EQ(decodeFile(path()).configuration.appearance.theme, QuaymarkTheme::dark);
    EXPECT_EQ(announced.signals, 1);
    EXPECT_EQ(announced.notifications, 1);

    // A second import backs up the configuration that was current before it.
    const QByteArray afterFirst = fileBytes(path());
    ASSERT_TRUE(store.importConfiguration(source.filePath()).has_value());
    EXPECT_EQ(fileBytes(path() + QStringLiteral(".bak")), afterFirst);
}

// The user confirms an import after its check: a file changed in between is imported as it is
// then, and the backup is the configuration as it was, untouched by later saves.
TEST_F(ConfigurationStoreTest, AFileChangedBetweenItsCheckAndItsImportIsImportedAsItIsThen)
{
    QuaymarkConfigurationStore source(folder.filePath(QStringLiteral("export/configuration.json")), options());
    source.set(QuaymarkTheme::dark, QStringLiteral("Quaymark.theme"));
    ASSERT_TRUE(source.flush().has_value());
    ASSERT_TRUE(QuaymarkCheckedImport::check(fileBytes(source.filePath())).has_value());
    source.set(30.0, QStringLiteral("Quaymark.panelFontSize"));
    ASSERT_TRUE(source.flush().has_value());

    QuaymarkConfigurationStore store(path(), options());
    store.set(22.0, QStringLiteral("Quaymark.panelFontSize"));
    ASSERT_TRUE(store.flush().has_value());
    const QByteArray before = fileBytes(path());
    ASSERT_TRUE(store.importConfiguration(source.filePath()).has_value());
    EXPECT_EQ(store.configuration().appearance.theme, QuaymarkTheme::dark);
    EXPECT_EQ(store.configuration().appearance.panelFontSize, 30);
    EXPECT_EQ(decodeFile(path()).configuration.appearance.panelFontSize, 30);

    store.set(18.0, QStringLiteral("Quaymark.panelFontSize"));
    ASSERT_TRUE(store.flush().has_value());
    EXPECT_EQ(decodeFile(path()).configuration.appearance.panelFontSize, 18);
    EXPECT_EQ(fileBytes(path() + QStringLiteral(".bak")), before) << "a save after the import leaves the backup alone";
}

TEST_F(ConfigurationStoreTest, ImportRepairsAnUnreadableConfigurationAndKeepsItAsTheBackup)
{
    const QByteArray broken("{ damaged");
    writeFile(path(), broken);
    QuaymarkConfigurationStore source(folder.filePath(QStringLiteral("export/configuration.json")), options());

    QuaymarkConfigurationStore store(path(), options(10));
    ASSERT_TRUE(store.loadFailed());
    ASSERT_TRUE(store.importConfiguration(source.filePath()).has_value());
    EXPECT_FALSE(store.loadFailed());
    EXPECT_FALSE(store.persistenceError().has_value());
    EXPECT_EQ(fileBytes(path() + QStringLiteral(".bad-2026-12-28T10-40-00")), broken);
    EXPECT_TRUE(QuaymarkConfigurationCodec::decode(fileBytes(path() + QStringLiteral(".bak"))).has_value())
        << "the backup holds what the file held just before";

    store.set(30.0, QStringLiteral("Quaymark.panelFontSize"));
    ASSERT_TRUE(eventually([&] { return decodeFile(path()).configuration.appearance.panelFontSize == 30; }))
        << "later changes are written again";
}

TEST_F(ConfigurationStoreTest, AFailedImportChangesNothing)
{
    QuaymarkConfigurationStore store(path(), options());
    const QByteArray before = fileBytes(path());
    const quint64 revision = store.revision();

    const QString large = folder.filePath(QStringLiteral("large.quaymarkconfig"));
    writeFile(large, QByteArray(QuaymarkConfigurationCodec::maximumInputBytes + 1, ' '));
    const QString foreign = folder.filePath(QStringLiteral("foreign.quaymarkconfig"));
    writeFile(foreign, R"({"format":"com.other.configuration","version":1,"configuration":{}})");

    struct Case {
        QString file;
        std::optional<Kind> kind;
    };
    for (const Case& c : {Case{large, Kind::tooLarge}, Case{foreign, Kind::invalidFile},
                          Case{folder.filePath(QStringLiteral("absent")), std::nullopt}}) {
        const auto result = store.importConfiguration(c.file);
        ASSERT_FALSE(result.has_value()) << c.file.toStdString();
        if (c.kind) {
            ASSERT_NE(result.error().configurationError(), nullptr);
            EXPECT_EQ(result.error().configurationError()->kind, *c.kind);
        } else {
            EXPECT_EQ(result.error().configurationError(), nullptr) << "a file-system error";
        }
    }
    EXPECT_EQ(store.revision(), revision);
    EXPECT_EQ(fileBytes(path()), before);
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral(".bak")));
}

// The file and its backup are replaced together: when the backup cannot be put in place, the
// configuration, its file and the listeners are as they were, and the import can be made later.
TEST_F(ConfigurationStoreTest, AnImportWhoseWriteFailsLosesNothing)
{
    QuaymarkConfigurationStore source(folder.filePath(QStringLiteral("export/configuration.json")), options());
    source.set(QuaymarkTheme::dark, QStringLiteral("Quaymark.theme"));
    ASSERT_TRUE(source.flush().has_value());

    QuaymarkConfigurationStore store(path(), options());
    store.set(22.0, QStringLiteral("Quaymark.panelFontSize"));
    ASSERT_TRUE(store.flush().has_value());
    const QByteArray before = fileBytes(path());
    const QString backup = path() + QStringLiteral(".bak");
    ASSERT_TRUE(QDir().mkpath(backup + QStringLiteral("/in use")));

    Announcements announced(&store);
    EXPECT_FALSE(store.importConfiguration(source.filePath()).has_value());
    EXPECT_EQ(fileBytes(path()), before);
    EXPECT_EQ(store.configuration().appearance.panelFontSize, 22);
    EXPECT_NE(store.configuration().appearance.theme, QuaymarkTheme::dark);
    EXPECT_EQ(announced.signals, 0);
    EXPECT_EQ(announced.notifications, 0);
    EXPECT_EQ(QDir(QFileInfo(path()).absolutePath()).entryList({QStringLiteral(".configuration-*.tmp")}, QDir::Files | QDir::Hidden),
              QStringList()) << "no temporary file is left";

    ASSERT_TRUE(QDir(backup).removeRecursively());
    ASSERT_TRUE(store.importConfiguration(source.filePath()).has_value());
    EXPECT_EQ(fileBytes(backup), before);
    EXPECT_EQ(store.configuration().appearance.theme, QuaymarkTheme::dark);
    EXPECT_EQ(decodeFile(path()).configuration.appearance.theme, QuaymarkTheme::dark);
    EXPECT_EQ(announced.signals, 1);
}

TEST_F(ConfigurationStoreTest, IconsRoundTripThroughTheDiskForm)
{
    const QByteArray red = pngBytes(Qt::red);
    const QString chosen = folder.filePath(QStringLiteral("chosen.png"));
    writeFile(chosen, red);
    writeFile(folder.filePath(QStringLiteral("notes.txt")), "not an image");
    const QUuid id = QUuid::createUuid();
    const QString asset = id.toString(QUuid::WithoutBraces).toUpper();

    {
        QuaymarkConfigurationStore store(path(), options());
        store.updateConfiguration([&](QuaymarkConfiguration& c) {
            c.appSettings.shortcuts = {ShortcutItem{id, QStringLiteral("Mine"), QStringLiteral("https://mine.example.org"),
                                                    ShortcutKind::url, QStringLiteral("globe"), chosen,
                                                    ShortcutIconStyle::custom, std::nullopt,
                                                    folder.filePath(QStringLiteral("notes.txt"))}};
        });
        ASSERT_TRUE(store.flush().has_value());
        EXPECT_EQ(store.configuration().appSettings.shortcuts[0].iconImagePath, chosen) << "memory keeps the path";

        const auto disk = decodeFile(path()).configuration;
        EXPECT_EQ(disk.appSettings.shortcuts[0].iconImagePath, QStringLiteral("quaymark-asset:") + asset);
        EXPECT_EQ(disk.shortcutAssets.value(asset), red);
        EXPECT_FALSE(disk.appSettings.shortcuts[0].defaultIconImagePath.has_value()) << "only images are embedded";
        EXPECT_EQ(disk.shortcutAssets.size(), 1);
    }

    QuaymarkConfigurationStore reopened(path(), options());
    const QString materialized = folder.filePath(QStringLiteral("Quaymark/ShortcutIcons/") + asset + QStringLiteral(".png"));
    EXPECT_EQ(reopened.configuration().appSettings.shortcuts[0].iconImagePath, materialized);
    EXPECT_EQ(fileBytes(materialized), red);
}

TEST_F(ConfigurationStoreTest, AnIconThatCannotBeWrittenAtLoadIsKeptForTheNextSave)
{
    QuaymarkConfigurationDocument document = QuaymarkConfigurationCodec::defaultDocument();
    const QUuid id = QUuid::createUuid();
    const QByteArray blue = pngBytes(Qt::blue);
    document.configuration.appSettings.shortcuts = {ShortcutItem{id, QStringLiteral("Blue"), QStringLiteral("https://blue.example.org"),
                                                                 ShortcutKind::url, QStringLiteral("globe"),
                                                                 QStringLiteral("quaymark-asset:blue")}};
    document.configuration.shortcutAssets.insert(QStringLiteral("blue"), blue);
    writeFile(path(), *QuaymarkConfigurationCodec::encode(document));
    // A plain file where the icons folder belongs: every icon write fails.
    writeFile(folder.filePath(QStringLiteral("Quaymark/ShortcutIcons")), "blocker");

    QuaymarkConfigurationStore store(path(), options());
    EXPECT_EQ(store.configuration().appSettings.shortcuts[0].iconImagePath, QStringLiteral("quaymark-asset:blue"));
    store.set(true, QStringLiteral("Quaymark.windowLayoutEnabled"));
    ASSERT_TRUE(store.flush().has_value());
    const auto disk = decodeFile(path()).configuration;
    EXPECT_TRUE(disk.windowLayoutEnabled);
    EXPECT_EQ(disk.appSettings.shortcuts[0].iconImagePath, QStringLiteral("quaymark-asset:blue"));
    EXPECT_EQ(disk.shortcutAssets.value(QStringLiteral("blue")), blue);
}

TEST_F(ConfigurationStoreTest, ResourceReferencesResolveOnlyInsideTheResourceFolder)
{
    writeFile(resources.filePath(QStringLiteral("bundled.png")), pngBytes(Qt::green));
    writeFile(folder.filePath(QStringLiteral("outside.png")), pngBytes(Qt::green));
    QFile::link(folder.filePath(QStringLiteral("outside.png")), resources.filePath(QStringLiteral("link.png")));

    QuaymarkConfigurationDocument document = QuaymarkConfigurationCodec::defaultDocument();
    auto item = [](const char* icon) {
        return ShortcutItem{QUuid::createUuid(), QStringLiteral("R"), QStringLiteral("https://r.example.org"),
                            ShortcutKind::url, QStringLiteral("globe"), QString::fromLatin1(icon)};
    };
    document.configuration.appSettings.shortcuts = {item("quaymark-resource:bundled.png"), item("quaymark-resource:absent.png"),
                                                    item("quaymark-resource:link.png"), item("quaymark-resource:..")};
    writeFile(path(), *QuaymarkConfigurationCodec::encode(document));

    QuaymarkConfigurationStore store(path(), options());
    const auto shortcuts = store.configuration().appSettings.shortcuts;
    ASSERT_EQ(shortcuts.size(), 4);
    EXPECT_EQ(shortcuts[0].iconImagePath, resources.filePath(QStringLiteral("bundled.png")));
    EXPECT_FALSE(shortcuts[1].iconImagePath.has_value());
    EXPECT_FALSE(shortcuts[2].iconImagePath.has_value()) << "a link out of the resource folder is refused";
    EXPECT_FALSE(shortcuts[3].iconImagePath.has_value());
}

TEST_F(ConfigurationStoreTest, AChangeThatCouldNotBeSavedIsRefused)
{
    QuaymarkConfigurationStore store(path(), options());
    Announcements announced(&store);
    const QUuid id = QUuid::createUuid();
    const ShortcutItem twin{id, QStringLiteral("T"), QStringLiteral("https://t.example.org"), ShortcutKind::url,
                            QStringLiteral("globe")};
    const std::vector<QuaymarkConfigurationStore::Mutation> refused{
        [](QuaymarkConfiguration& c) { c.appearance.panelFontSize = 0.5; },
        [](QuaymarkConfiguration& c) { c.appearance.applicationIconSize = 129; },
        [twin](QuaymarkConfiguration& c) { c.appSettings.shortcuts = {twin, twin}; },
        [](QuaymarkConfiguration& c) { c.shortcutAssets.insert(QStringLiteral("empty"), QByteArray()); },
        [](QuaymarkConfiguration& c) { c.appSettings.panelWidth = std::numeric_limits<double>::quiet_NaN(); },
    };
    const QuaymarkConfiguration before = store.configuration();
    for (const auto& mutation : refused)
        EXPECT_FALSE(store.updateConfiguration(mutation));
    EXPECT_EQ(store.configuration(), before);
    EXPECT_EQ(announced.signals, 0);

    // Sizes written by key outside their range are refused too; every later save still succeeds.
    store.set(0.5, QStringLiteral("Quaymark.panelFontSize"));
    store.set(200.0, QStringLiteral("Quaymark.runningAppIconSize"));
    EXPECT_EQ(store.configuration().appearance.panelFontSize, 14);
    store.set(20.0, QStringLiteral("Quaymark.panelFontSize"));
    ASSERT_TRUE(store.flush().has_value());
    EXPECT_EQ(decodeFile(path()).configuration.appearance.panelFontSize, 20);
}

TEST_F(ConfigurationStoreTest, LegacyKeysAreClearedOnceTheFileReadsBack)
{
    QuaymarkConfigurationStore store(path(), options());
    QSettings legacy(folder.filePath(QStringLiteral("legacy.ini")), QSettings::IniFormat);
    legacy.setValue(QStringLiteral("Quaymark.panelFontSize"), 12);
    legacy.setValue(QStringLiteral("QuaymarkLastVersion"), QStringLiteral("1"));
    legacy.setValue(QStringLiteral("quaymark.lower"), 1);
    legacy.setValue(QStringLiteral("Other.Quaymark"), 1);
    store.clearLegacyUserDefaults(&legacy);
    EXPECT_EQ(legacy.allKeys(), (QStringList{QStringLiteral("Other.Quaymark"), QStringLiteral("quaymark.lower")}));
}

TEST_F(ConfigurationStoreTest, SharedAssetsAreMaterialisedPerShortcutAndMissingOnesAreDropped)
{
    const QByteArray bytes = pngBytes(Qt::yellow);
    QuaymarkConfigurationDocument document = QuaymarkConfigurationCodec::defaultDocument();
    const QUuid first = QUuid::createUuid(), second = QUuid::createUuid();
    auto item = [](const QUuid& id, const QString& icon) {
        return ShortcutItem{id, QStringLiteral("S"), QStringLiteral("https://s.example.org"), ShortcutKind::url,
                            QStringLiteral("globe"), icon};
    };
    document.configuration.appSettings.shortcuts = {item(first, QStringLiteral("quaymark-asset:shared")),
                                                    item(second, QStringLiteral("quaymark-asset:shared"))};
    document.configuration.shortcutAssets.insert(QStringLiteral("shared"), bytes);
    writeFile(path(), *QuaymarkConfigurationCodec::encode(document));

    QuaymarkConfigurationStore store(path(), options());
    const auto shortcuts = store.configuration().appSettings.shortcuts;
    for (const QUuid& id : {first, second}) {
        const QString file = folder.filePath(QStringLiteral("Quaymark/ShortcutIcons/%1.png").arg(id.toString(QUuid::WithoutBraces).toUpper()));
        EXPECT_EQ(fileBytes(file), bytes);
    }
    EXPECT_NE(shortcuts[0].iconImagePath, shortcuts[1].iconImagePath);

    // A reference whose bytes are gone would make the file unreadable; the save drops it instead.
    store.updateConfiguration([](QuaymarkConfiguration& c) {
        c.appSettings.shortcuts[0].iconImagePath = QStringLiteral("quaymark-asset:vanished");
    });
    ASSERT_TRUE(store.flush().has_value());
    const auto disk = decodeFile(path()).configuration;
    EXPECT_FALSE(disk.appSettings.shortcuts[0].iconImagePath.has_value());
    EXPECT_TRUE(disk.appSettings.shortcuts[1].iconImagePath->startsWith(QStringLiteral("quaymark-asset:")));
    EXPECT_EQ(store.configuration().appSettings.shortcuts[0].iconImagePath, QStringLiteral("quaymark-asset:vanished"))
        << "memory keeps what it was given";
}

TEST_F(ConfigurationStoreTest, AFirstFileThatCannotBeCreatedIsTriedAgainOnceThereIsAScheduler)
{
    // A plain file where the folder should be.
    writeFile(folder.filePath(QStringLiteral("Quaymark")), "blocker");
    QuaymarkConfigurationStore store(path(), options(10));
    EXPECT_FALSE(store.loadFailed()) << "there was nothing to load";
    ASSERT_TRUE(store.persistenceError().has_value());
    EXPECT_FALSE(store.persistenceError()->isEmpty());
    store.set(true, QStringLiteral("Quaymark.windowLayoutEnabled"));
    EXPECT_TRUE(store.configuration().windowLayoutEnabled);
    EXPECT_FALSE(store.flush().has_value());
    EXPECT_EQ(fileBytes(folder.filePath(QStringLiteral("Quaymark"))), QByteArray("blocker"));

    ManualScheduler scheduler;
    store.useScheduler(&scheduler);
    ASSERT_TRUE(eventually([&] { return scheduler.pendingCount() == 1; }));
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("Quaymark"))));
    scheduler.advance(QuaymarkConfigurationStore::maximumRetryDelay);
    ASSERT_TRUE(eventually([&] { return !store.persistenceError().has_value(); }));
    EXPECT_TRUE(decodeFile(path()).configuration.windowLayoutEnabled);
    store.useScheduler(nullptr); // the scheduler goes first
}

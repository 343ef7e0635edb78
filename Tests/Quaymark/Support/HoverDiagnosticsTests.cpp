#include "Support/Formatting.hpp"
#include "Support/HoverDiagnostics.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <optional>

using namespace quaymark;

namespace {

TEST(FormattingTest, ElapsedTimeText)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},
        {59.9, "0:59"},
        {61, "1:01"},
        {3599.99, "59:59"},
        {3600, "1:00:00"},
        {3725, "1:02:05"},
        {36000, "10:00:00"},
        {-5, "0:00"},
        {std::nan(""), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
        {0.4, "0:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Formatting::time(seconds), QString::fromLatin1(text)) << seconds;
    EXPECT_FALSE(Formatting::time(1e300).isEmpty());
}

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class HoverDiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
    }

    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2026, 3, 4), QTime(8, 15, 30, 250), Qt::UTC)};
};

TEST_F(HoverDiagnosticsTest, FirstLineCreatesTheFolderAndLaterLinesAppend)
{
    const QString path = dir.filePath("state/quaymark/hover-diag.log");
    HoverDiagnosticsLog log(path, clock);
    log.log("first");
    clock.advance(Duration(1500));
    log.log("second line");
    log.waitUntilWritten();
    EXPECT_EQ(readAll(path), "08:15:30.250 first\n08:15:31.750 second line\n");

    HoverDiagnosticsLog reopened(path, clock);
    reopened.log("third");
    reopened.waitUntilWritten();
    EXPECT_TRUE(readAll(path).endsWith("second line\n08:15:31.750 third\n"));
}

TEST_F(HoverDiagnosticsTest, FileIsCappedWithOneRotation)
{
    const QString path = dir.filePath("hover-diag.log");
    // Each line is 13 + 10 + 1 = 24 bytes; three fit under the cap of 80.
    HoverDiagnosticsLog log(path, clock, 80);
    for (int i = 0; i < 7; ++i)
        log.log(QStringLiteral("message-%1%1").arg(i));
    log.waitUntilWritten();
    EXPECT_EQ(readAll(path), "08:15:30.250 message-66\n");
    EXPECT_EQ(readAll(log.rotatedFilePath()),
              "08:15:30.250 message-33\n08:15:30.250 message-44\n08:15:30.250 message-55\n");
    EXPECT_FALSE(QFile::exists(path + ".2"));
}

TEST(HoverDiagnosticsLatenessTest, StampsOfTheMonotonicClockCutTo32Bits)
{
    constexpr qint64 wrap = qint64(1) << 32;
    struct Case {
        quint64 stamp;
        qint64 now;
        std::optional<double> lateness;
    };
    const Case cases[] = {
        {1'000, 1'150, 150.0},
        {1'000, 1'000, 0.0},
        {quint64(wrap - 50), wrap + 70, 120.0},     // the clock's low 32 bits wrapped between the two
        {quint64(wrap - 50), 5 * wrap + 70, 120.0}, // the clock read in full, the stamp cut to 32 bits
        {2'000, 1'000, std::nullopt},               // ahead of the clock
        {0, 3'600'000, std::nullopt},               // no stamp: an hour "late" is another reference
        {1'000, 61'001, std::nullopt},              // more than a minute back
        {1'000, 61'000, 60'000.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HoverDiagnostics::eventLatenessMs(c.stamp, c.now), c.lateness) << c.stamp << " at " << c.now;
}

TEST_F(HoverDiagnosticsTest, EventsAndTilesUseTheirLineForms)
{
    const QString path = dir.filePath("hover-diag.log");
    HoverDiagnosticsLog log(path, clock);
    HoverDiagnostics::install(&log);
    EXPECT_FALSE(HoverDiagnostics::noteMouseEventLateness(5, 100.0));
    EXPECT_TRUE(HoverDiagnostics::noteMouseEventLateness(5, 101.7));
    HoverDiagnostics::magnified("com.example.app");
    HoverDiagnostics::released("com.example.app", false);
    HoverDiagnostics::released("other", true);
    HoverDiagnostics::install(nullptr);
    log.waitUntilWritten();
    EXPECT_EQ(readAll(path), "08:15:30.250 event 5 delivered 101 ms late\n"
                             "08:15:30.250 enter com.example.app\n"
                             "08:15:30.250 exit com.example.app cleared=false\n"
                             "08:15:30.250 exit other cleared=true\n");
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

TEST(HoverDiagnosticsPathTest, DefaultLocationIsTheXdgStateFolder)
{
    const struct {
        QByteArray stateHome;
        QString expected;
    } cases[] = {
        {"/tmp/state-a", "/tmp/state-a/quaymark/hover-diag.log"},
        {"/tmp/state-b/", "/tmp/state-b/quaymark/hover-diag.log"},
        {QByteArray(), QDir::homePath() + "/.local/state/quaymark/hover-diag.log"},
        {"", QDir::homePath() + "/.local/state/quaymark/hover-diag.log"},
        {"relative/state", QDir::homePath() + "/.local/state/quaymark/hover-diag.log"},
    };
    for (const auto& c : cases) {
        ScopedEnvironment state("XDG_STATE_HOME", c.stateHome);
        const QString path = HoverDiagnostics::defaultFilePath();
        EXPECT_EQ(QDir::cleanPath(path), QDir::cleanPath(c.expected)) << c.stateHome.constData();
        EXPECT_FALSE(path.contains("Library")) << path.toStdString();
    }
}

} // namespace

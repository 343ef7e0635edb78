// The file-backed preference domains, their file reader and the preference tool's command line.
#include "Foundation/ProcessRunner.hpp"
#include "Platform/System/FilePreferenceDomains.hpp"
#include "Platform/System/PreferenceDefaultsCommand.hpp"
#include "Platform/System/PreferenceDomainFile.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using namespace std::chrono_literals;

namespace quaymark::platform {
namespace file_preference_domains_tests {

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

TEST(FilePreferenceDomains, EveryValueComesBackWithTheTypeItWasStoredAsInAnotherInstance)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("prefs");
    FilePreferenceDomains writer(root);
    const struct {
        const char* key;
        PreferenceValue value;
    } cases[] = {
        {"flag", PreferenceValue::boolean(false)},
        {"zero", PreferenceValue::integer(0)},
        {"large", PreferenceValue::integer(9007199254740993LL)}, // not exact as a double
        {"one", PreferenceValue::real(1.0)},
        {"delay", PreferenceValue::real(0.25)},
        {"name", PreferenceValue::string(QStringLiteral("Dark \"x\" é"))},
        {"list", PreferenceValue{PreferenceValue::Type::Other, QVariantList{1, QStringLiteral("a")}}},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(writer.write(QStringLiteral("com.apple.dock"), QString::fromLatin1(c.key), c.value)) << c.key;

    // A second store over the same root (another process) reads the files, whatever the name's case.
    const FilePreferenceDomains reader(root);
    for (const auto& c : cases) {
        const auto read = reader.read(QStringLiteral("COM.apple.Dock"), QString::fromLatin1(c.key));
        ASSERT_TRUE(read.has_value()) << c.key;
        EXPECT_EQ(read->type, c.value.type) << c.key;
        EXPECT_EQ(read->value, c.value.value) << c.key;
    }
    EXPECT_EQ(reader.persistentDomain(QStringLiteral("com.apple.dock"))->size(), std::size(cases));
    EXPECT_FALSE(reader.read(QStringLiteral("com.apple.finder"), QStringLiteral("flag")).has_value()) << "another domain";
    EXPECT_EQ(QFile::permissions(writer.domainFilePath(QStringLiteral("com.apple.dock"))),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST(FilePreferenceDomains, TheGlobalDomainHasBothNamesAndRemovingLeavesTheOtherKeys)
{
    QTemporaryDir dir;
    FilePreferenceDomains domains(dir.path());
    ASSERT_TRUE(domains.write(QStringLiteral("-g"), QStringLiteral("AppleInterfaceStyle"), PreferenceValue::string("Dark")));
    ASSERT_TRUE(domains.write(QStringLiteral("NSGlobalDomain"), QStringLiteral("_HIHideMenuBar"), PreferenceValue::boolean(true)));
    EXPECT_EQ(domains.read(QStringLiteral("NSGlobalDomain"), QStringLiteral("AppleInterfaceStyle"))->value.toString(), "Dark");
    EXPECT_TRUE(domains.remove(QStringLiteral("-g"), QStringLiteral("AppleInterfaceStyle")));
    EXPECT_TRUE(domains.remove(QStringLiteral("-g"), QStringLiteral("AppleInterfaceStyle"))) << "already gone";
    EXPECT_TRUE(domains.remove(QStringLiteral("com.never.written"), QStringLiteral("x")));
    EXPECT_FALSE(domains.read(QStringLiteral("-g"), QStringLiteral("AppleInterfaceStyle")).has_value());
    EXPECT_TRUE(domains.read(QStringLiteral("-g"), QStringLiteral("_HIHideMenuBar")).has_value());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("com.never.written.json")));
}

TEST(FilePreferenceDomains, NamesThatWouldLeaveTheRootOrHideAFileAreRefused)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("root");
    FilePreferenceDomains domains(root);
    for (const QString& name : {QStringLiteral("../outside"), QStringLiteral(".hidden"), QStringLiteral("a/b"), QString(),
                                QStringLiteral("sp ace"), QString(256, QLatin1Char('a'))}) {
        EXPECT_FALSE(domains.write(name, QStringLiteral("k"), PreferenceValue::integer(1))) << qPrintable(name);
        EXPECT_FALSE(domains.setPersistentDomain(name, {})) << qPrintable(name);
        EXPECT_FALSE(domains.read(name, QStringLiteral("k")).has_value()) << qPrintable(name);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("outside.json")));
    EXPECT_TRUE(QDir(root).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).filter(".json").isEmpty());
}

TEST(FilePreferenceDomains, AFileThatDoesNotReadIsNeverOverwrittenByAKeyChange)
{
    QTemporaryDir dir;
    FilePreferenceDomains domains(dir.path());
    const QString path = domains.domainFilePath(QStringLiteral("com.apple.dock"));
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"broken JSON", "{\"autohide\": {\"type\": \"bool\", "},
        {"not an object", "[1, 2]"},
        {"over the size bound", "{\"k\": {\"type\": \"string\", \"value\": \"" + QByteArray(PreferenceDomainFile::maximumBytes, 'x') + "\"}}"},
    };
    for (const auto& c : cases) {
        writeFile(path, c.text);
        EXPECT_FALSE(domains.persistentDomain(QStringLiteral("com.apple.dock")).has_value()) << c.name;
        EXPECT_FALSE(domains.write(QStringLiteral("com.apple.dock"), QStringLiteral("autohide"), PreferenceValue::boolean(true))) << c.name;
        EXPECT_FALSE(domains.remove(QStringLiteral("com.apple.dock"), QStringLiteral("autohide"))) << c.name;
        EXPECT_EQ(fileText(path), c.text) << c.name;
    }
}

TEST(PreferenceDomainFile, MalformedEntriesAreLeftOutAndTheRestReads)
{
    const QByteArray text = R"({
        "good": {"type": "real", "value": 1000},
        "count": {"type": "integer", "value": 3},
        "fraction": {"type": "integer", "value": 1.5},
        "boolAsNumber": {"type": "bool", "value": 1},
        "unknownTag": {"type": "date", "value": "2026"},
        "noValue": {"type": "string"},
        "plain": 5,
        "": {"type": "bool", "value": true}
    })";
    const auto parsed = PreferenceDomainFile::parse(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->keys(), (QStringList{"count", "good"}));
    EXPECT_EQ(parsed->value("good"), PreferenceValue::real(1000));
    EXPECT_EQ(parsed->value("count"), PreferenceValue::integer(3));

    QByteArray deep(PreferenceDomainFile::maximumDepth + 1, '[');
    EXPECT_FALSE(PreferenceDomainFile::parse("{\"k\": {\"type\": \"other\", \"value\": " + deep + "}}").has_value());
    EXPECT_FALSE(PreferenceDomainFile::serialize({{"nan", PreferenceValue::real(std::nan(""))}}).has_value());
}

// One line of the tool per row, run in order over one store.
TEST(PreferenceDefaultsCommand, ReadsWritesAndDeletesAsTheSystemToolPrints)
{
    QTemporaryDir dir;
    FilePreferenceDomains domains(dir.path());
    const struct {
        QStringList arguments;
        int status;
        const char* output;
    } steps[] = {
        {{"read", "com.apple.dock", "autohide"}, 1, ""},
        {{"write", "com.apple.dock", "autohide", "-bool", "true"}, 0, ""},
        {{"read", "com.apple.dock", "autohide"}, 0, "1\n"},
        {{"write", "com.apple.dock", "autohide", "-bool", "NO"}, 0, ""},
        {{"read", "com.apple.dock", "autohide"}, 0, "0\n"},
        {{"write", "com.apple.dock", "autohide-delay", "-float", "1000"}, 0, ""},
        {{"read", "com.apple.dock", "autohide-delay"}, 0, "1000\n"},
        {{"write", "com.apple.dock", "autohide-time-modifier", "-float", "0.5"}, 0, ""},
        {{"read", "com.apple.dock", "autohide-time-modifier"}, 0, "0.5\n"},
        {{"write", "-g", "KeyRepeat", "-int", "-2"}, 0, ""},
        {{"read", "NSGlobalDomain", "KeyRepeat"}, 0, "-2\n"},
        {{"write", "-g", "AppleInterfaceStyle", "-string", "Dark Mode; rm -rf x"}, 0, ""},
        {{"read", "-g", "AppleInterfaceStyle"}, 0, "Dark Mode; rm -rf x\n"},
        {{"write", "-g", "Plain", "text"}, 0, ""},
        {{"read", "-g", "Plain"}, 0, "text\n"},
        {{"write", "com.apple.dock", "autohide", "-bool", "maybe"}, 1, ""},
        {{"write", "com.apple.dock", "autohide", "-int", "1.5"}, 1, ""},
        {{"write", "com.apple.dock", "autohide", "-float", "inf"}, 1, ""},
        {{"write", "com.apple.dock", "autohide", "-date", "now"}, 1, ""},
        {{"read", "com.apple.dock", "autohide"}, 0, "0\n"},
        {{"delete", "com.apple.dock", "autohide"}, 0, ""},
        {{"delete", "com.apple.dock", "autohide"}, 1, ""},
        {{"read", "com.apple.dock", "autohide"}, 1, ""},
        {{"write", "../x", "k", "-bool", "true"}, 1, ""},
        {{"read", "com.apple.dock"}, 2, ""},
        {{"frobnicate", "com.apple.dock", "autohide"}, 2, ""},
        {{"read", "com.apple.dock", "autohide", "extra"}, 2, ""},
    };
    for (const auto& step : steps) {
        const auto outcome = PreferenceDefaultsCommand::run(step.arguments, domains);
        EXPECT_EQ(outcome.status, step.status) << qPrintable(step.arguments.join(' '));
        EXPECT_EQ(outcome.standardOutput, QString::fromUtf8(step.output)) << qPrintable(step.arguments.join(' '));
        EXPECT_EQ(outcome.standardError.isEmpty(), step.status == 0) << qPrintable(step.arguments.join(' '));
    }
}

TEST(PreferenceDefaultsCommand, TheInstalledToolChangesTheFilesOfTheRootInItsEnvironment)
{
    QTemporaryDir dir;
    QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    environment << QStringLiteral("QUAYMARK_PREFERENCES_ROOT=") + dir.path();
    ProcessRequest request{QStringLiteral(QUAYMARK_DEFAULTS_TOOL), {"write", "com.apple.dock", "autohide-delay", "-float", "1000"}, 30s};
    request.environment = environment;
    const auto written = ProcessRunner::runBlocking(request);
    ASSERT_TRUE(written.has_value()) << qPrintable(written.error().message);
    EXPECT_EQ(written->exitCode, 0) << written->standardError.constData();
    EXPECT_EQ(FilePreferenceDomains(dir.path()).read("com.apple.dock", "autohide-delay"), PreferenceValue::real(1000));

    request.arguments = QStringList{"read", "com.apple.dock", "autohide"};
    const auto absent = ProcessRunner::runBlocking(request);
    ASSERT_TRUE(absent.has_value());
    EXPECT_EQ(absent->exitCode, 1);
    EXPECT_FALSE(absent->standardError.isEmpty());
}

} // namespace file_preference_domains_tests
} // namespace quaymark::platform

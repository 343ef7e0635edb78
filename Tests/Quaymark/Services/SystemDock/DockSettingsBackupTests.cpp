// The Dock backup's JSON and the watchdog's lines and arguments.
#include "Services/SystemDock/DockSettingsBackup.hpp"
#include "Services/SystemDock/SystemDockMode.hpp"
#include "Services/SystemDock/SystemDockWatchdog.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace dock_settings_backup_tests {

TEST(DockSettingsBackup, EveryMixOfPresentAndAbsentFieldsComesBack)
{
    const DockSettingsBackup cases[] = {
        {},
        {false, 0.5, 0.25},
        {true, std::nullopt, 1e-7},
        {std::nullopt, 1000.0, std::nullopt},
    };
    for (const DockSettingsBackup& backup : cases) {
        const QByteArray json = backup.toJson();
        EXPECT_EQ(DockSettingsBackup::fromJson(json), backup) << json.constData();
    }
    EXPECT_EQ(DockSettingsBackup{}.toJson(), "{}") << "absent fields are left out";
}

TEST(DockSettingsBackup, ATamperedTextIsNoBackup)
{
    const QByteArray cases[] = {
        "",
        "not json",
        "[true, 1, 2]",
        R"({"autohide": "true"})",
        R"({"autohide": 1})",
        R"({"autohideDelay": "1000; rm -rf ~"})",
        R"({"autohideTimeModifier": null})",
        R"({"autohideDelay": [1]})",
        R"({"autohideDelay": 1e999})",
        R"({"x": [[[[[[[[1]]]]]]]]})",
        "{\"autohide\": true, \"pad\": \"" + QByteArray(DockSettingsBackup::maximumBytes, 'x') + "\"}",
    };
    for (const QByteArray& text : cases)
        EXPECT_FALSE(DockSettingsBackup::fromJson(text).has_value()) << text.left(80).constData();
    // Keys of a later version are no reason to lose the user's values.
    EXPECT_EQ(DockSettingsBackup::fromJson(R"({"autohide": false, "orientation": "left"})"), (DockSettingsBackup{false, {}, {}}));
}

TEST(SystemDockWatchdog, ReadsItsLineAsTheScriptDoes)
{
    using Kind = SystemDockWatchdog::Command::Kind;
    const struct {
        QByteArray input;
        Kind kind;
        const char* marker;
    } cases[] = {
        {"restored\n", Kind::Restored, ""},
        {"restored\nrestart:/x\n", Kind::Restored, ""},
        {"restart:/run/user/1/quaymark/quaymark-dock-handoff-1\n", Kind::Restart, "/run/user/1/quaymark/quaymark-dock-handoff-1"},
        {"restart:\n", Kind::Restart, ""},
        {"", Kind::Restore, ""},                  // the program ended
        {"restored", Kind::Restore, ""},          // no line end: read fails
        {"Restored\n", Kind::Restore, ""},
        {"restored \n", Kind::Restore, ""},
        {QByteArray("rest\0ored\n", 10), Kind::Restore, ""},
        {"\n", Kind::Restore, ""},
    };
    for (const auto& c : cases) {
        const auto command = SystemDockWatchdog::parse(c.input);
        EXPECT_EQ(command.kind, c.kind) << c.input.constData();
        EXPECT_EQ(command.markerPath, QString::fromUtf8(c.marker)) << c.input.constData();
    }
}

TEST(SystemDockWatchdog, ALineCarriesOnlyAnAbsolutePathOnOneLine)
{
    EXPECT_EQ(SystemDockWatchdog::restoredLine(), "restored\n");
    EXPECT_EQ(SystemDockWatchdog::restartLine("/run/m"), QByteArray("restart:/run/m\n"));
    for (const QString& path : {QString(), QStringLiteral("relative"), QStringLiteral("/a\nrestored"), QStringLiteral("/a") + QChar(0)})
        EXPECT_FALSE(SystemDockWatchdog::restartLine(path).has_value()) << qPrintable(path);
    // What is sent reads back as the same command.
    const auto line = SystemDockWatchdog::restartLine(QStringLiteral("/tmp/é x"));
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(SystemDockWatchdog::parse(*line).markerPath, QStringLiteral("/tmp/é x"));
}

TEST(SystemDockWatchdog, NumbersAreWrittenInTheirShortestExactText)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {{1000.0, "1000"}, {0.0, "0"}, {0.1, "0.1"}, {0.5, "0.5"}, {1.0 / 3.0, "0.3333333333333333"}, {1e-7, "1e-07"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SystemDockWatchdog::numberText(c.value), QString::fromLatin1(c.text));
        EXPECT_EQ(QString::fromLatin1(c.text).toDouble(), c.value) << "reads back exactly";
    }
}

TEST(SystemDockMode, RawValuesNameTheFourModesAndTheUserChoosesThree)
{
    for (const SystemDockMode mode : SystemDockModes::all())
        EXPECT_EQ(SystemDockModes::fromRawValue(SystemDockModes::rawValue(mode)), mode);
    EXPECT_FALSE(SystemDockModes::fromRawValue(QStringLiteral("AlwaysHide")).has_value());
    EXPECT_EQ(SystemDockModes::options(), (QList{SystemDockMode::show, SystemDockMode::autoHide, SystemDockMode::alwaysHide}));
    EXPECT_NE(SystemDockModes::title(SystemDockMode::unknown, true), SystemDockModes::title(SystemDockMode::unknown, false));
}

} // namespace dock_settings_backup_tests
} // namespace quaymark

// GNOME's animation switch through a stand-in gsettings that keeps its value in a file: read,
// write and reset run the tool with the schema and key as separate arguments, and a desktop
// without the key answers nothing.
#include "Freedesktop/Settings/GnomeAnimationsSetting.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <future>

namespace quaymark::platform {
namespace {

// Prints the stored value for "get", stores one for "set", stores "true" for "reset"; without the
// value file it fails like a missing key. Every call is logged one line each.
const char* const kTool = R"(#!/bin/sh
dir=$(dirname "$0")
echo "$*" >> "$dir/calls"
[ "$2" = "org.gnome.desktop.interface" ] && [ "$3" = "enable-animations" ] || exit 2
[ -f "$dir/value" ] || { echo "No such key" >&2; exit 1; }
case "$1" in
  get) cat "$dir/value" ;;
  set) echo "$4" > "$dir/value" ;;
  reset) echo true > "$dir/value" ;;
  *) exit 2 ;;
esac
)";

class GnomeAnimationsSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile tool(dir.filePath("gsettings"));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write(kTool);
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void store(const QByteArray& value)
    {
        QFile file(dir.filePath("value"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(value);
    }
    // The tool blocks its caller: run it off the test's main thread, as the program does.
    template <typename F>
    auto offMain(F work)
    {
        return std::async(std::launch::async, std::move(work)).get();
    }

    QTemporaryDir dir;
    GnomeAnimationsSetting setting{dir.filePath("gsettings")};
};

TEST_F(GnomeAnimationsSettingTest, ReadsWritesAndResetsTheKey)
{
    store("true\n");
    EXPECT_EQ(offMain([&] { return setting.read(); }), std::optional<bool>(true));
    EXPECT_TRUE(offMain([&] { return setting.write(false); }));
    EXPECT_EQ(offMain([&] { return setting.read(); }), std::optional<bool>(false));
    EXPECT_TRUE(offMain([&] { return setting.reset(); }));
    EXPECT_EQ(offMain([&] { return setting.read(); }), std::optional<bool>(true));
}

TEST_F(GnomeAnimationsSettingTest, ADesktopWithoutTheKeyAnswersNothing)
{
    EXPECT_EQ(offMain([&] { return setting.read(); }), std::nullopt);
    EXPECT_FALSE(offMain([&] { return setting.write(false); }));
    GnomeAnimationsSetting missing(dir.filePath("no-such-tool"));
    EXPECT_EQ(offMain([&] { return missing.read(); }), std::nullopt);
}

TEST_F(GnomeAnimationsSettingTest, OnlyBooleanAnswersCount)
{
    const QList<std::pair<QByteArray, std::optional<bool>>> cases{
        {"true\n", true}, {" false ", false}, {"", std::nullopt}, {"'true'", std::nullopt}, {"1", std::nullopt},
    };
    for (const auto& [output, expected] : cases)
        EXPECT_EQ(GnomeAnimationsSetting::parse(output), expected) << output.constData();
}

} // namespace
} // namespace quaymark::platform

#include "Freedesktop/Applications/XdgAutostartLoginItems.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quaymark::platform;

namespace {

class XdgAutostartLoginItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous.emplace("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    }
    void TearDown() override { previous.reset(); }

    QByteArray entry() const
    {
        QFile file(dir.filePath("config/autostart/quaymark.desktop"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> previous;
};

TEST_F(XdgAutostartLoginItemsTest, RegistersAndUnregistersInTheUsersAutostartFolder)
{
    XdgAutostartLoginItems items(QStringLiteral("/opt/quaymark/bin/Quaymark"));
    EXPECT_EQ(items.status(), LoginItemStatus::NotRegistered);
    EXPECT_TRUE(items.unregisterItem().has_value()); // nothing to remove is no error

    ASSERT_TRUE(items.registerItem().has_value());
    EXPECT_EQ(items.status(), LoginItemStatus::Enabled);
    EXPECT_EQ(entry(), QByteArray("[Desktop Entry]\nType=Application\nName=Quaymark\nExec=\"/opt/quaymark/bin/Quaymark\"\n"
                                  "Terminal=false\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n"));
    ASSERT_TRUE(items.registerItem().has_value()); // again: replaced, still one entry

    ASSERT_TRUE(items.unregisterItem().has_value());
    EXPECT_EQ(items.status(), LoginItemStatus::NotRegistered);
    EXPECT_FALSE(QFile::exists(dir.filePath("config/autostart/quaymark.desktop")));
}

TEST_F(XdgAutostartLoginItemsTest, ExecQuotesEveryCharacterTheLauncherWouldInterpret)
{
    const auto text = XdgAutostartLoginItems::entryText(QStringLiteral(R"(/home/a b/"q"/$HOME/`x`/back\slash/100%/Quaymark)"));
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->contains(R"(Exec="/home/a b/\\"q\\"/\\$HOME/\\`x\\`/back\\\\slash/100%%/Quaymark")" "\n"));
    EXPECT_EQ(XdgAutostartLoginItems::entryText(QStringLiteral("/tmp/a\nExec=/bin/evil")), std::nullopt);
    XdgAutostartLoginItems items(QStringLiteral("/tmp/a\nExec=/bin/evil"));
    EXPECT_FALSE(items.registerItem().has_value());
    EXPECT_EQ(items.status(), LoginItemStatus::NotRegistered);
}

TEST_F(XdgAutostartLoginItemsTest, UnwritableFolderIsAnError)
{
    QFile blocker(dir.filePath("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the configuration folder should be
    blocker.close();
    XdgAutostartLoginItems items(QStringLiteral("/opt/quaymark/bin/Quaymark"));
    const auto result = items.registerItem();
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().message.isEmpty());
}

} // namespace

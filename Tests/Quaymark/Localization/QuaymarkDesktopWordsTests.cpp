// The desktop's words: the Mac's on the demo desktop, this computer's and its file manager's on
// the user's own, the name put into the format and never into an argument's text.
#include "Localization/QuaymarkDesktopWords.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

class QuaymarkDesktopWordsTest : public ::testing::Test {
protected:
    void TearDown() override { QuaymarkDesktopWords::setOwnDesktop(false); }
};

TEST_F(QuaymarkDesktopWordsTest, EachDesktopGetsItsOwnWording)
{
    const QString key = QStringLiteral("test.words.trashOpen");
    const struct {
        bool own;
        QString fileManager;
        QString expected;
    } cases[] = {
        {false, QString(), QStringLiteral("Finder did not open Trash.")},
        {true, QStringLiteral("Files"), QStringLiteral("Files did not open the Trash.")},
        {true, QString(), QStringLiteral("the file manager did not open the Trash.")},
    };
    for (const auto& c : cases) {
        QuaymarkDesktopWords::setOwnDesktop(c.own, c.fileManager);
        EXPECT_EQ(QuaymarkDesktopWords::text(key, QStringLiteral("Finder did not open Trash."),
                                             QStringLiteral("{fileManager} did not open the Trash.")),
                  c.expected);
        EXPECT_EQ(QuaymarkDesktopWords::isOwnDesktop(), c.own);
    }
    QuaymarkDesktopWords::setOwnDesktop(false, QStringLiteral("Files"));
    EXPECT_EQ(QuaymarkDesktopWords::fileManagerName(), QStringLiteral("Finder")) << "the demo desktop's is always Finder";
}

TEST_F(QuaymarkDesktopWordsTest, FormatsFillTheNameIntoTheFormatOnly)
{
    QuaymarkDesktopWords::setOwnDesktop(true, QStringLiteral("Dolphin"));
    EXPECT_EQ(QuaymarkDesktopWords::format(QStringLiteral("test.words.missing"), QStringLiteral("Not on this Mac: %@"),
                                           QStringLiteral("Not in {fileManager} on this computer: %@"), QStringLiteral("{fileManager}")),
              QStringLiteral("Not in Dolphin on this computer: {fileManager}"));
    QuaymarkDesktopWords::setOwnDesktop(false);
    EXPECT_EQ(QuaymarkDesktopWords::format(QStringLiteral("test.words.missing"), QStringLiteral("Not on this Mac: %@"),
                                           QStringLiteral("Not in {fileManager} on this computer: %@"), QStringLiteral("x")),
              QStringLiteral("Not on this Mac: x"));
}

} // namespace

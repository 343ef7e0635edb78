#include "Services/Shortcuts/BrowserTabQuickLinkIconImporter.hpp"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

QByteArray encodedImage(const char* format)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

TEST(BrowserTabQuickLinkIconImporter, StoresDecodableIconsAsPngAndLeavesNoTemporaryFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString temporary = folder.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    const ShortcutIconStore store(folder.filePath(QStringLiteral("ShortcutIcons")));
    const QUuid id = QUuid::createUuid();

    struct Case {
        const char* name;
        std::optional<QByteArray> data;
        bool stored;
    };
    const Case cases[] = {
        {"png", encodedImage("PNG"), true},
        {"bmp", encodedImage("BMP"), true},
        {"garbage", QByteArray("not an image"), false},
        {"empty", QByteArray(), false},
        {"none", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = BrowserTabQuickLinkIconImporter::importIcon(c.data, id, store, temporary);
        ASSERT_EQ(path.has_value(), c.stored);
        if (path) {
            EXPECT_TRUE(store.isManagedPath(*path));
            EXPECT_EQ(QFileInfo(*path).fileName(), id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("-default.png"));
            EXPECT_FALSE(QImage(*path).isNull());
        }
        EXPECT_TRUE(QDir(temporary).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

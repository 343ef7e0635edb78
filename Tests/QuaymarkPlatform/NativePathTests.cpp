#include "Foundation/NativePath.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>

#include <random>

using namespace quaymark;

namespace {

QByteArray bytes(const char* text) { return QByteArray(text); }

} // namespace

TEST(NativePath, EveryByteStringComesBackWhole)
{
    const QByteArray cases[] = {
        bytes("plain.txt"),
        bytes("caf\xc3\xa9.txt"),        // UTF-8
        bytes("bad\xe9.txt"),            // Latin-1
        bytes("bad\xef\xbf\xbd.txt"),    // U+FFFD written out
        bytes("\xed\xb3\xa9"),           // an encoded surrogate
        bytes("\xc0\xaf\xe0\x80\xaf"),   // overlong forms
        bytes("\xf4\x90\x80\x80"),       // past U+10FFFF
        bytes("\xf0\x9f\x98\x80 \xe2\x82"), // an emoji, then a cut sequence
        bytes("\x80\xbf\xfe\xff"),
    };
    for (const QByteArray& name : cases) {
        const QString text = NativePath::fromNative(name);
        EXPECT_EQ(NativePath::toNative(text), name) << name.toHex().constData();
        EXPECT_EQ(NativePath::hasUndecodableBytes(text), !QByteArrayView(name).isValidUtf8()) << name.toHex().constData();
        if (QByteArrayView(name).isValidUtf8()) {
            EXPECT_EQ(text, QString::fromUtf8(name));
        }
    }
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        QByteArray name;
        for (int i = int(random() % 12); i > 0; --i)
            name.append(char(1 + random() % 255));
        ASSERT_EQ(NativePath::toNative(NativePath::fromNative(name)), name) << name.toHex().constData();
    }
}

TEST(NativePath, NamesThatDecodeAlikeStayApart)
{
    const QString latin = NativePath::fromNative("bad\xe9.txt");
    const QString replacement = NativePath::fromNative("bad\xef\xbf\xbd.txt");
    EXPECT_NE(latin, replacement);
    // QFile's own decoding makes the two one.
    EXPECT_EQ(QFile::decodeName("bad\xe9.txt"), QFile::decodeName("bad\xef\xbf\xbd.txt"));
    // Shown alike, the first one marked as not decodable.
    EXPECT_EQ(NativePath::decodedForDisplay(latin), QStringLiteral("bad\uFFFD.txt"));
    EXPECT_EQ(NativePath::decodedForDisplay(replacement), QStringLiteral("bad\uFFFD.txt"));
    EXPECT_TRUE(NativePath::hasUndecodableBytes(latin));
    EXPECT_FALSE(NativePath::hasUndecodableBytes(replacement));
    // A surrogate pair is a character, not two escapes.
    EXPECT_FALSE(NativePath::hasUndecodableBytes(QStringLiteral("\U0001F600")));
}

TEST(NativePath, FileUrlsKeepTheBytesInsideAndOutside)
{
    const QString path = NativePath::fromNative("/home/user/bad\xe9 x.txt");
    const QUrl internal = QUrl::fromLocalFile(path);
    EXPECT_EQ(internal.toLocalFile(), path);
    EXPECT_NE(internal, QUrl::fromLocalFile(NativePath::fromNative("/home/user/bad\xef\xbf\xbd x.txt")));
    const QUrl external = NativePath::externalFileUrl(internal);
    EXPECT_EQ(external.toEncoded(), QByteArray("file:///home/user/bad%E9%20x.txt"));
    EXPECT_EQ(NativePath::externalFileUri(path), QByteArray("file:///home/user/bad%E9%20x.txt"));
    EXPECT_EQ(NativePath::fileUrlFromExternal(external), internal);
    EXPECT_EQ(NativePath::fileUrlFromExternal(QUrl::fromEncoded("file:///home/user/bad%E9%20x.txt")).toLocalFile(), path);
    // UTF-8 paths are the same URL either way.
    const QUrl plain = QUrl::fromLocalFile(QStringLiteral("/home/user/caf\u00e9.txt"));
    EXPECT_EQ(NativePath::externalFileUrl(plain), plain);
    EXPECT_EQ(NativePath::fileUrlFromExternal(plain), plain);
    const QUrl web(QStringLiteral("https://example.com/a%E9"));
    EXPECT_EQ(NativePath::externalFileUrl(web), web);
    EXPECT_EQ(NativePath::fileUrlFromExternal(web), web);
}

// The quick file URL is QUrl::fromLocalFile's URL for every kind of path, the characters a URL
// sets apart, percent signs, escaped bytes, host-like and relative paths among them.
TEST(NativePath, TheLocalFileUrlIsTheUrlQtMakesOfThePath)
{
    const QString paths[] = {
        QStringLiteral("/home/u/a b.txt"),
        QStringLiteral("/x/\u7ea2#?;[]@:&=+$,"),
        QStringLiteral("/"),
        QStringLiteral("/a//b/../c/./d"),
        QStringLiteral("/home/u/Report 100%.pdf"),
        QStringLiteral("/home/u/%41%zz"),
        QStringLiteral("/home/u/\U0001F600"),
        NativePath::fromNative("/home/user/bad\xe9 x.txt"),
        QStringLiteral("//host/share/file"),
        QStringLiteral("relative/file"),
        QStringLiteral("C:/file"),
        QString(),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QUrl quick = NativePath::localFileUrl(path);
        const QUrl qt = QUrl::fromLocalFile(path);
        EXPECT_EQ(quick, qt);
        EXPECT_EQ(quick.toString(QUrl::FullyEncoded), qt.toString(QUrl::FullyEncoded));
        EXPECT_EQ(quick.toLocalFile(), qt.toLocalFile());
        EXPECT_EQ(quick.isLocalFile(), qt.isLocalFile());
    }
}

#include "Services/Shortcuts/ShortcutLauncher.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace shortcut_target_test {


ShortcutItem shortcut(const QString& value, ShortcutKind kind)
{
    ShortcutItem item = ShortcutItem::empty();
    item.value = value;
    item.kind = kind;
    return item;
}

using Target = ShortcutLauncher::Target;

struct LaunchCase {
    const char* name;
    QString value;
    ShortcutKind kind;
    std::optional<Target> expected;
};

Target application(const QString& path)
{
    return {Target::Kind::application, path, {}};
}
Target url(const QUrl& url)
{
    return {Target::Kind::url, {}, url};
}

TEST(ShortcutLauncher, EachValueOpensWhatItNames)
{
    const QList<LaunchCase> cases{
        {"empty", "   ", ShortcutKind::url, std::nullopt},
        {"bundle", "/Applications/Notes.app", ShortcutKind::app, application("/Applications/Notes.app")},
        {"path inside a bundle", " /Applications/Notes.app/Contents/MacOS/Notes ", ShortcutKind::app,
         application("/Applications/Notes.app")},
        {"application that is no bundle", "/usr/bin/editor", ShortcutKind::app,
         url(QUrl::fromLocalFile("/usr/bin/editor"))},
        {"application without a path", "Notes", ShortcutKind::app, std::nullopt},
        {"file path", "/home/user/Documents", ShortcutKind::url, url(QUrl::fromLocalFile("/home/user/Documents"))},
        {"file URL", "file:///home/user/a.txt", ShortcutKind::scheme, url(QUrl("file:///home/user/a.txt"))},
        {"bare web address", "example.com/docs", ShortcutKind::url, url(QUrl("https://example.com/docs"))},
        {"http address", "http://intranet.local/", ShortcutKind::url, url(QUrl("http://intranet.local/"))},
        {"other scheme", "mailto:a@example.com", ShortcutKind::scheme, url(QUrl("mailto:a@example.com"))},
        {"no scheme, no host", "just words", ShortcutKind::url, std::nullopt},
    };
    for (const LaunchCase& c : cases)
        EXPECT_EQ(ShortcutLauncher::target(shortcut(c.value, c.kind)), c.expected) << c.name;
}

} // namespace shortcut_target_test

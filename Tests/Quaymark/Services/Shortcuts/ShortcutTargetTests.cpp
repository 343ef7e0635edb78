#include "Services/Shortcuts/ShortcutLauncher.hpp"
#include "Services/WebPreviews/WebShortcutPreview.hpp"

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

BrowserTabPreviewTarget tab(const QString& id, const QString& address, bool active = false)
{
    BrowserTabPreviewTarget target;
    target.id = id;
    target.url = address;
    target.isActive = active;
    return target;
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

TEST(WebShortcutPreview, AShortcutFindsTheTabShowingItsPage)
{
    const QList<BrowserTabPreviewTarget> tabs{
        tab("a", "https://www.Example.com/docs/"),
        tab("b", "https://example.com/docs?page=2"),
        tab("c", "https://example.com/docs#intro", true),
        tab("d", "https://news.example.org/"),
    };
    struct Case {
        const char* name;
        QString value;
        ShortcutKind kind;
        std::optional<QString> tabID;
    };
    const QList<Case> cases{
        {"same page, the active tab first", "example.com/docs", ShortcutKind::url, QString("c")},
        {"query is part of the page", "https://example.com/docs?page=2", ShortcutKind::url, QString("b")},
        {"root page", "http://news.example.org", ShortcutKind::url, QString("d")},
        {"other page of the host", "example.com/blog", ShortcutKind::url, std::nullopt},
        {"other port", "https://example.com:8443/docs", ShortcutKind::url, std::nullopt},
        {"application", "/Applications/example.com.app", ShortcutKind::app, std::nullopt},
        {"no page key", "mailto:a@example.com", ShortcutKind::scheme, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = WebShortcutPreview::shortcutTab(shortcut(c.value, c.kind), tabs);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.tabID) << c.name;
    }
    EXPECT_FALSE(WebShortcutPreview::shortcutTab(shortcut("example.com/docs", ShortcutKind::url), {}).has_value());
}

TEST(WebShortcutPreview, HostsAreLowerCasedWithoutOneLeadingWww)
{
    EXPECT_EQ(WebShortcutPreview::host(QString("https://WWW.Example.com/a")), QString("example.com"));
    EXPECT_EQ(WebShortcutPreview::host(QString("https://www.www.example.com")), QString("www.example.com"));
    EXPECT_EQ(WebShortcutPreview::host(QString("about:blank")), std::nullopt);
    EXPECT_EQ(WebShortcutPreview::host(std::nullopt), std::nullopt);
}

} // namespace shortcut_target_test

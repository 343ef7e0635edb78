// Which shortcuts show as open: web hosts, drawers, files and handler applications.
#include "Services/Shortcuts/ShortcutOpenIndicator.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace shortcut_open_indicator_test {

ShortcutItem item(const QString& title, const QString& value, ShortcutKind kind = ShortcutKind::url)
{
    ShortcutItem shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = title;
    shortcut.value = value;
    shortcut.kind = kind;
    shortcut.symbolName = QStringLiteral("link");
    return shortcut;
}

} // namespace shortcut_open_indicator_test

using namespace shortcut_open_indicator_test;

TEST(ShortcutOpenIndicator, AWebShortcutIsOpenWhileATabOfItsHostOrASubdomainIs)
{
    struct HostCase {
        const char* shortcut;
        const char* tab;
        bool open;
    };
    const HostCase cases[] = {
        {"https://example.com", "https://example.com/page", true},
        {"https://example.com", "https://www.example.com/", true},
        {"https://www.example.com", "https://example.com/", true},
        {"https://example.com", "https://mail.example.com/inbox", true},
        {"https://example.com", "https://notexample.com/", false},
        {"https://example.com", "https://example.org/", false},
        {"example.com", "https://EXAMPLE.com", true},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(std::string(c.shortcut) + " / " + c.tab);
        BrowserTabPreviewTarget tab;
        tab.url = QString::fromLatin1(c.tab);
        const QSet<QString> hosts = ShortcutOpenIndicator::hostsOf({tab});
        ShortcutOpenIndicator open;
        open.openHosts = hosts;
        EXPECT_EQ(open.isOpen(item("web", c.shortcut)), c.open);
    }
    // A scheme shortcut has no web host, whatever its text.
    ShortcutOpenIndicator open;
    open.openHosts = {"example.com"};
    EXPECT_FALSE(open.isOpen(item("link", "https://example.com", ShortcutKind::scheme)));
    EXPECT_FALSE(ShortcutOpenIndicator::hasWebShortcut({item("link", "mailto:a@example.com", ShortcutKind::scheme)}));
}

TEST(ShortcutOpenIndicator, DrawersFilesAndHandlerApplicationsMarkTheirShortcuts)
{
    const ShortcutItem drawer = item("drawer", "quaymark://drawer/finder", ShortcutKind::scheme);
    const ShortcutItem file = item("file", "/home/user/notes.txt", ShortcutKind::scheme);
    const ShortcutItem mail = item("mail", "mailto:team@example.com", ShortcutKind::scheme);
    ShortcutOpenIndicator open;
    EXPECT_FALSE(open.isOpen(drawer));
    open.openToolID = drawer.id;
    EXPECT_TRUE(open.isOpen(drawer));

    open.openPaths = {"/home/user/notes.txt"};
    EXPECT_TRUE(open.isOpen(file));
    open.openPaths = {"/home/user/other.txt"};
    EXPECT_FALSE(open.isOpen(file));

    open.handlerAppURL = [](const ShortcutItem&) { return std::optional(QUrl::fromLocalFile("/Applications/Mail.app")); };
    EXPECT_FALSE(open.isOpen(mail)) << "the handler does not run";
    open.runningAppPaths = {"/Applications/Mail.app"};
    EXPECT_TRUE(open.isOpen(mail));
}

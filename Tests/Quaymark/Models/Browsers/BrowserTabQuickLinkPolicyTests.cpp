#include "Models/Browsers/BrowserTabQuickLinkPolicy.hpp"
#include "Models/Browsers/BrowserTabShareLink.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

TEST(BrowserTabQuickLinkPolicy, WebURLTakesOnlyTrimmedTextWithAScheme)
{
    struct Case {
        std::optional<QString> text;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("  \n"), std::nullopt},
        {QStringLiteral("  example.com  "), std::nullopt},
        {QStringLiteral("https://example.com/a?b=1 "), QStringLiteral("https://example.com/a?b=1")},
        {QStringLiteral("\tmailto:someone@example.com\n"), QStringLiteral("mailto:someone@example.com")},
        {QStringLiteral("http://exa mple.com"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        const auto url = BrowserTabQuickLinkPolicy::webURL(c.text);
        ASSERT_EQ(url.has_value(), c.expected.has_value());
        if (url) {
            EXPECT_EQ(url->toString(), *c.expected);
        }
    }
}

namespace {

class FakeQuickLinkState final : public BrowserTabQuickLinkState {
public:
    QList<ShortcutItem> items;
    QSet<QUuid> uncommon;
    int setShortcutsCalls = 0;

    QList<ShortcutItem> shortcuts() const override { return items; }
    void setShortcuts(QList<ShortcutItem> shortcuts) override
    {
        ++setShortcutsCalls;
        items = std::move(shortcuts);
    }
    QSet<QUuid> uncommonShortcutIDs() const override { return uncommon; }
    void setShortcutUncommon(bool isUncommon, const QUuid& id) override
    {
        if (isUncommon)
            uncommon.insert(id);
        else
            uncommon.remove(id);
    }

    QStringList titles() const
    {
        QStringList out;
        for (const ShortcutItem& item : items)
            out.append(item.title);
        return out;
    }
};

ShortcutItem shortcut(const QString& title, const QString& value, ShortcutKind kind = ShortcutKind::url)
{
    ShortcutItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.value = value;
    item.kind = kind;
    item.symbolName = QStringLiteral("globe");
    return item;
}

QUrl url(const char* text)
{
    return QUrl(QString::fromUtf8(text));
}

} // namespace

TEST(BrowserTabQuickLinkPolicy, MatchesOnlyTheSameAddressOfLinkShortcuts)
{
    struct Case {
        QString stored;
        ShortcutKind kind;
        bool matches;
    };
    const Case cases[] = {
        {QStringLiteral("https://example.com/docs"), ShortcutKind::url, true},
        {QStringLiteral("  https://example.com/docs\n"), ShortcutKind::url, true},
        {QStringLiteral("https://example.com/docs/"), ShortcutKind::url, false},
        {QStringLiteral("https://example.com/Docs"), ShortcutKind::url, false},
        {QStringLiteral("https://example.com/docs?x=1"), ShortcutKind::url, false},
        {QStringLiteral("https://example.com/docs#top"), ShortcutKind::url, false},
        {QStringLiteral("https://example.com/docs"), ShortcutKind::scheme, true},
        {QStringLiteral("https://example.com/docs"), ShortcutKind::app, false},
        {QStringLiteral("example.com/docs"), ShortcutKind::url, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const auto matches = BrowserTabQuickLinkPolicy::matchingShortcuts(url("https://example.com/docs"),
                                                                          {shortcut(QStringLiteral("a"), c.stored, c.kind)});
        EXPECT_EQ(matches.size(), c.matches ? 1 : 0);
    }
}

TEST(BrowserTabQuickLinkPolicy, SelectionReadsTheLastMatchAndDeletesNothing)
{
    FakeQuickLinkState state;
    state.items = {shortcut(QStringLiteral("first"), QStringLiteral("https://example.com/")),
                   shortcut(QStringLiteral("other"), QStringLiteral("https://other.example/")),
                   shortcut(QStringLiteral("second"), QStringLiteral("https://example.com/"))};
    state.uncommon = {state.items[2].id};
    const auto before = state.items;

    EXPECT_EQ(BrowserTabQuickLinkPolicy::shortcutSelection(url("https://example.com/"), state), std::optional<bool>(true));
    state.uncommon = {state.items[0].id};
    EXPECT_EQ(BrowserTabQuickLinkPolicy::shortcutSelection(url("https://example.com/"), state), std::optional<bool>(false));
    EXPECT_EQ(BrowserTabQuickLinkPolicy::shortcutSelection(url("https://none.example/"), state), std::nullopt);
    EXPECT_EQ(state.items, before);
    EXPECT_EQ(state.setShortcutsCalls, 0);
}

TEST(BrowserTabQuickLinkPolicy, ChoosingTheTickedGroupRemovesEveryMatch)
{
    FakeQuickLinkState state;
    state.items = {shortcut(QStringLiteral("first"), QStringLiteral("https://example.com/")),
                   shortcut(QStringLiteral("other"), QStringLiteral("https://other.example/")),
                   shortcut(QStringLiteral("second"), QStringLiteral("https://example.com/"))};
    state.uncommon = {state.items[0].id, state.items[2].id, state.items[1].id};

    EXPECT_TRUE(BrowserTabQuickLinkPolicy::toggleExistingShortcut(url("https://example.com/"), true, state));
    EXPECT_EQ(state.titles(), QStringList{QStringLiteral("other")});
    EXPECT_EQ(state.uncommon, QSet<QUuid>{state.items[0].id});
}

TEST(BrowserTabQuickLinkPolicy, ChoosingTheOtherGroupKeepsTheLastMatchAndMovesIt)
{
    FakeQuickLinkState state;
    state.items = {shortcut(QStringLiteral("first"), QStringLiteral("https://example.com/")),
                   shortcut(QStringLiteral("other"), QStringLiteral("https://other.example/")),
                   shortcut(QStringLiteral("second"), QStringLiteral("https://example.com/"))};
    const QUuid first = state.items[0].id;
    const QUuid kept = state.items[2].id;
    state.uncommon = {first};

    EXPECT_TRUE(BrowserTabQuickLinkPolicy::toggleExistingShortcut(url("https://example.com/"), true, state));
    EXPECT_EQ(state.titles(), (QStringList{QStringLiteral("other"), QStringLiteral("second")}));
    EXPECT_EQ(state.uncommon, QSet<QUuid>{kept});

    EXPECT_FALSE(BrowserTabQuickLinkPolicy::toggleExistingShortcut(url("https://none.example/"), false, state));
}

TEST(BrowserTabQuickLinkPolicy, InsertAppendsANewShortcutWithTheImportedIcon)
{
    FakeQuickLinkState state;
    state.items = {shortcut(QStringLiteral("other"), QStringLiteral("https://other.example/"))};
    QList<QUuid> importedFor;
    const auto import = [&](const std::optional<QByteArray>& data, const QUuid& id) -> std::optional<QString> {
        importedFor.append(id);
        return data ? std::optional(QStringLiteral("/icons/") + id.toString(QUuid::WithoutBraces) + QStringLiteral(".png"))
                    : std::nullopt;
    };

    ASSERT_TRUE(BrowserTabQuickLinkPolicy::insert(QStringLiteral("  Docs "), url("https://example.com/docs"),
                                                  QByteArray("icon"), true, state, import));
    ASSERT_EQ(state.items.size(), 2);
    const ShortcutItem& added = state.items.last();
    EXPECT_EQ(added.title, QStringLiteral("Docs"));
    EXPECT_EQ(added.value, QStringLiteral("https://example.com/docs"));
    EXPECT_EQ(added.kind, ShortcutKind::url);
    EXPECT_EQ(added.symbolName, QStringLiteral("globe"));
    EXPECT_EQ(importedFor, QList<QUuid>{added.id});
    const QString expectedPath = QStringLiteral("/icons/") + added.id.toString(QUuid::WithoutBraces) + QStringLiteral(".png");
    EXPECT_EQ(added.iconImagePath, expectedPath);
    EXPECT_EQ(added.defaultIconImagePath, expectedPath);
    EXPECT_EQ(added.iconStyle, ShortcutIconStyle::automatic);
    EXPECT_EQ(state.uncommon, QSet<QUuid>{added.id});

    // Without icon data the new shortcut has no icon paths.
    ASSERT_TRUE(BrowserTabQuickLinkPolicy::insert(QStringLiteral("B"), url("https://b.example/"), std::nullopt, false, state, import));
    EXPECT_EQ(state.items.last().iconImagePath, std::nullopt);
    EXPECT_EQ(state.items.last().defaultIconImagePath, std::nullopt);
    EXPECT_FALSE(state.uncommon.contains(state.items.last().id));
}

TEST(BrowserTabQuickLinkPolicy, InsertOnAnExistingShortcutReportsWhetherAnythingChanged)
{
    const auto noImport = [](const std::optional<QByteArray>&, const QUuid&) -> std::optional<QString> { return std::nullopt; };
    const auto import = [](const std::optional<QByteArray>&, const QUuid&) -> std::optional<QString> {
        return QStringLiteral("/icons/new.png");
    };

    {
        SCOPED_TRACE("same group, no duplicates, icon already set: nothing changes");
        FakeQuickLinkState state;
        ShortcutItem item = shortcut(QStringLiteral("a"), QStringLiteral("https://example.com/"));
        item.defaultIconImagePath = QStringLiteral("/icons/old.png");
        state.items = {item};
        EXPECT_FALSE(BrowserTabQuickLinkPolicy::insert(QStringLiteral("a"), url("https://example.com/"), QByteArray("x"), false,
                                                       state, import));
        EXPECT_EQ(state.items, QList<ShortcutItem>{item});
        EXPECT_EQ(state.setShortcutsCalls, 0);
    }
    {
        SCOPED_TRACE("duplicates are removed and the kept one changes group");
        FakeQuickLinkState state;
        state.items = {shortcut(QStringLiteral("a"), QStringLiteral("https://example.com/")),
                       shortcut(QStringLiteral("b"), QStringLiteral("https://example.com/"))};
        EXPECT_TRUE(BrowserTabQuickLinkPolicy::insert(QStringLiteral("x"), url("https://example.com/"), std::nullopt, true, state,
                                                      noImport));
        EXPECT_EQ(state.titles(), QStringList{QStringLiteral("b")});
        EXPECT_EQ(state.uncommon, QSet<QUuid>{state.items[0].id});
    }
    {
        SCOPED_TRACE("duplicates are removed when the kept one stays in its group");
        FakeQuickLinkState state;
        ShortcutItem first = shortcut(QStringLiteral("a"), QStringLiteral("https://example.com/"));
        ShortcutItem kept = shortcut(QStringLiteral("b"), QStringLiteral("https://example.com/"));
        first.defaultIconImagePath = kept.defaultIconImagePath = QStringLiteral("/icons/old.png");
        state.items = {first, shortcut(QStringLiteral("other"), QStringLiteral("https://other.example/")), kept};
        EXPECT_TRUE(BrowserTabQuickLinkPolicy::insert(QStringLiteral("x"), url("https://example.com/"), std::nullopt, false, state,
                                                      noImport));
        EXPECT_EQ(state.titles(), (QStringList{QStringLiteral("other"), QStringLiteral("b")}));
        EXPECT_TRUE(state.uncommon.isEmpty());
    }
    {
        SCOPED_TRACE("an automatic shortcut without a default icon gets the tab's icon");
        FakeQuickLinkState state;
        ShortcutItem item = shortcut(QStringLiteral("a"), QStringLiteral("https://example.com/"));
        item.iconImagePath = QStringLiteral("/icons/custom.png");
        item.iconStyle = ShortcutIconStyle::automatic;
        state.items = {item};
        EXPECT_TRUE(BrowserTabQuickLinkPolicy::insert(QStringLiteral("a"), url("https://example.com/"), QByteArray("x"), false,
                                                      state, import));
        EXPECT_EQ(state.items[0].iconImagePath, QStringLiteral("/icons/custom.png"));
        EXPECT_EQ(state.items[0].defaultIconImagePath, QStringLiteral("/icons/new.png"));
    }
}

TEST(BrowserTabQuickLinkPolicy, MakeShortcutChoosesTitleAndKind)
{
    struct Case {
        QString title;
        QString address;
        std::optional<QString> expectedTitle; // none: no shortcut
        ShortcutKind kind;
    };
    const Case cases[] = {
        {QStringLiteral(" Page "), QStringLiteral("https://example.com/a"), QStringLiteral("Page"), ShortcutKind::url},
        {QStringLiteral("  "), QStringLiteral("https://example.com/a"), QStringLiteral("example.com"), ShortcutKind::url},
        {QString(), QStringLiteral("about:blank"), QStringLiteral("Webpage"), ShortcutKind::scheme},
        {QStringLiteral("Settings"), QStringLiteral("chrome://settings/"), QStringLiteral("Settings"), ShortcutKind::scheme},
        {QStringLiteral("Local"), QStringLiteral("file:///etc/passwd"), std::nullopt, ShortcutKind::scheme},
        {QStringLiteral("Script"), QStringLiteral("javascript:alert(1)"), std::nullopt, ShortcutKind::scheme},
        {QStringLiteral("Inline"), QStringLiteral("data:text/html,hi"), std::nullopt, ShortcutKind::scheme},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const auto made = BrowserTabQuickLinkPolicy::makeShortcut(c.title, QUrl(c.address));
        ASSERT_EQ(made.has_value(), c.expectedTitle.has_value());
        if (!made)
            continue;
        EXPECT_EQ(made->title, *c.expectedTitle);
        EXPECT_EQ(made->kind, c.kind);
        EXPECT_EQ(made->value, QUrl(c.address).toString(QUrl::FullyEncoded));
        EXPECT_FALSE(made->id.isNull());
    }
}

TEST(BrowserTabShareLink, EscapesTheTitleOfTheMarkdownLink)
{
    struct Case {
        QString title;
        QString address;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("  A [b] c\\d \n"), QStringLiteral("https://example.com/"),
         QStringLiteral("[ A \\[b\\] c\\\\d ](https://example.com/)")},
        {QStringLiteral("Plain"), QStringLiteral("chrome://settings"), QStringLiteral("[ Plain ](chrome://settings)")},
        {QStringLiteral("\\]"), QStringLiteral("x"), QStringLiteral("[ \\\\\\] ](x)")},
        {QString(), QString(), QStringLiteral("[  ]()")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(BrowserTabShareLink::titleAndLink(c.title, c.address), c.expected);
    }
}

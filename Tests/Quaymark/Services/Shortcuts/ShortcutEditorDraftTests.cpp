// The shortcut editor's draft: what a typed target is, what a new shortcut is named after it,
// when Done is offered, and which icon fields Done stores.
#include "Services/Shortcuts/ShortcutEditorDraft.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quaymark;

namespace shortcut_editor_draft_test {

void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

class ShortcutEditorNamingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        naming = {home.path(), {QStringLiteral("de_DE"), QStringLiteral("de")}};
        writeFile(home.filePath("apps/org.example.Editor.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\nExec=editor %F\n");
        writeFile(home.filePath("apps/nameless.desktop"), "[Desktop Entry]\nType=Application\nName=  \nExec=x\n");
        writeFile(home.filePath("apps/broken.desktop"), "not an entry at all");
        ASSERT_TRUE(QDir(home.path()).mkpath("Projects/Site Notes"));
        ASSERT_TRUE(QDir(home.path()).mkpath("Bundles/Paint Box.app"));
        writeFile(home.filePath("Projects/report.pdf"), "%PDF");
    }

    QTemporaryDir home;
    ShortcutEditorNaming naming;
};

TEST(ShortcutEditorTargets, KindOfATypedTarget)
{
    const struct {
        QString text;
        ShortcutKind kind;
    } cases[] = {
        {QStringLiteral("/usr/share/applications/org.gnome.Calculator.desktop"), ShortcutKind::app},
        {QStringLiteral("  ~/.local/share/applications/a.DESKTOP \n"), ShortcutKind::app},
        {QStringLiteral("/Applications/Safari.app"), ShortcutKind::app},
        {QStringLiteral("www.example.com"), ShortcutKind::url},
        {QStringLiteral("https://example.com/a?b=1"), ShortcutKind::url},
        {QStringLiteral("/home/user/Documents"), ShortcutKind::scheme},
        {QStringLiteral("~/notes.txt"), ShortcutKind::scheme},
        {QStringLiteral("mailto:someone@example.com"), ShortcutKind::scheme},
        {QStringLiteral("plainword"), ShortcutKind::scheme},
        {QString(), ShortcutKind::scheme},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutEditorTargets::detect(c.text), c.kind) << c.text.toStdString();
}

TEST_F(ShortcutEditorNamingTest, SuggestedNames)
{
    const struct {
        QString target;
        std::optional<QString> name;
    } cases[] = {
        // A desktop entry plays the application: its Name in the user's language, then untranslated.
        {home.filePath("apps/org.example.Editor.desktop"), QStringLiteral("Bearbeiter")},
        {QStringLiteral("file://") + home.filePath("apps/org.example.Editor.desktop"), QStringLiteral("Bearbeiter")},
        // Without a usable Name: the file's name without its extension.
        {home.filePath("apps/nameless.desktop"), QStringLiteral("nameless")},
        {home.filePath("apps/broken.desktop"), QStringLiteral("broken")},
        {home.filePath("Bundles/Paint Box.app"), QStringLiteral("Paint Box")},
        // Files and folders by their own names; a tilde stands for the home folder.
        {QStringLiteral("~/Projects/Site Notes"), QStringLiteral("Site Notes")},
        {home.filePath("Projects/report.pdf"), QStringLiteral("report.pdf")},
        // Web addresses by their host, "www." dropped.
        {QStringLiteral("www.example.org/path"), QStringLiteral("example.org")},
        {QStringLiteral("https://docs.example.com"), QStringLiteral("docs.example.com")},
        // Nothing for a missing path, a scheme or a bare word.
        {home.filePath("Projects/missing"), std::nullopt},
        {QStringLiteral("mailto:someone@example.com"), std::nullopt},
        {QStringLiteral("word"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutEditorTargets::suggestedName(c.target, naming), c.name) << c.target.toStdString();
}

TEST_F(ShortcutEditorNamingTest, ANewShortcutsNameFollowsTheTargetUntilTheUserNamesIt)
{
    ShortcutEditorDraft draft(ShortcutEditorSession::newShortcut());
    EXPECT_EQ(draft.title, QString());

    draft.setTarget(QStringLiteral("www.example.com"), naming);
    EXPECT_EQ(draft.kind, ShortcutKind::url);
    EXPECT_EQ(draft.title, QStringLiteral("example.com"));
    draft.setTarget(QStringLiteral("www.other.net"), naming);
    EXPECT_EQ(draft.title, QStringLiteral("other.net"));
    // An emptied target empties the automatic name again.
    draft.setTarget(QString(), naming);
    EXPECT_EQ(draft.title, QString());
    EXPECT_TRUE(draft.storesNothing());

    draft.setTarget(QStringLiteral("~/Projects/Site Notes"), naming);
    EXPECT_EQ(draft.title, QStringLiteral("Site Notes"));
    EXPECT_EQ(draft.value, QStringLiteral("~/Projects/Site Notes")); // stored as typed
    draft.title = QStringLiteral("My notes");
    draft.setTarget(QStringLiteral("www.example.com"), naming);
    EXPECT_EQ(draft.title, QStringLiteral("My notes"));
    // Emptying the name field lets the target name it again.
    draft.title.clear();
    draft.setTarget(QStringLiteral("www.example.com/x"), naming);
    EXPECT_EQ(draft.title, QStringLiteral("example.com"));
}

TEST_F(ShortcutEditorNamingTest, AnExistingShortcutKeepsItsNameAndATargetChangeDropsTheDefaultIcon)
{
    ShortcutItem stored = ShortcutItem::empty();
    stored.title = QStringLiteral("Mine");
    stored.value = QStringLiteral("https://example.com");
    stored.iconStyle = ShortcutIconStyle::automatic;
    stored.defaultIconImagePath = QStringLiteral("/icons/A-default.png");
    ShortcutEditorDraft draft(ShortcutEditorSession::editing(stored, false));
    EXPECT_EQ(draft.defaultIconImagePath, QStringLiteral("/icons/A-default.png"));

    draft.setTarget(QStringLiteral("https://example.com"), naming); // the same text: kept
    EXPECT_EQ(draft.defaultIconImagePath, QStringLiteral("/icons/A-default.png"));
    draft.setTarget(QStringLiteral("https://example.co"), naming);
    draft.setTarget(QStringLiteral("https://example.com"), naming); // typed back: still gone
    EXPECT_EQ(draft.defaultIconImagePath, QString());
    EXPECT_EQ(draft.title, QStringLiteral("Mine"));
    EXPECT_FALSE(draft.savedItem(naming, {}).defaultIconImagePath.has_value());
}

TEST(ShortcutEditorDraft, StartsFromTheSession)
{
    // A web shortcut stored before icon styles kept its fetched icon as its image: that is its
    // default icon, and it shows as a custom one.
    ShortcutItem legacy = ShortcutItem::empty();
    legacy.value = QStringLiteral("https://example.com");
    legacy.iconImagePath = QStringLiteral("/icons/web.png");
    const ShortcutEditorDraft web(ShortcutEditorSession::editing(legacy, true));
    EXPECT_EQ(web.defaultIconImagePath, QStringLiteral("/icons/web.png"));
    EXPECT_EQ(web.iconStyle, ShortcutIconStyle::custom);
    EXPECT_TRUE(web.isUncommon);
    EXPECT_FALSE(web.isNew);
    EXPECT_EQ(web.iconColor, QStringLiteral("3274DF"));

    const ShortcutEditorDraft blank(ShortcutEditorSession::newShortcut(true));
    EXPECT_TRUE(blank.isNew);
    EXPECT_TRUE(blank.isUncommon);
    EXPECT_EQ(blank.title, QString()); // not the blank item's placeholder title
    EXPECT_EQ(blank.iconStyle, ShortcutIconStyle::automatic);
}

TEST(ShortcutEditorDraft, WhenDoneIsOffered)
{
    const auto draft = [](bool isNew, const QString& value, ShortcutIconStyle style, const QString& text) {
        ShortcutEditorDraft d(isNew ? ShortcutEditorSession::newShortcut() : ShortcutEditorSession::editing(ShortcutItem::empty(), false));
        d.value = value;
        d.iconStyle = style;
        d.iconText = text;
        return d;
    };
    const struct {
        ShortcutEditorDraft draft;
        bool canCommit;
        const char* why;
    } cases[] = {
        {draft(true, "www.example.com", ShortcutIconStyle::automatic, ""), true, "a new shortcut with a target"},
        {draft(true, "", ShortcutIconStyle::automatic, ""), true, "a new blank shortcut: Done closes, stores nothing"},
        {draft(false, "www.example.com", ShortcutIconStyle::automatic, ""), true, "an existing shortcut"},
        {draft(false, "  \n", ShortcutIconStyle::automatic, ""), false, "an existing shortcut whose target was emptied"},
        {draft(true, "www.example.com", ShortcutIconStyle::text, " \n "), false, "a text icon without letters"},
        {draft(true, "www.example.com", ShortcutIconStyle::text, " ab "), true, "a text icon with letters"},
        {draft(false, "www.example.com", ShortcutIconStyle::custom, ""), true, "an image icon"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.draft.canCommit(), c.canCommit) << c.why;
}

TEST(ShortcutEditorDraft, TheTextIconStartsFromTheTitleAndIsCutToItsForm)
{
    ShortcutEditorDraft draft(ShortcutEditorSession::newShortcut());
    draft.title = QStringLiteral("Workspace tools");
    draft.setIconStyle(ShortcutIconStyle::text);
    EXPECT_EQ(draft.iconText, QStringLiteral("Work"));
    draft.iconText = QStringLiteral(" 日本語 ");
    draft.normalizeIconText();
    EXPECT_EQ(draft.iconText, QStringLiteral("日本"));
    // Back to the default icon and to the text again: the earlier text stays.
    draft.setIconStyle(ShortcutIconStyle::automatic);
    draft.setIconStyle(ShortcutIconStyle::text);
    EXPECT_EQ(draft.iconText, QStringLiteral("日本"));
}

TEST(ShortcutEditorDraft, TheIconFieldsDoneStores)
{
    ShortcutItem stored = ShortcutItem::empty();
    stored.title = QStringLiteral("Docs");
    stored.value = QStringLiteral("https://docs.example.com");
    stored.iconImagePath = QStringLiteral("/icons/old-custom.png");
    stored.iconStyle = ShortcutIconStyle::custom;
    stored.textIcon = ShortcutTextIcon{QStringLiteral("Do"), QStringLiteral("258368")};
    const ShortcutEditorNaming naming{QDir::tempPath(), {}};

    QList<QString> imported;
    const auto importing = [&](const QString& path, const QUuid& id) -> std::optional<QString> {
        imported.append(path);
        return QStringLiteral("/managed/") + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("-custom.png");
    };

    // A newly chosen image is imported at Done.
    ShortcutEditorDraft chosen(ShortcutEditorSession::editing(stored, false));
    chosen.iconImagePath = QStringLiteral("/home/u/Pictures/new.png");
    chosen.iconStyle = ShortcutIconStyle::custom;
    ShortcutItem saved = chosen.savedItem(naming, importing);
    EXPECT_EQ(imported, QList<QString>{QStringLiteral("/home/u/Pictures/new.png")});
    EXPECT_EQ(saved.iconImagePath,
              QStringLiteral("/managed/") + stored.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("-custom.png"));
    EXPECT_EQ(saved.iconStyle, ShortcutIconStyle::custom);

    // An image chosen and then the default icon restored: the stored path stays, nothing imported.
    imported.clear();
    ShortcutEditorDraft restored = chosen;
    restored.setIconStyle(ShortcutIconStyle::automatic);
    saved = restored.savedItem(naming, importing);
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_EQ(saved.iconImagePath, QStringLiteral("/icons/old-custom.png"));
    EXPECT_EQ(saved.iconStyle, ShortcutIconStyle::automatic);
    EXPECT_EQ(saved.textIcon, (ShortcutTextIcon{QStringLiteral("Do"), QStringLiteral("258368")}));

    // The text icon is stored in its cut form, whatever the style.
    ShortcutEditorDraft text(ShortcutEditorSession::editing(stored, false));
    text.setIconStyle(ShortcutIconStyle::text);
    text.iconText = QStringLiteral("  Documents ");
    text.iconColor = QStringLiteral("B44680");
    saved = text.savedItem(naming, importing);
    EXPECT_EQ(saved.textIcon, (ShortcutTextIcon{QStringLiteral("Docu"), QStringLiteral("B44680")}));
    EXPECT_EQ(saved.iconImagePath, QStringLiteral("/icons/old-custom.png"));
    EXPECT_EQ(saved.title, QStringLiteral("Docs"));
    EXPECT_EQ(saved.symbolName, stored.symbolName);
}

TEST(ShortcutEditorDraft, ANewShortcutWithoutANameIsSavedAsNotSet)
{
    ShortcutEditorDraft draft(ShortcutEditorSession::newShortcut());
    draft.setTarget(QStringLiteral("mailto:someone@example.com"), {QDir::tempPath(), {}});
    const ShortcutItem saved = draft.savedItem({QDir::tempPath(), {}}, {});
    EXPECT_EQ(saved.title, QStringLiteral("Not Set"));
    EXPECT_EQ(saved.kind, ShortcutKind::scheme);
    EXPECT_EQ(saved.id, draft.id);

    // An existing shortcut keeps an emptied name as it is.
    ShortcutEditorDraft existing(ShortcutEditorSession::editing(ShortcutItem::empty(), false));
    existing.value = QStringLiteral("www.example.com");
    existing.title = QString();
    EXPECT_EQ(existing.savedItem({QDir::tempPath(), {}}, {}).title, QString());
}

} // namespace shortcut_editor_draft_test

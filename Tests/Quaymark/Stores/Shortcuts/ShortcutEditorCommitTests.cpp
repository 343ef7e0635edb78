// Done and Delete of the shortcut editor, through the central state into the configuration
// document: where a shortcut lands, its placement, the icon imported at Done, and what is refused.
#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Stores/Shortcuts/ShortcutEditorCommit.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

using namespace appstatetest;

namespace shortcut_editor_commit_test {

ShortcutItem stored(const QString& title, const QString& value)
{
    ShortcutItem item = ShortcutItem::empty();
    item.title = title;
    item.value = value;
    item.kind = ShortcutKinds::detect(value);
    return item;
}

class ShortcutEditorCommitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = &h.create();
        AppSettings settings = state->settings();
        settings.shortcuts = {first, second};
        state->setSettings(settings);
        state->setShortcutUncommon(true, second.id);
        naming = {h.folder.path(), {}};
    }

    QList<ShortcutItem> savedShortcuts() const { return h.configuration->configuration().appSettings.shortcuts; }
    QSet<QUuid> savedUncommon() const { return h.configuration->configuration().uncommonShortcutIDs; }
    QStringList iconFiles() const { return QDir(icons.iconDirectory()).entryList(QDir::Files); }

    Harness h;
    AppState* state = nullptr;
    ShortcutItem first = stored(QStringLiteral("Mail"), QStringLiteral("mailto:me@example.com"));
    ShortcutItem second = stored(QStringLiteral("Docs"), QStringLiteral("https://docs.example.com"));
    ShortcutEditorNaming naming;
    ShortcutIconStore icons{h.folder.filePath(QStringLiteral("ShortcutIcons"))};
};

TEST_F(ShortcutEditorCommitTest, DoneAppendsANewShortcutAndEditsOneInPlace)
{
    ShortcutEditorDraft created(ShortcutEditorSession::newShortcut());
    created.setTarget(QStringLiteral("www.example.com"), naming);
    ASSERT_EQ(ShortcutEditorCommit::commit(*state, created, naming, &icons), ShortcutEditorCommit::Outcome::stored);
    QList<ShortcutItem> saved = savedShortcuts();
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved.last().id, created.id);
    EXPECT_EQ(saved.last().title, QStringLiteral("example.com"));
    EXPECT_EQ(saved.last().kind, ShortcutKind::url);
    EXPECT_FALSE(savedUncommon().contains(created.id));

    // Editing the second one keeps it second and moves it back to the main panel.
    ShortcutEditorDraft edited(ShortcutEditorSession::editing(second, true));
    edited.title = QStringLiteral("Manuals");
    edited.isUncommon = false;
    ASSERT_EQ(ShortcutEditorCommit::commit(*state, edited, naming, &icons), ShortcutEditorCommit::Outcome::stored);
    saved = savedShortcuts();
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved[1].id, second.id);
    EXPECT_EQ(saved[1].title, QStringLiteral("Manuals"));
    EXPECT_EQ(saved[1].value, second.value);
    EXPECT_FALSE(savedUncommon().contains(second.id));
    EXPECT_EQ(state->settings().shortcuts, saved);
}

TEST_F(ShortcutEditorCommitTest, WhatDoneRefusesToStore)
{
    const QList<ShortcutItem> before = savedShortcuts();
    // A new shortcut with a blank target.
    ShortcutEditorDraft blank(ShortcutEditorSession::newShortcut());
    blank.setTarget(QStringLiteral("  "), naming);
    EXPECT_EQ(ShortcutEditorCommit::commit(*state, blank, naming, &icons), ShortcutEditorCommit::Outcome::nothing);
    // An existing shortcut whose target was emptied: it would be stored empty and later dropped
    // with the empty placeholders.
    ShortcutEditorDraft emptied(ShortcutEditorSession::editing(first, false));
    emptied.setTarget(QString(), naming);
    EXPECT_EQ(ShortcutEditorCommit::commit(*state, emptied, naming, &icons), ShortcutEditorCommit::Outcome::refused);
    // A shortcut deleted meanwhile is not brought back.
    ShortcutEditorDraft gone(ShortcutEditorSession::editing(stored(QStringLiteral("Gone"), QStringLiteral("www.gone.net")), false));
    EXPECT_EQ(ShortcutEditorCommit::commit(*state, gone, naming, &icons), ShortcutEditorCommit::Outcome::missing);
    EXPECT_EQ(savedShortcuts(), before);
}

TEST_F(ShortcutEditorCommitTest, DeleteRemovesTheShortcutAndItsPlacement)
{
    QList<ShortcutItem> removed;
    EXPECT_TRUE(ShortcutEditorCommit::remove(*state, second.id, [&](const ShortcutItem& item) { removed.append(item); }));
    EXPECT_EQ(savedShortcuts(), QList<ShortcutItem>{first});
    EXPECT_FALSE(savedUncommon().contains(second.id));
    EXPECT_EQ(removed, QList<ShortcutItem>{second});
    EXPECT_FALSE(ShortcutEditorCommit::remove(*state, second.id, [&](const ShortcutItem& item) { removed.append(item); }));
    EXPECT_EQ(removed.size(), 1);
}

TEST_F(ShortcutEditorCommitTest, TheChosenImageIsImportedOnlyAtDone)
{
    const QString picture = h.folder.filePath(QStringLiteral("picture.png"));
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));

    ShortcutEditorDraft draft(ShortcutEditorSession::editing(first, false));
    draft.iconImagePath = picture;
    draft.iconStyle = ShortcutIconStyle::custom;
    EXPECT_TRUE(iconFiles().isEmpty()); // a draft alone copies nothing

    ASSERT_EQ(ShortcutEditorCommit::commit(*state, draft, naming, &icons), ShortcutEditorCommit::Outcome::stored);
    const QString expected = first.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("-custom.png");
    EXPECT_EQ(iconFiles(), QStringList{expected});
    const ShortcutItem saved = savedShortcuts().first();
    EXPECT_EQ(saved.iconStyle, ShortcutIconStyle::custom);
    EXPECT_EQ(saved.iconImagePath, QDir(icons.iconDirectory()).filePath(expected));

    // An image already in the icon folder is kept by its path, not copied again.
    ShortcutEditorDraft again(ShortcutEditorSession::editing(saved, false));
    EXPECT_EQ(ShortcutEditorCommit::savedIconPath(*saved.iconImagePath, saved.id, &icons), saved.iconImagePath);
    ASSERT_EQ(ShortcutEditorCommit::commit(*state, again, naming, &icons), ShortcutEditorCommit::Outcome::stored);
    EXPECT_EQ(iconFiles(), QStringList{expected});

    // A file that cannot be imported is stored by its own (trimmed) path.
    EXPECT_EQ(ShortcutEditorCommit::savedIconPath(QStringLiteral(" /nowhere/x.png "), first.id, &icons), QStringLiteral("/nowhere/x.png"));
    EXPECT_EQ(ShortcutEditorCommit::savedIconPath(QStringLiteral("  "), first.id, &icons), std::nullopt);
}

} // namespace shortcut_editor_commit_test

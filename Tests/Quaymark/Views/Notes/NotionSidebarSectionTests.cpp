#include "Views/Notes/NotionSidebarSection.hpp"

#include "Support/FakeNotesReader.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Stores/Notes/NotionSidebarStore.hpp"
#include "Views/Notes/NotionSidebarNoteRow.hpp"

#include <gtest/gtest.h>

#include <QLayout>
#include <QTest>

namespace quaymark {
namespace {

using testing::FakeNotesReader;
using testing::noteEntry;
using testing::notesSnapshot;
using Kind = NotionSidebarReadResult::Kind;

constexpr qint32 kSectionPid = 777;

QList<NotionSidebarEntry> notesSectionEntries(const QString& prefix, int count)
{
    QList<NotionSidebarEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append(noteEntry(prefix + QString::number(i)));
    return entries;
}

struct NotesSectionFixture : ::testing::Test {
    ManualScheduler scheduler;
    std::shared_ptr<FakeNotesReader> reader = std::make_shared<FakeNotesReader>();
    std::shared_ptr<NotionSidebarStore> store = std::make_shared<NotionSidebarStore>(kSectionPid, reader, scheduler);
    NotificationCenter notifications;
    bool panelShown = true;
    QStringList alerts;
    std::unique_ptr<NotionSidebarSection> section;

    void SetUp() override
    {
        NotionSidebarSection::Environment& env = NotionSidebarSection::environment();
        env.isPanelShown = [this] { return panelShown; };
        env.notifications = &notifications;
        env.permissionFlow = nullptr;
        env.presentAlert = [this](const QString& title, const QString& text, const QString&) { alerts << title + ": " + text; };
    }
    void TearDown() override
    {
        section.reset();
        NotionSidebarSection::environment() = {};
    }
    void makeSection(bool obsidian = false, std::optional<QString> highlighted = std::nullopt)
    {
        NotionSidebarSection::Inputs inputs;
        inputs.pid = kSectionPid;
        inputs.obsidian = obsidian;
        inputs.highlightedID = std::move(highlighted);
        section = std::make_unique<NotionSidebarSection>(store, inputs, NotionSidebarSection::Hooks{});
        section->resize(300, 600);
        section->show();
    }
    // The store publishes `snapshot` from its first read.
    void publish(const NotionSidebarReadResult& result)
    {
        reader->readAnswer = result;
        store->requestRefresh();
        scheduler.advance(NotionSidebarStore::tickInterval);
        settle();
    }
    void settle() const
    {
        if (section)
            section->layout()->activate();
    }
    static NotionSidebarGroup group(NotionSidebarGroupKind kind, QList<NotionSidebarEntry> entries)
    {
        return NotionSidebarGroup{kind, rawValue(kind), std::move(entries)};
    }
    QStringList rowTitles() const
    {
        QStringList titles;
        for (NotionSidebarNoteRow* row : section->noteRows())
            titles << row->fields().entry.title;
        return titles;
    }
};

TEST_F(NotesSectionFixture, WithoutASnapshotTheGuideShowsLoadingOrTheReasonItCannotRead)
{
    makeSection();
    struct Case {
        const char* name;
        std::optional<Kind> result;
        bool enabled;
        QString tooltip;
    };
    const QList<Case> cases{
        {"no result yet", std::nullopt, false, QString()},
        {"busy", Kind::Busy, false, QString()},
        {"permission", Kind::PermissionRequired, true,
         QStringLiteral("Notion cache access is blocked. Click Refresh to review permissions.")},
        {"no cache", Kind::CacheUnavailable, true, QStringLiteral("No Notion cache yet. Sign in to Notion and sync once.")},
        {"schema", Kind::SchemaUnavailable, true, QStringLiteral("This Notion cache format is not supported.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.result)
            publish(NotionSidebarReadResult::of(*c.result));
        ASSERT_NE(section->guideButton(), nullptr);
        EXPECT_TRUE(section->noteRows().isEmpty());
        EXPECT_EQ(section->guideButton()->isEnabled(), c.enabled);
        EXPECT_EQ(section->guideButton()->toolTip(), c.tooltip);
    }
    // The enabled guide reads again.
    const int reads = reader->readCount;
    reader->readAnswer = NotionSidebarReadResult::of(notesSnapshot(kSectionPid, {group(NotionSidebarGroupKind::Recents, notesSectionEntries("N", 1))}));
    QTest::mouseClick(section->guideButton(), Qt::LeftButton);
    EXPECT_EQ(reader->readCount, reads + 1);
    EXPECT_EQ(section->guideButton(), nullptr);
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("N0")});
}

TEST_F(NotesSectionFixture, OneGroupHasNoHeaderAndShowsTwentyRecents)
{
    makeSection();
    publish(NotionSidebarReadResult::of(notesSnapshot(kSectionPid, {group(NotionSidebarGroupKind::Recents, notesSectionEntries("R", 25))})));
    EXPECT_TRUE(section->groupHeaders().isEmpty());
    EXPECT_EQ(section->noteRows().size(), 20);
    ASSERT_EQ(section->moreButtons().size(), 1);
    QTest::mouseClick(section->moreButtons().first(), Qt::LeftButton);
    EXPECT_EQ(section->noteRows().size(), 25);
    EXPECT_TRUE(section->moreButtons().isEmpty());
}

TEST_F(NotesSectionFixture, WithSeveralGroupsRecentsShowFiveUntilShowMoreAndFoldingEveryGroupStopsReading)
{
    makeSection();
    publish(NotionSidebarReadResult::of([&] {
        NotionSidebarSnapshot snapshot = notesSnapshot(kSectionPid, {group(NotionSidebarGroupKind::Recents, notesSectionEntries("R", 12)),
                                                                     group(NotionSidebarGroupKind::Favorites, notesSectionEntries("F", 3))});
        snapshot.isIncomplete = true;
        return snapshot;
    }()));
    ASSERT_EQ(section->groupHeaders().size(), 2);
    EXPECT_EQ(rowTitles().size(), 5 + 3);
    EXPECT_EQ(rowTitles().mid(0, 5), (QStringList{"R0", "R1", "R2", "R3", "R4"}));
    ASSERT_EQ(section->moreButtons().size(), 1);
    EXPECT_EQ(section->statusTexts(), QStringList{QStringLiteral("List is incomplete. Try refreshing.")});

    QTest::mouseClick(section->moreButtons().first(), Qt::LeftButton);
    EXPECT_EQ(rowTitles().size(), 12 + 3);
    EXPECT_TRUE(section->moreButtons().isEmpty());

    ASSERT_TRUE(store->isActive());
    QTest::mouseClick(section->groupHeaders()[0], Qt::LeftButton);
    EXPECT_EQ(rowTitles(), (QStringList{"F0", "F1", "F2"}));
    EXPECT_TRUE(store->isActive());
    QTest::mouseClick(section->groupHeaders()[1], Qt::LeftButton);
    EXPECT_TRUE(rowTitles().isEmpty());
    EXPECT_EQ(section->groupHeaders().size(), 2);
    EXPECT_TRUE(section->statusTexts().isEmpty()); // the incomplete row goes with every group folded
    EXPECT_FALSE(store->isActive());
    QTest::mouseClick(section->groupHeaders()[1], Qt::LeftButton);
    EXPECT_TRUE(store->isActive());
    // "Show More" kept its count while the group was folded.
    QTest::mouseClick(section->groupHeaders()[0], Qt::LeftButton);
    EXPECT_EQ(rowTitles().size(), 12 + 3);
}

TEST_F(NotesSectionFixture, TheStoreReadsOnlyWhileThePanelShows)
{
    panelShown = false;
    makeSection();
    EXPECT_FALSE(store->isActive());
    notifications.post(PanelController::didShowNotification);
    EXPECT_TRUE(store->isActive());
    notifications.post(PanelController::didHideNotification);
    EXPECT_FALSE(store->isActive());
    notifications.post(PanelController::didShowNotification);
    section.reset();
    EXPECT_FALSE(store->isActive());
}

TEST_F(NotesSectionFixture, FoldedEntriesHideTheirDescendants)
{
    const NotionSidebarEntry a = noteEntry("A", {}, true);
    const NotionSidebarEntry b = noteEntry("B", {a.id}, true);
    const NotionSidebarEntry c = noteEntry("C", {a.id, b.id});
    const NotionSidebarEntry d = noteEntry("D");
    const QList<NotionSidebarEntry> entries{a, b, c, d};
    struct Case {
        QSet<QUuid> expanded;
        QStringList visible;
    };
    const QList<Case> cases{
        {{}, {"A", "D"}},
        {{a.id}, {"A", "B", "D"}},
        {{a.id, b.id}, {"A", "B", "C", "D"}},
        {{b.id}, {"A", "D"}}, // an unfolded entry inside a folded one stays hidden
    };
    for (const Case& c : cases) {
        QStringList titles;
        for (const NotionSidebarEntry& entry : NotionSidebarSection::visibleEntries(entries, c.expanded))
            titles << entry.title;
        EXPECT_EQ(titles, c.visible);
    }
    EXPECT_TRUE(NotionSidebarSection::visibleEntries({}, {}).isEmpty());
}

TEST_F(NotesSectionFixture, AnEmptySnapshotSaysSoAfterTheIncompleteRow)
{
    makeSection();
    NotionSidebarSnapshot snapshot = notesSnapshot(kSectionPid, {});
    snapshot.isIncomplete = true;
    publish(NotionSidebarReadResult::of(snapshot));
    EXPECT_EQ(section->statusTexts(), (QStringList{QStringLiteral("List is incomplete. Try refreshing."),
                                                   QStringLiteral("No cached notes in this workspace.")}));
    EXPECT_EQ(section->guideButton(), nullptr);
}

TEST_F(NotesSectionFixture, AClickOpensANoteAndAFailedOpenIsSaidInTheListOrInAnAlertWhenThePanelIsHidden)
{
    makeSection();
    NotionSidebarEntry folder = noteEntry("Folder", {}, true);
    folder.isFolder = true;
    publish(NotionSidebarReadResult::of(notesSnapshot(kSectionPid, {group(NotionSidebarGroupKind::Files, {noteEntry("Note"), folder})})));
    ASSERT_EQ(section->noteRows().size(), 2);
    reader->fullTree = true;

    // A folder only folds or unfolds.
    NotionSidebarNoteRow* folderRow = section->noteRows()[1];
    QTest::mouseClick(folderRow, Qt::LeftButton, {}, folderRow->titleRect().center().toPoint());
    EXPECT_TRUE(reader->opened.isEmpty());
    EXPECT_TRUE(store->expandedPages().contains(folder.id));

    settle();
    NotionSidebarNoteRow* note = section->noteRows()[0];
    QTest::mouseClick(note, Qt::LeftButton, {}, note->titleRect().center().toPoint());
    ASSERT_EQ(reader->opened.size(), 1);
    EXPECT_EQ(reader->opened[0].title, QStringLiteral("Note"));
    reader->finishOpen(NotionSidebarOpenResult::TargetStale);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(section->statusTexts(), QStringList{QStringLiteral("The note has changed. Refresh and retry.")});
    // The failed open dropped the list: the guide shows until the next read.
    EXPECT_NE(section->guideButton(), nullptr);

    panelShown = false;
    NotionSidebarSection::handleOpenResult(NotionSidebarOpenResult::Unavailable, false);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Notion Notes: Notion is unavailable. Try again.")});
    NotionSidebarSection::handleOpenResult(NotionSidebarOpenResult::Opened, false);
    EXPECT_EQ(alerts.size(), 1);
}

TEST_F(NotesSectionFixture, ObsidianTextsFallBackToTheNotionWording)
{
    struct Case {
        Kind kind;
        bool obsidian;
        QString text;
    };
    const QList<Case> cases{
        {Kind::Unavailable, true, QStringLiteral("Obsidian is unavailable. Try again.")},
        {Kind::Unavailable, false, QStringLiteral("Notion is unavailable. Try again.")},
        {Kind::AccountUnavailable, true, QStringLiteral("Cannot identify the Notion account or workspace. Sign in and retry.")},
        {Kind::Cancelled, true, QStringLiteral("Waiting for Obsidian...")},
        {Kind::Snapshot, false, QStringLiteral("Waiting for Notion...")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotionSidebarSection::readStatus(NotionSidebarReadResult::of(c.kind), c.obsidian), c.text);
}

TEST_F(NotesSectionFixture, TheHighlightedIDHighlightsExactlyItsRow)
{
    const QList<NotionSidebarEntry> entries = notesSectionEntries("H", 3);
    makeSection(false, QStringLiteral("notion:") + entries[1].id.toString(QUuid::WithoutBraces).toUpper());
    publish(NotionSidebarReadResult::of(notesSnapshot(kSectionPid, {group(NotionSidebarGroupKind::Recents, entries)})));
    ASSERT_EQ(section->noteRows().size(), 3);
    QList<bool> highlighted;
    for (NotionSidebarNoteRow* row : section->noteRows())
        highlighted << row->showsBackground();
    EXPECT_EQ(highlighted, (QList<bool>{false, true, false}));
}

TEST_F(NotesSectionFixture, AnUnchangedSnapshotKeepsTheRowWidgets)
{
    makeSection();
    publish(NotionSidebarReadResult::of(notesSnapshot(kSectionPid, {group(NotionSidebarGroupKind::Recents, notesSectionEntries("K", 4))})));
    const QList<NotionSidebarNoteRow*> before = section->noteRows();
    section->setInputs(section->inputs());
    publish(NotionSidebarReadResult::of(notesSnapshot(kSectionPid, {group(NotionSidebarGroupKind::Recents, notesSectionEntries("K", 5))})));
    const QList<NotionSidebarNoteRow*> after = section->noteRows();
    ASSERT_EQ(after.size(), 5);
    EXPECT_EQ(after.mid(0, 4), before);
}

} // namespace
} // namespace quaymark

#include "Views/Notes/NotionSidebarNoteRow.hpp"

#include "Support/FakeNotesReader.hpp"
#include "Services/Notes/Icons/NotionSidebarImageCache.hpp"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QTest>

namespace quaymark {
namespace {

using testing::noteEntry;
using Form = NotionSidebarNoteRow::IconForm;

NotionSidebarEntry rowEntry(int depth, bool obsidian)
{
    QList<QUuid> ancestors;
    for (int i = 0; i < depth; ++i)
        ancestors.append(QUuid::createUuidV5(QUuid(), QString::number(i)));
    NotionSidebarEntry entry = noteEntry(QStringLiteral("Row"), ancestors);
    entry.source.userID = obsidian ? QStringLiteral("obsidian") : QStringLiteral("user");
    return entry;
}

void hoverRow(NotionSidebarNoteRow& row, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&row, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&row, &leave);
    }
}

TEST(NotesRow, IndentationAndGuideLinesFollowTheDepthAndTheApplication)
{
    struct Case {
        const char* name;
        int depth;
        bool obsidian;
        double inset;
        int lines;
    };
    const QList<Case> cases{
        {"top level", 0, true, 0, 0},
        {"obsidian nested", 2, true, 36, 2},
        {"obsidian capped", 15, true, 216, 12},
        {"notion nested", 3, false, 36, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotionSidebarNoteRow row({rowEntry(c.depth, c.obsidian)}, {});
        EXPECT_DOUBLE_EQ(row.leadingInset(), c.inset);
        const QList<double> lines = row.guideLineOffsets();
        ASSERT_EQ(lines.size(), c.lines);
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_DOUBLE_EQ(lines[i], 18.0 * i + 9);
    }
}

TEST(NotesRow, TheTitleIsNeverSmallerThanTenPoints)
{
    for (const auto& [requested, shown] : QList<std::pair<double, double>>{{8, 10}, {13, 13}}) {
        NotionSidebarNoteRow::Fields fields{rowEntry(0, false)};
        fields.fontSize = requested;
        EXPECT_DOUBLE_EQ(NotionSidebarNoteRow(fields, {}).titlePointSize(), shown);
    }
}

// Counts the icons asked for and answers none.
struct CountingIconDownloads final : NotionSidebarIconDownloads {
    QCoro::Task<std::optional<QByteArray>> download(QUrl url) override
    {
        asked.append(url);
        co_return std::nullopt;
    }
    QList<QUrl> asked;
};

TEST(NotesRow, IconForms)
{
    auto downloads = std::make_shared<CountingIconDownloads>();
    NotionSidebarImageCache cache({downloads, nullptr, [] { return true; }});
    NotionSidebarImageCache::installShared(&cache);
    NotionSidebarEntry folder = rowEntry(0, true);
    folder.isFolder = true;
    folder.icon = NotionSidebarIcon::makeEmoji(QStringLiteral("📁"));
    NotionSidebarEntry emoji = rowEntry(0, false);
    emoji.icon = NotionSidebarIcon::makeEmoji(QStringLiteral("🚀"));
    NotionSidebarEntry image = rowEntry(0, false);
    image.icon = NotionSidebarIcon::makeImage(QUrl(QStringLiteral("https://www.notion.so/icons/a.png")));
    QPixmap appIcon(18, 18);
    struct Case {
        const char* name;
        NotionSidebarEntry entry;
        bool loadIcons;
        bool withAppIcon;
        Form form;
        bool downloads;
    };
    const QList<Case> cases{
        {"application icon first", folder, false, true, Form::appIcon, false},
        {"folder", folder, false, false, Form::folder, false},
        {"emoji whatever loadIcons says", emoji, false, false, Form::emoji, false},
        {"image not loaded", image, false, false, Form::document, false},
        {"image while icons load", image, true, false, Form::document, true},
        {"no icon", rowEntry(0, false), true, false, Form::document, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotionSidebarNoteRow::Fields fields{c.entry};
        fields.loadIcons = c.loadIcons;
        NotionSidebarNoteRow::Hooks hooks;
        if (c.withAppIcon)
            hooks.appIcon = appIcon;
        NotionSidebarNoteRow row(fields, hooks);
        EXPECT_EQ(row.iconForm(), c.form);
        EXPECT_EQ(row.iconAddress().has_value(), c.downloads);
    }
    // Only the row that may load icons asked for its image.
    EXPECT_EQ(downloads->asked, QList<QUrl>{image.icon->image});
    NotionSidebarImageCache::installShared(nullptr);
}

TEST(NotesRow, TheChevronShowsAndTakesClicksOnlyWhileHovered)
{
    int toggles = 0;
    int actions = 0;
    NotionSidebarNoteRow::Hooks hooks;
    hooks.toggle = [&] { ++toggles; };
    hooks.action = [&] { ++actions; };
    NotionSidebarNoteRow row({noteEntry(QStringLiteral("Parent"), {}, true)}, hooks);
    row.resize(240, 25);
    const QPoint icon = row.iconSlotRect().center().toPoint();
    EXPECT_FALSE(row.showsChevron());
    QTest::mouseClick(&row, Qt::LeftButton, {}, icon);
    EXPECT_EQ(toggles, 0);
    EXPECT_EQ(actions, 0);
    hoverRow(row, true);
    EXPECT_TRUE(row.showsChevron());
    QTest::mouseClick(&row, Qt::LeftButton, {}, icon);
    EXPECT_EQ(toggles, 1);
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.titleRect().center().toPoint());
    EXPECT_EQ(actions, 1);
    hoverRow(row, false);
    EXPECT_FALSE(row.showsChevron());

    // Without children there is never a chevron.
    NotionSidebarNoteRow leaf({noteEntry(QStringLiteral("Leaf"))}, hooks);
    hoverRow(leaf, true);
    EXPECT_FALSE(leaf.showsChevron());
}

TEST(NotesRow, HighlightedShowsTheBackgroundButNotTheHoverControls)
{
    QWidget* close = new QWidget;
    NotionSidebarNoteRow::Fields fields{noteEntry(QStringLiteral("Parent"), {}, true)};
    fields.highlighted = true;
    NotionSidebarNoteRow::Hooks hooks;
    hooks.closeButton = close;
    NotionSidebarNoteRow row(fields, hooks);
    row.show();
    EXPECT_TRUE(row.showsBackground());
    EXPECT_FALSE(row.showsChevron());
    EXPECT_FALSE(close->isVisible());
    hoverRow(row, true);
    EXPECT_TRUE(close->isVisible());
}

TEST(NotesRow, OnlyAPreviewProviderRegistersTheFrameAndHoverIsReportedOnlyWithBothCallbacks)
{
    const NotionSidebarEntry entry = noteEntry(QStringLiteral("Previewed"));
    EXPECT_EQ(NotionSidebarNoteRow::previewKey(entry), QStringLiteral("notion:") + entry.id.toString(QUuid::WithoutBraces).toUpper());

    NotionSidebarNoteRow plain({entry}, {});
    EXPECT_FALSE(plain.hasFrameReader());

    QList<bool> reports;
    NotionSidebarNoteRow::Hooks hooks;
    hooks.preview = [] { return ConversationPreview{ConversationPreview::Note{}, {}, {}}; };
    NotionSidebarNoteRow previewOnly({entry}, hooks);
    EXPECT_TRUE(previewOnly.hasFrameReader());
    hoverRow(previewOnly, true);

    hooks.onPreviewHover = [&](const ConversationPreview&, bool hovering, const std::optional<QRectF>&) { reports << hovering; };
    NotionSidebarNoteRow reporting({entry}, hooks);
    hoverRow(reporting, true);
    hoverRow(reporting, false);
    EXPECT_EQ(reports, (QList<bool>{true, false}));
}

TEST(NotesRow, FieldsCompareWithoutTheHooks)
{
    NotionSidebarNoteRow::Fields a{noteEntry(QStringLiteral("Same"))};
    NotionSidebarNoteRow::Fields b = a;
    EXPECT_EQ(a, b);
    b.expanded = true;
    EXPECT_NE(a, b);
}

} // namespace
} // namespace quaymark

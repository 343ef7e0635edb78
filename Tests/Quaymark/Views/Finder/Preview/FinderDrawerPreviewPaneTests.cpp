#include "Views/Finder/Preview/FinderDrawerPreviewPane.hpp"
#include "Views/Finder/Preview/FinderDrawerThumbnailView.hpp"
#include "Services/Finder/FinderDrawerThumbnailService.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Views/Finder/Preview/FinderDrawerFileName.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewButton.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewLabels.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace quaymark {
namespace {

using Snapshot = FinderDrawerMetadataSnapshot;

FinderDrawerPreviewItem paneFile(const char* name, QStringList tags = {}, std::optional<qint64> size = 10)
{
    const QString path = QStringLiteral("/Volumes/Data/Projects/") + QString::fromUtf8(name);
    return {.id = path, .name = QString::fromUtf8(name), .url = QUrl::fromLocalFile(path), .isDirectory = false,
            .kind = QStringLiteral("Document"), .fileSize = size, .tagNames = std::move(tags)};
}

struct PaneCalls {
    QList<QList<QUrl>> copied;
    QList<QList<QUrl>> shared;
    QWidget* shareAnchor = nullptr;
    QList<std::pair<QString, QString>> renamed;
    QList<QStringList> tagMenus;
    QList<QUrl> openedFolders;
    int editorOpened = 0;
};

// Every file's picture is one dark cyan area.
class PaneCyanThumbnails final : public platform::Thumbnails {
public:
    std::optional<QImage> thumbnail(const QString&, QSize size) override
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        return image;
    }
};

class PreviewPaneTest : public ::testing::Test {
protected:
    std::unique_ptr<FinderDrawerPreviewPane> makePane(double fontSize = 13, bool canChangeDefault = true, bool canCreateFolder = true)
    {
        FinderDrawerPreviewPane::Inputs inputs;
        inputs.panelFontSize = fontSize;
        inputs.copyPaths = [this](const QList<QUrl>& urls) { calls.copied.append(urls); };
        inputs.shareItems = [this](const QList<QUrl>& urls, QWidget* anchor) {
            calls.shared.append(urls);
            calls.shareAnchor = anchor;
        };
        inputs.renameItem = [this](const FinderDrawerPreviewItem& item, const QString& name) { calls.renamed.append({item.name, name}); };
        inputs.showTagMenu = [this](const FinderDrawerPreviewItem&, const QStringList& tags) { calls.tagMenus.append(tags); };
        inputs.openFolder = [this](const QUrl& folder) { calls.openedFolders.append(folder); };
        inputs.canCreateFolderWithSelectedItems = [canCreateFolder](const FinderDrawerPreviewPane::Items& items) {
            return canCreateFolder && items.size() >= 2;
        };
        inputs.canChangeDefaultApp = [canChangeDefault](const QUrl&) { return canChangeDefault; };
        inputs.openDefaultAppEditor = [this](const FinderDrawerPreviewItem&, double, std::function<void(std::optional<QString>)> done) {
            ++calls.editorOpened;
            done(QStringLiteral("Picked Editor"));
        };
        inputs.thumbnails = {&thumbnails, nullptr, &scheduler, 1};
        FinderDrawerPreviewPaneState::Environment environment;
        environment.scheduler = &scheduler;
        environment.baseSnapshot = [canChangeDefault](const FinderDrawerPreviewItem& item) {
            Snapshot snapshot;
            snapshot.id = item.id;
            snapshot.url = item.url;
            snapshot.name = item.name;
            snapshot.tagNames = item.tagNames;
            snapshot.canChangeDefaultApp = canChangeDefault;
            snapshot.sections = {
                {QStringLiteral("basic"), QStringLiteral("Basic"),
                 {{QStringLiteral("kind"), QStringLiteral("Kind"), item.kind},
                  {QStringLiteral("default-app"), QStringLiteral("Default App"), QStringLiteral("Viewer")}}},
                {QStringLiteral("location"), QStringLiteral("Where"),
                 {{QStringLiteral("location"), QStringLiteral("Location"), QStringLiteral("ignored")},
                  {QStringLiteral("tags"), QStringLiteral("Tags"), QStringLiteral("Work")}}},
                {QStringLiteral("only-tags"), QStringLiteral("Labels"), {{QStringLiteral("tags"), QStringLiteral("Tags"), QStringLiteral("x")}}},
            };
            return snapshot;
        };
        auto pane = std::make_unique<FinderDrawerPreviewPane>(std::move(inputs), std::move(environment));
        pane->resize(310, 900);
        pane->show();
        return pane;
    }
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    template <typename T>
    static T* child(QWidget* pane, const char* name)
    {
        return pane->findChild<T*>(QString::fromUtf8(name));
    }

    ManualScheduler scheduler;
    FinderDrawerThumbnailService thumbnails{std::make_shared<PaneCyanThumbnails>()};
    PaneCalls calls;
};

TEST_F(PreviewPaneTest, NoSelectionIsBlank)
{
    auto pane = makePane();
    settle();
    EXPECT_EQ(child<QScrollArea>(pane.get(), "finderPreviewScroll"), nullptr);
    pane->setSelection(FinderDrawerSelection::single(paneFile("a.txt")));
    settle();
    EXPECT_NE(child<QScrollArea>(pane.get(), "finderPreviewScroll"), nullptr);
    pane->setSelection(FinderDrawerSelection::none());
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(child<QScrollArea>(pane.get(), "finderPreviewScroll"), nullptr);
}

TEST_F(PreviewPaneTest, FontsFollowThePanelFontSizeWithTheirFloors)
{
    struct Case {
        double panel;
        double title;
        double secondary;
    };
    for (const Case& c : QList<Case>{{6, 10, 9}, {14, 14, 13}, {12, 12, 11}, {8, 10, 9}}) {
        auto pane = makePane(c.panel);
        pane->setSelection(FinderDrawerSelection::multiple({paneFile("a"), paneFile("b")}));
        settle();
        auto* count = child<QLabel>(pane.get(), "finderPreviewCount");
        auto* summary = child<QLabel>(pane.get(), "finderPreviewSummary");
        auto* duplicate = child<FinderDrawerPreviewButton>(pane.get(), "finderPreviewDuplicate");
        ASSERT_TRUE(count && summary && duplicate);
        EXPECT_DOUBLE_EQ(count->font().pointSizeF(), QuaymarkFont::system(c.title).pointSizeF()) << c.panel;
        EXPECT_DOUBLE_EQ(summary->font().pointSizeF(), QuaymarkFont::system(c.secondary).pointSizeF()) << c.panel;
        EXPECT_DOUBLE_EQ(duplicate->font().pointSizeF(), QuaymarkFont::system(c.secondary).pointSizeF()) << c.panel;
    }
}

TEST_F(PreviewPaneTest, TheMultiplePreviewKeepsItsSizesAndOffersItsActions)
{
    auto pane = makePane();
    pane->resize(600, 900);
    const QList<FinderDrawerPreviewItem> items{paneFile("a", {}, 1000), paneFile("b", {}, 2000), paneFile("c", {}, 500), paneFile("d")};
    pane->setSelection(FinderDrawerSelection::multiple(items));
    settle();
    auto* stack = child<FinderDrawerMultiSelectionThumbnailStack>(pane.get(), "finderPreviewThumbnailStack");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->size(), QSize(296, 196));
    EXPECT_EQ(stack->thumbnailSize(), QSizeF(232, 146));
    EXPECT_EQ(stack->visibleCardCount(), 3) << "three cards at most";
    auto* column = child<QWidget>(pane.get(), "finderPreviewMultipleColumn");
    ASSERT_NE(column, nullptr);
    EXPECT_LE(column->width(), 330) << "never wider than 330 however wide the pane";
    EXPECT_EQ(child<QLabel>(pane.get(), "finderPreviewCount")->text(), QStringLiteral("4 items selected"));
    EXPECT_EQ(static_cast<FinderDrawerPreviewValueLabel*>(child<QLabel>(pane.get(), "finderPreviewSummary"))->fullText(),
              QStringLiteral("4 files — 3.5 kB"));
    EXPECT_NE(child<QWidget>(pane.get(), "finderPreviewNewFolderWithSelection"), nullptr);

    auto* share = child<FinderDrawerPreviewButton>(pane.get(), "finderPreviewShare");
    ASSERT_NE(share, nullptr);
    share->click();
    ASSERT_EQ(calls.shared.size(), 1);
    EXPECT_EQ(calls.shared[0].size(), 4);
    EXPECT_EQ(calls.shareAnchor, share) << "the sharing menu opens at the Share button";

    auto* trash = child<FinderDrawerPreviewButton>(pane.get(), "finderPreviewTrash");
    auto* duplicate = child<FinderDrawerPreviewButton>(pane.get(), "finderPreviewDuplicate");
    ASSERT_TRUE(trash && duplicate);
    const QColor resting = trash->labelColor();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(trash, &enter);
    QCoreApplication::sendEvent(duplicate, &enter);
    EXPECT_EQ(trash->labelColor(), QColor(255, 59, 48)) << "a destructive button turns red under the pointer";
    EXPECT_NE(resting, trash->labelColor());
    EXPECT_NE(duplicate->labelColor(), QColor(255, 59, 48));
}

TEST_F(PreviewPaneTest, NoNewFolderButtonWhereTheFolderIsNotWritable)
{
    auto pane = makePane(13, true, false);
    pane->setSelection(FinderDrawerSelection::multiple({paneFile("a"), paneFile("b")}));
    settle();
    EXPECT_EQ(child<QWidget>(pane.get(), "finderPreviewNewFolderWithSelection"), nullptr);
    for (const char* name : {"finderPreviewDuplicate", "finderPreviewMoveTo", "finderPreviewShare", "finderPreviewTrash"})
        EXPECT_NE(child<QWidget>(pane.get(), name), nullptr) << name;
}

TEST_F(PreviewPaneTest, AnActionButtonGivesWayToItsTitleThenItsIcon)
{
    FinderDrawerPreviewButton button(FinderDrawerPreviewButton::Kind::action, QStringLiteral("Duplicate"), QStringLiteral("doc.on.doc"), 12);
    button.resize(button.sizeHint());
    EXPECT_EQ(button.shown(), FinderDrawerPreviewButton::Shown::titleAndIcon);
    button.resize(button.sizeHint().width() - 10, button.height());
    EXPECT_EQ(button.shown(), FinderDrawerPreviewButton::Shown::title);
    button.resize(button.minimumSizeHint().width(), button.height());
    EXPECT_EQ(button.shown(), FinderDrawerPreviewButton::Shown::icon);
}

TEST_F(PreviewPaneTest, MetadataSectionsDrawTheirSpecialRows)
{
    auto pane = makePane();
    pane->setSelection(FinderDrawerSelection::single(paneFile("plan.txt", {QStringLiteral("Work\n4"), QStringLiteral("  ")})));
    settle();
    QStringList titles;
    for (QLabel* title : pane->findChildren<QLabel*>(QStringLiteral("finderPreviewSectionTitle")))
        titles.append(title->text());
    EXPECT_EQ(titles, (QStringList{"Basic Information", "Where", "Labels"})) << "a section of only tags keeps its heading";
    QStringList rows;
    for (QWidget* row : pane->findChildren<QWidget*>(QStringLiteral("finderPreviewRow")))
        rows.append(row->property("rowID").toString());
    EXPECT_EQ(rows, (QStringList{"kind", "default-app", "location"})) << "the tags row is left out";
    for (QLabel* label : pane->findChildren<QLabel*>(QStringLiteral("finderPreviewRowLabel")))
        EXPECT_EQ(label->width(), 82);

    // The path: "/" first without a chevron, a chevron before every later folder.
    QStringList folders;
    for (QPushButton* folder : pane->findChildren<QPushButton*>(QStringLiteral("finderPreviewPathFolder")))
        folders.append(folder->toolTip());
    EXPECT_EQ(folders, (QStringList{"/", "/Volumes", "/Volumes/Data", "/Volumes/Data/Projects"}));
    EXPECT_EQ(pane->findChildren<QLabel*>(QStringLiteral("finderPreviewPathChevron")).size(), 3);
    pane->findChildren<QPushButton*>(QStringLiteral("finderPreviewPathFolder")).at(2)->click();
    EXPECT_EQ(calls.openedFolders, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/Volumes/Data"))});

    // One chip for the one real tag; any chip opens the menu with all cleaned tags.
    const QList<FinderDrawerPreviewChip*> chips = pane->findChildren<FinderDrawerPreviewChip*>();
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips[0]->text(), QStringLiteral("Work"));
    chips[0]->click();
    EXPECT_EQ(calls.tagMenus, QList<QStringList>{QStringList{"Work"}});

    // Copy: the path goes out and the mark shows for 1.2 s.
    auto* copy = child<FinderDrawerPreviewButton>(pane.get(), "finderPreviewCopyPath");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->symbol(), QStringLiteral("copy"));
    copy->click();
    settle();
    EXPECT_EQ(calls.copied.size(), 1);
    copy = child<FinderDrawerPreviewButton>(pane.get(), "finderPreviewCopyPath");
    EXPECT_EQ(copy->symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Copied"));
    scheduler.advance(std::chrono::milliseconds(1200));
    settle();
    EXPECT_EQ(child<FinderDrawerPreviewButton>(pane.get(), "finderPreviewCopyPath")->symbol(), QStringLiteral("copy"));
}

TEST_F(PreviewPaneTest, TheDefaultAppRowOffersTheEditorOnlyWhereItMayChange)
{
    for (const bool canChange : {true, false}) {
        calls = {};
        auto pane = makePane(13, canChange);
        pane->setSelection(FinderDrawerSelection::single(paneFile("a.md")));
        settle();
        auto* edit = child<FinderDrawerPreviewButton>(pane.get(), "finderPreviewChangeDefaultApp");
        EXPECT_EQ(edit != nullptr, canChange);
        if (!edit)
            continue;
        edit->click();
        settle();
        EXPECT_EQ(calls.editorOpened, 1);
        QStringList values;
        for (auto* value : pane->findChildren<FinderDrawerPreviewValueLabel*>(QStringLiteral("finderPreviewRowValue")))
            values.append(value->fullText());
        EXPECT_TRUE(values.contains(QStringLiteral("Picked Editor"))) << values.join(", ").toStdString();
    }
}

TEST_F(PreviewPaneTest, TheOpenWithMenuListsAppsThenOtherThenTheDefaultEditor)
{
    auto pane = makePane();
    const FinderDrawerPreviewItem item = paneFile("a.md");
    const auto texts = [](QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions())
            list.append(action->isSeparator() ? QStringLiteral("---") : action->text() + (action->isEnabled() ? "" : " (off)"));
        return list;
    };
    std::unique_ptr<QMenu> one(pane->makeOpenWithMenu(
        item, {{QStringLiteral("Fixture Editor"), QUrl::fromLocalFile(QStringLiteral("/apps/editor.desktop"))}}, nullptr));
    EXPECT_EQ(texts(one.get()), (QStringList{"Fixture Editor", "Other…", "---", "Change Default App"}));
    std::unique_ptr<QMenu> none(pane->makeOpenWithMenu(item, {}, nullptr));
    EXPECT_EQ(texts(none.get()), (QStringList{"No Applications Available (off)", "Other…", "---", "Change Default App"}));
    auto fixed = makePane(13, false);
    std::unique_ptr<QMenu> fixedMenu(fixed->makeOpenWithMenu(item, {}, nullptr));
    EXPECT_EQ(texts(fixedMenu.get()), (QStringList{"No Applications Available (off)", "Other…"}));
}

TEST_F(PreviewPaneTest, AClickOnTheNameRenamesInPlace)
{
    auto pane = makePane();
    const FinderDrawerPreviewItem item = paneFile("report.final.pdf");
    pane->setSelection(FinderDrawerSelection::single(item));
    settle();
    auto* name = child<FinderDrawerFileName>(pane.get(), "finderPreviewName");
    ASSERT_NE(name, nullptr);
    QTest::mouseClick(name, Qt::LeftButton);
    settle();
    QLineEdit* field = pane->renameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("report.final.pdf"));
    scheduler.advance(std::chrono::milliseconds(60));
    settle();
    field = pane->renameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->selectedText(), QStringLiteral("report.final")) << "the stem is selected";
    field->setText(QStringLiteral("  summary.pdf "));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_EQ(calls.renamed.size(), 1) << "Return and the end of editing rename once";
    EXPECT_EQ(calls.renamed[0], (std::pair<QString, QString>{"report.final.pdf", "summary.pdf"}));

    // Escape leaves without renaming.
    QTest::mouseClick(child<FinderDrawerFileName>(pane.get(), "finderPreviewName"), Qt::LeftButton);
    settle();
    ASSERT_NE(pane->renameField(), nullptr);
    pane->renameField()->setText(QStringLiteral("other.pdf"));
    QTest::keyClick(pane->renameField(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(pane->renameField(), nullptr);
    EXPECT_EQ(calls.renamed.size(), 1);
}

TEST_F(PreviewPaneTest, ARedrawKeepsThePictureAndAnotherFileGetsItsOwn)
{
    auto pane = makePane();
    pane->setSelection(FinderDrawerSelection::single(paneFile("photo.png")));
    settle();
    auto* picture = child<FinderDrawerThumbnailView>(pane.get(), "finderPreviewPicture");
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->image().isNull(); }, 30000));
    EXPECT_EQ(picture->image().pixelColor(0, 0), QColor(Qt::darkCyan));
    // Something else the pane shows changes: drawn again, the same picture stays on show.
    pane->state().markCopied(QStringLiteral("/elsewhere"));
    settle();
    EXPECT_EQ(child<FinderDrawerThumbnailView>(pane.get(), "finderPreviewPicture"), picture);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_FALSE(picture->image().isNull()) << "no blank moment while the file's facts are read again";

    pane->setSelection(FinderDrawerSelection::single(paneFile("other.png")));
    settle();
    auto* other = child<FinderDrawerThumbnailView>(pane.get(), "finderPreviewPicture");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->url(), paneFile("other.png").url);
    EXPECT_EQ(pane->findChildren<FinderDrawerThumbnailView*>(QStringLiteral("finderPreviewPicture")).size(), 1)
        << "the previous file's picture went";
}

TEST_F(PreviewPaneTest, WhatIsTypedSurvivesARedrawWhileRenaming)
{
    auto pane = makePane();
    const FinderDrawerPreviewItem item = paneFile("notes.txt");
    pane->setSelection(FinderDrawerSelection::single(item));
    settle();
    QTest::mouseClick(child<FinderDrawerFileName>(pane.get(), "finderPreviewName"), Qt::LeftButton);
    settle();
    ASSERT_NE(pane->renameField(), nullptr);
    pane->renameField()->selectAll();
    QTest::keyClicks(pane->renameField(), QStringLiteral("draft.txt"));
    // Something else the pane shows changes meanwhile: the pane is drawn again.
    pane->state().markCopied(QStringLiteral("/elsewhere"));
    settle();
    ASSERT_NE(pane->renameField(), nullptr) << "still renaming";
    EXPECT_EQ(pane->renameField()->text(), QStringLiteral("draft.txt"));
    EXPECT_TRUE(calls.renamed.isEmpty()) << "a redraw is no commit";
}

} // namespace
} // namespace quaymark

// The Finder drawer's inspector as start-up wires it on the demo desktop, over a temporary home and
// XDG folders: with the preview on, a click on a file fills the pane (base facts at once, the full
// snapshot after the pause), Open With lists the temporary desktop entries, and the pane's Change
// Default App writes the user's mimeapps.list and shows the new default in its row. The drawer's
// clicks go through XTest on a real X server (FinderDrawerPreviewOnX11 under Xvfb).
#include "Quaymark/App/Finder/FinderDrawerOnX11Fixture.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorState.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorView.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppWindowService.hpp"
#include "Views/Finder/Preview/FinderDrawerFileName.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewButton.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewLabels.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewPane.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

class FinderDrawerPreviewOnX11 : public FinderDrawerOnX11Fixture {
protected:
    void prepareHome() override
    {
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Projects")));
        QFile plan(home.filePath(QStringLiteral("Projects/plan.md")));
        ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
        plan.write("# Plan\n\nFirst steps.\n");
        const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        ASSERT_TRUE(QDir().mkpath(applications));
        for (const char* name : {"MarkdownEditor", "MarkdownViewer"}) {
            QFile entry(applications + QStringLiteral("/org.example.%1.desktop").arg(QString::fromUtf8(name)));
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write(QByteArray("[Desktop Entry]\nType=Application\nName=Fixture ") + name + "\nExec=true %f\nMimeType=text/markdown;\n");
        }
        QFile list(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\ntext/markdown=org.example.MarkdownViewer.desktop\n");
    }

    QStringList rowValues(FinderDrawerPreviewPane* pane) const
    {
        QStringList values;
        for (auto* value : pane->findChildren<FinderDrawerPreviewValueLabel*>(QStringLiteral("finderPreviewRowValue")))
            values.append(value->fullText());
        return values;
    }
};

TEST_F(FinderDrawerPreviewOnX11, AClickOnAFileFillsThePaneAndItsChangeDefaultWritesTheUsersList)
{
    FinderDrawerController& finder = drawers->finder();
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr) << "the click on the unfold button unfolded the drawer";
    FinderDrawerPreviewPane* pane = view->previewPane();
    ASSERT_NE(pane, nullptr) << "start-up gives the drawer its inspector";
    const QString homeName = QFileInfo(home.path()).fileName();
    FinderDrawerTableView* column = view->entryList(homeName);
    ASSERT_NE(column, nullptr);
    const int projects = int(view->entryNames(homeName).indexOf(QStringLiteral("Projects")));
    ASSERT_GE(projects, 0);
    ASSERT_TRUE(click(column->viewport(), column->visualRowRect(projects).center()));
    ASSERT_TRUE(stepUntil(
        [&] { return view->focusedTitle() == QStringLiteral("Projects") && view->entryNames().contains("plan.md"); }));
    ASSERT_TRUE(view->previewToggle()->isVisible());
    EXPECT_FALSE(pane->isVisible()) << "the preview is off at first";
    ASSERT_TRUE(click(view->previewToggle()));
    ASSERT_TRUE(stepUntil([&] { return pane->isVisible(); })) << "the toggle's click showed the pane";

    FinderDrawerTableView* list = view->entryList();
    ASSERT_NE(list, nullptr);
    const int plan = int(view->entryNames().indexOf(QStringLiteral("plan.md")));
    ASSERT_GE(plan, 0);
    // The program's clock held while the hand clicks: the pane's pause must not pass unseen.
    stepTime = std::chrono::milliseconds(0);
    ASSERT_TRUE(click(list->viewport(), list->visualRowRect(plan).center()));
    FinderDrawerFileName* name = nullptr;
    ASSERT_TRUE(
        stepUntil([&] { return (name = pane->findChild<FinderDrawerFileName*>(QStringLiteral("finderPreviewName"))); }))
        << "a click on the file fills the pane";
    EXPECT_EQ(name->text(), QStringLiteral("plan.md"));
    ASSERT_TRUE(pane->state().snapshot.has_value());
    EXPECT_TRUE(pane->state().snapshot->isPartial) << "the base facts at once";
    EXPECT_TRUE(pane->state().requestedSnapshots.isEmpty());
    stepTime = std::chrono::milliseconds(20);
    scheduler.advance(std::chrono::milliseconds(80));
    ASSERT_TRUE(waitUntil([&] { return pane->state().snapshot && !pane->state().snapshot->isPartial; }, 30000))
        << "the full snapshot after the pause";
    settle();
    EXPECT_TRUE(rowValues(pane).contains(QStringLiteral("Fixture MarkdownViewer"))) << rowValues(pane).join(", ").toStdString();

    // Open With lists the user's entries.
    QMenu* shown = nullptr;
    QObject::connect(pane, &FinderDrawerPreviewPane::openWithMenuShown, pane, [&](QMenu* menu) { shown = menu; });
    auto* openWith = pane->findChild<FinderDrawerPreviewButton*>(QStringLiteral("finderPreviewOpenWith"));
    ASSERT_NE(openWith, nullptr);
    ASSERT_TRUE(click(openWith));
    ASSERT_TRUE(stepUntil([&] { return shown != nullptr && shown->isVisible(); }))
        << "the button's click opened the menu";
    QStringList entries;
    QAction* changeDefault = nullptr;
    for (QAction* action : shown->actions()) {
        entries.append(action->text());
        if (action->text() == QStringLiteral("Change Default App"))
            changeDefault = action;
    }
    EXPECT_TRUE(entries.contains(QStringLiteral("Fixture MarkdownEditor"))) << entries.join(", ").toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("Fixture MarkdownViewer"))) << entries.join(", ").toStdString();
    ASSERT_NE(changeDefault, nullptr);
    ASSERT_TRUE(choose(shown, QStringLiteral("Change Default App")));

    // The editor opens in its own window for the file's type; the pick clicked there is applied
    // to the user's list.
    FinderDrawerDefaultAppWindowService* service = FinderDrawerDefaultAppWindowService::shared();
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(stepUntil([&] { return service->editorView() != nullptr; })) << "the entry's click opened the editor";
    EXPECT_EQ(finder.externalWindowPresentationCount, 1) << "opened for a file it holds the drawer open";
    FinderDrawerDefaultAppEditorView* editor = service->editorView();
    FinderDrawerDefaultAppEditorState* state = editor->state();
    ASSERT_TRUE(waitUntil([&] { return !state->isLoadingApps && state->selectedTypeID.has_value(); }, 30000));
    QPushButton* row = nullptr;
    for (QPushButton* candidate : editor->appRows())
        if (candidate->accessibleName() == QStringLiteral("Fixture MarkdownEditor"))
            row = candidate;
    ASSERT_NE(row, nullptr) << "the editor lists the user's application for the file's type";
    ASSERT_TRUE(click(row));
    ASSERT_TRUE(stepUntil([&] { return editor->applyButton()->isVisible(); })) << "the row's click offers to apply";
    ASSERT_TRUE(click(editor->applyButton()));
    ASSERT_TRUE(waitUntil([&] { return !state->isSaving; }, 30000));
    QFile list2(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(list2.open(QIODevice::ReadOnly));
    const QByteArray text = list2.readAll();
    EXPECT_TRUE(text.contains("text/markdown=org.example.MarkdownEditor.desktop")) << text.constData();
    ASSERT_TRUE(waitUntil([&] { return rowValues(pane).contains(QStringLiteral("Fixture MarkdownEditor")); }, 30000))
        << "the pane's Default App row shows the new default: " << rowValues(pane).join(", ").toStdString();
    const QPointer<QWidget> editorWindow(editor->window());
    ASSERT_TRUE(click(editor->closeButton()));
    EXPECT_TRUE(stepUntil([&] { return !editorWindow || !editorWindow->isVisible(); }))
        << "the close button's click closed the editor";
}

} // namespace
} // namespace quaymark

// The default-app editor as start-up wires it on the demo desktop, over a temporary home: the
// Finder drawer's "Default Apps…" opens it, a pick for Markdown files is applied to the user's own
// mimeapps.list in place of the viewer there, and only an editor opened for a file counts as a window over the drawer.
#include "Quaymark/App/Finder/FinderDrawerStartupFixture.hpp"

#include "Services/Finder/FinderDrawerMetadataService.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorState.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorView.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppWindowService.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include <QCoroTask>

#include <gtest/gtest.h>


namespace quaymark {
namespace {

bool eventuallyHolds(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(30000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class DefaultAppEditorStartupTest : public FinderDrawerStartupFixture {
protected:
    void prepareHome() override
    {
        // An editor of Markdown files among the user's own applications.
        const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        ASSERT_TRUE(QDir().mkpath(applications));
        for (const char* name : {"MarkdownEditor", "MarkdownViewer"}) {
            QFile entry(applications + QStringLiteral("/org.example.%1.desktop").arg(QString::fromUtf8(name)));
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write(QByteArray("[Desktop Entry]\nType=Application\nName=Fixture ") + name +
                        "\nExec=true %f\nMimeType=text/markdown;\n");
        }
        // The viewer opens Markdown files now.
        QFile list(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\ntext/markdown=org.example.MarkdownViewer.desktop\n");
        QFile notes(home.filePath(QStringLiteral("a.md")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("# Notes\n");
    }
    // The application the inspector names for the file, as the drawer's metadata gives it.
    std::optional<QString> inspectedDefaultApp(const QString& name)
    {
        const auto snapshot = QCoro::waitFor(drawers->finderMetadata().snapshot(QUrl::fromLocalFile(home.filePath(name))));
        EXPECT_TRUE(snapshot.has_value());
        return snapshot ? snapshot->defaultApplicationName : std::nullopt;
    }
};

TEST_F(DefaultAppEditorStartupTest, TheDrawersDefaultAppsSavesAPickToTheUsersMimeappsList)
{
    FinderDrawerController& finder = drawers->finder();
    scheduler.advance(std::chrono::seconds(4));
    settle();
    EXPECT_EQ(inspectedDefaultApp(QStringLiteral("a.md")), QStringLiteral("Fixture MarkdownViewer"));
    ASSERT_NO_FATAL_FAILURE(showFiles());
    ASSERT_TRUE(finder.isVisible());
    ASSERT_NE(finder.contentHost(), nullptr);
    auto* folderView = finder.contentHost()->findChild<FinderDrawerViewWidget*>();
    ASSERT_NE(folderView, nullptr);
    auto* openButton = folderView->findChild<QPushButton*>(QStringLiteral("finderDrawerDefaultApps"));
    ASSERT_NE(openButton, nullptr);
    EXPECT_FALSE(openButton->isHidden());
    openButton->click();

    FinderDrawerDefaultAppWindowService* service = FinderDrawerDefaultAppWindowService::shared();
    ASSERT_NE(service, nullptr);
    ASSERT_NE(service->window(), nullptr);
    EXPECT_TRUE(service->window()->isVisible());
    EXPECT_EQ(service->window()->size(), QSize(580, 680));
    EXPECT_EQ(finder.externalWindowPresentationCount, 0) << "opened without a file";

    FinderDrawerDefaultAppEditorView* editor = service->editorView();
    ASSERT_NE(editor, nullptr);
    FinderDrawerDefaultAppEditorState* state = editor->state();
    QPushButton* markdown = editor->categoryButton(QStringLiteral("markdown"));
    ASSERT_NE(markdown, nullptr);
    markdown->click();
    ASSERT_TRUE(eventuallyHolds([&] { return state->selectedTypeID == QStringLiteral("markdown") && !state->isLoadingApps; }));
    QPushButton* row = nullptr;
    for (QPushButton* candidate : editor->appRows()) {
        if (candidate->accessibleName() == QStringLiteral("Fixture MarkdownEditor"))
            row = candidate;
    }
    ASSERT_NE(row, nullptr) << "the user's application is offered";
    row->click();
    ASSERT_TRUE(state->hasPendingChanges());
    ASSERT_FALSE(editor->applyButton()->isHidden());
    editor->applyButton()->click();
    ASSERT_TRUE(eventuallyHolds([&] { return !state->isSaving && !state->isLoadingApps; }));
    EXPECT_FALSE(state->errorText.has_value()) << qPrintable(state->errorText.value_or(QString()));

    QFile list(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QByteArray text = list.readAll();
    EXPECT_TRUE(text.contains("text/markdown=org.example.MarkdownEditor.desktop")) << text.constData();
    EXPECT_TRUE(editor->applyButton()->isHidden()) << "the pick is the default now";
    EXPECT_EQ(inspectedDefaultApp(QStringLiteral("a.md")), QStringLiteral("Fixture MarkdownEditor"))
        << "the inspector keeps no old name for a file it read before";

    // Opened for a file it holds the drawer open, once; the close control lets go.
    service->openEditor(FinderDrawerPreviewItem{.name = QStringLiteral("a.md"), .url = QUrl::fromLocalFile(home.filePath(QStringLiteral("a.md")))}, 13, {});
    EXPECT_EQ(finder.externalWindowPresentationCount, 1);
    service->editorView()->closeButton()->click();
    EXPECT_EQ(finder.externalWindowPresentationCount, 0);
    EXPECT_EQ(service->window(), nullptr);
}

} // namespace
} // namespace quaymark

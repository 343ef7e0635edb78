// The Finder drawer's widgets with an inspector installed: in the focused folder with the preview
// on, a click on a file fills it, a Ctrl-click adds to it, and out of the focused folder it is empty.
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewPane.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

FinderDrawerFolder previewWidgetFolder(const QString& path, const QStringList& names)
{
    FinderDrawerFolder folder;
    folder.id = path;
    folder.url = QUrl::fromLocalFile(path);
    folder.name = folder.url.fileName();
    for (const QString& name : names) {
        FinderDrawerFileItem item;
        item.id = path + u'/' + name;
        item.url = QUrl::fromLocalFile(item.id);
        item.name = name;
        folder.items.append(item);
    }
    return folder;
}

// A click on the focused list's row of the entry, as the user makes it.
void clickEntry(FinderDrawerViewWidget& widget, const QString& name, Qt::KeyboardModifiers modifiers = {})
{
    FinderDrawerTableView* list = widget.entryList();
    ASSERT_NE(list, nullptr);
    const int row = int(widget.entryNames().indexOf(name));
    ASSERT_GE(row, 0) << name.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRowRect(row).center());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(FinderDrawerViewWidgetPreview, TheFocusedFoldersSelectionFillsTheInspector)
{
    QTemporaryDir dir;
    QuaymarkConfigurationStore store(dir.filePath(QStringLiteral("configuration.json")));
    ManualScheduler scheduler;
    NotificationCenter notifications;
    // Selected rows record their folder as a recent location: in this test's own store.
    QuaymarkRuntimeStore runtime(dir.filePath(QStringLiteral("runtime.json")));
    auto* state = new FinderDrawerView(&store, &scheduler);
    state->recentAccessStore = &runtime;
    state->foldersAreTiled = true;
    state->showsPreview = true;
    state->setFolders({previewWidgetFolder("/w/alpha", {"a.txt", "b.txt"})});
    FinderDrawerViewWidget widget(state, nullptr, &notifications);
    state->setParent(&widget);
    FinderDrawerPreviewPaneState::Environment environment;
    environment.scheduler = &scheduler;
    auto* pane = new FinderDrawerPreviewPane({}, std::move(environment));
    widget.setPreviewPane(pane);
    widget.resize(640, 600);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    state->focusedRootFolderID = QStringLiteral("/w/alpha");
    Q_EMIT state->changed();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(widget.previewToggle()->isVisible());
    EXPECT_TRUE(widget.previewToggle()->isChecked());
    ASSERT_TRUE(pane->isVisible());
    EXPECT_TRUE(pane->state().selection().isNone());

    ASSERT_NO_FATAL_FAILURE(clickEntry(widget, QStringLiteral("a.txt")));
    const FinderDrawerPreviewItem* one = pane->state().selection().singleItem();
    ASSERT_NE(one, nullptr) << "a click fills the inspector";
    EXPECT_EQ(one->name, QStringLiteral("a.txt"));
    ASSERT_NO_FATAL_FAILURE(clickEntry(widget, QStringLiteral("b.txt"), Qt::ControlModifier));
    const QList<FinderDrawerPreviewItem>* several = pane->state().selection().multipleItems();
    ASSERT_NE(several, nullptr) << "a Ctrl-click adds to the selection";
    EXPECT_EQ(several->size(), 2);

    // Back to the columns the inspector shows nothing.
    state->exitFocusedMode();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane->state().selection().isNone());

    // In the folder again, the toggle takes the inspector away.
    state->focusedRootFolderID = QStringLiteral("/w/alpha");
    Q_EMIT state->changed();
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(clickEntry(widget, QStringLiteral("a.txt")));
    ASSERT_NE(pane->state().selection().singleItem(), nullptr);
    QTest::mouseClick(widget.previewToggle(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->showsPreview.value());
    EXPECT_FALSE(pane->isVisible());
    EXPECT_TRUE(pane->state().selection().isNone());
}

} // namespace
} // namespace quaymark

// The drawer's file lists over a state of their own: one list per place kept across rebuilds, the
// list density from the configuration, and the selection handed to the drawer at mouse-up.
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Views/Finder/FileList/FinderDrawerFileListHost.hpp"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

FinderDrawerFolder hostFolder(const QString& path, const QStringList& names)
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

TEST(FinderDrawerFileListHost, KeepsOneListPerPlaceTakesTheDensityAndReportsTheSelection)
{
    QTemporaryDir dir;
    QuaymarkConfigurationStore store(dir.filePath(QStringLiteral("configuration.json")));
    QuaymarkSetting<RunningChildListDensity>(FinderDrawerFileListHost::densityKey, RunningChildListDensity::comfortable, &store)
        .setValue(RunningChildListDensity::spacious);
    ManualScheduler scheduler;
    FinderDrawerView state(&store, &scheduler);
    // The selection records a recent location: in this test's own store.
    QuaymarkRuntimeStore runtime(dir.filePath(QStringLiteral("runtime.json")));
    state.recentAccessStore = &runtime;
    const FinderDrawerFolder alpha = hostFolder(QStringLiteral("/h/alpha"), {"a.txt", "b.txt"});
    state.setFolders({alpha});
    FinderDrawerFileListHost host(state, &store);
    QWidget column;
    column.resize(200, 300);
    FinderDrawerTableView* table = host.list(alpha, alpha, &column);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->itemSpacing(), 8) << "spacious";
    ASSERT_EQ(table->rows().size(), 2);
    table->resize(200, 300);

    int changes = 0;
    QObject::connect(&state, &FinderDrawerView::changed, [&] { ++changes; });
    const QPoint onB(150, table->visualRowRect(1).center().y());
    QMouseEvent press(QEvent::MouseButtonPress, onB, table->viewport()->mapToGlobal(onB), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(table->viewport(), &press);
    EXPECT_EQ(state.selectedItemIDs, QSet<QString>({"/h/alpha/b.txt"})) << "the binding at once";
    EXPECT_EQ(changes, 0) << "no redraw of the drawer while the button is down";
    QMouseEvent release(QEvent::MouseButtonRelease, onB, table->viewport()->mapToGlobal(onB), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(table->viewport(), &release);
    EXPECT_EQ(changes, 2) << "the selection, then the click that focuses the column";
    EXPECT_EQ(state.focusedRootFolderID, alpha.id);
    EXPECT_EQ(state.selection, QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/h/alpha/b.txt"))}));

    // A rebuild takes the same list again: no reload, the selection kept.
    host.detachAll();
    FinderDrawerTableView* again = host.list(alpha, alpha, &column);
    host.pruneUnused();
    EXPECT_EQ(again, table);
    EXPECT_EQ(host.coordinator(alpha.id)->reloadCount(), 1);
    EXPECT_EQ(again->selectedRows(), (FinderDrawerRowSet{1}));
}

} // namespace
} // namespace quaymark

// The Finder drawer's widgets over a state of their own: the column the pointer is over lifts
// its dimming, also once the columns are rebuilt under the pointer.
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QGraphicsOpacityEffect>
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"

#include <QListWidget>
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <QCursor>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quaymark {
namespace {

FinderDrawerFolder widgetFolder(const QString& path, const QStringList& names)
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

double widgetListOpacity(QWidget* list)
{
    auto* effect = list ? qobject_cast<QGraphicsOpacityEffect*>(list->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : -1;
}

TEST(FinderDrawerViewWidget, TheColumnUnderThePointerLiftsItsDimmingAndSurvivesARebuild)
{
    QTemporaryDir dir;
    QuaymarkConfigurationStore store(dir.filePath(QStringLiteral("configuration.json")));
    ManualScheduler scheduler;
    NotificationCenter notifications;
    QuaymarkRuntimeStore runtime(dir.filePath(QStringLiteral("runtime.json")));
    auto* state = new FinderDrawerView(&store, &scheduler);
    state->recentAccessStore = &runtime;
    state->foldersAreTiled = true;
    state->setFolders({widgetFolder("/w/alpha", {"a.txt"}), widgetFolder("/w/beta", {"b.txt"})});
    FinderDrawerViewWidget widget(state, nullptr, &notifications);
    state->setParent(&widget);
    widget.resize(584, 600);
    // The pointer starts away from the columns, wherever earlier tests left it.
    QCursor::setPos(-1000, -1000);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
    ASSERT_EQ(widget.columnTitles(), QStringList({"alpha", "beta"}));
    FinderDrawerTableView* alpha = widget.entryList(QStringLiteral("alpha"));
    FinderDrawerTableView* beta = widget.entryList(QStringLiteral("beta"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(widgetListOpacity(alpha), FinderDrawerView::kDimmedFileListOpacity) << "no selection: dimmed";

    QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
    QCoreApplication::sendEvent(alpha->parentWidget(), &enter);
    EXPECT_EQ(state->hoveredColumnID, QStringLiteral("/w/alpha"));
    EXPECT_EQ(widgetListOpacity(alpha), 1.0);
    EXPECT_EQ(widgetListOpacity(beta), FinderDrawerView::kDimmedFileListOpacity);

    // The pointer rests on the column while its row is rebuilt.
    QTest::mouseMove(alpha->viewport(), QPoint(10, 10));
    Q_EMIT state->changed();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    FinderDrawerTableView* rebuilt = widget.entryList(QStringLiteral("alpha"));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(widgetListOpacity(rebuilt), 1.0) << "the hover stays with the column";
    EXPECT_EQ(widgetListOpacity(widget.entryList(QStringLiteral("beta"))), FinderDrawerView::kDimmedFileListOpacity);
}

// With no folder to show, the drawer says so in its own words on each desktop.
TEST(FinderDrawerViewWidget, WithoutFoldersTheDrawerShowsTheEmptyText)
{
    struct Case {
        bool ownDesktop;
        QString text;
    };
    const Case cases[] = {{false, QStringLiteral("No Finder Folders to Show")}, {true, QStringLiteral("No Folders to Show")}};
    for (const Case& c : cases) {
        QuaymarkDesktopWords::setOwnDesktop(c.ownDesktop);
        QTemporaryDir dir;
        QuaymarkConfigurationStore store(dir.filePath(QStringLiteral("configuration.json")));
        ManualScheduler scheduler;
        NotificationCenter notifications;
        QuaymarkRuntimeStore runtime(dir.filePath(QStringLiteral("runtime.json")));
        auto* state = new FinderDrawerView(&store, &scheduler);
        state->recentAccessStore = &runtime;
        state->foldersAreTiled = true;
        state->isLoading = false;
        state->setFolders({});
        FinderDrawerViewWidget widget(state, nullptr, &notifications);
        state->setParent(&widget);
        widget.resize(584, 600);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        Q_EMIT state->changed();
        QCoreApplication::processEvents();
        auto* empty = widget.findChild<QLabel*>(QStringLiteral("finderDrawerEmpty"));
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(empty->isVisible()) << c.ownDesktop;
        EXPECT_EQ(empty->text(), c.text);
    }
    QuaymarkDesktopWords::setOwnDesktop(false);
}

} // namespace
} // namespace quaymark

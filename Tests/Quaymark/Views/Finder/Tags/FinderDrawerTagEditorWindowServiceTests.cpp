#include "Views/Finder/Tags/FinderDrawerTagEditorWindowService.hpp"

#include "Support/QuaymarkScreens.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quaymark {
namespace tag_editor_window_tests {

class FinderDrawerTagEditorWindowServiceTest : public ::testing::Test {
protected:
    FinderDrawerTagEditorWindowService::Environment environment()
    {
        FinderDrawerTagEditorWindowService::Environment environment;
        environment.setExternalWindowPresentationActive = [this](bool active) {
            calls.append(active);
            count += active ? 1 : -1;
        };
        environment.screen = [this] { return screen; };
        return environment;
    }
    QList<FinderDrawerTagColorChoice> colors{{"Red", 6}, {"Blue", 4}};
    std::optional<QuaymarkDisplay> screen;
    QList<bool> calls;
    int count = 0;
};

TEST_F(FinderDrawerTagEditorWindowServiceTest, OneWindowIsReusedAndCountedOnce)
{
    screen = QuaymarkDisplay{1, "wide", QRectF(0, 0, 2000, 1200), QRectF(0, 100, 2000, 1000)};
    FinderDrawerTagEditorWindowService service(environment());
    service.openCreate(colors, 4, [](const QString&, int) {});
    QWidget* window = service.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(550, 252));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->geometry(), FinderDrawerTagEditorWindowService::centredFrame(QSize(550, 252), screen));
    EXPECT_EQ(service.content()->selectedLabelNumber(), 4);

    service.openManage(colors, {{"Work", 4}}, [](const QString&) {});
    EXPECT_EQ(service.window(), window) << "reused";
    EXPECT_EQ(window->size(), QSize(550, 360));
    EXPECT_EQ(window->geometry(), FinderDrawerTagEditorWindowService::centredFrame(QSize(550, 360), screen));
    EXPECT_EQ(service.content()->mode(), FinderDrawerTagEditorMode::manage);
    EXPECT_EQ(service.content()->selectedLabelNumber(), 6) << "the first colour";
    EXPECT_EQ(calls, QList<bool>{true});
    EXPECT_EQ(count, 1);
}

TEST_F(FinderDrawerTagEditorWindowServiceTest, ClosingEitherWayUncountsOnce)
{
    struct Way {
        const char* name;
        std::function<void(FinderDrawerTagEditorWindowService&)> close;
    };
    const Way ways[] = {
        {"content", [](FinderDrawerTagEditorWindowService& service) {
             auto* cancel = service.content()->findChildren<QPushButton*>().first();
             cancel->click();
         }},
        {"window", [](FinderDrawerTagEditorWindowService& service) { service.window()->close(); }},
    };
    for (const Way& way : ways) {
        calls.clear();
        count = 0;
        FinderDrawerTagEditorWindowService service(environment());
        service.openCreate(colors, 6, [](const QString&, int) {});
        service.openCreate(colors, 6, [](const QString&, int) {});
        way.close(service);
        EXPECT_EQ(service.window(), nullptr) << way.name;
        EXPECT_FALSE(service.externalWindowActive()) << way.name;
        EXPECT_EQ(calls, (QList<bool>{true, false})) << way.name;
        QApplication::processEvents();
        // A later open builds a new window and counts again.
        service.openManage({}, {}, [](const QString&) {});
        ASSERT_NE(service.window(), nullptr);
        EXPECT_EQ(service.content()->selectedLabelNumber(), 1) << "no colours: label 1";
        EXPECT_EQ(count, 1) << way.name;
    }
}

TEST_F(FinderDrawerTagEditorWindowServiceTest, WithoutAScreenItCentresOnTheDefaultArea)
{
    FinderDrawerTagEditorWindowService service(environment());
    service.openCreate(colors, 6, [](const QString&, int) {});
    EXPECT_EQ(service.window()->geometry(),
              QuaymarkScreens::toTopLeft(QRectF((1440 - 550) / 2.0, (900 - 252) / 2.0, 550, 252)).toRect());
}

TEST_F(FinderDrawerTagEditorWindowServiceTest, AMinimisedEditorComesBack)
{
    FinderDrawerTagEditorWindowService service(environment());
    service.openCreate(colors, 6, [](const QString&, int) {});
    service.window()->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(service.window()->isMinimized());
    service.openCreate(colors, 6, [](const QString&, int) {});
    EXPECT_FALSE(service.window()->isMinimized());
}

TEST_F(FinderDrawerTagEditorWindowServiceTest, CreatingHandsOnTheTrimmedNameThenCloses)
{
    struct Row {
        const char* typed;
        bool created;
    };
    for (const Row row : {Row{"  Work \n", true}, Row{" \t\n", false}, Row{"", false}}) {
        count = 0;
        calls.clear();
        FinderDrawerTagEditorWindowService service(environment());
        QList<std::pair<QString, int>> made;
        service.openCreate(colors, 4, [&](const QString& name, int label) { made.append({name, label}); });
        service.content()->selectLabelNumber(6);
        service.content()->setTypedName(QString::fromUtf8(row.typed));
        service.content()->create();
        if (row.created) {
            EXPECT_EQ(made, (QList<std::pair<QString, int>>{{"Work", 6}}));
            EXPECT_EQ(service.window(), nullptr);
            EXPECT_EQ(count, 0);
        } else {
            EXPECT_TRUE(made.isEmpty()) << row.typed;
            EXPECT_NE(service.window(), nullptr);
            EXPECT_EQ(count, 1);
        }
    }
}

TEST_F(FinderDrawerTagEditorWindowServiceTest, ManagingRenamesRecoloursAndDeletes)
{
    FinderDrawerTagEditorWindowService service(environment());
    QStringList deleted;
    QList<std::tuple<QString, QString, int>> updated;
    service.openManage(colors, {{"Work", 4}, {"Later", 0}}, [&](const QString& name) { deleted << name; },
                       [&](const QString& from, const QString& to, int label) { updated.append({from, to, label}); });
    FinderDrawerTagEditorWindow* content = service.content();
    content->updateTag("Work", " Office ", 6);
    content->updateTag("Later", "Office", 0); // taken: refused
    content->updateTag("Later", "  ", 0);     // empty: refused
    content->deleteTag("Later");
    content->deleteTag("Missing");
    EXPECT_EQ(updated, (QList<std::tuple<QString, QString, int>>{{"Work", "Office", 6}}));
    EXPECT_EQ(deleted, QStringList{"Later"});
    ASSERT_EQ(content->managedTags().size(), 1);
    EXPECT_EQ(content->managedTags()[0].name, "Office");
}

} // namespace tag_editor_window_tests
} // namespace quaymark

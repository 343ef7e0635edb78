#include "Views/Finder/Tags/FinderDrawerTagEditorWindowService.hpp"

#include "Services/Finder/Tags/FinderDrawerColorTags.hpp"
#include "Support/QuaymarkScreens.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quaymark {
namespace tag_editor_window_tests {

// Puts the text into the window's name field, as typing does.
void typeName(FinderDrawerTagEditorWindow* window, const QString& name)
{
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("tagName"));
    ASSERT_NE(field, nullptr);
    field->setText(name);
}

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
        typeName(service.content(), QString::fromUtf8(row.typed));
        service.content()->commitCreate();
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

TEST_F(FinderDrawerTagEditorWindowServiceTest, ANameWithACommaOrALineBreakIsRefusedWithAMessage)
{
    // The attribute is a comma list and a line break ends a name: either would make other tags.
    for (const char* typed : {"Work,Home", "Work\nHome", "a\rb", "x\u2028y"}) {
        FinderDrawerTagEditorWindowService service(environment());
        int made = 0;
        service.openCreate(colors, 6, [&](const QString&, int) { ++made; });
        FinderDrawerTagEditorWindow* content = service.content();
        typeName(content, QString::fromUtf8(typed));
        EXPECT_TRUE(content->refusal().isEmpty());
        content->commitCreate();
        EXPECT_EQ(made, 0) << typed;
        EXPECT_NE(service.window(), nullptr) << "the window stays open: " << typed;
        EXPECT_EQ(content->refusal(), QStringLiteral("A tag name cannot contain a comma or a line break.")) << typed;
        typeName(content, QStringLiteral("Work"));
        EXPECT_TRUE(content->refusal().isEmpty()) << "typing clears the message";
        content->commitCreate();
        EXPECT_EQ(made, 1);
    }
}

TEST_F(FinderDrawerTagEditorWindowServiceTest, TheCreateWindowStartsOnItsDefaultColourAndAddIsOffForABlankName)
{
    FinderDrawerTagEditorWindowService service(environment());
    QList<std::pair<QString, int>> made;
    service.openCreate(colors, 6, [&](const QString& name, int label) { made.append({name, label}); });
    FinderDrawerTagEditorWindow* content = service.content();
    EXPECT_EQ(content->selectedLabelNumber(), 6);
    auto* add = content->findChild<QPushButton*>(QStringLiteral("tagEditorAdd"));
    auto* cancel = content->findChild<QPushButton*>(QStringLiteral("tagEditorCancel"));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("Add"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(add->isEnabled());
    typeName(content, QStringLiteral(" \n "));
    EXPECT_FALSE(add->isEnabled());
    typeName(content, QStringLiteral(" Work "));
    EXPECT_TRUE(add->isEnabled());
    auto* blue = content->findChild<QAbstractButton*>(QStringLiteral("tagColor4"));
    ASSERT_NE(blue, nullptr);
    blue->click();
    EXPECT_EQ(content->selectedLabelNumber(), 4);
    EXPECT_EQ(blue->height(), FinderDrawerTagColorRow::kButtonHeight);
    add->click();
    EXPECT_EQ(made, (QList<std::pair<QString, int>>{{"Work", 4}}));
    EXPECT_EQ(service.window(), nullptr);
}

TEST_F(FinderDrawerTagEditorWindowServiceTest, EveryColourButtonDrawsItsWholeNameInOneFont)
{
    // The program's colours, by their shown names, in the window at its real size.
    QList<FinderDrawerTagColorChoice> all;
    for (const FinderDrawerColorTags::ColorTag& color : FinderDrawerColorTags::all())
        all.append({FinderDrawerColorTags::localizedName(color.labelNumber), color.labelNumber});
    ASSERT_EQ(all.size(), 7);
    FinderDrawerTagEditorWindowService service(environment());
    service.openCreate(all, 1, [](const QString&, int) {});
    ASSERT_NE(service.window(), nullptr);
    QApplication::processEvents();
    auto* row = service.content()->findChild<FinderDrawerTagColorRow*>();
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->buttons().size(), all.size());
    const QFont font = row->buttons().front()->font();
    EXPECT_GE(font.pixelSize(), FinderDrawerTagColorRow::kSmallestPixelSize);
    int right = 0;
    for (const QAbstractButton* button : row->buttons()) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_EQ(button->font(), font) << "one font for every colour";
        // The name fits beside its dot, so it is drawn whole, in that font.
        EXPECT_LE(QFontMetricsF(button->font()).horizontalAdvance(button->text()),
                  button->width() - FinderDrawerTagColorRow::kNameExtra);
        EXPECT_GE(button->x(), right) << "buttons do not overlap";
        right = button->geometry().right() + 1;
        EXPECT_TRUE(row->rect().contains(button->geometry())) << "inside the row";
    }
}

TEST_F(FinderDrawerTagEditorWindowServiceTest, EscapeClosesEitherModeAndCreatesNothing)
{
    for (const bool manage : {false, true}) {
        FinderDrawerTagEditorWindowService service(environment());
        int made = 0;
        int deleted = 0;
        if (manage)
            service.openManage(colors, {{"Work", 4}}, [&](const QString&) { ++deleted; });
        else
            service.openCreate(colors, 6, [&](const QString&, int) { ++made; });
        if (!manage)
            typeName(service.content(), QStringLiteral("Work")); // managing has no name field
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(service.content(), &escape);
        EXPECT_EQ(service.window(), nullptr) << manage;
        EXPECT_EQ(made + deleted, 0) << manage;
        EXPECT_EQ(count, 0);
    }
}

TEST_F(FinderDrawerTagEditorWindowServiceTest, ManagingDeletesEveryRowOfANameOnceAndShowsTheEmptyList)
{
    FinderDrawerTagEditorWindowService service(environment());
    QStringList deleted;
    service.openManage(colors, {{"Work", 4}, {"Later", 0}, {"Work", 4}}, [&](const QString& name) { deleted << name; });
    FinderDrawerTagEditorWindow* content = service.content();
    EXPECT_EQ(content->findChildren<QPushButton*>(QStringLiteral("tagEditorAdd")).size(), 0) << "no default button";
    EXPECT_EQ(content->findChild<QPushButton*>(QStringLiteral("tagEditorCancel"))->text(), QStringLiteral("Close"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(content, &enter);
    EXPECT_NE(service.window(), nullptr) << "Return does nothing here";

    content->deleteTag(QStringLiteral("Work"));
    EXPECT_EQ(deleted, QStringList{"Work"});
    EXPECT_EQ(content->managedTags(), (QList<FinderDrawerTagEditorTag>{{"Later", 0}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(content->findChildren<QWidget*>(QStringLiteral("managedTag")).size(), 1);
    EXPECT_EQ(content->findChildren<QWidget*>(QStringLiteral("tagEditorEmpty")).size(), 0);

    // The row's own button.
    auto* remove = content->findChild<QPushButton*>(QStringLiteral("managedTagDelete"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Delete Tag"));
    remove->click();
    EXPECT_EQ(deleted, (QStringList{"Work", "Later"}));
    EXPECT_TRUE(content->managedTags().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(content->findChildren<QWidget*>(QStringLiteral("tagEditorEmpty")).size(), 1);
    EXPECT_EQ(service.window()->size(), FinderDrawerTagEditorWindowService::kManageSize);
}

} // namespace tag_editor_window_tests
} // namespace quaymark

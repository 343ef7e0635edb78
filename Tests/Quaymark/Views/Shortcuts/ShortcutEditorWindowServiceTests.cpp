// The shortcut editor window: one window, its form replaced on every open, registered with the
// window-interaction coordinator while open; one chooser at a time, whose late selection never
// reaches a closed editor; the form's keys, Done rule and icon controls.
#include "Views/Shortcuts/ShortcutEditorIconControls.hpp"
#include "Views/Shortcuts/ShortcutEditorWindowService.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace quaymark;

namespace shortcut_editor_window_test {

class ShortcutEditorWindowServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ShortcutEditorWindowService::Environment environment;
        environment.coordinator = &coordinator;
        environment.naming = {folder.path(), {}};
        environment.openURL = [this](const QUrl& url) { opened.append(url); };
        service = std::make_unique<ShortcutEditorWindowService>(std::move(environment));
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    ShortcutItem docs() const
    {
        ShortcutItem item = ShortcutItem::empty();
        item.title = QStringLiteral("Docs");
        item.value = QStringLiteral("https://docs.example.com");
        return item;
    }

    // The user types the path into the chooser and accepts it.
    static void choose(QFileDialog* dialog, const QString& path)
    {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(path);
        static_cast<QDialog*>(dialog)->accept();
    }

    QTemporaryDir folder;
    QuaymarkWindowInteractionCoordinator coordinator;
    QList<QUrl> opened;
    std::unique_ptr<ShortcutEditorWindowService> service;
};

TEST_F(ShortcutEditorWindowServiceTest, OneWindowWhoseFormEachOpenReplaces)
{
    service->openNew();
    QWidget* window = service->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(550, 402));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(coordinator.activeWindowIDs.contains(QStringLiteral("shortcutEditor")));
    EXPECT_FALSE(coordinator.waitsForQuaymarkSurfaceReturn);

    ShortcutEditorWindow* form = service->content();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->editorTitle(), QStringLiteral("New Shortcut"));
    EXPECT_EQ(form->nameField()->placeholderText(), QStringLiteral("Not Set"));
    EXPECT_FALSE(form->deleteButton());
    EXPECT_FALSE(form->uncommonBox()->isChecked());
    EXPECT_FALSE(form->nameField()->hasFocus());
    EXPECT_FALSE(form->targetField()->hasFocus());
    QTest::keyClicks(form->targetField(), QStringLiteral("www.unsaved.net"));
    EXPECT_EQ(form->draft().title, QStringLiteral("unsaved.net"));

    service->open(ShortcutEditorSession::editing(docs(), true));
    settle();
    EXPECT_EQ(service->window(), window);
    ShortcutEditorWindow* replaced = service->content();
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced, form);
    EXPECT_EQ(replaced->editorTitle(), QStringLiteral("Edit Shortcut"));
    EXPECT_EQ(replaced->nameField()->text(), QStringLiteral("Docs"));
    EXPECT_EQ(replaced->targetField()->text(), QStringLiteral("https://docs.example.com"));
    EXPECT_TRUE(replaced->uncommonBox()->isChecked());
    EXPECT_TRUE(replaced->deleteButton());
    EXPECT_EQ(QApplication::topLevelWidgets().count(window), 1);

    // Escape is Cancel: the editor goes and the coordinator waits for the pointer's return.
    QTest::keyClick(replaced, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(service->window());
    EXPECT_FALSE(coordinator.activeWindowIDs.contains(QStringLiteral("shortcutEditor")));
    EXPECT_TRUE(coordinator.waitsForQuaymarkSurfaceReturn);
}

TEST_F(ShortcutEditorWindowServiceTest, ClosingTheWindowByOtherMeansUnregistersIt)
{
    service->openNew();
    ASSERT_TRUE(service->window());
    service->window()->close();
    settle();
    EXPECT_FALSE(service->window());
    EXPECT_TRUE(coordinator.activeWindowIDs.isEmpty());
    EXPECT_TRUE(coordinator.waitsForQuaymarkSurfaceReturn);
}

TEST_F(ShortcutEditorWindowServiceTest, OneChooserAtATimeAndNoSelectionAfterTheEditorClosed)
{
    const QString picture = folder.filePath(QStringLiteral("icon.png"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();

    // Without an editor the chooser is dropped.
    QPointer<QFileDialog> orphan = new QFileDialog();
    service->presentOpenPanel(orphan, [](const QString&) { ADD_FAILURE() << "no editor asked"; });
    EXPECT_FALSE(orphan);

    service->openNew();
    QStringList chosen;
    QPointer<QFileDialog> first = new QFileDialog();
    first->setFileMode(QFileDialog::ExistingFile);
    service->presentOpenPanel(first, [&](const QString& path) { chosen.append(path); });
    settle();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    EXPECT_EQ(first->parentWidget(), service->window());

    QPointer<QFileDialog> second = new QFileDialog();
    service->presentOpenPanel(second, [&](const QString& path) { chosen.append(QStringLiteral("second:") + path); });
    EXPECT_FALSE(second);

    choose(first, picture);
    settle();
    EXPECT_EQ(chosen, QStringList{picture});

    // After it ended a new one works; its selection arrives after the editor closed and is dropped.
    QPointer<QFileDialog> late = new QFileDialog();
    late->setFileMode(QFileDialog::ExistingFile);
    service->presentOpenPanel(late, [&](const QString& path) { chosen.append(QStringLiteral("late:") + path); });
    settle();
    ASSERT_TRUE(late);
    choose(late, picture);
    service->close();
    settle();
    EXPECT_EQ(chosen, QStringList{picture});
}

TEST_F(ShortcutEditorWindowServiceTest, DoneWaitsForTheTextIconsLettersAndReturnThenDoesNothing)
{
    service->open(ShortcutEditorSession::editing(docs(), false));
    ShortcutEditorWindow* form = service->content();
    ASSERT_TRUE(form);
    ShortcutEditorIconControls* icons = form->iconControls();
    EXPECT_FALSE(icons->textControls()->isVisibleTo(form));
    EXPECT_FALSE(icons->restoreAction()->isEnabled());
    EXPECT_EQ(icons->preview()->shown(), QStringLiteral("symbol:globe"));

    icons->menuButton()->menu()->findChild<QAction*>(QStringLiteral("shortcutEditorUseText"))->trigger();
    EXPECT_TRUE(icons->textControls()->isVisibleTo(form));
    EXPECT_EQ(icons->textField()->text(), QStringLiteral("Docs"));
    EXPECT_EQ(icons->preview()->shown(), QStringLiteral("image"));
    EXPECT_TRUE(icons->restoreAction()->isEnabled());
    auto* firstColor = icons->findChild<QAbstractButton*>(QStringLiteral("shortcutEditorColor3274DF"));
    ASSERT_TRUE(firstColor);
    EXPECT_TRUE(firstColor->isChecked());
    auto* pink = icons->findChild<QAbstractButton*>(QStringLiteral("shortcutEditorColorB44680"));
    ASSERT_TRUE(pink);
    pink->click();
    EXPECT_EQ(form->draft().iconColor, QStringLiteral("B44680"));
    EXPECT_TRUE(pink->isChecked());
    EXPECT_FALSE(firstColor->isChecked());

    icons->textField()->selectAll();
    QTest::keyClick(icons->textField(), Qt::Key_Backspace);
    QTest::keyClicks(icons->textField(), QStringLiteral("  "));
    EXPECT_FALSE(form->doneButton()->isEnabled());
    QTest::keyClick(form, Qt::Key_Return);
    EXPECT_TRUE(service->window());

    // Emptying the target of an existing shortcut keeps Done disabled too.
    QTest::keyClicks(icons->textField(), QStringLiteral("Dc"));
    EXPECT_TRUE(form->doneButton()->isEnabled());
    form->targetField()->selectAll();
    QTest::keyClick(form->targetField(), Qt::Key_Backspace);
    EXPECT_FALSE(form->doneButton()->isEnabled());
    EXPECT_EQ(form->draft().title, QStringLiteral("Docs")); // never renamed

    icons->menuButton()->menu()->findChild<QAction*>(QStringLiteral("shortcutEditorIconSearch"))->trigger();
    EXPECT_EQ(opened, QList<QUrl>{ShortcutEditorIconControls::iconSearchURL()});
}

TEST(ShortcutEditorIconLook, FallbackSymbols)
{
    EXPECT_EQ(ShortcutEditorIconLook::fallbackSymbolFor(QStringLiteral(" \n")), QStringLiteral("square.grid.3x2.fill"));
    EXPECT_EQ(ShortcutEditorIconLook::fallbackSymbolFor(QStringLiteral("example.com")), QStringLiteral("globe"));
    EXPECT_EQ(ShortcutEditorIconLook::fallbackSymbolFor(QStringLiteral("mailto:a@b.c")), QStringLiteral("link"));
    EXPECT_EQ(ShortcutEditorIconLook::fallbackSymbolFor(QStringLiteral("/home/u")), QStringLiteral("link"));
}

} // namespace shortcut_editor_window_test

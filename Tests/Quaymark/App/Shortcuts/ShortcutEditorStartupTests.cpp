// The shortcut editor in the started program: the panel menu's New Shortcut opens it over the
// panel, the typed name and target are saved by Done into the configuration, and the editor opens
// again on that shortcut for a change that keeps its place; the application drawer's links open
// it under "More Links".
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Shortcuts/ShortcutEditorWiring.hpp"
#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Views/QuaymarkMainMenu.hpp"
#include "Views/Shortcuts/ShortcutEditorWindowService.hpp"

#include "Views/Shortcuts/ShortcutEditorIconControls.hpp"
#include "Views/Shortcuts/ShortcutEditorWindow.hpp"

#include <QAction>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace shortcut_editor_startup_test {

class ShortcutEditorStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        service = ShortcutEditorWindowService::shared();
        ASSERT_TRUE(service);
    }

    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(50ms);
            QCoreApplication::processEvents();
            if (!done())
                QThread::msleep(5);
        }
        return done();
    }

    std::optional<ShortcutItem> savedShortcut(const QString& value) const
    {
        for (const ShortcutItem& item : configuration->configuration().appSettings.shortcuts)
            if (item.value == value)
                return item;
        return std::nullopt;
    }

    ShortcutEditorWindowService* service = nullptr;
};

TEST_F(ShortcutEditorStartup, NewShortcutFromThePanelMenuIsTypedSavedAndEditedAgain)
{
    std::unique_ptr<QMenu> menu(QuaymarkMainMenu::shared().make(true));
    QAction* newShortcut = menu->findChild<QAction*>(QStringLiteral("newShortcut"));
    ASSERT_TRUE(newShortcut);
    ASSERT_TRUE(newShortcut->isEnabled());
    newShortcut->trigger();
    ASSERT_TRUE(settleUntil([&] { return service->window() && service->window()->isVisible(); }));
    EXPECT_EQ(service->window()->size(), QSize(550, 402));
    EXPECT_TRUE(QuaymarkWindowInteractionCoordinator::shared().activeWindowIDs.contains(QStringLiteral("shortcutEditor")));

    ShortcutEditorWindow* form = service->content();
    ASSERT_TRUE(form);
    const int before = int(configuration->configuration().appSettings.shortcuts.size());
    QTest::keyClicks(form->targetField(), QStringLiteral("www.harbour-notes.example"));
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("harbour-notes.example"));
    form->nameField()->selectAll();
    QTest::keyClicks(form->nameField(), QStringLiteral("Harbour Notes"));
    QTest::mouseClick(form->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(settleUntil([&] { return !service->window(); }));
    EXPECT_FALSE(QuaymarkWindowInteractionCoordinator::shared().activeWindowIDs.contains(QStringLiteral("shortcutEditor")));

    std::optional<ShortcutItem> saved = savedShortcut(QStringLiteral("www.harbour-notes.example"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title, QStringLiteral("Harbour Notes"));
    EXPECT_EQ(saved->kind, ShortcutKind::url);
    const QList<ShortcutItem> shortcuts = configuration->configuration().appSettings.shortcuts;
    ASSERT_EQ(shortcuts.size(), before + 1);
    EXPECT_EQ(shortcuts.last().id, saved->id);
    EXPECT_FALSE(configuration->configuration().uncommonShortcutIDs.contains(saved->id));

    // Edit it again: a new name, kept under "More Links", saved by Return in place.
    ShortcutEditorWiring::openEditor(saved->id);
    ASSERT_TRUE(settleUntil([&] { return service->content() && service->window()->isVisible(); }));
    form = service->content();
    EXPECT_EQ(form->editorTitle(), QStringLiteral("Edit Shortcut"));
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Harbour Notes"));
    form->nameField()->selectAll();
    QTest::keyClicks(form->nameField(), QStringLiteral("Harbour"));
    QTest::mouseClick(form->uncommonBox(), Qt::LeftButton, {}, QPoint(8, form->uncommonBox()->height() / 2));
    EXPECT_TRUE(form->uncommonBox()->isChecked());
    QTest::keyClick(form->nameField(), Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return !service->window(); }));

    saved = savedShortcut(QStringLiteral("www.harbour-notes.example"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title, QStringLiteral("Harbour"));
    EXPECT_EQ(configuration->configuration().appSettings.shortcuts.last().id, saved->id);
    EXPECT_TRUE(configuration->configuration().uncommonShortcutIDs.contains(saved->id));
}

// A target that is an application's desktop entry: the preview shows the entry's own icon (a
// fixture entry whose Icon is an image file), not the link symbol.
TEST_F(ShortcutEditorStartup, TheDraftsPreviewShowsTheIconOfTheApplicationEntryItTargets)
{
    QTemporaryDir entries;
    ASSERT_TRUE(entries.isValid());
    const QColor green(40, 160, 90);
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(green);
    const QString iconPath = entries.filePath(QStringLiteral("harbour-notes.png"));
    ASSERT_TRUE(picture.save(iconPath));
    const QString entryPath = entries.filePath(QStringLiteral("harbour-notes.desktop"));
    {
        QFile entry(entryPath);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Harbour Notes\nExec=true\nIcon=" + QFile::encodeName(iconPath) + "\n");
    }

    std::unique_ptr<QMenu> menu(QuaymarkMainMenu::shared().make(true));
    QAction* newShortcut = menu->findChild<QAction*>(QStringLiteral("newShortcut"));
    ASSERT_TRUE(newShortcut);
    newShortcut->trigger();
    ASSERT_TRUE(settleUntil([&] { return service->content() && service->window()->isVisible(); }));
    ShortcutEditorWindow* form = service->content();
    ShortcutEditorIconView* preview = form->iconControls()->preview();
    ASSERT_EQ(preview->shown(), QStringLiteral("placeholder"));
    QTest::keyClicks(form->targetField(), entryPath);

    // The icon is read off the main thread; the preview follows once it came.
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (preview->shown() != QStringLiteral("image") && !deadline.hasExpired()) {
        scheduler.advance(20ms);
        settleWork([&] { return preview->shown() == QStringLiteral("image"); });
    }
    ASSERT_EQ(preview->shown(), QStringLiteral("image")) << "the preview shows " << qPrintable(preview->shown());
    const QImage shown = preview->look().image->convertToFormat(QImage::Format_ARGB32);
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    EXPECT_LT(std::abs(middle.red() - green.red()) + std::abs(middle.green() - green.green()) + std::abs(middle.blue() - green.blue()), 24)
        << qPrintable(middle.name());
    service->close();
}

TEST_F(ShortcutEditorStartup, DeleteInTheEditorRemovesTheShortcutFromTheConfiguration)
{
    ShortcutEditorWiring::openNew(true);
    ASSERT_TRUE(settleUntil([&] { return service->content() != nullptr; }));
    ShortcutEditorWindow* form = service->content();
    EXPECT_TRUE(form->uncommonBox()->isChecked());
    QTest::keyClicks(form->targetField(), QStringLiteral("mailto:crew@example.com"));
    QTest::keyClick(form->targetField(), Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return !service->window(); }));
    const std::optional<ShortcutItem> saved = savedShortcut(QStringLiteral("mailto:crew@example.com"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title, QStringLiteral("Not Set"));
    EXPECT_TRUE(configuration->configuration().uncommonShortcutIDs.contains(saved->id));

    ShortcutEditorWiring::openEditor(saved->id);
    ASSERT_TRUE(settleUntil([&] { return service->content() != nullptr; }));
    ASSERT_TRUE(service->content()->deleteButton());
    QTest::mouseClick(service->content()->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(settleUntil([&] { return !service->window(); }));
    EXPECT_FALSE(savedShortcut(QStringLiteral("mailto:crew@example.com")));
    EXPECT_FALSE(configuration->configuration().uncommonShortcutIDs.contains(saved->id));
}

} // namespace shortcut_editor_startup_test

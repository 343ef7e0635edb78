// The shortcut editor in the started program, on a real X server with every click and key through
// XTest: the panel menu's New Shortcut opens it over the panel, the typed name and target are
// saved by Done into the configuration, and the editor opens again on that shortcut for a change
// that keeps its place; the application drawer's links open it under "More Links", Return saves
// one and Delete removes it. The draft's preview shows the icon of the entry its target names.
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/Shortcuts/ShortcutEditorWiring.hpp"
#include "Qt/QtDisplays.hpp"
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
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        service = ShortcutEditorWindowService::shared();
        ASSERT_TRUE(service);
    }

    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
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

// On a real X server under a window manager: the screens and the pointer are the server's, and
// the clicks and keys go through XTest, the keys to the window the server gives the keyboard to.
// Runs as ShortcutEditorStartupOnX11 under Xvfb and openbox (skipped elsewhere).
class ShortcutEditorOnX11 : public ShortcutEditorStartup {
protected:
    using User = quaymark::testing::X11StartupUser;
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as ShortcutEditorStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        ShortcutEditorStartup::SetUp();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    // The editor's form once its window shows and holds the keyboard; none when not.
    ShortcutEditorWindow* shownForm()
    {
        if (!settleUntil([&] { return service->content() && service->window() && service->window()->isVisible(); }))
            return nullptr;
        QWindow* window = service->window()->windowHandle();
        if (!settleUntil([&] { return window->isExposed(); }) || !user.holdsTheKeyboard(window))
            return nullptr;
        return service->content();
    }
    // Where the server shows the widget's point once the window rests (a window manager may
    // still place the editor): the program's own idea of it may be ahead.
    void clickOn(QWidget* widget, QPoint at)
    {
        const std::optional<QPoint> onScreen = user.onScreen(widget, at);
        ASSERT_TRUE(onScreen) << "the editor rests on screen";
        user.moveAlong(*onScreen);
        user.click();
    }
    // A click on the field, Control-A over its text, and the text typed in its place.
    bool retype(QLineEdit* field, const QString& text)
    {
        clickOn(field, field->rect().center());
        if (::testing::Test::HasFatalFailure() || !settleUntil([&] { return field->hasFocus(); }))
            return false;
        user.chord({User::keysymControl, 'a'});
        user.type(text);
        return settleUntil([&] { return field->text() == text; });
    }

    User user{[this] {
        QCoreApplication::processEvents();
        scheduler.advance(20ms);
    }};
};

TEST_F(ShortcutEditorOnX11, NewShortcutFromThePanelMenuIsTypedSavedAndEditedAgain)
{
    std::unique_ptr<QMenu> menu(QuaymarkMainMenu::shared().make(true));
    QAction* newShortcut = menu->findChild<QAction*>(QStringLiteral("newShortcut"));
    ASSERT_TRUE(newShortcut);
    ASSERT_TRUE(newShortcut->isEnabled());
    newShortcut->trigger();
    ShortcutEditorWindow* form = shownForm();
    ASSERT_TRUE(form) << "the editor shows with the keyboard: " << user.keyboard().inputFocus();
    EXPECT_EQ(service->window()->size(), QSize(550, 402));
    EXPECT_TRUE(QuaymarkWindowInteractionCoordinator::shared().activeWindowIDs.contains(QStringLiteral("shortcutEditor")));

    const int before = int(configuration->configuration().appSettings.shortcuts.size());
    ASSERT_TRUE(retype(form->targetField(), QStringLiteral("www.harbour-notes.example"))) << form->targetField()->text().toStdString();
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("harbour-notes.example"));
    ASSERT_TRUE(retype(form->nameField(), QStringLiteral("Harbour Notes"))) << form->nameField()->text().toStdString();
    clickOn(form->doneButton(), form->doneButton()->rect().center());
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
    form = shownForm();
    ASSERT_TRUE(form) << "the editor shows again with the keyboard: " << user.keyboard().inputFocus();
    EXPECT_EQ(form->editorTitle(), QStringLiteral("Edit Shortcut"));
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Harbour Notes"));
    ASSERT_TRUE(retype(form->nameField(), QStringLiteral("Harbour"))) << form->nameField()->text().toStdString();
    clickOn(form->uncommonBox(), QPoint(8, form->uncommonBox()->height() / 2));
    EXPECT_TRUE(settleUntil([&] { return form->uncommonBox()->isChecked(); }));
    // The click left the keys with the box: back in the name field, Return saves.
    clickOn(form->nameField(), form->nameField()->rect().center());
    ASSERT_TRUE(settleUntil([&] { return form->nameField()->hasFocus(); }));
    user.key(User::keysymReturn);
    ASSERT_TRUE(settleUntil([&] { return !service->window(); }));

    saved = savedShortcut(QStringLiteral("www.harbour-notes.example"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title, QStringLiteral("Harbour"));
    EXPECT_EQ(configuration->configuration().appSettings.shortcuts.last().id, saved->id);
    EXPECT_TRUE(configuration->configuration().uncommonShortcutIDs.contains(saved->id));
}

// A target that is an application's desktop entry: the preview shows the entry's own icon (a
// fixture entry whose Icon is an image file), not the link symbol.
TEST_F(ShortcutEditorOnX11, TheDraftsPreviewShowsTheIconOfTheApplicationEntryItTargets)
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
    ShortcutEditorWindow* form = shownForm();
    ASSERT_TRUE(form) << "the editor shows with the keyboard: " << user.keyboard().inputFocus();
    ShortcutEditorIconView* preview = form->iconControls()->preview();
    ASSERT_EQ(preview->shown(), QStringLiteral("placeholder"));
    ASSERT_TRUE(retype(form->targetField(), entryPath)) << form->targetField()->text().toStdString();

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

TEST_F(ShortcutEditorOnX11, ReturnSavesALinkUnderMoreLinksAndDeleteRemovesIt)
{
    ShortcutEditorWiring::openNew(true);
    ShortcutEditorWindow* form = shownForm();
    ASSERT_TRUE(form) << "the editor shows with the keyboard: " << user.keyboard().inputFocus();
    EXPECT_TRUE(form->uncommonBox()->isChecked());
    ASSERT_TRUE(retype(form->targetField(), QStringLiteral("mailto:crew@example.com"))) << form->targetField()->text().toStdString();
    user.key(User::keysymReturn);
    ASSERT_TRUE(settleUntil([&] { return !service->window(); }));
    const std::optional<ShortcutItem> saved = savedShortcut(QStringLiteral("mailto:crew@example.com"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title, QStringLiteral("Not Set"));
    EXPECT_TRUE(configuration->configuration().uncommonShortcutIDs.contains(saved->id));

    ShortcutEditorWiring::openEditor(saved->id);
    form = shownForm();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->deleteButton());
    clickOn(form->deleteButton(), form->deleteButton()->rect().center());
    ASSERT_TRUE(settleUntil([&] { return !service->window(); }));
    EXPECT_FALSE(savedShortcut(QStringLiteral("mailto:crew@example.com")));
    EXPECT_FALSE(configuration->configuration().uncommonShortcutIDs.contains(saved->id));
}

} // namespace shortcut_editor_startup_test

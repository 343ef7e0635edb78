#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppWindowService.hpp"

#include "Quaymark/Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorTestSupport.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerApplicationPicker.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorView.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Foundation/SerialQueue.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

// The drawer's count as FinderDrawerController keeps it: never below zero.
struct DrawerCount {
    qint64 count = 0;
    int raises = 0;
    int lowers = 0;
    void operator()(bool active)
    {
        active ? ++raises : ++lowers;
        count = active ? count + 1 : std::max<qint64>(count - 1, 0);
    }
};

class DefaultAppWindowServiceTest : public ::testing::Test {
protected:
    // The editor's loads outlive a closed window on the worker pool; they end before the fixture's
    // desktop, the next test or the process's own teardown.
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(30000));
        EXPECT_TRUE(SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30)));
    }
    FinderDrawerDefaultAppWindowService::Environment environment()
    {
        return {[this](bool active) { drawer(active); }, [this] { return desktop.dependencies(); }};
    }
    FinderDrawerPreviewItem item(const char* name) const
    {
        return {.name = QString::fromUtf8(name), .url = QUrl::fromLocalFile(QDir(desktop.root.path()).filePath(QString::fromUtf8(name)))};
    }
    EditorDesktop desktop;
    DrawerCount drawer;
};

TEST_F(DefaultAppWindowServiceTest, OnlyAnEditorOpenedForAFileIsCountedAndOnlyOnce)
{
    FinderDrawerDefaultAppWindowService service(environment());
    struct Step {
        const char* what;
        std::function<void()> act;
        qint64 count;
        bool shown;
    };
    const QList<Step> steps{
        {"from the settings", [&] { service.open(13); }, 0, true},
        {"for a file", [&] { service.openEditor(item("a.md"), 13, {}); }, 1, true},
        {"for another file", [&] { service.openEditor(item("b.pdf"), 13, {}); }, 1, true},
        {"from the settings again", [&] { service.open(13); }, 0, true},
        {"for a file again", [&] { service.openEditor(item("a.md"), 13, {}); }, 1, true},
        {"the close control", [&] { service.editorView()->closeButton()->click(); }, 0, false},
        {"for a file once more", [&] { service.openEditor(item("a.md"), 13, {}); }, 1, true},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(drawer.count, step.count) << step.what;
        EXPECT_EQ(service.window() != nullptr && service.window()->isVisible(), step.shown) << step.what;
    }
    EXPECT_EQ(drawer.raises, 3);
    EXPECT_EQ(drawer.lowers, 2);
    // Closed by the window system: released once, and a second close event changes nothing.
    QWidget* window = service.window();
    ASSERT_NE(window, nullptr);
    window->close();
    EXPECT_EQ(service.window(), nullptr);
    EXPECT_EQ(drawer.lowers, 3);
    EXPECT_EQ(drawer.count, 0);
}

TEST_F(DefaultAppWindowServiceTest, TheWindowIsAFixedFramelessToolWindowOnTopCentredOnItsScreen)
{
    FinderDrawerDefaultAppWindowService service(environment());
    service.open(13);
    QWidget* window = service.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(580, 680));
    EXPECT_EQ(window->minimumSize(), QSize(580, 680));
    EXPECT_EQ(window->maximumSize(), QSize(580, 680));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Default Apps"));
    if (QScreen* screen = window->screen()) {
        EXPECT_EQ(window->geometry().center(), screen->availableGeometry().center());
    }
}

TEST_F(DefaultAppWindowServiceTest, ReopeningDiscardsTheUnsavedPick)
{
    FinderDrawerDefaultAppWindowService service(environment());
    service.open(13);
    QPointer<FinderDrawerDefaultAppEditorState> first = service.editorView()->state();
    first->rememberSelectedApp(QUrl::fromLocalFile(QStringLiteral("/nowhere/app.desktop")));
    service.open(13);
    EXPECT_NE(service.editorView()->state(), first.data());
    EXPECT_TRUE(service.editorView()->state()->draftAppURLsByTypeID.isEmpty());
}

TEST_F(DefaultAppWindowServiceTest, ThePickerIsCountedWhileShownAndCancellingCallsNothing)
{
    struct Case {
        bool accept;
        int calls;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
        const QString folder = QDir(desktop.root.path()).filePath(QStringLiteral("data"));
        EditorDesktop::write(folder + QStringLiteral("/applications/org.example.Editor.desktop"),
                             "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %f\n");
        int calls = 0;
        QUrl chosen;
        auto picker = FinderDrawerApplicationPicker::chooseApplication(
            QStringLiteral("Choose Application"),
            [&](const QUrl& url) {
                ++calls;
                chosen = url;
            },
            {[this](bool active) { drawer(active); }, {folder}});
        ASSERT_TRUE(picker);
        EXPECT_EQ(drawer.count, 1);
        ASSERT_TRUE(waitForEditor([&] { return picker && picker->isLoaded(); }));
        if (c.accept)
            picker->choose(0);
        else
            picker->reject();
        EXPECT_EQ(drawer.count, 0);
        EXPECT_EQ(calls, c.calls);
        if (c.accept) {
            EXPECT_EQ(chosen.toLocalFile(), folder + QStringLiteral("/applications/org.example.Editor.desktop"));
        }
    }
}

} // namespace
} // namespace quaymark

namespace quaymark {
namespace {

TEST(DefaultAppWindowBringToFront, RestoresCentresAndTakesTheFocusFromItsControls)
{
    QWidget window;
    window.resize(600, 400);
    auto* field = new QLineEdit(&window);
    window.show();
    field->setFocus();
    window.showMinimized();
    FinderDrawerDefaultAppWindowService::bringToFront(&window, std::nullopt);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(600, 400)) << "the size is kept";
    // Without a screen the centre of 1440 x 900 at the origin: 420, 250.
    EXPECT_EQ(window.geometry(), QuaymarkScreens::toTopLeft(QRectF(420, 250, 600, 400)).toRect());
    EXPECT_NE(window.focusWidget(), field) << "no control inside holds the keyboard";
}

} // namespace
} // namespace quaymark

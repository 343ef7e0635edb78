// The started program on the demo desktop: a link shortcut's entry handed to the window-preview
// drawer shows the link preview section: a mail link with the application the desktop's
// associations name for it, a folder with its six newest items whose card opens that item. The
// open-items service follows the running applications and reports the simulated Finder's folders.
// Among several cards the one under the pointer is highlighted; a single card never is. The
// pointer's moves onto the cards and the click on a folder's card go through XTest on a real X
// server (LinkPreviewStartupOnX11 under Xvfb and openbox).
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/Shortcuts/ShortcutPreviewServices.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/LinkPreviews/LinkShortcutPreviewStore.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Shortcuts/OpenItemsService.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Views/LinkPreviews/LinkShortcutPreviewSection.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Shortcuts/ShortcutButton.hpp"
#include "Views/Shortcuts/ShortcutsWidgetView.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <optional>

namespace quaymark {
namespace link_preview_startup_tests {

using namespace std::chrono_literals;

void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

class LinkPreviewStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // The desktop's associations name a mail application of the test's own.
        mailEntry = qEnvironmentVariable("XDG_DATA_HOME") + "/applications/quaymark-harbour-mail.desktop";
        ASSERT_NO_FATAL_FAILURE(writeText(mailEntry, "[Desktop Entry]\nType=Application\nName=Harbour Mail\nExec=true %u\n"
                                                     "MimeType=x-scheme-handler/mailto;\n"));
        ASSERT_NO_FATAL_FAILURE(writeText(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list",
                                          "[Default Applications]\nx-scheme-handler/mailto=quaymark-harbour-mail.desktop\n"));
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        PanelController& panel = delegate->mainPanel()->panel();
        panel.show(PanelDisplayReason::pinned(), panel.interactionScreen(), false, false, false);
        ASSERT_TRUE(settleUntil([&] { return panel.isShown(); }));
        previews = &delegate->mainPanel()->hoverDrawers()->windowPreview();
        previews->drawer().animationsAllowed = [] { return false; };
    }

    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    // Where the shortcut's button is taken to be, on the screen.
    QRect buttonFrame() const
    {
        const QWidget* panelView = delegate->panelView();
        return panelView ? QRect(panelView->mapToGlobal(QPoint(20, 20)), QSize(40, 40)) : QRect();
    }
    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            settle(20ms);
            QThread::msleep(2);
        }
        return done();
    }
    ShortcutItem addLink(const QString& title, const QString& value)
    {
        ShortcutItem item;
        item.id = QUuid::createUuid();
        item.title = title;
        item.value = value;
        item.kind = ShortcutKind::scheme;
        item.symbolName = QStringLiteral("link");
        AppSettings settings = state->settings();
        settings.shortcuts.append(item);
        state->setSettings(settings);
        return item;
    }
    // The entry the shortcut's button hands the drawer, as the pointer rests on it.
    void hover(const ShortcutItem& item)
    {
        RunningAppInfo info;
        info.id = WindowPreviewReservedID::linkPrefix + item.id.toString(QUuid::WithoutBraces).toUpper();
        info.name = item.title;
        info.pid = -1;
        info.isRunning = false;
        ASSERT_NE(delegate->panelView(), nullptr);
        const QRect frame = buttonFrame();
        // The pointer rests on the button while the drawer waits to open.
        desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(frame.center())));
        previews->hover(info, true, QuaymarkScreens::toAppKit(QRectF(frame)),
                        [title = item.title] { return std::optional(title); }, [] { return QList<HorizontalAppHoverAction>(); });
    }
    LinkShortcutPreviewSection* section() const
    {
        auto* window = dynamic_cast<QWidget*>(previews->drawer().panel());
        auto* content = window ? window->findChild<WindowPreviewDrawerView*>() : nullptr;
        return content ? qobject_cast<LinkShortcutPreviewSection*>(content->linkContent()) : nullptr;
    }

    QString mailEntry;
    AppState* state = nullptr;
    WindowPreviewDrawerController* previews = nullptr;
};

TEST_F(LinkPreviewStartup, AMailLinkShowsTheApplicationThatOpensIt)
{
    const ShortcutItem mail = addLink("Harbour Master", "mailto:master@harbour.example");
    hover(mail);
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && section() && section()->cards().size() == 1; }))
        << "drawer showing " << previews->isDrawerShowing() << ", section " << (section() != nullptr);
    LinkShortcutPreviewSection* shown = section();
    EXPECT_EQ(shown->shortcutID(), mail.id);
    EXPECT_EQ(shown->title()->title(), QStringLiteral("Harbour Master"));
    LinkPreviewCard* card = shown->cards().first();
    EXPECT_EQ(card->target().kind, LinkPreviewCard::Target::Kind::app);
    EXPECT_EQ(card->target().url, QUrl::fromLocalFile(mailEntry));
    EXPECT_FALSE(card->showsCaption()) << "a single card has no caption";
    EXPECT_EQ(card->height(), 150);
    EXPECT_DOUBLE_EQ(shown->stackHeight(), 150 + 32);
    EXPECT_EQ(LinkShortcutPreviewStore::shared()->cardCount(mail.id), 1);
}

// On a real X server: the screens and the pointer are the server's, and the pointer's moves and
// clicks go through XTest. Skipped elsewhere.
class LinkPreviewOnX11 : public LinkPreviewStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as LinkPreviewStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        LinkPreviewStartup::SetUp();
    }
    // A case that failed with the button held lets go of it: the next case starts on the same server.
    void TearDown() override
    {
        if (user.isConnected() && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
            user.keyboard().pressButton(1, false);
            QCoreApplication::processEvents();
        }
        LinkPreviewStartup::TearDown();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }

    // Where the drawer's window is, for the program and the server, and what the drawer waits on.
    std::string drawerText()
    {
        auto* window = dynamic_cast<QWidget*>(previews->drawer().panel());
        if (!window)
            return "none";
        const QRect frame = window->geometry();
        const auto origin = user.keyboard().rootOrigin(quint32(window->winId()));
        return QStringLiteral("%1,%2 %3x%4, visible %5, showing %6, on the server at %7, pending %8, pointer at %9,%10")
            .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()).arg(window->isVisible())
            .arg(previews->isDrawerShowing())
            .arg(origin ? QStringLiteral("%1,%2").arg(origin->x()).arg(origin->y()) : QStringLiteral("none"))
            .arg(previews->hasPendingHoverCommit()).arg(QCursor::pos().x()).arg(QCursor::pos().y())
            .toStdString();
    }
    // The pointer onto the middle of the link's button in the panel, once the panel shows it.
    bool restOnButton(const ShortcutItem& item)
    {
        ShortcutButton* button = nullptr;
        if (!settleUntil([&] {
                PanelView* panel = delegate->panelView();
                auto* shortcuts = panel ? qobject_cast<ShortcutsWidgetView*>(panel->shortcutsWidget()) : nullptr;
                button = shortcuts ? shortcuts->button(item.id) : nullptr;
                return button && button->isVisible();
            }))
            return false;
        return quaymark::testing::hoverOn(user, button, button->iconFrame().center().toPoint());
    }
    // From the button straight across into the open drawer at the pointer's height, as a hand
    // keeps within the way from the button to its drawer; whether the pointer is in the drawer.
    bool acrossIntoDrawer()
    {
        auto* window = dynamic_cast<QWidget*>(previews->drawer().panel());
        const auto origin = window ? user.onScreen(window, QPoint()) : std::nullopt;
        if (!origin)
            return false;
        const QRect onScreen(*origin, window->size());
        const QPoint pointer = QCursor::pos();
        const int x = pointer.x() < onScreen.left() ? onScreen.left() + 16 : onScreen.right() - 16;
        const QPoint inside(x, std::clamp(pointer.y(), onScreen.top() + 16, onScreen.bottom() - 16));
        return user.moveOnto(inside) && previews->isDrawerShowing();
    }
    // The pointer onto the card's middle through the server; whether the card has it.
    bool enter(QWidget* card) { return quaymark::testing::hoverOn(user, card, card->rect().center()); }
    // The pointer off the card onto the section's title, in the drawer; whether the card lost it.
    bool leave(QWidget* card)
    {
        LinkShortcutPreviewSection* shown = section();
        QWidget* title = shown ? shown->title() : nullptr;
        return title && quaymark::testing::hoverOn(user, title, title->rect().center())
               && user.stepUntil([&] { return !card->underMouse(); });
    }

    quaymark::testing::X11StartupUser user{[this] { settle(20ms); }};
};

// The pointer rests on the link's own button in the panel, comes onto the cards and leaves them
// through the server, onto the section's title.
TEST_F(LinkPreviewOnX11, TheCardUnderThePointerIsHighlightedOnlyAmongSeveral)
{
    const ShortcutItem mail = addLink("Harbour Master", "mailto:master@harbour.example");
    ASSERT_TRUE(restOnButton(mail)) << "the pointer did not come onto the link's button";
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && section() && section()->cards().size() == 1; }))
        << "the drawer at " << drawerText();
    LinkPreviewCard* only = section()->cards().first();
    ASSERT_TRUE(acrossIntoDrawer()) << "the drawer at " << drawerText();
    ASSERT_TRUE(enter(only));
    EXPECT_FALSE(section()->highlightedTarget()) << "a single card is never highlighted";
    EXPECT_FALSE(only->isHighlighted());
    ASSERT_TRUE(leave(only));
    // The pointer away to the screen's middle closes the drawer.
    user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
    ASSERT_TRUE(settleUntil([&] { return !previews->isDrawerShowing(); })) << "the drawer at " << drawerText();

    const QString folder = folders().bases().home + "/Harbour Charts";
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(writeText(folder + QStringLiteral("/chart-%1.txt").arg(i), "x"));
    const ShortcutItem charts = addLink("Charts", folder);
    // A folder link's own button opens the files drawer: its entry is handed to the drawer as the
    // server's pointer rests where the button is taken to be.
    ASSERT_TRUE(user.moveOnto(buttonFrame().center()));
    ASSERT_NO_FATAL_FAILURE(hover(charts));
    ASSERT_TRUE(settleUntil([&] {
        return previews->isDrawerShowing() && section() && section()->shortcutID() == charts.id && section()->cards().size() == 3;
    })) << "the drawer at " << drawerText();
    LinkShortcutPreviewSection* shown = section();
    LinkPreviewCard* a = shown->cards().at(0);
    LinkPreviewCard* b = shown->cards().at(1);
    EXPECT_FALSE(shown->highlightedTarget()) << "nothing before the pointer comes";
    ASSERT_TRUE(acrossIntoDrawer()) << "the drawer at " << drawerText();

    ASSERT_TRUE(enter(a)) << "the drawer at " << drawerText();
    ASSERT_TRUE(shown->highlightedTarget());
    EXPECT_EQ(*shown->highlightedTarget(), a->target());
    EXPECT_TRUE(a->isHighlighted());
    // Straight from A to B: B's enter and A's leave, in the order the toolkit gives them.
    ASSERT_TRUE(enter(b));
    ASSERT_TRUE(user.stepUntil([&] { return !a->underMouse(); }));
    ASSERT_TRUE(shown->highlightedTarget()) << "A's leave must not clear B";
    EXPECT_EQ(*shown->highlightedTarget(), b->target());
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_FALSE(a->isHighlighted());
    ASSERT_TRUE(leave(b));
    EXPECT_FALSE(shown->highlightedTarget()) << "leaving the last card clears the highlight";
    EXPECT_FALSE(b->isHighlighted());
}

TEST_F(LinkPreviewOnX11, AFolderLinkShowsItsNewestItemsAndACardOpensItsItem)
{
    const QString folder = folders().bases().home + "/Harbour Plans";
    for (int i = 0; i < 8; ++i) {
        const QString path = folder + QStringLiteral("/plan-%1.txt").arg(i);
        ASSERT_NO_FATAL_FAILURE(writeText(path, "x"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1'700'000'000 + i * 60, Qt::UTC), QFileDevice::FileModificationTime));
    }
    const ShortcutItem plans = addLink("Plans", folder);
    // The server's pointer rests on the button while the drawer waits to open.
    ASSERT_TRUE(user.moveOnto(buttonFrame().center()));
    ASSERT_NO_FATAL_FAILURE(hover(plans));
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && section() && section()->cards().size() == 6; }))
        << "drawer showing " << previews->isDrawerShowing() << ", section " << (section() != nullptr);
    LinkShortcutPreviewSection* shown = section();
    QStringList names;
    for (LinkPreviewCard* card : shown->cards()) {
        names.append(card->target().url.fileName());
        EXPECT_TRUE(card->showsCaption());
        EXPECT_EQ(card->height(), 174);
    }
    EXPECT_EQ(names, (QStringList{"plan-7.txt", "plan-6.txt", "plan-5.txt", "plan-4.txt", "plan-3.txt", "plan-2.txt"}));

    QSignalSpy opened(desktop.get(), &platform::SimulatedDesktop::urlOpened);
    LinkPreviewCard* second = shown->cards().at(1);
    ASSERT_TRUE(user.clickOn(second, second->rect().center())) << "the click reached the card";
    ASSERT_TRUE(settleUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.first().first().toUrl(), QUrl::fromLocalFile(folder + "/plan-6.txt"));
    EXPECT_TRUE(settleUntil([&] { return !previews->isDrawerShowing(); })) << "the drawer closes as the item opens";
}

TEST_F(LinkPreviewStartup, OpenItemsFollowTheRunningAppsAndReportFinderFolders)
{
    OpenItemsService* openItems = OpenItemsService::shared();
    ASSERT_NE(openItems, nullptr);
    auto* services = delegate->findChild<ShortcutPreviewServices*>(ShortcutPreviewServices::objectNameInDelegate);
    ASSERT_NE(services, nullptr) << "installed in start-up";
    EXPECT_EQ(openItems, &services->openItems());
    addLink("Projects", "/Users/demo/Projects/");
    // Applications come and go: each publication asks for a scan.
    scheduler.advance(4s);
    ASSERT_TRUE(desktop->quit(1188));
    ASSERT_TRUE(settleUntil([&] { return openItems->openPaths().contains("/Users/demo/Projects"); }))
        << openItems->scanCount() << " scans";
    EXPECT_TRUE(openItems->openPaths().contains("/Users/demo/Downloads"));
    EXPECT_TRUE(openItems->openPaths().contains(OpenItemsService::key(QUrl::fromLocalFile("/Users/demo/Projects/"))));
}

} // namespace link_preview_startup_tests
} // namespace quaymark

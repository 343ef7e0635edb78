#include "Services/AppLibrary/Search/ApplicationSearchAliasEditorPlacement.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchAliasEditorWindowService.hpp"
#include "Support/AppLibrary/ApplicationSearchAliasEditorWindow.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quaymark;

namespace {

TEST(ApplicationSearchAliasEditorPlacement, CentresOverTheDrawerPartOnScreenWithinItsMargins)
{
    const QSizeF size(500, 206);
    const QRectF large(0, 0, 2560, 1440);
    struct Case {
        const char* what;
        QRectF drawer;
        QRectF visible;
        QPointF origin;
    };
    const Case cases[] = {
        {"over the drawer", {100, 100, 780, 600}, large, {240, 297}},
        {"no drawer: the visible frame", {}, {0, 40, 1440, 860}, {470, 367}},
        {"a drawer off every screen: the visible frame", {5000, 5000, 780, 600}, {0, 0, 1440, 900}, {470, 347}},
        // The part on screen is 380 x 600 wide, under 532: centred on it, unclamped.
        {"a narrow part on screen", {-400, 100, 780, 600}, large, {-60, 297}},
        // The part on screen is 600 x 250 (>= 532 x 238): centred on it, so 16 points inside.
        {"a short part on screen", {100, -350, 600, 600}, large, {150, 22}},
        {"a part exactly 532 x 238", {0, 0, 532, 238}, large, {16, 16}},
        {"a part 531 wide", {0, 0, 531, 600}, large, {15.5, 197}},
    };
    for (const Case& c : cases) {
        const QRectF frame = ApplicationSearchAliasEditorPlacement::frame(size, c.drawer, c.visible);
        EXPECT_EQ(frame.topLeft(), c.origin) << c.what;
        EXPECT_EQ(frame.size(), size) << c.what;
    }
}

class ApplicationSearchAliasEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ApplicationSearchAliasEditorWindowService::Environment environment;
        environment.setSearchAliasEditorActive = [this](bool active) { holds.append(active); };
        environment.displays = [] {
            QuaymarkDisplay display;
            display.id = 1;
            display.isPrimary = true;
            display.frame = QRectF(0, 0, 2560, 1440);
            display.visibleFrame = QRectF(0, 0, 2560, 1415);
            return QList<QuaymarkDisplay>{display};
        };
        service = std::make_unique<ApplicationSearchAliasEditorWindowService>(std::move(environment));
    }

    void open(const QString& name, const QString& alias, const QRectF& drawer = QRectF(100, 100, 780, 600))
    {
        service->open(name, alias, drawer, [this, name](const QString& text) { saved.append(name + u'=' + text); });
    }
    bool editorShown() const { return service->window() && service->window()->isVisible(); }

    // Before the service: a service destroyed with its editor open still reports to them.
    QList<bool> holds;
    QStringList saved;
    std::unique_ptr<ApplicationSearchAliasEditorWindowService> service;
};

TEST_F(ApplicationSearchAliasEditorTest, ReturnSavesTheTextAsTypedOnceAndCloses)
{
    open(QStringLiteral("Notes"), QStringLiteral("memo"));
    ASSERT_TRUE(editorShown());
    EXPECT_EQ(service->window()->size(), QSize(500, 206));
    ApplicationSearchAliasEditorWindow* editor = service->content();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->titleLabel()->text(), QStringLiteral("Set Search Aliases"));
    EXPECT_TRUE(editor->descriptionLabel()->text().contains(QStringLiteral("Notes")));
    EXPECT_EQ(editor->aliasField()->text(), QStringLiteral("memo"));
    // The field takes the keyboard on the turn after the panel shows.
    QCoreApplication::processEvents();
    EXPECT_EQ(service->window()->focusWidget(), editor->aliasField());
    EXPECT_EQ(holds, QList<bool>{true});

    QLineEdit* field = editor->aliasField();
    field->clear();
    QTest::keyClicks(field, QStringLiteral("  jot  pad "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(saved, QStringList{QStringLiteral("Notes=  jot  pad ")});
    EXPECT_FALSE(editorShown());
    EXPECT_EQ(service->window(), nullptr);
    EXPECT_EQ(holds, (QList<bool>{true, false}));
}

TEST_F(ApplicationSearchAliasEditorTest, EscapeAndCancelCloseWithoutSaving)
{
    open(QStringLiteral("Notes"), QStringLiteral("memo"));
    QTest::keyClick(service->content()->aliasField(), Qt::Key_Escape);
    EXPECT_FALSE(editorShown());
    open(QStringLiteral("Notes"), QStringLiteral("memo"));
    QTest::mouseClick(service->content()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(editorShown());
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(holds, (QList<bool>{true, false, true, false}));

    open(QStringLiteral("Notes"), QStringLiteral("memo"));
    QTest::mouseClick(service->content()->doneButton(), Qt::LeftButton);
    EXPECT_EQ(saved, QStringList{QStringLiteral("Notes=memo")});
}

TEST_F(ApplicationSearchAliasEditorTest, ASecondOpenReusesTheWindowAndOnlyItsCallerSaves)
{
    open(QStringLiteral("Notes"), QStringLiteral("memo"));
    QWidget* window = service->window();
    const QRect first = window->geometry();
    open(QStringLiteral("Mail"), QString(), QRectF(1200, 300, 780, 600));
    QCoreApplication::processEvents();
    EXPECT_EQ(service->window(), window);
    EXPECT_NE(window->geometry(), first);
    EXPECT_TRUE(service->content()->descriptionLabel()->text().contains(QStringLiteral("Mail")));
    EXPECT_TRUE(service->content()->aliasField()->text().isEmpty());
    QTest::keyClicks(service->content()->aliasField(), QStringLiteral("post"));
    QTest::keyClick(service->content()->aliasField(), Qt::Key_Enter);
    EXPECT_EQ(saved, QStringList{QStringLiteral("Mail=post")});
}

// The editor's panel as the user sees it, grabbed 1:1 into
// $QUAYMARK_SCREENSHOT_DIR/search-alias-editor.png when that is set (scripts/screenshot-search-alias-editor).
TEST_F(ApplicationSearchAliasEditorTest, ScreenshotOfThePanel)
{
    open(QStringLiteral("Visual Studio Code"), QStringLiteral("vsc code"));
    ASSERT_TRUE(editorShown());
    QCoreApplication::processEvents();
    const QImage shot = service->window()->grab().toImage();
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(500, 206));
    if (const QByteArray folder = qgetenv("QUAYMARK_SCREENSHOT_DIR"); !folder.isEmpty()) {
        ASSERT_TRUE(shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/search-alias-editor.png")));
    }
}

TEST_F(ApplicationSearchAliasEditorTest, ClosingTheWindowFromOutsideReleasesTheDrawer)
{
    open(QStringLiteral("Notes"), QStringLiteral("memo"));
    ASSERT_TRUE(service->window()->close());
    EXPECT_EQ(service->window(), nullptr);
    EXPECT_EQ(holds, (QList<bool>{true, false}));
    EXPECT_TRUE(saved.isEmpty());
    // A close of nothing still says the editor is gone.
    service->close();
    EXPECT_EQ(holds, (QList<bool>{true, false, false}));
}

TEST_F(ApplicationSearchAliasEditorTest, TheVisibleFrameIsTheDrawersScreenElseThePrimaryElseTheFallback)
{
    EXPECT_EQ(service->visibleFrame(QRectF(100, 100, 780, 600)), QRectF(0, 0, 2560, 1415));
    EXPECT_EQ(service->visibleFrame(QRectF()), QRectF(0, 0, 2560, 1415));
    ApplicationSearchAliasEditorWindowService::Environment bare;
    bare.displays = [] { return QList<QuaymarkDisplay>{}; };
    ApplicationSearchAliasEditorWindowService noScreens(std::move(bare));
    EXPECT_EQ(noScreens.visibleFrame(QRectF(100, 100, 780, 600)), QRectF(0, 0, 1440, 900));
}

} // namespace

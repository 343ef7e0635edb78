#include "Views/Panel/PanelPreviewReporter.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QWidget>

#include <memory>

using namespace quaymark;

namespace {

TEST(PanelPreviewActivity, ActiveOnlyWhenVisibleUnminimisedWithTheAppActiveAndKeyMainOrUncovered)
{
    const PanelPreviewWindowFacts open{true, true, false, true, true, true, true};
    struct Case {
        const char* what;
        bool PanelPreviewWindowFacts::*field;
        bool value;
        bool active;
    };
    const Case cases[] = {
        {"no window", &PanelPreviewWindowFacts::exists, false, false},
        {"hidden", &PanelPreviewWindowFacts::visible, false, false},
        {"minimised", &PanelPreviewWindowFacts::minimized, true, false},
        {"application inactive", &PanelPreviewWindowFacts::applicationActive, false, false},
        {"not key", &PanelPreviewWindowFacts::key, false, true},
    };
    EXPECT_TRUE(PanelPreviewActivity::isActive(open));
    for (const auto& c : cases) {
        PanelPreviewWindowFacts facts = open;
        facts.*c.field = c.value;
        EXPECT_EQ(PanelPreviewActivity::isActive(facts), c.active) << c.what;
    }
    // Covered and neither key nor main: inactive; uncovered alone suffices.
    PanelPreviewWindowFacts covered = open;
    covered.key = covered.main = covered.occlusionVisible = false;
    EXPECT_FALSE(PanelPreviewActivity::isActive(covered));
    covered.occlusionVisible = true;
    EXPECT_TRUE(PanelPreviewActivity::isActive(covered));
    covered.occlusionVisible = false;
    covered.main = true;
    EXPECT_TRUE(PanelPreviewActivity::isActive(covered));
}

// Reports collected from the reporters; facts per window set by the test.
class PanelPreviewReporterTest : public ::testing::Test {
protected:
    struct Report {
        bool active;
        QString id;
    };
    void SetUp() override
    {
        PanelPreviewReporter::setSink([this](bool active, const QString& id, QScreen*) { reports.append({active, id}); });
        PanelPreviewReporter::setFactsReader([this](const QWidget* window) {
            PanelPreviewWindowFacts f;
            if (!window)
                return f;
            f.exists = true;
            f.visible = window->isVisible();
            f.minimized = window->isMinimized();
            f.applicationActive = applicationActive;
            f.key = f.main = keyWindow == window;
            return f;
        });
    }
    void TearDown() override
    {
        PanelPreviewReporter::setSink({});
        PanelPreviewReporter::setFactsReader({});
    }
    void turn() { QCoreApplication::processEvents(); }
    std::optional<bool> last(const QString& id) const
    {
        for (auto it = reports.rbegin(); it != reports.rend(); ++it)
            if (it->id == id)
                return it->active;
        return std::nullopt;
    }
    // A visible window holding a reporter of `id`, key.
    std::unique_ptr<QWidget> openWindow(const QString& id, PanelPreviewReporter** reporter)
    {
        auto window = std::make_unique<QWidget>();
        window->resize(200, 100);
        window->show();
        keyWindow = window.get();
        *reporter = new PanelPreviewReporter(id, window.get());
        turn();
        return window;
    }

    QList<Report> reports;
    bool applicationActive = true;
    const QWidget* keyWindow = nullptr;
};

TEST_F(PanelPreviewReporterTest, FollowsActivationAndMinimisingOfItsWindowOneTurnLater)
{
    PanelPreviewReporter* reporter = nullptr;
    auto window = openWindow("editor", &reporter);
    ASSERT_EQ(last("editor"), true);

    // The application resigns active: inactive; active again with the window key: active again.
    applicationActive = false;
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(window.get(), &activation);
    EXPECT_EQ(last("editor"), true) << "not before the next turn";
    turn();
    EXPECT_EQ(last("editor"), false);
    applicationActive = true;
    QCoreApplication::sendEvent(window.get(), &activation);
    turn();
    EXPECT_EQ(last("editor"), true);

    // Visible but not key or main (and, with the facts above, covered): inactive.
    keyWindow = nullptr;
    QCoreApplication::sendEvent(window.get(), &activation);
    turn();
    EXPECT_EQ(last("editor"), false);
    keyWindow = window.get();

    window->setWindowState(Qt::WindowMinimized);
    turn();
    EXPECT_EQ(last("editor"), false);
    window->setWindowState(Qt::WindowNoState);
    turn();
    EXPECT_EQ(last("editor"), true) << "deminiaturising re-evaluates";

    QCloseEvent close;
    QCoreApplication::sendEvent(window.get(), &close);
    turn();
    EXPECT_EQ(last("editor"), false) << "closing reports inactive";
}

TEST_F(PanelPreviewReporterTest, AReporterReleasedWhileItsWindowStaysReportsInactiveUnlessASuccessorTakesOver)
{
    PanelPreviewReporter* reporter = nullptr;
    auto window = openWindow("notes", &reporter);
    ASSERT_EQ(last("notes"), true);

    // The content is rebuilt: the old reporter goes, a new one for the id comes in the same turn.
    delete reporter;
    reporter = new PanelPreviewReporter("notes", window.get());
    turn();
    EXPECT_EQ(last("notes"), true);
    EXPECT_EQ(PanelPreviewReporter::liveReporters("notes"), 1);

    // Released with nobody taking over: the preview ends although the window stays visible.
    reports.clear();
    delete reporter;
    EXPECT_TRUE(reports.isEmpty()) << "the hand-over waits for the turn";
    turn();
    EXPECT_EQ(last("notes"), false);
    EXPECT_EQ(PanelPreviewReporter::liveReporters("notes"), 0);
}

TEST_F(PanelPreviewReporterTest, AReporterReleasedWithItsWindowHiddenReportsInactiveAtOnce)
{
    PanelPreviewReporter* reporter = nullptr;
    auto window = openWindow("popup", &reporter);
    window->hide();
    turn();
    reports.clear();
    delete reporter;
    EXPECT_EQ(last("popup"), false);
}

TEST_F(PanelPreviewReporterTest, MovingToAnotherWindowStopsObservingTheFirst)
{
    PanelPreviewReporter* reporter = nullptr;
    auto first = openWindow("moving", &reporter);
    auto second = std::make_unique<QWidget>();
    second->resize(200, 100);
    second->show();
    keyWindow = second.get();
    reporter->setParent(second.get());
    turn();
    EXPECT_EQ(reporter->trackedWindow(), second.get());
    EXPECT_EQ(last("moving"), true);

    // The first window's minimising and closing no longer reach the reporter.
    reports.clear();
    first->setWindowState(Qt::WindowMinimized);
    QCloseEvent close;
    QCoreApplication::sendEvent(first.get(), &close);
    turn();
    for (const auto& r : reports)
        EXPECT_TRUE(r.active);
    second->setWindowState(Qt::WindowMinimized);
    turn();
    EXPECT_EQ(last("moving"), false);
}

} // namespace

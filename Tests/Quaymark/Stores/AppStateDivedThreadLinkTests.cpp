#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The now-playing link of a Dived item opens the Dived thread whose log holds the item's title.

namespace quaymark {
namespace {

struct DivedThreadLinkFixture : ::testing::Test {
    QTemporaryDir home;
    appstatetest::Harness h;
    AppState* state = nullptr;
    QList<QUrl> opened;

    void SetUp() override
    {
        h.beforeCreate = [this](AppState::Environment& env) { env.homeDirectory = home.path(); };
        state = &h.create();
        QObject::connect(h.desktop.get(), &platform::SimulatedDesktop::urlOpened, h.desktop.get(),
                         [this](const QUrl& url, const QString&) { opened.append(url); });
        const QDate today = h.scheduler.clock().now().toLocalTime().date();
        const QString folder = home.path() + QStringLiteral("/.dived/sessions/") +
                               QString::asprintf("%04d/%02d/%02d", today.year(), today.month(), today.day());
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile log(folder + QStringLiteral("/rollout-2026-01-01T12-00-00-0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b.jsonl"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(R"({"payload":{"type":"user_message","message":"Refactor the parser"}})");
    }
    static NowPlayingInfo divedItem(const QString& title)
    {
        NowPlayingInfo item;
        item.id = QStringLiteral("app:com.openai.dived");
        item.title = title;
        item.source = QStringLiteral("Dived");
        item.sourceURL = QUrl(QStringLiteral("file:///Music/fallback.mp3"));
        item.duration = 60;
        item.commandTarget = MediaCommandTarget::uncontrollable();
        return item;
    }
};

TEST_F(DivedThreadLinkFixture, OpensTheThreadFoundByTitleElseTheItemsOtherRoutes)
{
    state->activateNowPlayingLink(divedItem(QStringLiteral("Refactor the parser")));
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    h.deliver();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("dived://threads/0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b"))});

    opened.clear();
    state->activateNowPlayingLink(divedItem(QStringLiteral("A title no log holds")));
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    h.deliver();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("file:///Music/fallback.mp3"))});
}

} // namespace
} // namespace quaymark

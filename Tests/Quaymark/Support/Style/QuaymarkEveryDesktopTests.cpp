// The editor windows ask the desktop to keep them on every desktop each time they are mapped,
// once per showing, with their own native window.
#include "Support/Style/QuaymarkEveryDesktop.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

class RecordingOwnWindowDesktops final : public platform::OwnWindowDesktops {
public:
    bool showOnEveryDesktop(quint64 window) override
    {
        asked.append(window);
        return true;
    }
    QList<quint64> asked;
};

bool everyDesktopSettles(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(20'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(QuaymarkEveryDesktop, AFollowedWindowIsAskedForOncePerShowing)
{
    auto backend = std::make_shared<RecordingOwnWindowDesktops>();
    QuaymarkEveryDesktop::setBackend(backend);
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.resize(120, 80);
    QuaymarkEveryDesktop::keep(&window);
    QuaymarkEveryDesktop::keep(&window);
    EXPECT_TRUE(backend->asked.isEmpty()) << "nothing before the window is mapped";

    window.show();
    ASSERT_TRUE(everyDesktopSettles([&] { return !backend->asked.isEmpty(); }));
    window.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(backend->asked, QList<quint64>{quint64(window.winId())}) << "once, for followed twice";

    window.hide();
    window.show();
    ASSERT_TRUE(everyDesktopSettles([&] { return backend->asked.size() == 2; })) << "asked again when mapped again";
    QuaymarkEveryDesktop::setBackend(nullptr);
}

} // namespace
} // namespace quaymark

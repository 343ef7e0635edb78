// The program's one application drag and its hold on the drawer.
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

const LaunchpadAppDragPayload kMail{QStringLiteral("bundle:com.apple.mail"), QStringLiteral("Mail"), QStringLiteral("com.apple.mail"),
                                    QStringLiteral("/usr/share/applications/com.apple.mail.desktop")};

TEST(QuaymarkDragSessionTest, EachStartHoldsTheDrawerAndOnlyAPublishedDragReleasesIt)
{
    QuaymarkDragSession session;
    QStringList calls;
    session.beginAppDrag = [&] { calls << QStringLiteral("begin") + (session.launchpadAppPayload() ? "+payload" : ""); };
    session.endAppDrag = [&] { calls << QStringLiteral("end") + (session.launchpadAppPayload() ? "+payload" : ""); };
    int changes = 0;
    QObject::connect(&session, &QuaymarkDragSession::launchpadAppPayloadChanged, [&] { ++changes; });

    session.finishLaunchpadAppDrag();
    EXPECT_TRUE(calls.isEmpty()) << "no drag: the drawer controller is not called";
    EXPECT_EQ(changes, 0);

    session.publishLaunchpadAppDrag(kMail);
    LaunchpadAppDragPayload other = kMail;
    other.id = QStringLiteral("bundle:other");
    session.publishLaunchpadAppDrag(other);
    EXPECT_EQ(session.launchpadAppPayload(), other) << "the latest start replaces the payload";
    session.finishLaunchpadAppDrag();
    session.finishLaunchpadAppDrag();
    EXPECT_EQ(calls, (QStringList{"begin", "begin+payload", "end"}))
        << "the hold starts before the payload is set, again on a second start; it ends once, after the payload went";
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(session.launchpadAppPayload());
}

} // namespace
} // namespace quaymark

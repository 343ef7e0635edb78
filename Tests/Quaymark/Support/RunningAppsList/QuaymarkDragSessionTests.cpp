// The program's one application drag: its hold on the drawer, and which drops it takes.
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Support/RunningAppsList/QuaymarkPasteboardTypes.hpp"

#include <QMimeData>

#include <gtest/gtest.h>

#include <functional>

namespace quaymark {
namespace {

const LaunchpadAppDragPayload kMail{QStringLiteral("bundle:com.apple.mail"), QStringLiteral("Mail"), QStringLiteral("com.apple.mail"),
                                    QStringLiteral("/usr/share/applications/com.apple.mail.desktop")};

std::unique_ptr<QMimeData> dropOf(const QString& type, const QByteArray& bytes)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(type, bytes);
    return data;
}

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

TEST(QuaymarkDragSessionTest, ADropIsTakenOnlyWhenItCarriesThePublishedPayload)
{
    QuaymarkDragSession session;
    const QByteArray own = kMail.dragText().toUtf8();
    LaunchpadAppDragPayload forged = kMail;
    forged.appPath = QStringLiteral("/tmp/evil.desktop");
    struct Row {
        const char* name;
        std::function<std::unique_ptr<QMimeData>()> drop;
        bool published;
        bool taken;
    };
    const Row rows[] = {
        {"own payload", [&] { return dropOf(QuaymarkPasteboardTypes::launchpadApp, own); }, true, true},
        {"no drag published", [&] { return dropOf(QuaymarkPasteboardTypes::launchpadApp, own); }, false, false},
        {"same id, another path", [&] { return dropOf(QuaymarkPasteboardTypes::launchpadApp, forged.dragText().toUtf8()); }, true, false},
        {"the text under plain text only", [&] { return dropOf(QuaymarkPasteboardTypes::plainText, own); }, true, false},
        {"the identifier without the x- type", [&] { return dropOf(QStringLiteral("com.quaymark.launchpad-app"), own); }, true, false},
        {"truncated", [&] { return dropOf(QuaymarkPasteboardTypes::launchpadApp, own.left(own.size() - 2)); }, true, false},
        {"not UTF-8", [&] { return dropOf(QuaymarkPasteboardTypes::launchpadApp, own + "\xff"); }, true, false},
        {"bare JSON", [&] { return dropOf(QuaymarkPasteboardTypes::launchpadApp, kMail.json()); }, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.published)
            session.publishLaunchpadAppDrag(kMail);
        else
            session.finishLaunchpadAppDrag();
        const auto data = row.drop();
        const std::optional<LaunchpadAppDragPayload> taken = session.acceptedLaunchpadAppDrop(*data);
        EXPECT_EQ(taken.has_value(), row.taken);
        if (taken) {
            EXPECT_EQ(*taken, kMail);
        }
    }
    session.finishLaunchpadAppDrag();
    EXPECT_FALSE(session.acceptedLaunchpadAppDrop(*dropOf(QuaymarkPasteboardTypes::launchpadApp, own))) << "a finished drag is stale";
}

} // namespace
} // namespace quaymark

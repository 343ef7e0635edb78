// GNOME Shell's application_state: the latest last-seen per desktop file id, within bounds.
#include "Freedesktop/Applications/GnomeApplicationState.hpp"

#include <gtest/gtest.h>

namespace quaymark::platform {
namespace {

QDateTime seen(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

TEST(GnomeApplicationState, KeepsTheLatestLastSeenOfEachIDAcrossContexts)
{
    const auto dates = gnome_application_state::parse(
        "<?xml version=\"1.0\"?>\n<application-state>\n"
        "<context id=\"\"><application id=\"a.desktop\" score=\"1\" last-seen=\"1700000000\"/>"
        "<application id=\"b.desktop\" score=\"2\" last-seen=\"1600000000\"/></context>\n"
        "<context id=\"work\"><application id=\"a.desktop\" score=\"1\" last-seen=\"1700000500\"/>"
        "<application id=\"c.desktop\" last-seen=\"soon\"/><application last-seen=\"1700000000\"/>"
        "<application id=\"d.desktop\" last-seen=\"-5\"/><application id=\"e.desktop\" last-seen=\"99999999999999\"/></context>\n"
        "</application-state>\n");
    ASSERT_EQ(dates.size(), 2);
    EXPECT_EQ(dates.value(QStringLiteral("a.desktop")), seen(1700000500));
    EXPECT_EQ(dates.value(QStringLiteral("b.desktop")), seen(1600000000));
}

TEST(GnomeApplicationState, BrokenXmlKeepsWhatCameBeforeTheFaultAndOversizedTextIsNotRead)
{
    const auto broken = gnome_application_state::parse(
        "<application-state><context><application id=\"a.desktop\" last-seen=\"1700000000\"/><application id=\"b");
    EXPECT_EQ(broken.keys(), QStringList{QStringLiteral("a.desktop")});
    QByteArray huge = "<application-state><context><application id=\"a.desktop\" last-seen=\"1700000000\"/>";
    huge.append(QByteArray(gnome_application_state::maximumBytes, ' '));
    EXPECT_TRUE(gnome_application_state::parse(huge).isEmpty());
    EXPECT_TRUE(gnome_application_state::read(QStringLiteral("/nonexistent/application_state")).isEmpty());
}

TEST(GnomeApplicationState, KeepsAtMostItsBoundOfApplications)
{
    QByteArray text = "<application-state><context>";
    for (int i = 0; i <= gnome_application_state::maximumApplications; ++i)
        text += "<application id=\"app" + QByteArray::number(i) + ".desktop\" last-seen=\"1700000000\"/>";
    text += "</context></application-state>";
    const auto dates = gnome_application_state::parse(text);
    EXPECT_EQ(dates.size(), gnome_application_state::maximumApplications);
    EXPECT_FALSE(dates.contains(QStringLiteral("app%1.desktop").arg(gnome_application_state::maximumApplications)));
}

} // namespace
} // namespace quaymark::platform

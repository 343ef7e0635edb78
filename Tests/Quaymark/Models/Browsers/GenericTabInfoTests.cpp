#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

GenericTabInfo tab()
{
    GenericTabInfo t;
    t.ownerPID = 812;
    t.windowID = 4711;
    t.index = 2;
    t.title = "Inbox";
    t.id = GenericTabInfo::makeID(t.ownerPID, t.windowID, t.index, t.title);
    t.windowFrame = QRectF(10, 10, 800, 600);
    return t;
}

TEST(GenericTabInfo, IdentityAndEquality)
{
    EXPECT_EQ(tab().id, QString("812:4711:2:Inbox"));
    // The same position with another title is another tab.
    EXPECT_NE(GenericTabInfo::makeID(812, 4711, 2, "Inbox (2)"), tab().id);

    auto selected = tab();
    selected.isSelected = true;
    auto withIcon = tab();
    withIcon.iconData = QByteArray();
    EXPECT_NE(selected, tab());
    EXPECT_NE(qHash(selected), qHash(tab()));
    EXPECT_NE(withIcon, tab()); // empty bytes are not no bytes
    EXPECT_NE(qHash(withIcon), qHash(tab()));

    // Frames compare standardised.
    auto flipped = tab();
    flipped.windowFrame = QRectF(810, 610, -800, -600);
    EXPECT_EQ(flipped, tab());
    EXPECT_EQ(qHash(flipped), qHash(tab()));
}

} // namespace

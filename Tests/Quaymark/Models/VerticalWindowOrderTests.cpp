#include "Models/VerticalWindowOrder.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

WindowInfo window(quint32 id, qint32 pid = 10)
{
    WindowInfo w;
    w.id = id;
    w.ownerPID = pid;
    return w;
}

QList<quint32> ids(const QList<WindowInfo>& windows)
{
    QList<quint32> result;
    for (const auto& w : windows)
        result.append(w.id);
    return result;
}

const QString app = QStringLiteral("bundle:com.example.app");
const QString other = QStringLiteral("bundle:com.example.other");

} // namespace

TEST(VerticalWindowOrder, OrdersSavedWindowsFirstAndKeepsTheRestInInputOrder)
{
    const VerticalWindowOrder order({{app, 10, 2}, {app, 10, 3}});
    EXPECT_EQ(ids(order.ordered({window(1), window(3), window(4), window(2)}, app)), (QList<quint32>{2, 3, 1, 4}));
}

TEST(VerticalWindowOrder, FirstIndexOfARepeatedKeyCounts)
{
    // Keys [A, B, A]: A sorts first.
    const VerticalWindowOrder order({{app, 10, 1}, {app, 10, 2}, {app, 10, 1}});
    EXPECT_EQ(ids(order.ordered({window(2), window(1)}, app)), (QList<quint32>{1, 2}));
}

TEST(VerticalWindowOrder, KeysOfAnotherApplicationOrAnotherProcessNeverMatch)
{
    const VerticalWindowOrder order({{other, 10, 2}, {app, 99, 3}});
    EXPECT_EQ(ids(order.ordered({window(3), window(2)}, app)), (QList<quint32>{3, 2}));
}

TEST(VerticalWindowOrder, SetOrderReplacesOnlyTheNamedApplicationsKeysAfterTheOthers)
{
    VerticalWindowOrder order({{app, 10, 1}, {other, 20, 5}, {app, 10, 2}});
    order.setOrder({{app, 10, 2}, {other, 20, 9}, {app, 10, 1}}, app);
    EXPECT_EQ(order.keys, (QList<VerticalWindowOrderKey>{{other, 20, 5}, {app, 10, 2}, {app, 10, 1}}));
}

TEST(VerticalWindowOrder, StoredFormRoundTripsAndDropsRepeatedKeys)
{
    const VerticalWindowOrder order({{app, 10, 1}, {other, -1, 4294967295u}});
    const QString raw = order.rawValue();
    EXPECT_TRUE(raw.startsWith(QStringLiteral("[{\"appID\":"))) << raw.toStdString();
    EXPECT_EQ(VerticalWindowOrder::fromRawValue(raw), order);

    const QString repeated = QStringLiteral(
        R"([{"appID":"a","ownerPID":1,"windowID":2},{"appID":"b","ownerPID":1,"windowID":2},{"appID":"a","ownerPID":1,"windowID":2}])");
    EXPECT_EQ(VerticalWindowOrder::fromRawValue(repeated).keys,
              (QList<VerticalWindowOrderKey>{{QStringLiteral("a"), 1, 2}, {QStringLiteral("b"), 1, 2}}));
}

TEST(VerticalWindowOrder, TextThatDoesNotDecodeGivesAnEmptyOrder)
{
    for (const char* text : {"", "[]", "not json", "{\"appID\":\"a\"}", "[{\"appID\":\"a\",\"ownerPID\":1}]"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(VerticalWindowOrder::fromRawValue(QString::fromLatin1(text)).keys.isEmpty());
    }
}

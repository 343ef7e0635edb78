#include "Models/RunningAppsList/VerticalWindowOrder.hpp"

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

TEST(VerticalWindowOrder, StoredTextMustBeAnArrayOfCompleteKeysWithinTheirWidths)
{
    struct Case {
        const char* name;
        const char* text;
        QList<VerticalWindowOrderKey> expected;
    };
    const QString a = QStringLiteral("a");
    const Case cases[] = {
        {"empty", "", {}},
        {"an object, not an array", R"({"appID":"a","ownerPID":1,"windowID":2})", {}},
        {"missing ownerPID", R"([{"appID":"a","windowID":2}])", {}},
        {"missing appID", R"([{"ownerPID":1,"windowID":2}])", {}},
        {"ownerPID above 32 bits", R"([{"appID":"a","ownerPID":2147483648,"windowID":2}])", {}},
        {"ownerPID below 32 bits", R"([{"appID":"a","ownerPID":-2147483649,"windowID":2}])", {}},
        {"negative windowID", R"([{"appID":"a","ownerPID":1,"windowID":-1}])", {}},
        {"windowID above 32 bits", R"([{"appID":"a","ownerPID":1,"windowID":4294967296}])", {}},
        {"one bad entry spoils all", R"([{"appID":"a","ownerPID":1,"windowID":2},{"appID":"a"}])", {}},
        {"the widths' ends", R"([{"windowID":4294967295,"ownerPID":-2147483648,"appID":"a"}])",
         {{a, -2147483647 - 1, 4294967295u}}},
        {"a repeated key keeps its first place",
         R"([{"appID":"a","ownerPID":1,"windowID":3},{"appID":"a","ownerPID":1,"windowID":2},{"appID":"a","ownerPID":1,"windowID":3}])",
         {{a, 1, 3}, {a, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VerticalWindowOrder::fromRawValue(QString::fromUtf8(c.text)).keys, c.expected);
    }
}

TEST(VerticalWindowOrder, KeysReadFromTheConfigurationHoldNoKeyTwice)
{
    const VerticalWindowOrder order({{app, 1, 2}, {app, 1, 3}, {app, 1, 2}, {other, 1, 2}});
    EXPECT_EQ(order.keys, (QList<VerticalWindowOrderKey>{{app, 1, 2}, {app, 1, 3}, {other, 1, 2}}));
    const QString raw = order.rawValue();
    for (const char* member : {"\"appID\"", "\"ownerPID\"", "\"windowID\""})
        EXPECT_EQ(raw.count(QString::fromLatin1(member)), 3) << member;
    EXPECT_FALSE(raw.contains(QLatin1Char('\n')));
}

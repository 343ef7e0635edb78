#include "Models/DockTiles/DockOrderSavedKeys.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TEST(DockOrderSavedKeys, DecodesOnlyAnArrayOfStrings)
{
    const QList<std::pair<QByteArray, QStringList>> cases{
        {R"(["a:bundle:x","s:ABC"])", {"a:bundle:x", "s:ABC"}},
        {"[]", {}},
        {"", {}},
        {"{}", {}},
        {R"(["a", 1])", {}},
        {R"(["a", ["b"]])", {}},
        {R"(["a")", {}},
        {"\"a\"", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DockOrderSavedKeys::decode(text), expected) << text.constData();
}

TEST(DockOrderSavedKeys, KeepsWithinItsBoundsAndRoundTrips)
{
    QStringList many;
    for (int i = 0; i < DockOrderSavedKeys::kMaximumKeys + 5; ++i)
        many.append(QStringLiteral("a:%1").arg(i));
    many.insert(3, QString(DockOrderSavedKeys::kMaximumKeyLength + 1, QLatin1Char('x')));
    const QStringList decoded = DockOrderSavedKeys::decode(DockOrderSavedKeys::encode(many));
    EXPECT_EQ(decoded.size(), DockOrderSavedKeys::kMaximumKeys);
    EXPECT_EQ(decoded[3], QStringLiteral("a:3"));
    EXPECT_EQ(DockOrderSavedKeys::decode(QByteArray(DockOrderSavedKeys::kMaximumBytes + 1, ' ') + "[]"), QStringList());
}

} // namespace

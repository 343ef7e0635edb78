#include "Models/NowPlaying/MediaCommand.hpp"

namespace quaymark {

void MediaCommandTarget::encode(JsonObjectEncoder& e) const
{
    JsonObjectEncoder values;
    if (const auto* tab = asChromeTab()) {
        values.encode("browserName", tab->browserName);
        values.encode("windowID", tab->windowID);
        values.encode("tabID", tab->tabID);
        e.insert(QStringLiteral("chromeTab"), values.object());
    } else if (const auto* player = asSystemNowPlaying()) {
        values.encode("bundleIdentifier", player->bundleIdentifier);
        e.insert(QStringLiteral("systemNowPlaying"), values.object());
    } else {
        e.insert(QStringLiteral("uncontrollable"), values.object());
    }
}

MediaCommandTarget MediaCommandTarget::decode(JsonObjectDecoder& d)
{
    const QString chromeTabKey = QStringLiteral("chromeTab");
    const QString systemKey = QStringLiteral("systemNowPlaying");
    const QString uncontrollableKey = QStringLiteral("uncontrollable");
    const int keys = int(d.contains(chromeTabKey)) + int(d.contains(systemKey)) + int(d.contains(uncontrollableKey));
    if (keys != 1) {
        d.fail(JsonCodingError::Kind::typeMismatch, QStringLiteral("Invalid number of keys found, expected one."));
        return {};
    }
    if (d.contains(chromeTabKey)) {
        auto values = d.decodeNestedObject(chromeTabKey);
        if (!values)
            return {};
        // Braced, so the members are read in order.
        return {ChromeTab{values->decode<QString>("browserName"), values->decode<QString>("windowID"),
                          values->decode<QString>("tabID")}};
    }
    if (d.contains(systemKey)) {
        auto values = d.decodeNestedObject(systemKey);
        if (!values)
            return {};
        return systemNowPlaying(values->decode<QString>("bundleIdentifier"));
    }
    d.decodeNestedObject(uncontrollableKey);
    return uncontrollable();
}

} // namespace quaymark

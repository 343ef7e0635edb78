#include "Shortcuts/ShortcutItem.hpp"

namespace quaymark {

ShortcutIconStyle ShortcutItem::resolvedIconStyle() const
{
    if (iconStyle)
        return *iconStyle;
    if (iconImagePath && !iconImagePath->isEmpty())
        return ShortcutIconStyle::custom;
    return ShortcutIconStyle::automatic;
}

ShortcutItem ShortcutItem::empty()
{
    return {QUuid::createUuid(), QStringLiteral("未设置"), QString(), ShortcutKind::url, QStringLiteral("plus")};
}

const QList<ShortcutItem>& ShortcutItem::defaultItems()
{
    static const QList<ShortcutItem> items{
        {QUuid::createUuid(), QStringLiteral("浏览器"), QStringLiteral("/Applications/Safari.app"), ShortcutKind::app,
         QStringLiteral("safari")},
        {QUuid::createUuid(), QStringLiteral("视频网站"), QStringLiteral("https://www.bilibili.com"), ShortcutKind::url,
         QStringLiteral("play.rectangle.fill")},
        {QUuid::createUuid(), QStringLiteral("自动化"), QStringLiteral("raycast://extensions"), ShortcutKind::scheme,
         QStringLiteral("wand.and.stars")},
        {QUuid::createUuid(), QStringLiteral("设置"), QStringLiteral("x-apple.systempreferences:"), ShortcutKind::scheme,
         QStringLiteral("gearshape")},
    };
    return items;
}

void ShortcutItem::encode(JsonObjectEncoder& e) const
{
    e.encode("id", id);
    e.encode("title", title);
    e.encode("value", value);
    e.encode("kind", kind);
    e.encode("symbolName", symbolName);
    e.encode("iconImagePath", iconImagePath);
    e.encode("iconStyle", iconStyle);
    e.encode("textIcon", textIcon);
    e.encode("defaultIconImagePath", defaultIconImagePath);
}

ShortcutItem ShortcutItem::decode(JsonObjectDecoder& d)
{
    return {d.decode<QUuid>("id"),
            d.decode<QString>("title"),
            d.decode<QString>("value"),
            d.decode<ShortcutKind>("kind"),
            d.decode<QString>("symbolName"),
            d.decodeIfPresent<QString>("iconImagePath"),
            d.decodeIfPresent<ShortcutIconStyle>("iconStyle"),
            d.decodeIfPresent<ShortcutTextIcon>("textIcon"),
            d.decodeIfPresent<QString>("defaultIconImagePath")};
}

} // namespace quaymark

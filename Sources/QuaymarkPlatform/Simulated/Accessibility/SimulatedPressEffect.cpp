#include "Simulated/Accessibility/SimulatedPressEffect.hpp"

#include <QJsonObject>
#include <QStringList>

namespace quaymark::platform {

std::expected<SimulatedPressEffect, QString> SimulatedPressEffect::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("expected an object"));
    const QJsonObject object = value.toObject();
    static const QStringList known{QStringLiteral("reveal"), QStringLiteral("addRow"), QStringLiteral("text"),
                                   QStringLiteral("openWindow"), QStringLiteral("openTab")};
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!known.contains(it.key()))
            return std::unexpected(QStringLiteral("unknown field %1").arg(it.key()));
        if (!it.value().isString() || it.value().toString().isEmpty())
            return std::unexpected(QStringLiteral("%1 needs a non-empty string").arg(it.key()));
    }
    const int kinds = int(object.contains(QLatin1String("reveal"))) + int(object.contains(QLatin1String("addRow")))
        + int(object.contains(QLatin1String("openWindow"))) + int(object.contains(QLatin1String("openTab")));
    if (kinds != 1)
        return std::unexpected(QStringLiteral("needs exactly one of reveal, addRow, openWindow and openTab"));

    SimulatedPressEffect effect;
    if (object.contains(QLatin1String("reveal"))) {
        effect.kind = Kind::Reveal;
        effect.target = object.value(QLatin1String("reveal")).toString();
    } else if (object.contains(QLatin1String("addRow"))) {
        effect.kind = Kind::AddRow;
        effect.target = object.value(QLatin1String("addRow")).toString();
        effect.text = object.value(QLatin1String("text")).toString();
        if (effect.text.isEmpty())
            return std::unexpected(QStringLiteral("addRow needs the row's text"));
        return effect;
    } else if (object.contains(QLatin1String("openTab"))) {
        effect.kind = Kind::OpenTab;
        effect.target = object.value(QLatin1String("openTab")).toString();
        effect.text = object.value(QLatin1String("text")).toString();
        return effect;
    } else {
        effect.kind = Kind::OpenWindow;
        effect.text = object.value(QLatin1String("openWindow")).toString();
    }
    if (object.contains(QLatin1String("text")))
        return std::unexpected(QStringLiteral("text goes with addRow only"));
    return effect;
}

} // namespace quaymark::platform

#pragma once

#include "Persistence/QuaymarkConfiguration.hpp"

namespace quaymark {

// The top level of "configuration.json".
struct QuaymarkConfigurationDocument {
    QString format = QStringLiteral("com.quaymark.configuration");
    qint64 version = 1;
    QuaymarkConfiguration configuration;

    bool operator==(const QuaymarkConfigurationDocument&) const = default;

    void encode(JsonObjectEncoder& e) const
    {
        e.encode(QStringLiteral("format"), format);
        e.encode(QStringLiteral("version"), version);
        e.encode(QStringLiteral("configuration"), configuration);
    }
    static QuaymarkConfigurationDocument decode(JsonObjectDecoder& d)
    {
        QuaymarkConfigurationDocument document;
        document.format = d.decode<QString>(QStringLiteral("format"));
        document.version = d.decode<qint64>(QStringLiteral("version"));
        document.configuration = d.decode<QuaymarkConfiguration>(QStringLiteral("configuration"));
        return document;
    }
};

} // namespace quaymark

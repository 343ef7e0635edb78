#pragma once

#include "Json/JsonCoding.hpp"

#include <QString>

#include <optional>

namespace quaymark {

struct RunningAppInfo;

// An application the user keeps in the panel's Dock row, running or not.
// JSON: {"name", "bundleIdentifier" (only when present), "bundleURLPath"}.
struct KeptDockApp {
    QString name;
    std::optional<QString> bundleIdentifier;
    QString bundleURLPath;

    // Same form as RunningAppInfo::id, from this record's own fields.
    QString appID() const;

    // Keeps a running entry; an entry without a bundle URL cannot be kept.
    static std::optional<KeptDockApp> from(const RunningAppInfo& app);

    bool operator==(const KeptDockApp&) const = default;

    void encode(JsonObjectEncoder& e) const;
    static KeptDockApp decode(JsonObjectDecoder& d);
};

} // namespace quaymark

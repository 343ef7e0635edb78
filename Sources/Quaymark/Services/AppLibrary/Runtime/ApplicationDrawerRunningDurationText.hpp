#pragma once

#include "Localization/QuaymarkL10n.hpp"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quaymark {

// How long a running program has run, for its tooltip: "Running for 3 minutes", or "Running time
// unknown" without a launch date.
namespace ApplicationDrawerRunningDurationText {

QString text(const std::optional<QDateTime>& since, const QDateTime& now, const QuaymarkL10nTable& table);
QString text(const std::optional<QDateTime>& since, const QDateTime& now);

} // namespace ApplicationDrawerRunningDurationText

} // namespace quaymark

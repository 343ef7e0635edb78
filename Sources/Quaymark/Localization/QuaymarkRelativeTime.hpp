#pragma once

#include "Localization/QuaymarkLanguage.hpp"

#include <QDateTime>
#include <QString>

namespace quaymark::QuaymarkRelativeTime {

// A date relative to `now` with short units ("5 min. ago", "in 2 hr.", "3天前"), in the
// language's own words whatever the system's region. The largest unit that fits whole is used.
QString shortText(const QDateTime& date, const QDateTime& now, QuaymarkLanguage language);

} // namespace quaymark::QuaymarkRelativeTime

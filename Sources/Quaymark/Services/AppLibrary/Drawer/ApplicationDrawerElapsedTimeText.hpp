#pragma once

#include "Localization/QuaymarkL10n.hpp"

#include <QDateTime>
#include <QString>

namespace quaymark {

// An elapsed time as the drawer shows it: whole seconds cut toward zero, then under a minute
// (also a date in the future), whole minutes, hours or days, the number formatted in the
// interface language's locale.
namespace ApplicationDrawerElapsedTimeText {

struct Text {
    QString key;
    QString english;
};
struct Texts {
    Text underMinute; // no number
    Text minutes;     // each of these has one integer argument
    Text hours;
    Text days;
};

// In the given table's language (the interface's by default).
QString text(const QDateTime& since, const QDateTime& now, const Texts& texts, const QuaymarkL10nTable& table);
QString text(const QDateTime& since, const QDateTime& now, const Texts& texts);

} // namespace ApplicationDrawerElapsedTimeText

} // namespace quaymark

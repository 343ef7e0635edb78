#include "Localization/QuaymarkRelativeTime.hpp"

#include <array>
#include <cstdlib>

namespace quaymark::QuaymarkRelativeTime {

namespace {

enum class RelativeUnit { second, minute, hour, day, week, month, year };

struct RelativeUnitWords {
    const char* englishOne;   // "%1" is the count
    const char* englishOther;
    const char* chinese;
};

const RelativeUnitWords& relativeUnitWords(RelativeUnit unit)
{
    static const std::array<RelativeUnitWords, 7> words{{
        {"%1 sec.", "%1 sec.", "%1秒钟"},
        {"%1 min.", "%1 min.", "%1分钟"},
        {"%1 hr.", "%1 hr.", "%1小时"},
        {"%1 day", "%1 days", "%1天"},
        {"%1 wk.", "%1 wk.", "%1周"},
        {"%1 mo.", "%1 mo.", "%1个月"},
        {"%1 yr.", "%1 yr.", "%1年"},
    }};
    return words[static_cast<size_t>(unit)];
}

} // namespace

QString shortText(const QDateTime& date, const QDateTime& now, QuaymarkLanguage language)
{
    const bool chinese = language == QuaymarkLanguage::simplifiedChinese;
    if (!date.isValid() || !now.isValid())
        return chinese ? QStringLiteral("现在") : QStringLiteral("now");
    const qint64 delta = date.secsTo(now); // positive: in the past
    const qint64 magnitude = std::llabs(delta);
    if (magnitude < 1)
        return chinese ? QStringLiteral("现在") : QStringLiteral("now");

    RelativeUnit unit = RelativeUnit::second;
    qint64 count = magnitude;
    // Calendar units follow the dates themselves, so months and years come out whole.
    const QDate from = (delta > 0 ? date : now).toLocalTime().date();
    const QDate to = (delta > 0 ? now : date).toLocalTime().date();
    int months = (to.year() - from.year()) * 12 + (to.month() - from.month());
    if (to.day() < from.day())
        --months;
    if (months >= 12) {
        unit = RelativeUnit::year;
        count = months / 12;
    } else if (months >= 1) {
        unit = RelativeUnit::month;
        count = months;
    } else if (magnitude >= 7 * 86400) {
        unit = RelativeUnit::week;
        count = magnitude / (7 * 86400);
    } else if (magnitude >= 86400) {
        unit = RelativeUnit::day;
        count = magnitude / 86400;
    } else if (magnitude >= 3600) {
        unit = RelativeUnit::hour;
        count = magnitude / 3600;
    } else if (magnitude >= 60) {
        unit = RelativeUnit::minute;
        count = magnitude / 60;
    }
    const RelativeUnitWords& words = relativeUnitWords(unit);
    if (chinese) {
        const QString amount = QString::fromUtf8(words.chinese).arg(count);
        return delta > 0 ? amount + QStringLiteral("前") : amount + QStringLiteral("后");
    }
    const QString amount = QString::fromUtf8(count == 1 ? words.englishOne : words.englishOther).arg(count);
    return delta > 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

} // namespace quaymark::QuaymarkRelativeTime

#include "Services/AppLibrary/Drawer/ApplicationDrawerElapsedTimeText.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

QString ApplicationDrawerElapsedTimeText::text(const QDateTime& since, const QDateTime& now, const Texts& texts,
                                               const QuaymarkL10nTable& table)
{
    const qint64 seconds = since.msecsTo(now) / 1000; // truncated toward zero
    if (seconds <= 59)
        return table.string(texts.underMinute.key, texts.underMinute.english);
    const auto withNumber = [&table](const Text& text, qint64 number) {
        const QuaymarkFormatArgument argument(qlonglong{number});
        return table.format(text.key, text.english, std::span<const QuaymarkFormatArgument>(&argument, 1));
    };
    if (seconds < 3600)
        return withNumber(texts.minutes, seconds / 60);
    if (seconds < 86400)
        return withNumber(texts.hours, seconds / 3600);
    return withNumber(texts.days, seconds / 86400);
}

QString ApplicationDrawerElapsedTimeText::text(const QDateTime& since, const QDateTime& now, const Texts& texts)
{
    return text(since, now, texts, QuaymarkL10n::table());
}

} // namespace quaymark

#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"

#include <QStringView>

#include <algorithm>
#include <functional>

namespace quaymark::GenericTabDisplayTitle {

namespace {

const QStringList& memoryMarkers()
{
    static const QStringList markers{
        QStringLiteral(u"内存用量"), QStringLiteral(u"内存使用率"), QStringLiteral(u"内存占用"),
        QStringLiteral(u"内存使用"), QStringLiteral("memory usage"), QStringLiteral("memory use"),
        QStringLiteral("memory footprint"),
    };
    return markers;
}

const QStringList& sizeUnits()
{
    static const QStringList units{QStringLiteral("%"),  QStringLiteral("kb"),   QStringLiteral("mb"),
                                   QStringLiteral("gb"), QStringLiteral("tb"),   QStringLiteral("byte"),
                                   QStringLiteral(u"字节")};
    return units;
}

// For each separator, from its last occurrence: when the tail passes the test, the trimmed head
// (if not empty) is the answer.
QString removingTrailing(const QString& title, const std::function<bool(const QString&)>& tailIsState)
{
    for (const QString& separator : separators()) {
        const qsizetype at = title.lastIndexOf(separator);
        if (at < 0)
            continue;
        const QString tail = title.mid(at + separator.size()).trimmed().toLower();
        if (!tailIsState(tail))
            continue;
        const QString head = title.left(at).trimmed();
        if (!head.isEmpty())
            return head;
    }
    return title;
}

bool isHeadTrimCharacter(QChar c)
{
    static const QString extra = QStringLiteral(u"-—–|｜·:：");
    return c.isSpace() || extra.contains(c);
}

QString trimmedHead(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHeadTrimCharacter(text.at(begin)))
        ++begin;
    while (end > begin && isHeadTrimCharacter(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

const QStringList& separators()
{
    static const QStringList list{QStringLiteral(" - "), QStringLiteral(u" — "), QStringLiteral(u" – "),
                                  QStringLiteral(" | "), QStringLiteral(u"｜")};
    return list;
}

QString removingTrailingTabGroupState(const QString& title)
{
    static const QStringList markers{QStringLiteral(u"选项卡组"), QStringLiteral(u"标签页组"),
                                     QStringLiteral(u"分頁群組"), QStringLiteral("tab group")};
    return removingTrailing(title, [](const QString& tail) {
        for (const QString& marker : markers) {
            if (tail.contains(marker))
                return true;
        }
        return false;
    });
}

QString removingTrailingSleepState(const QString& title)
{
    static const QStringList states{QStringLiteral(u"睡眠"), QStringLiteral(u"休眠"),  QStringLiteral(u"已休眠"),
                                    QStringLiteral("sleep"), QStringLiteral("sleeping"), QStringLiteral("suspended")};
    return removingTrailing(title, [](const QString& tail) { return states.contains(tail); });
}

QString cleaned(const QString& title)
{
    const QString t = title.trimmed();
    qsizetype cut = -1;
    for (const QString& marker : memoryMarkers()) {
        const qsizetype at = t.indexOf(marker, 0, Qt::CaseInsensitive);
        if (at >= 0 && (cut < 0 || at < cut))
            cut = at;
    }
    if (cut < 0)
        return t;

    const QString tail = t.mid(cut).toLower();
    if (!std::any_of(tail.cbegin(), tail.cend(), [](QChar c) { return c.isNumber(); }))
        return t;
    if (!std::any_of(sizeUnits().cbegin(), sizeUnits().cend(), [&](const QString& unit) { return tail.contains(unit); }))
        return t;

    const QString head = removingTrailingSleepState(removingTrailingTabGroupState(trimmedHead(t.left(cut))));
    return head.isEmpty() ? t : head;
}

} // namespace quaymark::GenericTabDisplayTitle

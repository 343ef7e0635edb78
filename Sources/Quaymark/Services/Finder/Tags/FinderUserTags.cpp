#include "Services/Finder/Tags/FinderUserTags.hpp"

#include "Files/ExtendedAttributes.hpp"

#include <QStringList>

#include <limits>
#include <optional>

namespace quaymark::FinderUserTags {

namespace {

// A decimal integer with an optional sign and nothing else around it (no blanks).
std::optional<int> tagLabelNumber(QByteArrayView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

QList<FinderUserTag> parse(const QByteArray& value)
{
    QList<FinderUserTag> tags;
    if (value.size() > kMaximumValueBytes)
        return tags;
    for (const QByteArray& part : value.split(',')) {
        const QByteArrayView entry(part);
        if (tags.size() >= kMaximumTags)
            break;
        const qsizetype lineFeed = entry.indexOf('\n');
        const QString name = QString::fromUtf8(lineFeed < 0 ? entry : entry.first(lineFeed)).trimmed();
        if (name.isEmpty())
            continue;
        int label = 0;
        if (lineFeed >= 0) {
            QByteArrayView rest = entry.sliced(lineFeed + 1);
            const qsizetype nextLine = rest.indexOf('\n');
            if (nextLine >= 0)
                rest = rest.first(nextLine);
            label = tagLabelNumber(rest).value_or(0);
        }
        tags.append(FinderUserTag{name, label});
    }
    return tags;
}

QList<FinderUserTag> read(const QString& path)
{
    const std::optional<QByteArray> value = platform::ExtendedAttributes::read(path, platform::ExtendedAttributes::tagsName);
    return value ? parse(*value) : QList<FinderUserTag>{};
}

QStringList names(const QList<FinderUserTag>& tags)
{
    QStringList result;
    result.reserve(tags.size());
    for (const FinderUserTag& tag : tags)
        result.append(tag.name);
    return result;
}

int labelNumber(const QList<FinderUserTag>& tags)
{
    for (const FinderUserTag& tag : tags)
        if (tag.labelNumber > 0)
            return tag.labelNumber;
    return 0;
}

} // namespace quaymark::FinderUserTags

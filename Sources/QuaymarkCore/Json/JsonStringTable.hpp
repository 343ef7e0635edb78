#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>

namespace quaymark {

// A table of texts by name: one JSON object of string values. A table read from its file keeps
// only where each value stands there and reads a value when it is asked for, for a large table of
// which a few values are used (the line icons: a few dozen of some 2,500 SVG texts, 1.2 MB). A
// table given its values keeps them.
class JsonStringTable {
public:
    // Where a value's JSON string stands in the file, its quotes included.
    struct Span {
        qint64 offset = 0;
        qint64 length = 0;
    };
    // Files larger than this are not read.
    static constexpr qint64 kFileByteLimit = 64LL * 1024 * 1024;

    JsonStringTable() = default;
    explicit JsonStringTable(QHash<QString, QString> values);
    // The table of the file; a missing, oversized or malformed file, or one with a value that is
    // not a string, gives an empty table.
    static JsonStringTable fromFile(const QString& path);

    // Each name of a table's bytes with where its value stands; nothing when the bytes are not
    // one JSON object of string values. A name given twice keeps its last value.
    static std::optional<QHash<QString, Span>> index(QByteArrayView bytes);
    // A JSON string token, quotes included, decoded; nothing when it is not one well-formed token.
    static std::optional<QString> decodeString(QByteArrayView token);

    bool contains(const QString& name) const { return m_values.contains(name) || m_spans.contains(name); }
    int size() const { return static_cast<int>(m_values.size() + m_spans.size()); }
    // The text of the name; nothing when the table has none, or when the file changed or went
    // since it was read.
    std::optional<QString> value(const QString& name) const;

private:
    QHash<QString, QString> m_values;
    QString m_path;
    qint64 m_fileSize = 0;
    QHash<QString, Span> m_spans;
};

} // namespace quaymark

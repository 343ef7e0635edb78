#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark::testing {

// The text keys a source file asks for, found without compiling it.
//
// A key is seen where it is written as a literal: as the first argument of
// QuaymarkL10n::string / format / text, as the first argument of a helper of the same file that
// passes its key on to the lookup, or as a literal inside a function of the same file that returns
// keys (a key table). A lookup whose first argument is not a literal is reported as indirect; a
// key that is put together at run time cannot be seen at all.
struct SourceTextKey {
    QString key;
    std::optional<QString> englishDefault; // when the default beside the key is a plain literal
    QString file;
    int line = 0;
};

struct IndirectTextLookup {
    QString file;
    QString argument; // the lookup's first argument as written, e.g. "messageKey"
    int line = 0;
};

// How the keys of one indirect lookup are found in its file.
struct TextKeyIndirection {
    enum class Kind { helperCall, keyTable };
    QString fileSuffix; // e.g. "Services/QuaymarkUpdateService.cpp"
    QString argument;   // the indirect lookup's first argument
    Kind kind = Kind::helperCall;
    QString name; // the helper whose first argument is the key, or the function holding the keys
};

struct SourceTextKeyScan {
    QList<SourceTextKey> keys;
    QList<IndirectTextLookup> indirectLookups;
};

// The source with its comments blanked out (line breaks kept); string and character literals,
// raw ones included, stay as they are.
QString withoutComments(const QString& source);

// Every literal key of the direct lookups, and every indirect lookup.
SourceTextKeyScan scanDirectLookups(const QString& source, const QString& file);

// The keys behind one indirection: the first literal argument of every call of the helper, or
// every literal inside the key table's definition.
QList<SourceTextKey> scanIndirection(const QString& source, const QString& file, const TextKeyIndirection& indirection);

// The C++ text of one literal (with its quotes) or of adjacent literals, escapes resolved.
QString literalText(const QString& literals);

} // namespace quaymark::testing

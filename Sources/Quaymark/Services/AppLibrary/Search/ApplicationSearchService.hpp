#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace quaymark {

// Ranks installed applications against a typed query: aliases, names and their word tokens,
// initials, pinyin of Chinese names, and approximate matches. Pure values: an index is built once
// per list of applications and aliases and may be built and searched on any thread.
namespace ApplicationSearchService {

// One searchable text of an application.
struct SearchKey {
    enum class Kind { alias, displayName, auxiliary };

    Kind kind = Kind::displayName;
    QString text;       // normalised
    QStringList tokens; // normalised word tokens
    QString initials;   // first character of every token
    double penalty = 0; // added to every score of this key
    // One bit per character class present in text, tokens or initials (letters and digits each
    // their own): a query with a character the key lacks skips the exact rules at once.
    quint64 characterMask = 0;

    bool operator==(const SearchKey& other) const = default;

    static constexpr double transliterationPenalty = 0.025;
    static constexpr double pinyinInitialsPenalty = 0.03;

    static SearchKey make(Kind kind, QString text, QStringList tokens, QString initials, double penalty);
    // The keys of one source text: its own, its Mandarin-to-Latin form (+0.025) and its pinyin
    // initials (+0.03), the last two not for auxiliary keys; duplicates dropped.
    static QList<SearchKey> keys(const QString& text, Kind kind, double penalty);
};

// One application of an index with its keys, as Index::entry() reads them back.
struct Entry {
    LaunchpadAppInfo app;
    QList<SearchKey> aliasKeys;
    QList<SearchKey> nameKeys;
    QList<SearchKey> alternateNameKeys;
    QList<SearchKey> longAuxiliaryKeys; // bundle identifier and bundle file name; queries over 3 characters
};

// An application with its best (lowest) score for a query.
struct Match {
    LaunchpadAppInfo app;
    double score = 0;
};

class Index {
public:
    Index() = default;
    static const Index& empty();

    // The applications, in the order given to makeIndex().
    const QList<LaunchpadAppInfo>& apps() const { return m_apps; }
    qsizetype size() const { return m_apps.size(); }
    // The application at `index` with its keys, made from the index's arrays (for inspection: a
    // search reads the arrays).
    Entry entry(qsizetype index) const;

    // The applications that match the raw query, best first; every application in index order for
    // an empty query.
    QList<LaunchpadAppInfo> search(const QString& query) const;
    // The same with the scores (none for an empty query).
    QList<Match> rankedMatches(const QString& query) const;

    // Every key of every entry in one array, so a search reads the keys a query cannot match
    // from this array only.
    struct KeyReference {
        quint64 characterMask = 0;
        double floor = 0; // the list's base plus the key's penalty: no score of the key is lower
        quint32 entry = 0;
        quint32 text = 0;       // the key's text among the index's distinct texts
        quint32 initials = 0;   // its initials among the distinct initials
        quint32 tokenBegin = 0; // its tokens: tokenCount ids of distinct tokens from here in m_keyTokens
        quint16 tokenCount = 0;
        quint8 list = 0; // 0 alias, 1 name, 2 alternate name, 3 long auxiliary keys
        quint8 penalty = 0; // the key's penalty: 0 none, 1 transliteration, 2 pinyin initials
        bool displayName = false;
    };
    // A stretch of the index's character arena.
    struct Slice {
        quint32 begin = 0;
        quint32 length = 0;
    };

    // The distinct texts, tokens and initials of all keys, each a slice of one arena, so a search
    // tests each once per query and reads no QString.
    struct Strings {
        std::u16string arena;
        std::vector<Slice> texts;       // by text id, as normalised
        std::vector<Slice> foldedTexts; // by text id, as the approximate matcher folds them (often the text's own slice)
        std::vector<Slice> tokens;      // by token id
        std::vector<Slice> initials;    // by initials id
        std::vector<quint32> keyTokens; // the token ids of every key in turn
    };

private:
    friend Index makeIndex(const QList<LaunchpadAppInfo>& apps, const QMap<QString, QString>& aliases);
    QList<LaunchpadAppInfo> m_apps;
    std::vector<KeyReference> m_keys; // by entry
    Strings m_strings;
    // Each entry's place in the localised order of names (equal names share one), so ties compare
    // two numbers.
    std::vector<quint32> m_nameRanks;
};

// One entry per application, in the given order; `aliases` maps an application id to its alias
// text (several aliases separated by spaces).
Index makeIndex(const QList<LaunchpadAppInfo>& apps, const QMap<QString, QString>& aliases);

} // namespace ApplicationSearchService

} // namespace quaymark

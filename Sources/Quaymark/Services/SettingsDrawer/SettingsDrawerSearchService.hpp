#pragma once

#include "Services/SettingsDrawer/SettingsDrawerSearchText.hpp"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quaymark {

// The scoring engine of the settings drawer's search field: the drawer builds an index of its tiles
// for each query and lists the matching tiles best first. Values only; no state between calls.
namespace SettingsDrawerSearchService {

// One searchable tile.
struct Document {
    QString id;
    QString title; // as shown, in the interface language
    std::optional<QString> settingsID;
    std::optional<QString> prefPaneName;

    bool operator==(const Document&) const = default;
};

struct SearchKey {
    enum class Kind { title, auxiliary };

    Kind kind = Kind::title;
    QString text; // normal form
    QStringList tokens;
    QString initials;
    double penalty = 0;

    bool operator==(const SearchKey&) const = default;

    // The keys of one text: plain, compact (words joined) and, for titles, romanised and one per
    // pinyin-initial string; later duplicates dropped.
    static QList<SearchKey> keys(const QString& text, Kind kind, double penalty);
};

size_t qHash(const SearchKey& key, size_t seed = 0);

// A run of UTF-16 units in an index's text buffer.
struct TextSpan {
    quint32 start = 0;
    quint32 length = 0;
};

// One indexed document; its keys are held by the index in one buffer.
struct Entry {
    Document document;
    int originalIndex = 0;
};

struct Match {
    Document document;
    double score = 0;
    int originalIndex = 0;
};

class Index {
public:
    explicit Index(const QList<Document>& documents);

    const QList<Entry>& entries() const { return m_entries; }

    // The documents with at least one matching key, best (lowest score) first, ties in index
    // order; every document for a query that is empty in normal form.
    QList<Document> search(const QString& query) const;
    // The same with their scores.
    QList<Match> matches(const QString& query) const;

private:
    // (score, entry) of each matching entry, as matches() lists them.
    std::vector<std::pair<double, int>> ranked(const QString& query) const;

    // Every key of every entry in one run, entry by entry (title keys first), with what the search
    // tests before it reads the key itself. Its texts lie in m_texts, its tokens in m_tokens: a
    // few large blocks instead of several small strings a key, which building and freeing an index
    // of thousands of tiles spent most of its time on.
    struct KeyRun {
        quint64 characters = 0; // a bit per character the key holds
        quint64 pairs = 0;      // a bit per pair of neighbouring characters its text or a token holds
        double floor = 0;       // the lowest score the key can earn
        TextSpan text;
        TextSpan initials;
        quint32 firstToken = 0; // in m_tokens
        quint32 tokenCount = 0;
        // A title key's text as the fuzzy matcher folds it, in m_foldedTexts.
        quint32 foldedStart = 0;
        quint32 foldedLength = 0;
        int entry = 0;
        bool auxiliary = false;
        bool textHoldsTokens = false; // the key's text holds each of its tokens
    };

    QList<Entry> m_entries;
    std::vector<KeyRun> m_keys;
    std::u16string m_texts;
    std::vector<TextSpan> m_tokens;
    std::u16string m_foldedTexts;
};

} // namespace SettingsDrawerSearchService

} // namespace quaymark

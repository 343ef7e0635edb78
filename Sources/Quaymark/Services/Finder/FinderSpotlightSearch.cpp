#include "Services/Finder/FinderSpotlightSearch.hpp"

#include <QDir>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quaymark {

namespace {

// Last used first; those without a date after the rest, in their order.
void sortSpotlightMatches(QList<platform::FileNameMatch>& matches)
{
    std::stable_sort(matches.begin(), matches.end(), [](const platform::FileNameMatch& a, const platform::FileNameMatch& b) {
        if (a.lastUsed.has_value() != b.lastUsed.has_value())
            return a.lastUsed.has_value();
        return a.lastUsed.has_value() && *a.lastUsed > *b.lastUsed;
    });
}

} // namespace

FinderSpotlightSearch::FinderSpotlightSearch(std::shared_ptr<platform::FileNameSearch> index, QString home,
                                             std::function<QStringList()> volumePaths, QObject* parent)
    : QObject(parent), m_index(std::move(index)), m_home(QDir::cleanPath(home)), m_volumePaths(std::move(volumePaths))
{
    m_answerTimer.setSingleShot(true);
    m_answerTimer.setInterval(answerDelay);
    connect(&m_answerTimer, &QTimer::timeout, this, &FinderSpotlightSearch::answer);
}

FinderSpotlightSearch::~FinderSpotlightSearch()
{
    if (m_current)
        m_current->run->stop();
}

bool FinderSpotlightSearch::accepts(const QString& text)
{
    if (text.isEmpty())
        return false;
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x7f; }))
        return true;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() != -1) {
        if (++count >= 2)
            return true;
    }
    return false;
}

FinderSpotlightSearch::Token FinderSpotlightSearch::search(const QString& text, Answer answer)
{
    finish({});
    const Token token = ++m_lastToken;
    m_current = Current{token, std::move(answer), nullptr, {}};
    m_answerTimer.start();
    if (!m_index) {
        finish({});
        return token;
    }
    platform::FileNameQuery query{text, m_home, m_volumePaths};
    m_current->run = m_index->start(std::move(query), this, [this, token](QList<platform::FileNameMatch> batch, bool finished) {
        take(token, std::move(batch), finished);
    });
    return token;
}

void FinderSpotlightSearch::cancel(Token token)
{
    if (m_current && m_current->token == token)
        finish({});
}

void FinderSpotlightSearch::take(Token token, QList<platform::FileNameMatch> batch, bool finished)
{
    if (!m_current || m_current->token != token)
        return;
    m_current->gathered.append(std::move(batch));
    if (m_current->gathered.size() > maximumGathered) {
        // The least recently used cannot make the answer.
        sortSpotlightMatches(m_current->gathered);
        m_current->gathered.resize(maximumGathered);
    }
    if (finished)
        answer();
}

void FinderSpotlightSearch::answer()
{
    if (!m_current)
        return;
    finish(chosen(std::move(m_current->gathered), m_home));
}

void FinderSpotlightSearch::finish(QList<QUrl> urls)
{
    m_answerTimer.stop();
    if (!m_current)
        return;
    Current ended = std::move(*m_current);
    m_current.reset();
    if (ended.run)
        ended.run->stop();
    if (ended.answer)
        ended.answer(std::move(urls));
}

QList<QUrl> FinderSpotlightSearch::chosen(QList<platform::FileNameMatch> matches, const QString& home)
{
    const QString excluded = QDir::cleanPath(home) + QStringLiteral("/Library/");
    sortSpotlightMatches(matches);
    QList<QUrl> urls;
    QSet<QString> seen;
    for (const platform::FileNameMatch& match : matches) {
        const QString& path = match.path;
        if (path.startsWith(excluded) || path.contains(QLatin1String("/.")) || path.contains(QLatin1String("/node_modules/"))
            || path.contains(QLatin1String(".app/")))
            continue;
        if (seen.contains(path))
            continue;
        seen.insert(path);
        urls.append(QUrl::fromLocalFile(path));
        if (urls.size() == maximumResults)
            break;
    }
    return urls;
}

} // namespace quaymark

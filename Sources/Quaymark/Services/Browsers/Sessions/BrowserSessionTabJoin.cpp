#include "Services/Browsers/Sessions/BrowserSessionTabJoin.hpp"

#include <algorithm>

namespace quaymark::BrowserSessionTabJoin {

bool sameTitle(const QString& rowTitle, const QString& sessionTitle)
{
    const QString row = rowTitle.trimmed();
    const QString session = sessionTitle.trimmed();
    if (row.isEmpty() || session.isEmpty())
        return false;
    if (row == session)
        return true;
    return row.size() > session.size() + 3 && row.startsWith(session) && row.mid(session.size(), 3) == QLatin1String(" - ");
}

namespace {

struct Candidate {
    QList<std::pair<qsizetype, qsizetype>> pairs; // row position, session tab position
    int evidence = 0;
};

Candidate candidate(const QList<GenericTabInfo>& rows, const BrowserSessionWindow& window, qsizetype selectedRow,
                    const std::optional<QString>& selectedURL)
{
    Candidate result;
    const auto& tabs = window.tabs;
    const auto urlAgrees = [&](qsizetype tab) {
        return selectedURL && !selectedURL->isEmpty() && tabs[tab].url == *selectedURL;
    };
    bool conflict = rows.size() != tabs.size();
    int equalTitles = 0;
    for (qsizetype i = 0; !conflict && i < rows.size(); ++i) {
        const bool bothNamed = !rows[i].title.trimmed().isEmpty() && !tabs[i].title.trimmed().isEmpty();
        if (bothNamed && !sameTitle(rows[i].title, tabs[i].title))
            conflict = true;
        else if (bothNamed)
            ++equalTitles;
    }
    if (!conflict) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            result.pairs.append({i, i});
        result.evidence = 2 * equalTitles + (selectedRow >= 0 && window.selectedTabIndex == selectedRow ? 1 : 0)
            + (selectedRow >= 0 && urlAgrees(selectedRow) ? 2 : 0);
        return result;
    }
    // Titles in order: each row takes the next session tab of its title not far ahead.
    qsizetype next = 0;
    for (qsizetype i = 0; i < rows.size() && next < tabs.size(); ++i) {
        const qsizetype end = std::min(tabs.size(), next + titleLookahead);
        for (qsizetype j = next; j < end; ++j) {
            if (sameTitle(rows[i].title, tabs[j].title)) {
                result.pairs.append({i, j});
                result.evidence += 2 + (i == selectedRow && urlAgrees(j) ? 2 : 0);
                next = j + 1;
                break;
            }
        }
    }
    return result;
}

} // namespace

QHash<int, BrowserSessionTab> pair(const QList<GenericTabInfo>& rows, const QList<BrowserSessionWindow>& windows,
                                   const std::optional<QString>& selectedURL)
{
    if (rows.isEmpty())
        return {};
    qsizetype selectedRow = -1;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].isSelected)
            selectedRow = i;
    std::optional<qsizetype> best;
    Candidate bestCandidate;
    bool tied = false;
    for (qsizetype w = 0; w < windows.size(); ++w) {
        Candidate found = candidate(rows, windows[w], selectedRow, selectedURL);
        if (found.evidence <= 0 || found.pairs.isEmpty())
            continue;
        if (!best || found.evidence > bestCandidate.evidence) {
            best = w;
            bestCandidate = std::move(found);
            tied = false;
        } else if (found.evidence == bestCandidate.evidence) {
            tied = true;
        }
    }
    if (!best || tied)
        return {};
    QHash<int, BrowserSessionTab> result;
    for (const auto& [row, tab] : std::as_const(bestCandidate.pairs))
        result.insert(rows[row].index, windows[*best].tabs[tab]);
    return result;
}

} // namespace quaymark::BrowserSessionTabJoin

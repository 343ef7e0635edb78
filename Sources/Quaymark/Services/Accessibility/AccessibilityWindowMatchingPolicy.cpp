#include "Services/Accessibility/AccessibilityWindowMatchingPolicy.hpp"

#include <QTextBoundaryFinder>

#include <algorithm>

#include <cmath>

namespace quaymark::AccessibilityWindowMatchingPolicy {

bool isSeparatorScalar(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return QChar::isSpace(scalar); // tabs and line breaks are control characters
    }
}

namespace {

std::optional<int> preferredCandidateIndex(const std::vector<int>& positions,
                                           const std::vector<AccessibilityWindowMatchCandidate>& candidates,
                                           const QRectF& windowFrame)
{
    if (positions.empty())
        return std::nullopt;
    if (positions.size() == 1)
        return positions.front();
    std::optional<int> chosen;
    for (int position : positions) {
        const auto& frame = candidates[static_cast<size_t>(position)].frame;
        if (!frame || !framesWithinTolerance(*frame, windowFrame))
            continue;
        if (chosen)
            return std::nullopt; // two within tolerance: ambiguous
        chosen = position;
    }
    return chosen;
}

} // namespace

bool framesWithinTolerance(const QRectF& a, const QRectF& b)
{
    const QRectF x = a.normalized();
    const QRectF y = b.normalized();
    return std::abs(x.x() - y.x()) <= frameTolerance && std::abs(x.y() - y.y()) <= frameTolerance
        && std::abs(x.width() - y.width()) <= frameTolerance && std::abs(x.height() - y.height()) <= frameTolerance;
}

bool titlesMatch(const QString& candidateTitle, const QString& windowTitle)
{
    const QString candidate = candidateTitle.trimmed();
    const QString window = windowTitle.trimmed();
    if (candidate.isEmpty() || window.isEmpty() || !candidate.startsWith(window))
        return false;
    if (window.size() >= candidate.size())
        return true;

    // The prefix must end on a character boundary, and the character after it must be a separator.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, candidate);
    finder.setPosition(static_cast<int>(window.size()));
    if (!finder.isAtBoundary())
        return false;
    const qsizetype start = window.size();
    const qsizetype end = finder.toNextBoundary();
    if (end <= start)
        return false;
    const QString next = candidate.mid(start, end - start);
    for (char32_t scalar : next.toUcs4()) {
        if (!isSeparatorScalar(scalar))
            return false;
    }
    return true;
}

QHash<quint32, int> match(const std::vector<AccessibilityWindowMatchCandidate>& candidates,
                          const std::vector<AccessibilityWindowMatchWindow>& windows)
{
    QHash<quint32, int> result;

    // 1. By window number: each window takes the first candidate left with its number; looked up
    // by number, so many windows cost no more than a pass over each list.
    QHash<quint32, std::vector<size_t>> candidatesByNumber;
    for (size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i].systemWindowID)
            candidatesByNumber[*candidates[i].systemWindowID].push_back(i);
    QHash<quint32, size_t> windowsByNumber; // windows of each number not yet matched
    for (const auto& window : windows)
        ++windowsByNumber[window.id];
    QHash<quint32, size_t> takenCandidates; // of each number, how many of its first candidates
    QHash<quint32, size_t> matchedWindows;  // of each number, how many of its first windows
    std::vector<bool> candidateTaken(candidates.size(), false);
    for (const auto& window : windows) {
        const auto positions = candidatesByNumber.constFind(window.id);
        if (positions == candidatesByNumber.cend())
            continue;
        size_t& taken = takenCandidates[window.id];
        size_t& left = windowsByNumber[window.id];
        if (taken >= positions->size() || left == 0)
            continue;
        const size_t position = (*positions)[taken++];
        --left;
        ++matchedWindows[window.id];
        candidateTaken[position] = true;
        result.insert(window.id, candidates[position].index);
    }
    std::vector<AccessibilityWindowMatchCandidate> remainingCandidates;
    remainingCandidates.reserve(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
        if (!candidateTaken[i])
            remainingCandidates.push_back(candidates[i]);
    // A match removes the first window left with that number.
    std::vector<AccessibilityWindowMatchWindow> remainingWindows;
    remainingWindows.reserve(windows.size());
    for (const auto& window : windows) {
        if (const auto matched = matchedWindows.find(window.id); matched != matchedWindows.end() && *matched > 0) {
            --*matched;
            continue;
        }
        remainingWindows.push_back(window);
    }

    // 2. By title, the frame deciding between several.
    for (const auto& window : remainingWindows) {
        std::vector<int> positions;
        for (size_t i = 0; i < remainingCandidates.size(); ++i) {
            if (titlesMatch(remainingCandidates[i].title, window.title))
                positions.push_back(static_cast<int>(i));
        }
        if (auto chosen = preferredCandidateIndex(positions, remainingCandidates, window.frame)) {
            result.insert(window.id, remainingCandidates[static_cast<size_t>(*chosen)].index);
            remainingCandidates.erase(remainingCandidates.begin() + *chosen);
        }
    }

    // 3. Drop what the title pass matched.
    std::erase_if(remainingWindows, [&](const auto& w) { return result.contains(w.id); });

    // 4. By frame alone, only when exactly one candidate fits.
    for (const auto& window : remainingWindows) {
        std::optional<size_t> found;
        bool ambiguous = false;
        for (size_t i = 0; i < remainingCandidates.size(); ++i) {
            const auto& frame = remainingCandidates[i].frame;
            if (frame && framesWithinTolerance(*frame, window.frame)) {
                if (found) {
                    ambiguous = true;
                    break;
                }
                found = i;
            }
        }
        if (found && !ambiguous) {
            result.insert(window.id, remainingCandidates[*found].index);
            remainingCandidates.erase(remainingCandidates.begin() + static_cast<std::ptrdiff_t>(*found));
        }
    }
    return result;
}

} // namespace quaymark::AccessibilityWindowMatchingPolicy

#pragma once

#include <QHash>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace quaymark {

// One accessibility window of a process, as its caller read it.
struct AccessibilityWindowMatchCandidate {
    int index = 0;                          // position in the caller's own list; what a match reports
    std::optional<quint32> systemWindowID;  // window number, when the element gave one
    std::optional<QRectF> frame;            // top-left origin, global screen points
    QString title;                          // "AXTitle", empty when missing
};

// One window-server window of the same process.
struct AccessibilityWindowMatchWindow {
    quint32 id = 0;
    QRectF frame;
    QString title;
};

// Ties accessibility windows to window-server windows: by number, then by title (frame as
// tie-break), then by frame alone. Each window and each candidate is used at most once.
namespace AccessibilityWindowMatchingPolicy {

// White space, punctuation and symbols: the characters that separate words in titles.
bool isSeparatorScalar(char32_t scalar);

// Largest difference, in points, of origin and size for two frames to count as one window.
inline constexpr double frameTolerance = 4.0;

// Window number to candidate index.
QHash<quint32, int> match(const std::vector<AccessibilityWindowMatchCandidate>& candidates,
                          const std::vector<AccessibilityWindowMatchWindow>& windows);

// The accessibility title begins with the window-server title, and the window-server title ends at
// the end or just before a space, punctuation or a symbol.
bool titlesMatch(const QString& candidateTitle, const QString& windowTitle);

bool framesWithinTolerance(const QRectF& a, const QRectF& b);

} // namespace AccessibilityWindowMatchingPolicy
} // namespace quaymark

#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace quaymark {

struct SystemWindowTitleCandidate {
    quint32 id = 0;
    QString title; // the window server's title
};

// Which windows of one process count as real document windows, and how their titles read.
namespace SystemWindowTitlePolicy {

// The titled windows plus those whose accessibility title is not blank; when no window has a
// window-server title, every window.
QSet<quint32> preferredWindowIDs(const std::vector<SystemWindowTitleCandidate>& candidates,
                                 const QHash<quint32, QString>& accessibilityTitlesByWindowID);

// Drops control and invisible formatting characters, trims, and cuts the last " - <app name>"
// (case-insensitive) with everything after it. None when nothing is left.
std::optional<QString> cleanWindowTitle(const QString& title, const QString& appName);

// The invisible formatting characters that titles never show.
bool isInvisibleFormattingCharacter(char32_t scalar);

} // namespace SystemWindowTitlePolicy
} // namespace quaymark

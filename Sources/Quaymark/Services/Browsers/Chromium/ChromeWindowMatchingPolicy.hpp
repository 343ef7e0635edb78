#pragma once

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace quaymark {

// One browser window as the tab script reports it.
struct ChromeWindowMatchCandidate {
    QString chromeWindowID;
    int index = 0;
    QRectF frame; // top-left origin, points
    QString activeTitle;
};

// One window-server window of the browser.
struct ChromeWindowMatchWindow {
    quint32 id = 0;
    QRectF frame;
    std::optional<QString> title;
};

// Ties the browser's own windows to window-server windows. Each browser window and each
// window-server window is used at most once.
namespace ChromeWindowMatchingPolicy {

// Removes control and format characters (zero-width marks, bidirectional controls, word joiners,
// the byte-order mark among them), then trims white space and line breaks at both ends.
QString cleanTitle(const QString& title);

// Two titles of one window: after cleaning, neither is empty and one is the other or begins with
// it up to a space, punctuation or a symbol ("Docs" and "Docs — Google Chrome", not "Mail"
// and "Mailbox"). Compared in canonically equivalent form.
bool titlesMatch(const QString& candidate, const QString& window);

// Window number to browser window id, in three passes over the windows in the given order: a
// remembered pair whose browser window is still reported; the cleaned title (the window-server
// title equals the active tab's title or begins with it before a separator, as in
// "Docs - Google Chrome"), the frame deciding between several; the frame alone when exactly one
// browser window fits. Windows that fit none stay out.
QHash<quint32, QString> match(const QList<ChromeWindowMatchCandidate>& candidates,
                              const QList<ChromeWindowMatchWindow>& windows,
                              const QHash<quint32, QString>& knownChromeWindowIDBySystemWindowID);

} // namespace ChromeWindowMatchingPolicy
} // namespace quaymark

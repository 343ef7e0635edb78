#pragma once

#include <QDateTime>
#include <QString>

namespace quaymark {

// The simulated desktop's Notion data in the demo home: "notion.db" with a workspace of pages
// (favourites, private pages, sub-pages, icons and text), "state.json" naming the account and space
// shown, and the Local Storage log holding the recently visited pages. Written afresh at each
// start, dated back from `now`.
class DemoNotionHome final {
public:
    static const QString userID;
    static const QString spaceID;

    // Notion's folder below a home folder.
    static QString directory(const QString& home);
    // Writes the files; false when one could not be written.
    static bool write(const QString& home, const QDateTime& now);
};

} // namespace quaymark

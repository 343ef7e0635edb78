#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/System/Spotlight.hpp"

#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// File names under the home folder and the external volumes, one search at a time: a new search
// ends the one still running (its caller receives the empty list). Each search has a token; a
// cancel ends only the search of its token. The answer comes when the index has gathered its
// results, or 0.6 s after the start with whatever has arrived. Main thread.
class FinderSpotlightSearch : public QObject {
    Q_OBJECT
public:
    static constexpr int maximumResults = 30;
    static constexpr Duration answerDelay = seconds(0.6);
    // Matches held while a search gathers; the newest-used are kept when there are more.
    static constexpr int maximumGathered = 2000;

    using Token = quint64;
    using Answer = std::function<void(QList<QUrl>)>;

    FinderSpotlightSearch(std::shared_ptr<platform::FileNameSearch> index, QString home,
                          std::function<QStringList()> volumePaths = {}, QObject* parent = nullptr);
    ~FinderSpotlightSearch() override;

    // Whether the text starts a search: at least 2 characters as the user sees them, or one that
    // is not ASCII. The text is not trimmed.
    static bool accepts(const QString& text);

    // Starts a search; `answer` runs once, later, with at most 30 file URLs, last used first.
    Token search(const QString& text, Answer answer);
    // Ends the search of the token with the empty list; another search is left alone.
    void cancel(Token token);

    // The matches as the drawer shows them: not under "<home>/Library/", no hidden item or folder
    // on the way, nothing in "node_modules" or inside an application bundle; last used first
    // (unknown last), at most 30.
    static QList<QUrl> chosen(QList<platform::FileNameMatch> matches, const QString& home);

    bool isRunning() const { return m_current.has_value(); }

private:
    struct Current {
        Token token;
        Answer answer;
        std::shared_ptr<platform::FileNameSearchRun> run;
        QList<platform::FileNameMatch> gathered;
    };

    void take(Token token, QList<platform::FileNameMatch> batch, bool finished);
    void answer();
    void finish(QList<QUrl> urls);

    std::shared_ptr<platform::FileNameSearch> m_index;
    QString m_home;
    std::function<QStringList()> m_volumePaths;
    std::optional<Current> m_current;
    Token m_lastToken = 0;
    QTimer m_answerTimer;
};

} // namespace quaymark

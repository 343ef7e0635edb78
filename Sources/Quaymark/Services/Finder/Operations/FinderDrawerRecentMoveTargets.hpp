#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace quaymark {

class QuaymarkRuntimeStore;

// The folders the drawer's "Move To" menu offers: a JSON array of paths in the runtime store,
// newest first, each path once, at most three. Main thread.
class FinderDrawerRecentMoveTargets {
public:
    static inline const QString key = QStringLiteral("Quaymark.finderDrawerRecentMoveTargets.v1");
    static constexpr int kMaximumTargets = 3;
    // Stored texts longer than this read as no targets.
    static constexpr qsizetype kMaximumTextBytes = 64 * 1024;

    // Over the store; none: a list of this object's own that does not outlive it.
    explicit FinderDrawerRecentMoveTargets(QuaymarkRuntimeStore* store = nullptr);

    QList<QUrl> urls() const;
    void setURLs(const QList<QUrl>& urls);
    // Puts the folder first, an entry of the same path dropped, at most three kept.
    void remember(const QUrl& folder);

    static QList<QUrl> remembered(const QList<QUrl>& targets, const QUrl& folder);
    // The stored text as standardized folder URLs: absolute paths only, each once, at most three;
    // none for text that is not a JSON array.
    static QList<QUrl> decode(const QString& text);
    static QString encode(const QList<QUrl>& targets);

private:
    QuaymarkRuntimeStore* m_store;
    QString m_ownText;
};

} // namespace quaymark

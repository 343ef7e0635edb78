#include "Services/Conversations/AIConversationURLs.hpp"

#include <gtest/gtest.h>

#include <QUrlQuery>

using namespace quaymark;

namespace {

// Identifiers from other applications' data that would change an address's shape if spliced in.
const QStringList awkwardIDs{
    QStringLiteral("plain-id_1.2~3"), QStringLiteral("a/b"),          QStringLiteral("what?x=1"),
    QStringLiteral("frag#ment"),      QStringLiteral("100%"),         QStringLiteral("with spaces  inside"),
    QStringLiteral("a&b=c"),          QStringLiteral("../../etc"),    QStringLiteral("日本語"),
    QStringLiteral("%2F"),            QStringLiteral("x\ny"),
};

TEST(AIConversationURLs, AThreadOrSessionIdIsOneWholePathSegment)
{
    struct Builder {
        const char* name;
        std::optional<QUrl> (*build)(const QString&);
        const char* scheme;
        const char* host;
    };
    const Builder builders[] = {
        {"Dived thread", AIConversationURLs::divedThread, "dived", "threads"},
        {"WorkBuddy session", AIConversationURLs::workBuddySession, "workbuddy", "chat"},
    };
    for (const Builder& b : builders) {
        for (const QString& id : awkwardIDs) {
            SCOPED_TRACE(std::string(b.name) + ": " + id.toStdString());
            const std::optional<QUrl> url = b.build(id);
            ASSERT_TRUE(url);
            EXPECT_TRUE(url->isValid());
            EXPECT_EQ(url->scheme(), QLatin1String(b.scheme));
            EXPECT_EQ(url->host(), QLatin1String(b.host));
            EXPECT_FALSE(url->hasQuery());
            EXPECT_FALSE(url->hasFragment());
            // One segment after the leading slash, which decodes to the id itself.
            const QString encodedPath = url->path(QUrl::FullyEncoded);
            ASSERT_TRUE(encodedPath.startsWith(QLatin1Char('/')));
            EXPECT_FALSE(encodedPath.mid(1).contains(QLatin1Char('/')));
            EXPECT_EQ(QUrl::fromPercentEncoding(encodedPath.mid(1).toUtf8()), id);
        }
        EXPECT_FALSE(b.build(QString())) << b.name << ": no address for an empty id";
    }
    EXPECT_EQ(AIConversationURLs::divedThread(QStringLiteral("a/b?c"))->toString(QUrl::FullyEncoded),
              QStringLiteral("dived://threads/a%2Fb%3Fc"));
    EXPECT_EQ(AIConversationURLs::workBuddySession(QStringLiteral("x y"))->toString(QUrl::FullyEncoded),
              QStringLiteral("workbuddy://chat/x%20y"));
}

TEST(AIConversationURLs, AClaudeSessionAndADivedProjectPathAreOneQueryValueEach)
{
    for (const QString& value : awkwardIDs) {
        SCOPED_TRACE(value.toStdString());
        const std::optional<QUrl> session = AIConversationURLs::claudeSession(value);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->toString(QUrl::RemoveQuery), QStringLiteral("claude://code/continue"));
        const QUrlQuery sessionQuery(*session);
        ASSERT_EQ(sessionQuery.queryItems().size(), 1);
        EXPECT_EQ(sessionQuery.queryItemValue(QStringLiteral("session"), QUrl::FullyDecoded), value);
        EXPECT_FALSE(session->hasFragment());

        const QUrl newThread = AIConversationURLs::divedNewThread(value);
        EXPECT_EQ(newThread.toString(QUrl::RemoveQuery), QStringLiteral("dived://threads/new"));
        const QUrlQuery pathQuery(newThread);
        ASSERT_EQ(pathQuery.queryItems().size(), 1);
        EXPECT_EQ(pathQuery.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded), value);
    }
    EXPECT_FALSE(AIConversationURLs::claudeSession(QString()));
    for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(QString())})
        EXPECT_EQ(AIConversationURLs::divedNewThread(none).toString(QUrl::FullyEncoded), QStringLiteral("dived://threads/new"));
}

} // namespace

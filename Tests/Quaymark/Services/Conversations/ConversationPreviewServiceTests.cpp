#include "Services/Conversations/ConversationPreviewService.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Localization/QuaymarkRelativeTime.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>

namespace quaymark {
namespace {

class PreviewCountingNoteReader final : public ConversationPreviewNoteReader {
public:
    explicit PreviewCountingNoteReader(QString text) : m_text(std::move(text)) {}
    std::optional<QString> excerpt(const ConversationPreviewNote& note) override
    {
        ++calls;
        return m_text + u' ' + note.title;
    }
    std::atomic<int> calls{0};

private:
    QString m_text;
};

struct ConversationPreviewFixture : ::testing::Test {
    QTemporaryDir temporary;
    QString home = QDir::cleanPath(temporary.path());
    ManualClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC)};
    QuaymarkLanguage language = QuaymarkLanguage::english;
    std::shared_ptr<PreviewCountingNoteReader> notion = std::make_shared<PreviewCountingNoteReader>(QStringLiteral("notion"));
    std::shared_ptr<PreviewCountingNoteReader> obsidian = std::make_shared<PreviewCountingNoteReader>(QStringLiteral("obsidian"));
    ConversationPreviewService service{{home, &clock, [this] { return language; }, notion, obsidian}};

    void writeDSHDraft(const QString& id, const QString& draft)
    {
        const QString path = home + QStringLiteral("/.dsh/storages/session_projcache/sessions/") + id + QStringLiteral(".json");
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"record":{"rows":{"turnOutline":{"val":{"draft":")" + draft.toUtf8() + R"("}}}}})");
    }
    static ConversationPreview thread(ConversationPreviewKind kind, const QString& id, const QDateTime& updatedAt)
    {
        DivedSidebarThreadInfo info;
        info.id = id;
        info.title = QStringLiteral("Title");
        info.updatedAt = updatedAt;
        return ConversationPreview{ConversationPreview::Thread{info, kind}, std::nullopt, std::nullopt};
    }
    static ConversationPreview note(const QString& userID, std::optional<QDateTime> editedAt)
    {
        ConversationPreviewNote entry;
        entry.id = QUuid(QStringLiteral("{6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b}"));
        entry.userID = userID;
        entry.editedAt = editedAt;
        entry.title = QStringLiteral("Page");
        return ConversationPreview{ConversationPreview::Note{entry}, std::nullopt, std::nullopt};
    }
    ConversationPreviewDetail load(const ConversationPreview& preview) const { return service.detail(preview).result(); }
};

const QDateTime previewT1 = QDateTime::fromMSecsSinceEpoch(1767268800500, Qt::UTC);
const QDateTime previewT2 = QDateTime::fromMSecsSinceEpoch(1767268900000, Qt::UTC);

TEST_F(ConversationPreviewFixture, AThreadIsServedFromTheCacheUntilItsUpdateTimeChanges)
{
    writeDSHDraft(QStringLiteral("s1"), QStringLiteral("first"));
    EXPECT_EQ(load(thread(ConversationPreviewKind::dsh, QStringLiteral("s1"), previewT1)).lastMessage, QStringLiteral("first"));
    writeDSHDraft(QStringLiteral("s1"), QStringLiteral("second"));
    EXPECT_EQ(load(thread(ConversationPreviewKind::dsh, QStringLiteral("s1"), previewT1)).lastMessage, QStringLiteral("first"));
    EXPECT_EQ(load(thread(ConversationPreviewKind::dsh, QStringLiteral("s1"), previewT2)).lastMessage, QStringLiteral("second"));
    EXPECT_EQ(service.cache().count(), 1);
    // Going back to the first time misses: the entry holds for the time it was stored with.
    writeDSHDraft(QStringLiteral("s1"), QStringLiteral("third"));
    EXPECT_EQ(load(thread(ConversationPreviewKind::dsh, QStringLiteral("s1"), previewT1)).lastMessage, QStringLiteral("third"));
}

TEST_F(ConversationPreviewFixture, NothingFoundIsNotCachedAndAnotherAssistantsThreadNeverShares)
{
    const ConversationPreview dsh = thread(ConversationPreviewKind::dsh, QStringLiteral("same-id"), previewT1);
    EXPECT_EQ(load(dsh).lastMessage, std::nullopt);
    writeDSHDraft(QStringLiteral("same-id"), QStringLiteral("now there"));
    EXPECT_EQ(load(dsh).lastMessage, QStringLiteral("now there"));
    // Same id and time, another assistant: its own data (none here), not the DSH text.
    EXPECT_EQ(load(thread(ConversationPreviewKind::claude, QStringLiteral("same-id"), previewT1)).lastMessage, std::nullopt);
    EXPECT_EQ(load(thread(ConversationPreviewKind::workBuddy, QStringLiteral("same-id"), previewT1)).lastMessage, std::nullopt);
    EXPECT_EQ(service.cache().count(), 1);
}

TEST_F(ConversationPreviewFixture, ClosedTabsHaveNoBodyAndNoTimeInTheirKey)
{
    const ConversationPreview tab{ConversationPreview::ClosedTab{{QStringLiteral("https://example.com/a"), QStringLiteral("A"),
                                                                  QStringLiteral("com.google.Chrome"), previewT1}},
                                  std::nullopt, std::nullopt};
    EXPECT_EQ(load(tab).lastMessage, std::nullopt);
    EXPECT_EQ(ConversationPreviewService::shownKey(tab), QStringLiteral("closedTab:https://example.com/a|-"));
    EXPECT_EQ(service.cache().count(), 0);
}

TEST_F(ConversationPreviewFixture, NotesGoToTheirReaderAndAreCachedOnlyWithAnEditTime)
{
    EXPECT_EQ(load(note(QStringLiteral("obsidian"), previewT1)).lastMessage, QStringLiteral("obsidian Page"));
    EXPECT_EQ(load(note(QStringLiteral("obsidian"), previewT1)).lastMessage, QStringLiteral("obsidian Page"));
    EXPECT_EQ(obsidian->calls.load(), 1);
    // "Obsidian" with a capital letter is a Notion user id.
    EXPECT_EQ(load(note(QStringLiteral("Obsidian"), std::nullopt)).lastMessage, QStringLiteral("notion Page"));
    EXPECT_EQ(load(note(QStringLiteral("Obsidian"), std::nullopt)).lastMessage, QStringLiteral("notion Page"));
    EXPECT_EQ(notion->calls.load(), 2);
    EXPECT_EQ(ConversationPreviewService::shownKey(note(QStringLiteral("u"), std::nullopt)),
              QStringLiteral("notion:6F1C2A3B-4D5E-4F60-8A9B-0C1D2E3F4A5B|-"));
}

TEST_F(ConversationPreviewFixture, ShownKeysTellTwoStatesOfOneSubjectApart)
{
    EXPECT_EQ(ConversationPreviewService::shownKey(thread(ConversationPreviewKind::dived, QStringLiteral("t"), previewT1)),
              QStringLiteral("thread:t|1767268800.5"));
    EXPECT_EQ(ConversationPreviewService::shownKey(thread(ConversationPreviewKind::dived, QStringLiteral("t"), previewT2)),
              QStringLiteral("thread:t|1767268900.0"));
}

TEST_F(ConversationPreviewFixture, ShownDetailsAreRecordedEvenWithoutAMessageAndPrefetchRecordsThem)
{
    const ConversationPreview empty = thread(ConversationPreviewKind::workBuddy, QStringLiteral("w"), previewT1);
    EXPECT_EQ(service.readyDetail(empty), std::nullopt);
    service.recordShownDetail(ConversationPreviewDetail{}, empty);
    EXPECT_EQ(service.readyDetail(empty), ConversationPreviewDetail{});
    // Another update time is another state.
    EXPECT_EQ(service.readyDetail(thread(ConversationPreviewKind::workBuddy, QStringLiteral("w"), previewT2)), std::nullopt);

    writeDSHDraft(QStringLiteral("p"), QStringLiteral("prefetched"));
    const ConversationPreview hovered = thread(ConversationPreviewKind::dsh, QStringLiteral("p"), previewT1);
    service.prefetch(hovered);
    ASSERT_TRUE(::waitUntil([&] { return service.readyDetail(hovered).has_value(); }));
    EXPECT_EQ(service.readyDetail(hovered)->lastMessage, QStringLiteral("prefetched"));
}

TEST_F(ConversationPreviewFixture, BothMapsAreEmptiedWholeOncePastTheirLimit)
{
    ConversationPreviewService::DetailCache& cache = service.cache();
    for (int i = 0; i <= ConversationPreviewService::cacheLimit; ++i) {
        cache.store(ConversationPreviewDetail{QStringLiteral("m")}, QString::number(i), previewT1);
        service.recordShownDetail(ConversationPreviewDetail{}, thread(ConversationPreviewKind::dived, QString::number(i), previewT1));
    }
    EXPECT_EQ(cache.count(), ConversationPreviewService::cacheLimit + 1);
    EXPECT_EQ(service.shownDetailCount(), ConversationPreviewService::cacheLimit + 1);
    cache.store(ConversationPreviewDetail{QStringLiteral("m")}, QStringLiteral("next"), previewT1);
    service.recordShownDetail(ConversationPreviewDetail{}, thread(ConversationPreviewKind::dived, QStringLiteral("next"), previewT1));
    ASSERT_EQ(cache.count(), 1);
    EXPECT_EQ(service.shownDetailCount(), 1);
    EXPECT_TRUE(cache.value(QStringLiteral("next"), previewT1).has_value());
}

TEST_F(ConversationPreviewFixture, SubtitlesJoinTheProjectNameAndTheRelativeTime)
{
    DivedSidebarThreadInfo info;
    info.updatedAt = clock.now().addSecs(-300);
    EXPECT_EQ(service.subtitle(info, std::nullopt), QStringLiteral("5 min. ago"));
    EXPECT_EQ(service.subtitle(info, QStringLiteral("Quaymark")), QStringLiteral("Quaymark \u00B7 5 min. ago"));
    EXPECT_EQ(service.subtitle(info, QString()), QStringLiteral(" \u00B7 5 min. ago"));
    language = QuaymarkLanguage::simplifiedChinese;
    EXPECT_EQ(service.subtitle(info, std::nullopt), QStringLiteral("5分钟前"));
}

TEST(ConversationPreviewRelativeTime, UsesTheLargestWholeUnitInTheInterfaceLanguage)
{
    struct Case {
        qint64 secondsAgo;
        const char* english;
        const char* chinese;
    };
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    for (const Case& c : {Case{0, "now", "现在"}, Case{42, "42 sec. ago", "42秒钟前"}, Case{3599, "59 min. ago", "59分钟前"},
                          Case{7200, "2 hr. ago", "2小时前"}, Case{86400, "1 day ago", "1天前"},
                          Case{3 * 86400, "3 days ago", "3天前"}, Case{15 * 86400, "2 wk. ago", "2周前"},
                          Case{70 * 86400, "2 mo. ago", "2个月前"}, Case{800 * 86400, "2 yr. ago", "2年前"},
                          Case{-600, "in 10 min.", "10分钟后"}}) {
        const QDateTime date = now.addSecs(-c.secondsAgo);
        EXPECT_EQ(QuaymarkRelativeTime::shortText(date, now, QuaymarkLanguage::english), QString::fromUtf8(c.english));
        EXPECT_EQ(QuaymarkRelativeTime::shortText(date, now, QuaymarkLanguage::simplifiedChinese), QString::fromUtf8(c.chinese));
    }
}

} // namespace
} // namespace quaymark

#include "Quaymark/Stores/Conversations/ConversationsFixture.hpp"

#include "App/Conversations/ConversationActions.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Conversations/NoteAppURLs.hpp"

#include <gtest/gtest.h>

using namespace appstatetest;

namespace {

// The new-page and new-note operations on the small desktop, with Notion and Obsidian installed
// or not; what reaches the workspace is recorded with the application it was handed to.
struct NewNotes : ConversationsFixture {
    struct Open {
        QUrl url;
        QString bundleIdentifier;
    };
    QList<Open> opens;

    void SetUp() override
    {
        ConversationsFixture::SetUp();
        QObject::connect(h.desktop.get(), &platform::SimulatedDesktop::urlOpened, h.desktop.get(),
                         [this](const QUrl& url, const QString& bundle) { opens.append({url, bundle}); });
    }

    void install(const QString& bundleIdentifier, const QString& name, const QString& path)
    {
        platform::SimulatedApplication app;
        app.info.bundleIdentifier = bundleIdentifier;
        app.info.name = name;
        app.info.bundlePath = path;
        app.info.activationPolicy = platform::ActivationPolicy::Regular;
        h.desktop->installApplication(std::move(app));
    }

    std::optional<qint32> runningPid(const QString& bundleIdentifier) const
    {
        for (const platform::RunningApplication& app : h.desktop->platform().workspace->runningApplications())
            if (app.bundleIdentifier == bundleIdentifier)
                return app.pid;
        return std::nullopt;
    }
};

struct NewNoteCase {
    const char* name;
    bool notionInstalled;
    bool obsidianInstalled;
    bool obsidian;      // which request
    const char* bundle; // none: nothing opens
};

void PrintTo(const NewNoteCase& c, std::ostream* os)
{
    *os << c.name;
}

struct NewNoteRoutes : NewNotes, ::testing::WithParamInterface<NewNoteCase> {};

TEST_P(NewNoteRoutes, EachRequestOpensItsAddressInItsOwnApplicationOnlyWhenThatIsInstalled)
{
    const NewNoteCase& c = GetParam();
    const QString untitled = QuaymarkL10n::string(QStringLiteral("notion.untitled"), QStringLiteral("Untitled"));
    const QString obsidianAddress = QStringLiteral("obsidian://new?name=")
                                  + QString::fromLatin1(QUrl::toPercentEncoding(untitled));
    if (c.notionInstalled)
        install(QStringLiteral("notion.id"), QStringLiteral("Notion"), QStringLiteral("/Applications/Notion.app"));
    if (c.obsidianInstalled)
        install(QStringLiteral("md.obsidian"), QStringLiteral("Obsidian"), QStringLiteral("/Applications/Obsidian.app"));
    if (c.obsidian)
        state().newObsidianNote();
    else
        state().newNotionPage();
    settle();
    if (!c.bundle) {
        EXPECT_TRUE(opens.isEmpty());
        EXPECT_FALSE(runningPid(QStringLiteral("notion.id")) || runningPid(QStringLiteral("md.obsidian")));
        return;
    }
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens[0].bundleIdentifier, QString::fromLatin1(c.bundle));
    EXPECT_EQ(opens[0].url.toString(QUrl::FullyEncoded),
              c.obsidian ? obsidianAddress : QStringLiteral("notion://www.notion.so/new"));
    // The application is started to take the address.
    EXPECT_TRUE(runningPid(QString::fromLatin1(c.bundle)).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Installed, NewNoteRoutes,
    ::testing::Values(NewNoteCase{"NotionPageNotionInstalled", true, false, false, "notion.id"},
                      NewNoteCase{"NotionPageOnlyObsidianInstalled", false, true, false, nullptr},
                      NewNoteCase{"ObsidianNoteObsidianInstalled", false, true, true, "md.obsidian"},
                      NewNoteCase{"ObsidianNoteOnlyNotionInstalled", true, false, true, nullptr},
                      NewNoteCase{"ObsidianNoteBothInstalled", true, true, true, "md.obsidian"}),
    [](const ::testing::TestParamInfo<NewNoteCase>& info) { return std::string(info.param.name); });

TEST_F(NewNotes, AnApplicationWhoseBundleIsGoneOpensNothingAndReportsNothing)
{
    // Registered under its identifier, but with no bundle to start.
    install(QStringLiteral("md.obsidian"), QStringLiteral("Obsidian"), QString());
    install(QStringLiteral("notion.id"), QStringLiteral("Notion"), QString());
    state().newObsidianNote();
    state().newNotionPage();
    settle();
    EXPECT_TRUE(opens.isEmpty());
    EXPECT_TRUE(alertTexts.isEmpty());
}

TEST_F(NewNotes, TheNewItemActionsOfTheListReachTheOperations)
{
    install(QStringLiteral("notion.id"), QStringLiteral("Notion"), QStringLiteral("/Applications/Notion.app"));
    install(QStringLiteral("md.obsidian"), QStringLiteral("Obsidian"), QStringLiteral("/Applications/Obsidian.app"));
    NewItemActions actions;
    ConversationActions::installNewItemActions(actions, state());
    ASSERT_TRUE(actions.newNotionPage && actions.newObsidianNote);
    actions.newObsidianNote(RunningAppInfo{});
    actions.newNotionPage(RunningAppInfo{});
    settle();
    ASSERT_EQ(opens.size(), 2);
    EXPECT_EQ(opens[0].url.scheme(), QStringLiteral("obsidian"));
    EXPECT_EQ(opens[1].url.scheme(), QStringLiteral("notion"));
}

TEST(NoteAppURLs, TheNoteNameIsOneEncodedQueryValue)
{
    const struct {
        const char* name;
        const char* encoded; // none: no address
    } cases[] = {
        {"Untitled", "obsidian://new?name=Untitled"},
        {"a&b=c#d", "obsidian://new?name=a%26b%3Dc%23d"},
        {"x/y z?%", "obsidian://new?name=x%2Fy%20z%3F%25"},
        {"未命名", "obsidian://new?name=%E6%9C%AA%E5%91%BD%E5%90%8D"},
        {"  ", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QUrl> url = NoteAppURLs::obsidianNewNote(QString::fromUtf8(c.name));
        if (!c.encoded) {
            EXPECT_FALSE(url.has_value());
            continue;
        }
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromLatin1(c.encoded));
        EXPECT_EQ(url->query(QUrl::FullyDecoded), QStringLiteral("name=") + QString::fromUtf8(c.name));
    }
}

TEST(NoteAppURLs, OnlyWebAddressesAndTheApplicationsOwnSchemeAreOpenable)
{
    const struct {
        const char* url;
        const char* scheme;
        bool openable;
    } cases[] = {
        {"notion://www.notion.so/new", "notion", true},
        {"NOTION://www.notion.so/new", "notion", true},
        {"obsidian://new?name=x", "obsidian", true},
        {"https://www.notion.so/new", "notion", true},
        {"http://example.com/", "obsidian", true},
        {"https:///nohost", "notion", false},
        {"obsidian://new", "notion", false},
        {"file:///bin/sh", "notion", false},
        {"javascript:alert(1)", "obsidian", false},
        {"x-terminal://run", "", false},
        {"relative/path", "notion", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(NoteAppURLs::isOpenable(QUrl(QString::fromLatin1(c.url)), QString::fromLatin1(c.scheme)), c.openable);
    }
}

} // namespace

// The permission details catalogue: six entries with their symbol, source and help page, each
// text of its own, the same entry for every id of a permission, and built once however many
// threads ask first.
#include "Services/Permissions/PermissionDetails.hpp"

#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

#include <future>
#include <vector>

using namespace quaymark;

namespace permission_details_test {

TEST(PermissionDetailsTest, SixEntriesWithTheirSymbolSourceAndPage)
{
    const struct {
        const PermissionDetails* entry;
        const char* title;
        const char* icon;
        PermissionOfficialSource source;
        const char* path;
        const char* fragment;
    } cases[] = {
        {&PermissionDetails::accessibility(), "Accessibility", "accessibility", PermissionOfficialSource::apple,
         "/zh-cn/guide/mac-help/mh43185/mac", ""},
        {&PermissionDetails::screenRecording(), "Screen Recording", "record.circle", PermissionOfficialSource::apple,
         "/guide/mac-help/mchld6aa7d23/mac", ""},
        {&PermissionDetails::appBackgroundActivity(), "App Background Activity", "arrow.triangle.2.circlepath",
         PermissionOfficialSource::apple, "/zh-cn/guide/mac-help/mh15189/mac", ""},
        {&PermissionDetails::fullDiskAccess(), "Full Disk Access", "internaldrive", PermissionOfficialSource::apple,
         "/zh-cn/guide/mac-help/mchl211c911f/mac", ""},
        {&PermissionDetails::automation(), "Automation", "gearshape", PermissionOfficialSource::apple,
         "/zh-cn/guide/mac-help/mchl211c911f/mac", ""},
        // The program's own privacy page is installed with it, never a web host.
        {&PermissionDetails::networkPrivacy(), "Network", "network", PermissionOfficialSource::quaymark,
         "/Privacy/privacy.html", "privacy"},
    };
    const auto all = PermissionDetails::all();
    ASSERT_EQ(all.size(), int(std::size(cases)));
    QSet<QString> ids;
    QSet<QString> texts;
    for (int i = 0; i < all.size(); ++i) {
        const auto& c = cases[i];
        const PermissionDetails& entry = *c.entry;
        EXPECT_EQ(all[i], c.entry) << c.title << ": in order";
        EXPECT_EQ(entry.title, QString::fromUtf8(c.title));
        EXPECT_EQ(entry.id(), entry.title);
        EXPECT_EQ(entry.icon, QString::fromUtf8(c.icon)) << c.title;
        EXPECT_EQ(entry.officialSource, c.source) << c.title;
        const QUrl url(entry.officialHelpURL, QUrl::StrictMode);
        ASSERT_TRUE(url.isValid()) << c.title;
        if (c.source == PermissionOfficialSource::quaymark) {
            ASSERT_TRUE(url.isLocalFile()) << c.title << " " << qPrintable(entry.officialHelpURL);
            EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile()) << c.title << ": the page is there to open";
            EXPECT_TRUE(url.path().endsWith(QString::fromUtf8(c.path))) << c.title;
        } else {
            EXPECT_EQ(url.scheme(), QStringLiteral("https")) << c.title;
            EXPECT_FALSE(url.host().isEmpty()) << c.title;
            EXPECT_EQ(url.path(), QString::fromUtf8(c.path)) << c.title;
        }
        EXPECT_EQ(url.fragment(), QString::fromUtf8(c.fragment)) << c.title;
        ids.insert(entry.id());
        for (const QString* text : {&entry.summary, &entry.definition, &entry.features, &entry.timing, &entry.dataUsage,
                                    &entry.boundary, &entry.deniedImpact}) {
            EXPECT_FALSE(text->isEmpty()) << c.title;
            texts.insert(*text);
        }
    }
    EXPECT_EQ(ids.size(), 6) << "distinct identities";
    EXPECT_EQ(texts.size(), 6 * 7) << "no text is another's copy";
    EXPECT_EQ(PermissionDetails::automation().officialHelpURL, PermissionDetails::fullDiskAccess().officialHelpURL);
    EXPECT_EQ(PermissionOfficialSources::title(PermissionOfficialSource::apple), QStringLiteral("Apple Documentation"));
    EXPECT_EQ(PermissionOfficialSources::title(PermissionOfficialSource::quaymark), QStringLiteral("Quaymark Privacy"));
    EXPECT_TRUE(PermissionDetails::appBackgroundActivity().definition.contains(QString::fromUtf8("\u201cAllow in the Background\u201d")));
}

TEST(PermissionDetailsTest, EveryIdOfAPermissionFindsItsEntry)
{
    const struct {
        const char* id;
        const PermissionDetails* entry;
    } cases[] = {
        {"accessibility", &PermissionDetails::accessibility()},
        {"screen-recording", &PermissionDetails::screenRecording()},
        {"app-background-activity", &PermissionDetails::appBackgroundActivity()},
        {"full-disk-access", &PermissionDetails::fullDiskAccess()},
        {"automation:com.apple.finder", &PermissionDetails::automation()},
        {"browser-javascript:com.google.Chrome", &PermissionDetails::automation()},
        {"network", &PermissionDetails::networkPrivacy()},
        {"Full Disk Access", &PermissionDetails::fullDiskAccess()},
        {"", nullptr},
        {"camera", nullptr},
        {"Accessibility:", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PermissionDetails::forPermissionID(QString::fromUtf8(c.id)), c.entry) << c.id;
    }
}

TEST(PermissionDetailsTest, SimultaneousFirstUsesShareOneEntry)
{
    std::vector<std::future<const PermissionDetails*>> firsts;
    for (int i = 0; i < 8; ++i)
        firsts.push_back(std::async(std::launch::async, [] { return &PermissionDetails::networkPrivacy(); }));
    for (auto& first : firsts) {
        EXPECT_EQ(first.get(), &PermissionDetails::networkPrivacy());
    }
}

} // namespace permission_details_test

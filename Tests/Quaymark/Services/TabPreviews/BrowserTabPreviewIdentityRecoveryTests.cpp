#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace quaymark {
namespace tab_preview_identity_tests {

using Kind = BrowserTabPreviewBrowserKind;

// One tab as the inventory reports it; the key follows the fields.
struct Tab {
    Kind kind = Kind::chrome;
    qint32 pid = 100;
    quint32 window = 7;
    QString tabID = QStringLiteral("t1");
    std::optional<QString> url = QStringLiteral("https://a.example/page");
    QString title = QStringLiteral("Page A");
    bool isPrivate = false;
    std::optional<QString> browser = QStringLiteral("com.example.browser");
    std::optional<QString> bundle = std::nullopt; // the target's own bundle identifier
    std::optional<QString> fingerprint = std::nullopt; // the key's; the address or title by default

    BrowserTabPreviewTarget target() const
    {
        BrowserTabPreviewTarget t;
        t.key.browserKind = kind;
        t.key.ownerPID = pid;
        t.key.windowID = window;
        t.key.tabID = tabID;
        t.key.navigationFingerprint = fingerprint ? *fingerprint : BrowserTabPreviewKey::fingerprint(url, title);
        t.key.browserIdentifier = browser;
        t.ownerPID = pid;
        t.windowID = window;
        t.windowFrame = QRectF(0, 0, 800, 600);
        t.title = title;
        t.url = url;
        t.isActive = true;
        t.isPrivate = isPrivate;
        t.bundleIdentifier = bundle;
        return t;
    }
};

QImage picture()
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(qRgb(10, 120, 200));
    return image;
}

class BrowserTabPreviewIdentityRecoveryTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

    std::unique_ptr<BrowserTabPreviewCache> makeCache()
    {
        return std::make_unique<BrowserTabPreviewCache>([this] { return now; }, root.filePath(QStringLiteral("p")),
                                                        BrowserTabPreviewCache::defaultDiskByteLimit,
                                                        BrowserTabPreviewCache::defaultMemoryByteLimit);
    }
    void store(BrowserTabPreviewCache& cache, const Tab& tab)
    {
        const BrowserTabPreviewTarget t = tab.target();
        cache.store(picture(), t.key, {}, t.title, t.url, t.isPrivate);
        now = now.addSecs(1);
    }
    QStringList recordFiles() const
    {
        return QDir(root.filePath(QStringLiteral("p"))).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    }
};

// A stored picture of one tab and a later tab whose identity differs; whether the later tab finds
// the picture.
struct MatchCase {
    const char* name;
    Tab stored;
    Tab asked;
    bool finds;
};

Tab moved(Tab tab)
{
    tab.pid += 1; // the browser restarted: a new identity
    return tab;
}

Tab withKind(Tab tab, Kind kind)
{
    tab.kind = kind;
    return tab;
}

std::vector<MatchCase> matchCases()
{
    const Tab base;
    std::vector<MatchCase> cases;
    cases.push_back({"SameAddressAfterRestart", base, moved(base), true});
    {
        Tab other = moved(base);
        other.url = QStringLiteral("  https://a.example/page\n");
        other.title = QStringLiteral("Renamed");
        cases.push_back({"AddressComparedTrimmedAndTitleIgnoredWhenBothHaveOne", base, other, true});
    }
    {
        Tab other = moved(base);
        other.url = QStringLiteral("https://b.example/");
        cases.push_back({"OtherAddressDoesNotMatchEvenWithTheSameTitle", base, other, false});
    }
    {
        Tab other = moved(base);
        other.isPrivate = true;
        cases.push_back({"OrdinaryPictureNeverGoesToAPrivateTab", base, other, false});
    }
    {
        Tab other = moved(base);
        other.browser = QStringLiteral("com.other.browser");
        cases.push_back({"OtherBrowserDoesNotMatch", base, other, false});
    }
    cases.push_back({"OtherKindDoesNotMatch", base, withKind(moved(base), Kind::accessibility), false});
    {
        // A stored picture without an address matches by title: case and white space do not count.
        Tab stored = base;
        stored.url = std::nullopt;
        Tab other = moved(base);
        other.url = std::nullopt;
        other.title = QStringLiteral("  page a ");
        cases.push_back({"WithoutAddressByTitleIgnoringCaseAndWhiteSpace", stored, other, true});
        Tab empty = other;
        empty.title = QString();
        Tab emptyStored = stored;
        emptyStored.title = QString();
        cases.push_back({"EmptyTitleMatchesNothing", emptyStored, empty, false});
    }
    {
        // Chrome: a stored picture without an address whose fingerprint is the address.
        Tab stored = base;
        stored.url = std::nullopt;
        stored.fingerprint = QStringLiteral("https://a.example/page");
        stored.title = QStringLiteral("Old title");
        cases.push_back({"ChromeFingerprintStandsForTheMissingAddress", stored, moved(base), true});
        Tab generic = withKind(stored, Kind::accessibility);
        cases.push_back({"AccessibilityFingerprintIsNotAnAddress", generic, withKind(moved(base), Kind::accessibility),
                         false});
    }
    {
        // A stored picture without a browser identifier: chrome tabs with one match, accessibility
        // tabs with one do not; the reverse for a stored identifier and a tab without one.
        Tab stored = base;
        stored.browser = std::nullopt;
        cases.push_back({"ChromeTabWithBrowserMatchesStoredWithout", stored, moved(base), true});
        cases.push_back({"AccessibilityTabWithBrowserRejectsStoredWithout", withKind(stored, Kind::accessibility),
                         withKind(moved(base), Kind::accessibility), false});
        Tab asked = moved(base);
        asked.browser = std::nullopt;
        cases.push_back({"ChromeTabWithoutBrowserRejectsStoredWithOne", base, asked, false});
        cases.push_back({"AccessibilityTabWithoutBrowserMatchesStoredWithOne", withKind(base, Kind::accessibility),
                         withKind(asked, Kind::accessibility), true});
        Tab bundled = asked;
        bundled.bundle = QStringLiteral("com.example.browser");
        cases.push_back({"TargetBundleStandsInForAMissingKeyBrowser", base, bundled, true});
    }
    {
        // Accessibility tabs also compare their position: the third part of the tab id.
        Tab stored = withKind(base, Kind::accessibility);
        stored.tabID = QStringLiteral("100:7:2");
        Tab samePlace = moved(stored);
        samePlace.tabID = QStringLiteral("101:9:2");
        cases.push_back({"AccessibilitySamePositionMatches", stored, samePlace, true});
        Tab otherPlace = moved(stored);
        otherPlace.tabID = QStringLiteral("101:7:3");
        cases.push_back({"AccessibilityOtherPositionDoesNot", stored, otherPlace, false});
        Tab noPlace = moved(stored);
        noPlace.tabID = QStringLiteral("101:7");
        cases.push_back({"AccessibilityWithoutPositionDoesNotMatchOneWith", stored, noPlace, false});
        Tab storedNoPlace = stored;
        storedNoPlace.tabID = QStringLiteral("x");
        cases.push_back({"AccessibilityBothWithoutPositionMatch", storedNoPlace, noPlace, true});
    }
    return cases;
}

class IdentityMatchTest : public BrowserTabPreviewIdentityRecoveryTest,
                          public ::testing::WithParamInterface<MatchCase> {};

TEST_P(IdentityMatchTest, FindsThePictureOnlyWhenTheTabMatches)
{
    const MatchCase& c = GetParam();
    auto cache = makeCache();
    store(*cache, c.stored);
    const BrowserTabPreviewTarget asked = c.asked.target();
    ASSERT_NE(BrowserTabPreviewCache::logicalIdentity(asked.key), BrowserTabPreviewCache::logicalIdentity(c.stored.target().key));

    const auto found = cache->latestRecord(asked);
    EXPECT_EQ(found.has_value(), c.finds);
    if (found) {
        EXPECT_EQ(found->logicalIdentity, BrowserTabPreviewCache::logicalIdentity(asked.key));
        EXPECT_EQ(found->key.ownerPID, asked.ownerPID);
        EXPECT_EQ(found->title, c.stored.title);
    } else {
        // Nothing moved: the stored tab still finds its own picture.
        EXPECT_TRUE(cache->latestRecord(c.stored.target()));
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, IdentityMatchTest, ::testing::ValuesIn(matchCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserTabPreviewIdentityRecoveryTest, RefiledPictureReplacesTheOldRecordFileAndSurvivesARestart)
{
    const Tab stored;
    {
        auto cache = makeCache();
        store(*cache, stored);
    }
    const QString oldBase = BrowserTabPreviewCache::diskBaseName(BrowserTabPreviewCache::logicalIdentity(stored.target().key));
    const BrowserTabPreviewTarget later = moved(stored).target();
    const QString newBase = BrowserTabPreviewCache::diskBaseName(BrowserTabPreviewCache::logicalIdentity(later.key));
    ASSERT_EQ(recordFiles(), QStringList{oldBase + QStringLiteral(".json")});

    // A fresh process: the picture is on disk only.
    ASSERT_TRUE(makeCache()->latestRecord(later));
    EXPECT_EQ(recordFiles(), QStringList{newBase + QStringLiteral(".json")});

    auto restarted = makeCache();
    const auto found = restarted->latestRecord(later);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->image.size(), picture().size());
    // The picture file follows the identity as well.
    const QStringList pictures =
        QDir(root.filePath(QStringLiteral("p"))).entryList({QStringLiteral("*.preview")}, QDir::Files);
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_TRUE(pictures.first().startsWith(newBase + QLatin1Char('-')));
}

TEST_F(BrowserTabPreviewIdentityRecoveryTest, TwoEqualCandidatesGiveNone)
{
    auto cache = makeCache();
    Tab first;
    Tab second;
    second.tabID = QStringLiteral("t2");
    store(*cache, first);
    store(*cache, second);
    Tab third = moved(first);
    third.tabID = QStringLiteral("t3");
    EXPECT_FALSE(cache->latestRecord(third.target()));
    EXPECT_EQ(cache->stats().count, 2);
}

TEST_F(BrowserTabPreviewIdentityRecoveryTest, PrivatePictureUnderTheTabsIdentityIsNotShownToAnOrdinaryTab)
{
    auto cache = makeCache();
    Tab secret;
    secret.isPrivate = true;
    store(*cache, secret);
    Tab ordinary = secret;
    ordinary.isPrivate = false;
    EXPECT_FALSE(cache->latestRecord(ordinary.target()));
    EXPECT_TRUE(cache->latestRecord(secret.target())); // it stays
    // Re-filed private pictures stay out of the folder.
    EXPECT_TRUE(cache->latestRecord(moved(secret).target()));
    EXPECT_TRUE(recordFiles().isEmpty());
}

TEST_F(BrowserTabPreviewIdentityRecoveryTest, ReconcileSkipsTabsThatHoldAPictureAndSeesEarlierRefilings)
{
    auto cache = makeCache();
    const Tab a;
    Tab b;
    b.tabID = QStringLiteral("t2");
    b.url = QStringLiteral("https://b.example/");
    store(*cache, a);
    store(*cache, b);
    // b's tab now shows a's address: it holds its own picture, so it is left alone although a's
    // old picture would match it. a's tab under a new identity takes a's picture.
    Tab bAgain = b;
    bAgain.url = a.url;
    Tab aMoved = moved(a);
    cache->reconcile({bAgain.target(), aMoved.target()});

    const auto base = [](const Tab& tab) {
        return BrowserTabPreviewCache::diskBaseName(BrowserTabPreviewCache::logicalIdentity(tab.target().key)) +
               QStringLiteral(".json");
    };
    QStringList expected{base(b), base(aMoved)};
    expected.sort();
    EXPECT_EQ(recordFiles(), expected);
    EXPECT_EQ(cache->latestRecord(bAgain.target())->url, b.url);
    const auto aFound = cache->latestRecord(aMoved.target());
    ASSERT_TRUE(aFound);
    EXPECT_EQ(aFound->url, a.url);
    EXPECT_EQ(cache->stats().count, 2);
}

TEST_F(BrowserTabPreviewIdentityRecoveryTest, TheSameTargetsAgainFindAPictureStoredOrRemovedSinceTheLastReconcile)
{
    auto cache = makeCache();
    const Tab a;
    const QList<BrowserTabPreviewTarget> targets{moved(a).target()};
    EXPECT_FALSE(cache->reconcileIsRedundant(targets)) << "nothing reconciled yet";
    cache->reconcile(targets);
    EXPECT_TRUE(cache->reconcileIsRedundant(targets));
    EXPECT_FALSE(cache->reconcileIsRedundant({})) << "other targets";
    cache->reconcile(targets);
    EXPECT_FALSE(cache->latestRecord(moved(a).target()));

    // A picture of the tab's earlier identity comes between two passes of the same targets.
    store(*cache, a);
    EXPECT_FALSE(cache->reconcileIsRedundant(targets)) << "the records changed";
    cache->reconcile(targets);
    const auto found = cache->latestRecord(moved(a).target());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->url, a.url);

    // Gone again, and a second earlier picture comes: the next pass of the same targets sees it.
    cache->remove(moved(a).target().key);
    Tab again = a;
    again.window = 8;
    store(*cache, again);
    cache->reconcile(targets);
    EXPECT_TRUE(cache->latestRecord(moved(a).target()));
}

// Tabs read with their accessibility elements: each tab's picture follows its element, so after
// the second of three alike-titled tabs without addresses closes and the third takes its place,
// or the third moves in front, each tab shows its own picture, in this process and the next one;
// a new tab at the closed tab's place shows none.
TEST_F(BrowserTabPreviewIdentityRecoveryTest, PicturesFollowTheTabsElementThroughClosesAndMoves)
{
    const auto tab = [](int index, const char* element) {
        GenericTabInfo info;
        info.id = GenericTabInfo::makeID(100, 7, index, QStringLiteral("same"));
        info.ownerPID = 100;
        info.windowID = 7;
        info.index = index;
        info.title = QStringLiteral("same");
        info.bundleIdentifier = QStringLiteral("org.mozilla.firefox");
        info.element = QString::fromLatin1(element);
        return BrowserTabPreviewTarget::accessibility(info);
    };
    const auto coloured = [](QRgb colour) {
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    };
    const QRgb red = qRgb(200, 0, 0), green = qRgb(0, 200, 0), blue = qRgb(0, 0, 200);
    auto first = makeCache();
    for (const auto& [target, colour] : {std::pair{tab(0, ":1.9/t/1"), red}, std::pair{tab(1, ":1.9/t/2"), green},
                                         std::pair{tab(2, ":1.9/t/3"), blue}}) {
        first->store(coloured(colour), target.key, {}, target.title, target.url, false);
        now = now.addSecs(1);
    }
    const struct {
        const char* what;
        BrowserTabPreviewTarget asked;
        std::optional<QRgb> shows;
    } cases[] = {
        {"the third in the closed second's place", tab(1, ":1.9/t/3"), blue},
        {"the first after the close", tab(0, ":1.9/t/1"), red},
        {"the third moved in front", tab(0, ":1.9/t/3"), blue},
        {"the first moved behind it", tab(1, ":1.9/t/1"), red},
        {"a new tab in the closed second's place", tab(1, ":1.9/t/4"), std::nullopt},
    };
    for (const bool restarted : {false, true}) {
        std::unique_ptr<BrowserTabPreviewCache> next = restarted ? makeCache() : nullptr;
        BrowserTabPreviewCache* cache = restarted ? next.get() : first.get();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (restarted ? ", read again from disk" : ""));
            const auto found = cache->latestRecord(c.asked);
            ASSERT_EQ(found.has_value(), c.shows.has_value());
            if (found) {
                EXPECT_EQ(found->image.pixel(0, 0), *c.shows);
            }
        }
    }
}

} // namespace tab_preview_identity_tests
} // namespace quaymark

// The browsers' session files as Debian's chromium and firefox-esr wrote them (Fixtures/BrowserSessions,
// each with four local pages open, two of them in a tab group "Work"), and broken ones.
#include "Services/Browsers/Sessions/ChromiumSessionFileReader.hpp"
#include "Services/Browsers/Sessions/FirefoxSessionFileReader.hpp"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <lz4.h>

using namespace quaymark;

namespace session_reader_test {

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(QUAYMARK_TEST_FIXTURES "/BrowserSessions/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList urls(const BrowserSessionWindow& window)
{
    QStringList list;
    for (const auto& tab : window.tabs)
        list << tab.url;
    return list;
}

const QString page = QStringLiteral("http://127.0.0.1:18731/");

// A Gecko file's windows, as the program reads them: its text, then the windows of the text.
std::expected<BrowserSessionTabs, BrowserSessionReadError> decodeFile(QByteArrayView file)
{
    const auto text = FirefoxSessionFileReader::decompress(file);
    if (!text)
        return std::unexpected(text.error());
    return FirefoxSessionFileReader::decodeText(*text);
}

// --- Chromium's command log -------------------------------------------------------------------

QByteArray le32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray record(quint8 command, const QByteArray& payload)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(quint16(payload.size() + 1), bytes.data());
    return bytes + char(command) + payload;
}

QByteArray padded(QByteArray bytes)
{
    while (bytes.size() % 4)
        bytes += '\0';
    return bytes;
}

// A navigation of a tab: the pickled tab, entry index, address and title.
QByteArray navigation(qint32 tab, qint32 index, const QByteArray& url, const QString& title,
                      std::optional<qint32> urlLength = std::nullopt)
{
    QByteArray body = le32(tab) + le32(index) + le32(urlLength.value_or(qint32(url.size()))) + padded(url);
    QByteArray utf16(reinterpret_cast<const char*>(title.utf16()), title.size() * 2);
    body += le32(qint32(title.size())) + padded(utf16);
    return record(6, le32(qint32(body.size())) + body);
}

QByteArray snss(const QList<QByteArray>& records, qint32 version = 1)
{
    QByteArray bytes = QByteArray("SNSS") + le32(version);
    for (const auto& r : records)
        bytes += r;
    return bytes;
}

// One window 7 holding tabs 1 and 2.
QList<QByteArray> twoTabs()
{
    return {record(0, le32(7) + le32(1)), record(2, le32(1) + le32(0)), record(0, le32(7) + le32(2)),
            record(2, le32(2) + le32(1)), navigation(1, 0, "https://one.test/", QStringLiteral("One")),
            navigation(2, 0, "https://two.test/", QStringLiteral("Two"))};
}

TEST(ChromiumSessionFileReader, ReadsTheBrowsersOwnFile)
{
    const auto tabs = ChromiumSessionFileReader::decode(fixture("chromium-Session"));
    ASSERT_TRUE(tabs.has_value());
    ASSERT_EQ(tabs->windows.size(), 1);
    const auto& window = tabs->windows.front();
    // The fourth tab went on to another page: its current entry is the second.
    EXPECT_EQ(urls(window), (QStringList{page + "alpha.html", page + "beta.html", page + "gamma.html", page + "alpha.html?second"}));
    EXPECT_EQ(window.selectedTabIndex, 0);
    ASSERT_TRUE(window.tabs[1].group && window.tabs[2].group);
    EXPECT_EQ(*window.tabs[1].group, (BrowserSessionTabGroup{QStringLiteral("Work"), QStringLiteral("blue")}));
    EXPECT_EQ(window.tabs[2].group, window.tabs[1].group);
    EXPECT_FALSE(window.tabs[0].group || window.tabs[3].group);
}

TEST(ChromiumSessionFileReader, ReplaysClosingSelectionAndMoves)
{
    struct Case {
        const char* name;
        QList<QByteArray> extra;
        QStringList urls;
        int selected;
    };
    const QList<Case> cases{
        {"as written", {}, {"https://one.test/", "https://two.test/"}, -1},
        {"tab closed", {record(16, le32(1) + QByteArray(12, '\0'))}, {"https://two.test/"}, -1},
        {"tabs swapped", {record(2, le32(1) + le32(5))}, {"https://two.test/", "https://one.test/"}, -1},
        {"selected tab", {record(8, le32(7) + le32(1))}, {"https://one.test/", "https://two.test/"}, 1},
        {"selection past the tabs", {record(8, le32(7) + le32(9))}, {"https://one.test/", "https://two.test/"}, -1},
        {"back to the first entry",
         {navigation(1, 1, "https://one.test/next", QStringLiteral("Next")), record(7, le32(1) + le32(0))},
         {"https://one.test/", "https://two.test/"}, -1},
        {"newest entry when none is selected",
         {navigation(1, 1, "https://one.test/next", QStringLiteral("Next"))},
         {"https://one.test/next", "https://two.test/"}, -1},
        {"entries pruned from the front",
         {navigation(1, 1, "https://one.test/next", QStringLiteral("Next")), record(7, le32(1) + le32(1)),
          record(11, le32(1) + le32(1))},
         {"https://one.test/next", "https://two.test/"}, -1},
        {"window closed", {record(17, le32(7) + QByteArray(12, '\0'))}, {}, -1},
        {"a popup window", {record(9, le32(7) + le32(1))}, {}, -1},
        {"an address longer than its record", {navigation(2, 0, "https://x.test/", QStringLiteral("X"), 4000)},
         {"https://one.test/", "https://two.test/"}, -1},
        {"a negative address length", {navigation(2, 0, "https://x.test/", QStringLiteral("X"), -5)},
         {"https://one.test/", "https://two.test/"}, -1},
        {"a short payload", {record(0, le32(7)), record(2, QByteArray(3, '\1'))}, {"https://one.test/", "https://two.test/"}, -1},
        {"an unknown command", {record(200, QByteArray(40, '\xff'))}, {"https://one.test/", "https://two.test/"}, -1},
        // The browser is still appending the last record: what came before stands.
        {"a record cut off", {record(6, QByteArray(60, '\0')).left(20)}, {"https://one.test/", "https://two.test/"}, -1},
    };
    for (const Case& c : cases) {
        const auto tabs = ChromiumSessionFileReader::decode(snss(twoTabs() + c.extra));
        ASSERT_TRUE(tabs.has_value()) << c.name;
        if (c.urls.isEmpty()) {
            EXPECT_TRUE(tabs->windows.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(tabs->windows.size(), 1) << c.name;
        EXPECT_EQ(urls(tabs->windows.front()), c.urls) << c.name;
        EXPECT_EQ(tabs->windows.front().selectedTabIndex, c.selected) << c.name;
    }
}

TEST(ChromiumSessionFileReader, RefusesWhatIsNotASessionLog)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        BrowserSessionReadError error;
    };
    const QList<Case> cases{
        {"empty", {}, BrowserSessionReadError::unrecognised},
        {"header only in part", QByteArray("SNSS\1\0"), BrowserSessionReadError::unrecognised},
        {"another magic", QByteArray("SNSX") + le32(1), BrowserSessionReadError::unrecognised},
        {"an encrypted log", snss({}, 2), BrowserSessionReadError::unrecognised},
        {"an unknown version", snss({}, 9), BrowserSessionReadError::unrecognised},
        {"a record of size zero", snss(twoTabs()) + QByteArray(2, '\0'), BrowserSessionReadError::malformed},
        {"past the size cap", snss({}) + QByteArray(ChromiumSessionFileReader::maximumFileBytes, '\0'),
         BrowserSessionReadError::tooLarge},
    };
    for (const Case& c : cases) {
        const auto tabs = ChromiumSessionFileReader::decode(c.bytes);
        ASSERT_FALSE(tabs.has_value()) << c.name;
        EXPECT_EQ(tabs.error(), c.error) << c.name;
    }
}

TEST(ChromiumSessionFileReader, KeepsWithinItsTabCap)
{
    QList<QByteArray> records;
    for (qint32 tab = 1; tab <= ChromiumSessionFileReader::maximumTabs + 50; ++tab)
        records << record(0, le32(7) + le32(tab)) << record(2, le32(tab) + le32(tab % 100));
    const auto tabs = ChromiumSessionFileReader::decode(snss(records));
    ASSERT_TRUE(tabs.has_value());
    EXPECT_EQ(tabs->tabCount(), ChromiumSessionFileReader::maximumTabs);
}

// --- Gecko's LZ4 file -----------------------------------------------------------------------------

QByteArray mozLz4(const QByteArray& text, std::optional<quint32> statedSize = std::nullopt)
{
    QByteArray block(LZ4_compressBound(int(text.size())), '\0');
    const int size = LZ4_compress_default(text.constData(), block.data(), int(text.size()), int(block.size()));
    block.resize(size);
    QByteArray header("mozLz40\0", 8);
    QByteArray stated(4, '\0');
    qToLittleEndian(statedSize.value_or(quint32(text.size())), stated.data());
    return header + stated + block;
}

TEST(FirefoxSessionFileReader, ReadsTheBrowsersOwnFile)
{
    const auto tabs = decodeFile(fixture("firefox-recovery.jsonlz4"));
    ASSERT_TRUE(tabs.has_value()) << qPrintable(browserSessionReadErrorName(tabs.error()));
    ASSERT_EQ(tabs->windows.size(), 1);
    const auto& window = tabs->windows.front();
    // Grouping moved the two grouped tabs to the end of the strip.
    EXPECT_EQ(urls(window), (QStringList{page + "alpha.html", page + "delta.html", page + "beta.html", page + "gamma.html"}));
    QStringList titles;
    for (const auto& tab : window.tabs)
        titles << tab.title;
    EXPECT_EQ(titles, (QStringList{"Alpha page", "Delta page", "Beta page", "Gamma page"}));
    EXPECT_EQ(window.selectedTabIndex, 1);
    EXPECT_FALSE(window.tabs[0].group || window.tabs[1].group);
    ASSERT_TRUE(window.tabs[2].group && window.tabs[3].group);
    EXPECT_EQ(*window.tabs[3].group, (BrowserSessionTabGroup{QStringLiteral("Work"), QStringLiteral("blue")}));
}

TEST(FirefoxSessionFileReader, ReadsEntriesWindowsAndSelectionAsTheBrowserMeansThem)
{
    struct Case {
        const char* name;
        const char* json;
        QList<QStringList> windows; // each window's addresses
        QList<int> selected;
    };
    const QList<Case> cases{
        {"the tab's current entry",
         R"({"windows":[{"selected":2,"tabs":[{"index":1,"entries":[{"url":"a1"},{"url":"a2"}]},{"index":2,"entries":[{"url":"b1"},{"url":"b2"}]}]}]})",
         {{"a1", "b2"}}, {1}},
        {"an index out of range is the last entry",
         R"({"windows":[{"tabs":[{"index":9,"entries":[{"url":"a1"},{"url":"a2"}]},{"entries":[{"url":"b1"}]}]}]})",
         {{"a2", "b1"}}, {-1}},
        {"a hidden tab is not in the strip; the selection follows",
         R"({"windows":[{"selected":3,"tabs":[{"entries":[{"url":"a"}]},{"hidden":true,"entries":[{"url":"h"}]},{"entries":[{"url":"c"}]}]}]})",
         {{"a", "c"}}, {1}},
        {"a private window is left out",
         R"({"windows":[{"isPrivate":true,"tabs":[{"entries":[{"url":"p"}]}]},{"tabs":[{"entries":[{"url":"n"}]}]}]})",
         {{"n"}}, {-1}},
        {"a tab without entries keeps its place",
         R"({"windows":[{"tabs":[{"entries":[]},{"entries":[{"url":"b"}]}]}]})", {{"", "b"}}, {-1}},
        {"a window without tabs is left out", R"({"windows":[{"tabs":[]},{"tabs":"x"}]})", {}, {}},
        {"values of the wrong type are ignored",
         R"({"windows":[{"selected":"2","tabs":[{"index":1e300,"entries":[{"url":5,"title":[]}]}]}]})", {{""}}, {-1}},
        {"a selection of NaN-like size", R"({"windows":[{"selected":-1e308,"tabs":[{"entries":[{"url":"a"}]}]}]})",
         {{"a"}}, {-1}},
    };
    for (const Case& c : cases) {
        const auto tabs = decodeFile(mozLz4(c.json));
        ASSERT_TRUE(tabs.has_value()) << c.name;
        ASSERT_EQ(tabs->windows.size(), c.windows.size()) << c.name;
        for (qsizetype w = 0; w < c.windows.size(); ++w) {
            EXPECT_EQ(urls(tabs->windows[w]), c.windows[w]) << c.name;
            EXPECT_EQ(tabs->windows[w].selectedTabIndex, c.selected[w]) << c.name;
        }
    }
}

TEST(FirefoxSessionFileReader, RefusesBrokenFilesWithoutTrustingTheirSize)
{
    const QByteArray json = R"({"windows":[{"tabs":[{"entries":[{"url":"https://a.test/"}]}]}]})";
    const QByteArray good = mozLz4(json);
    QByteArray deep = "{\"windows\":";
    deep += QByteArray(FirefoxSessionFileReader::maximumJsonDepth + 5, '[');
    struct Case {
        const char* name;
        QByteArray bytes;
        BrowserSessionReadError error;
    };
    const QList<Case> cases{
        {"empty", {}, BrowserSessionReadError::unrecognised},
        {"another magic", QByteArray("mozLz41\0", 8) + good.mid(8), BrowserSessionReadError::unrecognised},
        {"the header cut", good.left(10), BrowserSessionReadError::unrecognised},
        {"a stated size past the cap", mozLz4(json, quint32(FirefoxSessionFileReader::maximumTextBytes + 1)),
         BrowserSessionReadError::tooLarge},
        {"a stated size no block of this length can give", mozLz4(json, 0xFFFFFF), BrowserSessionReadError::malformed},
        {"a stated size of zero", mozLz4(json, 0), BrowserSessionReadError::malformed},
        {"a stated size one too large", mozLz4(json, quint32(json.size() + 1)), BrowserSessionReadError::decompression},
        {"a stated size one too small", mozLz4(json, quint32(json.size() - 1)), BrowserSessionReadError::decompression},
        {"the block cut", good.left(good.size() - 5), BrowserSessionReadError::decompression},
        {"garbage for a block", good.left(12) + QByteArray(40, '\xff'), BrowserSessionReadError::decompression},
        {"not JSON", mozLz4("windows: none"), BrowserSessionReadError::malformed},
        {"not an object", mozLz4("[1,2]"), BrowserSessionReadError::malformed},
        {"no windows", mozLz4(R"({"windows":{}})"), BrowserSessionReadError::malformed},
        {"nested past the depth cap", mozLz4(deep), BrowserSessionReadError::tooLarge},
        {"past the file cap", good + QByteArray(FirefoxSessionFileReader::maximumFileBytes, '\0'), BrowserSessionReadError::tooLarge},
    };
    for (const Case& c : cases) {
        const auto tabs = decodeFile(c.bytes);
        ASSERT_FALSE(tabs.has_value()) << c.name;
        EXPECT_EQ(tabs.error(), c.error) << c.name;
    }
    ASSERT_TRUE(decodeFile(good).has_value());
}

TEST(FirefoxSessionFileReader, LeavesOutTextsPastTheirCaps)
{
    const QString longURL = QStringLiteral("https://a.test/") + QString(FirefoxSessionFileReader::maximumURLCharacters, u'x');
    const QByteArray json = QByteArray(R"({"windows":[{"tabs":[{"entries":[{"url":")") + longURL.toUtf8()
        + R"(","title":"Kept"}]},{"entries":[{"url":"https://b.test/"}]}]}]})";
    const auto tabs = decodeFile(mozLz4(json));
    ASSERT_TRUE(tabs.has_value());
    ASSERT_EQ(tabs->windows.size(), 1);
    EXPECT_EQ(urls(tabs->windows.front()), (QStringList{QString(), "https://b.test/"}));
    EXPECT_EQ(tabs->windows.front().tabs.front().title, QStringLiteral("Kept"));
}

TEST(FirefoxSessionFileReader, ATextsDigestLeavesOutTheTimesOfEachWriteAlone)
{
    const QByteArray text =
        R"({"windows":[{"tabs":[{"entries":[{"url":"https://a.test/","title":"A"}],"lastAccessed":1798951324009,"index":1},)"
        R"({"entries":[{"url":"https://b.test/","title":"B"}],"lastAccessed":1798951300000}]}],"session":{"lastUpdate":1798951324018}})";
    const auto with = [&](const char* from, const char* to) { return QByteArray(text).replace(from, to); };
    const struct {
        const char* name;
        QByteArray text;
        bool same;
    } cases[] = {
        {"the same text", text, true},
        {"a later write's time", with("1798951324018", "1798951339029"), true},
        {"a tab's last access", with("1798951324009", "1798951339023"), true},
        {"a time of fewer digits", with("1798951300000", "99"), true},
        {"an address", with("https://b.test/", "https://c.test/"), false},
        {"a title", with("\"title\":\"A\"", "\"title\":\"Z\""), false},
        {"a tab's entry", with("\"index\":1", "\"index\":2"), false},
        {"a number after the time", with("1798951324009,\"index\":1", "1798951324009,\"index\":3"), false},
        {"the time's key renamed", with("\"lastUpdate\"", "\"lastUpdated\""), false},
        {"a tab fewer", with(R"({"entries":[{"url":"https://b.test/","title":"B"}],"lastAccessed":1798951300000})", ""), false},
    };
    const size_t digest = FirefoxSessionFileReader::contentDigest(text);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirefoxSessionFileReader::contentDigest(c.text) == digest, c.same);
    }
}

} // namespace session_reader_test


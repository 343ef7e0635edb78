#include "Services/Conversations/DSH/DSHSessionFiles.hpp"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTimeZone>

namespace quaymark {
namespace {

const QDateTime kModified = QDateTime(QDate(2026, 3, 1), QTime(9, 30), QTimeZone::utc());

struct ProjectionCase {
    const char* name;
    const char* json;
    bool readable;
    std::optional<QString> title = std::nullopt;
    double updatedAtMs = 0;
    bool isBlank = false;
    bool hasOpenTurn = false;
    QSet<QString> children = {};
};

void PrintTo(const ProjectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProjectionFileDecoding : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(ProjectionFileDecoding, ReadsTheSummaryOrRejectsTheWholeFile)
{
    const ProjectionCase& c = GetParam();
    const std::optional<dsh::CachedEntry> entry = dsh::decodeProjectionFile(QByteArray(c.json), kModified);
    ASSERT_EQ(entry.has_value(), c.readable);
    if (!entry)
        return;
    EXPECT_EQ(entry->title, c.title);
    EXPECT_EQ(entry->updatedAtMs, c.updatedAtMs);
    EXPECT_EQ(entry->isBlank, c.isBlank);
    EXPECT_EQ(entry->hasOpenTurn, c.hasOpenTurn);
    EXPECT_EQ(entry->childSubagentIDs, c.children);
    EXPECT_EQ(entry->modifiedAt, kModified);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectionFileDecoding,
    ::testing::Values(
        ProjectionCase{"EmptyRowsAreValid", R"({"record":{"rows":{}}})", true},
        ProjectionCase{"TitleFirstLineFolded",
                       R"({"record":{"rows":{"title":{"val":"  Fix\t the   bug \u00a0 now \nsecond line"}}}})", true,
                       QStringLiteral("Fix the bug now")},
        ProjectionCase{"BlankFirstLineFallsBackToInput",
                       R"({"record":{"rows":{"title":{"val":"   \nWords later"},
                           "titleInput":{"val":{"first":{"text":"\n\n  From the  input"}}}}}})",
                       true, QStringLiteral("From the input")},
        ProjectionCase{"NullTitleValueUsesInput",
                       R"({"record":{"rows":{"title":{"val":null},"titleInput":{"val":{"first":{"text":"Ask"}}}}}})",
                       true, QStringLiteral("Ask")},
        ProjectionCase{"BlankTitleWithoutInputHasNone", R"({"record":{"rows":{"title":{"val":" \t "}}}})", true},
        ProjectionCase{"TitleAsPlainStringIsUnreadable", R"({"record":{"rows":{"title":"Hello"}}})", false},
        ProjectionCase{"TitleValueOfWrongTypeIsUnreadable", R"({"record":{"rows":{"title":{"val":5}}}})", false},
        ProjectionCase{"InputTextOfWrongTypeIsUnreadable",
                       R"({"record":{"rows":{"titleInput":{"val":{"first":{"text":[]}}}}}})", false},
        ProjectionCase{"LatestOfTheThreeTimes",
                       R"({"record":{"identity":{"createdAt":1000},"rows":{"timeContext":{"val":{"lastMessageTime":5000}}}}})",
                       true, std::nullopt, 5000},
        ProjectionCase{"LastPromptCanBeLatest",
                       R"({"record":{"identity":{"createdAt":1000.5},"rows":{
                           "sessionListMetadata":{"val":{"lastPromptAt":7000.25}},
                           "timeContext":{"val":{"lastMessageTime":6000}}}}})",
                       true, std::nullopt, 7000.25},
        ProjectionCase{"IdentityAsStringIsUnreadable", R"({"record":{"identity":"x","rows":{}}})", false},
        ProjectionCase{"TimeAsStringIsUnreadable", R"({"record":{"rows":{"timeContext":{"val":{"lastMessageTime":"5"}}}}})",
                       false},
        ProjectionCase{"OpenTurnAtZero", R"({"record":{"rows":{"turnBoundary":{"val":{"openTurnStartSeq":0}}}}})", true,
                       std::nullopt, 0, false, true},
        ProjectionCase{"OpenTurnNegative", R"({"record":{"rows":{"turnBoundary":{"val":{"openTurnStartSeq":-4}}}}})", true,
                       std::nullopt, 0, false, true},
        ProjectionCase{"BoundaryWithEmptyValueIsNoOpenTurn", R"({"record":{"rows":{"turnBoundary":{"val":{}}}}})", true},
        ProjectionCase{"NullSequenceIsNoOpenTurn", R"({"record":{"rows":{"turnBoundary":{"val":{"openTurnStartSeq":null}}}}})",
                       true},
        ProjectionCase{"FractionalSequenceIsUnreadable",
                       R"({"record":{"rows":{"turnBoundary":{"val":{"openTurnStartSeq":1.5}}}}})", false},
        ProjectionCase{"BlankTrue", R"({"record":{"rows":{"sessionListMetadata":{"val":{"blank":true}}}}})", true,
                       std::nullopt, 0, true},
        ProjectionCase{"MetadataWithEmptyValueIsNotBlank", R"({"record":{"rows":{"sessionListMetadata":{"val":{}}}}})", true},
        ProjectionCase{"BlankAsStringIsUnreadable", R"({"record":{"rows":{"sessionListMetadata":{"val":{"blank":"yes"}}}}})",
                       false},
        ProjectionCase{"CatalogueChildrenAtAnyDepth",
                       R"({"record":{"rows":{"subagentCatalog":{"childId":"","items":[{"childId":"s1"},
                           {"inner":{"childId":"s2","extra":[1,true,null]}}],"nested":{"childId":["s3","s4"]}}}}})",
                       true, std::nullopt, 0, false, false, {QStringLiteral("s1"), QStringLiteral("s2")}},
        ProjectionCase{"CatalogueChildIdHoldingAnObjectGivesItsInnerIds",
                       R"({"record":{"rows":{"subagentCatalog":[{"childId":{"childId":"deep"}}]}}})", true, std::nullopt,
                       0, false, false, {QStringLiteral("deep")}},
        ProjectionCase{"CatalogueOfAnyShapeIsReadable", R"({"record":{"rows":{"subagentCatalog":42}}})", true},
        ProjectionCase{"MissingRowsIsUnreadable", R"({"record":{}})", false},
        ProjectionCase{"MissingRecordIsUnreadable", R"({"rows":{}})", false},
        ProjectionCase{"RootNotAnObjectIsUnreadable", R"([{"record":{"rows":{}}}])", false},
        ProjectionCase{"TruncatedJsonIsUnreadable", R"({"record":{"rows":{"title":{"val":"Half)", false}),
    [](const ::testing::TestParamInfo<ProjectionCase>& info) { return std::string(info.param.name); });

TEST(DSHTitleCleaning, KeepsTheFirstNonEmptyLineFoldedAndCut)
{
    const QString hundred = QString(100, QLatin1Char('x'));
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one grapheme, 8 UTF-16 units
    const QString emoji = family.repeated(100);
    const struct {
        std::optional<QString> input;
        std::optional<QString> expected;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("\n\r\n\f"), std::nullopt},
        {QStringLiteral("\r\n\r\n  Hello   world  \r\nnext"), QStringLiteral("Hello world")},
        {QStringLiteral("\v\u2028First\u2029Second"), QStringLiteral("First")},
        {QStringLiteral("A\u0085B"), QStringLiteral("A")},
        {QStringLiteral("\u3000wide\u2003spaces\u00a0here"), QStringLiteral("wide spaces here")},
        {QStringLiteral("   \nlater words"), std::nullopt},
        {hundred, hundred.left(80)},
        {emoji, family.repeated(80)},
        {QStringLiteral("e\u0301").repeated(81), QStringLiteral("e\u0301").repeated(80)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.value_or(QStringLiteral("<none>")).left(20).toStdString());
        EXPECT_EQ(dsh::cleanLine(c.input), c.expected);
    }
}

TEST(DSHWorkspaceFile, ReadsTheListsLenientlyAndTheWorkspacesStrictly)
{
    const std::optional<dsh::WorkspaceDomainFile> file = dsh::WorkspaceDomainFile::decode(QByteArray(R"({
        "global": {"workspaceIds": ["w1", "w2"], "archivedSessionIds": ["a"], "pinnedSessionIds": "p",
                   "other": 1},
        "tables": {"workspaces": {
            "w1": {"path": "/work/one", "title": "One", "sessionIds": ["s1", "s2"]},
            "w2": {"path": "/work/two", "title": "default-workspace", "sessionIds": []}}}})"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->workspaceIds, QStringList({QStringLiteral("w1"), QStringLiteral("w2")}));
    EXPECT_EQ(file->archivedSessionIds, QStringList({QStringLiteral("a")}));
    EXPECT_TRUE(file->pinnedSessionIds.isEmpty()) << "a string instead of a list reads as no pins";
    ASSERT_EQ(file->workspaces.size(), 2);
    EXPECT_EQ(file->workspaces.value(QStringLiteral("w1")),
              (dsh::Workspace{QStringLiteral("/work/one"), QStringLiteral("One"),
                              {QStringLiteral("s1"), QStringLiteral("s2")}}));

    const struct {
        const char* name;
        const char* json;
        bool readable;
    } cases[] = {
        {"lists absent", R"({"global":{},"tables":{"workspaces":{}}})", true},
        {"list with a number", R"({"global":{"workspaceIds":["w",1]},"tables":{"workspaces":{}}})", true},
        {"global missing", R"({"tables":{"workspaces":{}}})", false},
        {"global null", R"({"global":null,"tables":{"workspaces":{}}})", false},
        {"tables missing", R"({"global":{}})", false},
        {"workspaces null", R"({"global":{},"tables":{"workspaces":null}})", false},
        {"record without sessionIds", R"({"global":{},"tables":{"workspaces":{"w":{"path":"/p","title":"t"}}}})", false},
        {"record with numeric title",
         R"({"global":{},"tables":{"workspaces":{"w":{"path":"/p","title":3,"sessionIds":[]}}}})", false},
        {"session ids with a number",
         R"({"global":{},"tables":{"workspaces":{"w":{"path":"/p","title":"t","sessionIds":["s",2]}}}})", false},
        {"record not an object", R"({"global":{},"tables":{"workspaces":{"w":[]}}})", false},
    };
    for (const auto& c : cases) {
        const std::optional<dsh::WorkspaceDomainFile> decoded = dsh::WorkspaceDomainFile::decode(QByteArray(c.json));
        EXPECT_EQ(decoded.has_value(), c.readable) << c.name;
        if (decoded && std::string_view(c.name) == "list with a number") {
            EXPECT_TRUE(decoded->workspaceIds.isEmpty());
        }
    }
}

} // namespace
} // namespace quaymark

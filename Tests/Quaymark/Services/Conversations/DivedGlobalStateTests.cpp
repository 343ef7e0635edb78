#include "DivedFixture.hpp"

namespace quaymark {
namespace {

using dived::CustomSection;
using dived::GlobalState;
using dived_fixture::DivedFixture;

class DivedGlobalStateTest : public DivedFixture {
protected:
    void writeDocument(const QJsonObject& object) { writeFile(divedPath(".dived-global-state.json"), json(object)); }

    struct Setting {
        std::optional<QString> scope;
        std::optional<QString> key;
        std::optional<QString> value;
    };
    void writeDatabase(const QList<Setting>& settings)
    {
        const QString path = divedPath(".dived-global-state.sqlite");
        ASSERT_TRUE(QDir().mkpath(divedFolder()));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        execute(db, "CREATE TABLE settings (scope TEXT, key TEXT, value TEXT)");
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO settings VALUES (?1, ?2, ?3)", -1, &insert, nullptr), SQLITE_OK);
        for (const Setting& setting : settings) {
            int index = 1;
            for (const auto& value : {setting.scope, setting.key, setting.value}) {
                if (value) {
                    const QByteArray bytes = value->toUtf8();
                    sqlite3_bind_text(insert, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_null(insert, index);
                }
                ++index;
            }
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    static QJsonObject localProjects()
    {
        return QJsonObject{
            {"p1", QJsonObject{{"rootPaths", QJsonArray{"  ", "/code/app  "}}, {"name", "App"}}},
            {"p2", QJsonObject{{"rootPaths", QJsonArray{"/code/lib"}}, {"name", " \n"}}},
            {"p3", QJsonObject{{"rootPaths", QJsonArray{" ", ""}}, {"name", "Blank"}}},
            {"p4", QJsonObject{{"rootPaths", QJsonArray{"/code/x", 3}}, {"name", "Mixed"}}},
            {"p5", "not an object"},
        };
    }
};

TEST_F(DivedGlobalStateTest, ReadsProjectsPinsOrderAndAssignments)
{
    writeDocument(QJsonObject{
        {"local-projects", localProjects()},
        {"pinned-project-ids", QJsonArray{"p2", "gone"}},
        {"pinned-thread-ids", QJsonArray{"t2", "t1", "t2"}},
        {"project-order", QJsonArray{"p1", "unknown", "p1"}},
        {"projectless-thread-ids", QJsonArray{"t9"}},
        {"thread-project-assignments",
         QJsonObject{{"t1", "p1"}, {"t2", QJsonObject{{"projectId", "p2"}}}, {"t3", QJsonObject{{"other", "p1"}}}, {"t4", 5}, {"t5", "nope"}}},
    });
    const GlobalState state = makeService().readGlobalState();
    EXPECT_EQ(state.localProjectPaths, (QSet<QString>{"/code/app  ", "/code/lib"}));
    EXPECT_EQ(state.projectNamesByPath, (QHash<QString, QString>{{"/code/app  ", "App"}}));
    EXPECT_EQ(state.pinnedProjectPaths, (QStringList{"/code/lib", "gone"}));
    EXPECT_EQ(state.pinnedThreadIDs, (QStringList{"t2", "t1", "t2"}));
    EXPECT_EQ(state.projectOrder, (QStringList{"/code/app  ", "unknown", "/code/app  "}));
    EXPECT_EQ(state.projectlessThreadIDs, QSet<QString>{"t9"});
    EXPECT_TRUE(state.usesThreadProjectAssignments);
    EXPECT_EQ(state.projectPathsByThreadID, (QHash<QString, QString>{{"t1", "/code/app  "}, {"t2", "/code/lib"}}));
    EXPECT_EQ(state.unresolvedProjectThreadIDs, (QSet<QString>{"t3", "t4", "t5"}));
    EXPECT_EQ(state.sidebarThreadIDs(), (QSet<QString>{"t1", "t2", "t9"}));
}

TEST_F(DivedGlobalStateTest, WrongTypesCountAsAbsent)
{
    writeDocument(QJsonObject{
        {"local-projects", QJsonArray{}},
        {"pinned-thread-ids", QJsonArray{"t1", 2}},
        {"project-order", "p1"},
        {"thread-project-assignments", QJsonObject{}},
        {"electron-thread-read-state-v1", QJsonObject{{"unreadByIdentity", QJsonObject{{"a", 1}}}}},
    });
    const GlobalState state = makeService().readGlobalState();
    EXPECT_TRUE(state.pinnedThreadIDs.isEmpty());
    EXPECT_TRUE(state.projectOrder.isEmpty());
    EXPECT_TRUE(state.localProjectPaths.isEmpty());
    EXPECT_TRUE(state.usesThreadProjectAssignments) << "even an empty assignments object counts";
    EXPECT_TRUE(state.unreadThreadIDs.isEmpty());

    for (const QByteArray& document : {QByteArray("[1]"), QByteArray("{"), QByteArray("\"text\"")}) {
        writeFile(divedPath(".dived-global-state.json"), document);
        EXPECT_EQ(makeService().readGlobalState(), GlobalState()) << document.constData();
    }
    QFile::remove(divedPath(".dived-global-state.json"));
    EXPECT_EQ(makeService().readGlobalState(), GlobalState());
}

TEST_F(DivedGlobalStateTest, ReadsAtomsUnreadMarksAndCustomSections)
{
    writeDocument(QJsonObject{
        {"local-projects", localProjects()},
        {"electron-persisted-atom-state",
         QJsonObject{{"sidebar-collapsed-groups", QJsonObject{{"p1", true}, {"p2", false}, {"/raw/path", true}}}}},
        {"electron-owner-atoms:window-1",
         QJsonObject{{"sidebar-custom-sections-v3",
                      QJsonObject{{"g", QJsonObject{{"sectionOrder", QJsonArray{"custom:s1", "threads"}},
                                                    {"sections", QJsonArray{
                                                                     QJsonObject{{"id", "s1"},
                                                                                 {"name", " Work "},
                                                                                 {"itemKeys", QJsonArray{"dived:thread:t1", "dived:project:p2",
                                                                                                         "other:key", "dived:thread:a:b:t2",
                                                                                                         "dived:project:unknown"}}},
                                                                     QJsonObject{{"id", "s2"}, {"itemKeys", QJsonArray{"dived:thread:t3"}}},
                                                                     QJsonObject{{"id", "s3"}, {"name", "Empty"}, {"itemKeys", "x"}},
                                                                 }}}}}}}},
        {"electron-owner-atoms:broken", 7},
        {"electron-thread-read-state-v1",
         QJsonObject{{"unreadByIdentity",
                      QJsonObject{{"user", QJsonObject{{"local", QJsonArray{"u1"}}, {"localOther", QJsonArray{"u2"}}, {"remote", QJsonArray{"u3"}},
                                                       {"local-bad", QJsonArray{"u4", 1}}}}}}}},
    });
    const GlobalState state = makeService().readGlobalState();
    EXPECT_EQ(state.collapsedProjectPaths, (QSet<QString>{"/code/app  ", "/raw/path"}));
    EXPECT_EQ(state.unreadThreadIDs, (QSet<QString>{"u1", "u2"}));
    EXPECT_EQ(state.sidebarBlockOrder, (QStringList{"custom:s1", "threads"}));
    ASSERT_EQ(state.customSections.size(), 2);
    EXPECT_EQ(state.customSections[0],
              (CustomSection{"s1", " Work ", {"t1", "t2"}, {"/code/lib", "unknown"}, {"t1", "path:/code/lib", "t2", "path:unknown"}}));
    EXPECT_EQ(state.customSections[1], (CustomSection{"s3", "Empty", {}, {}, {}}));
    EXPECT_TRUE(state.sidebarThreadIDs().contains("t2"));
}

TEST_F(DivedGlobalStateTest, DatabaseWinsOverTheDocumentAndMergesAtomRows)
{
    writeDocument(QJsonObject{{"pinned-thread-ids", QJsonArray{"from-json"}}, {"project-order", QJsonArray{"json"}}});
    writeDatabase({
        {"global", "pinned-thread-ids", R"(["from-db"])"},
        {"global", "electron-persisted-atom-state", R"({"keep":1,"sidebar-shared":"global"})"},
        {"atom", "sidebar-shared", R"("atom")"},
        {"atom", "sidebar-flag", "true"},
        {"atom", "sidebar-count", "42"},
        {"atom", "sidebar-plain", "not json {"},
        {"atom", "not-selected", "1"},
        {"electron-owner-atoms:w", "sidebar-x", "[1]"},
        {"other", "ignored-key", "1"},
        {"global", std::nullopt, "1"},
    });
    const DivedSidebarService service = makeService();
    const auto object = service.readGlobalStateObject();
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(object->value("pinned-thread-ids"), QJsonArray{"from-db"});
    EXPECT_FALSE(object->contains("project-order")) << "the document is not consulted";
    EXPECT_EQ(object->value("electron-persisted-atom-state").toObject(),
              (QJsonObject{{"keep", 1}, {"sidebar-shared", "atom"}, {"sidebar-flag", true}, {"sidebar-count", 42},
                           {"sidebar-plain", "not json {"}}));
    EXPECT_EQ(object->value("electron-owner-atoms:w").toObject(), (QJsonObject{{"sidebar-x", QJsonArray{1}}}));
    EXPECT_FALSE(object->contains("other"));
    EXPECT_EQ(service.readGlobalState().pinnedThreadIDs, QStringList{"from-db"});
}

TEST_F(DivedGlobalStateTest, EmptyDatabaseGivesAnEmptyObjectButAnUnreadableOneFallsBack)
{
    writeDocument(QJsonObject{{"pinned-thread-ids", QJsonArray{"from-json"}}});
    writeDatabase({{"global", "unrelated", "1"}});
    EXPECT_TRUE(makeService().readGlobalState().pinnedThreadIDs.isEmpty());

    {
        LockedDatabase lock(divedPath(".dived-global-state.sqlite"));
        ASSERT_TRUE(lock.isLocked());
        EXPECT_EQ(makeService(5).readGlobalState().pinnedThreadIDs, QStringList{"from-json"});
    }

    QFile::remove(divedPath(".dived-global-state.sqlite"));
    writeFile(divedPath(".dived-global-state.sqlite"), "garbage");
    EXPECT_EQ(makeService().readGlobalState().pinnedThreadIDs, QStringList{"from-json"});
}

} // namespace
} // namespace quaymark

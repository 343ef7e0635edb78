#include "Services/Trash/TrashFinderPutBack.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <ostream>

namespace quaymark::trash_finder_put_back_tests {


const QString kFinderFiles = QStringLiteral("/home/u/.local/share/Trash/files");

// A file manager that answers each script from a queue per kind and records what it was asked.
class RecordingFinder final : public TrashFinderAutomation {
public:
    bool trusted = true;
    std::optional<RunningAppInfo> finder = TrashFinderPutBack::finderRecord(412, QUrl::fromLocalFile(QStringLiteral("/Finder.app")));
    QList<AppMenuItem> menus;
    QSet<QString> titles{QStringLiteral("Put Back")};
    bool pressSucceeds = true;
    std::deque<TrashFinderScriptOutcome> revealAnswers{{TrashCommandResult::succeeded, QStringLiteral("true\n")}};
    std::deque<TrashFinderScriptOutcome> selectionAnswers{{TrashCommandResult::succeeded, QStringLiteral(" true")}};
    std::deque<TrashFinderScriptOutcome> existenceAnswers;

    mutable QStringList steps;
    QList<std::pair<QString, Duration>> scripts;
    QList<Duration> waits;
    std::optional<AppMenuItem> pressed;

    bool isAccessibilityTrusted() const override
    {
        steps.append(QStringLiteral("trust"));
        return trusted;
    }
    TrashFinderScriptOutcome runAppleScript(const QString& script, Duration timeout) override
    {
        scripts.append({script, timeout});
        std::deque<TrashFinderScriptOutcome>* answers = &existenceAnswers;
        if (script.contains(QStringLiteral("reveal targetItem"))) {
            steps.append(QStringLiteral("reveal"));
            answers = &revealAnswers;
        } else if (script.contains(QStringLiteral("count of picked) is not 1"))) {
            steps.append(QStringLiteral("selection"));
            answers = &selectionAnswers;
        } else {
            steps.append(QStringLiteral("exists"));
        }
        if (answers->empty())
            return {TrashCommandResult::succeeded, QStringLiteral("true")};
        TrashFinderScriptOutcome answer = answers->front();
        answers->pop_front();
        return answer;
    }
    std::optional<RunningAppInfo> runningFinder() const override
    {
        steps.append(QStringLiteral("finder"));
        return finder;
    }
    QList<AppMenuItem> menuItems(const RunningAppInfo& app) const override
    {
        steps.append(QStringLiteral("menus:") + app.id);
        return menus;
    }
    bool perform(const AppMenuItem& item, const RunningAppInfo&) const override
    {
        steps.append(QStringLiteral("press:") + item.id);
        const_cast<RecordingFinder*>(this)->pressed = item;
        return pressSucceeds;
    }
    QSet<QString> putBackTitles() const override { return titles; }
    void wait(Duration duration) override { waits.append(duration); }
};

AppMenuItem entry(const QString& id, const QString& title, std::optional<int> key = 51, int modifiers = 0, bool enabled = true)
{
    AppMenuItem item;
    item.id = id;
    item.title = title;
    item.isEnabled = enabled;
    if (key)
        item.shortcut = AppMenuShortcut{QString(), modifiers, key};
    return item;
}

AppMenuItem menu(const QString& id, QList<AppMenuItem> children)
{
    AppMenuItem item;
    item.id = id;
    item.title = id;
    item.children = std::move(children);
    return item;
}

TrashItem itemAt(const QString& path)
{
    TrashItem item;
    item.url = QUrl::fromLocalFile(path);
    item.name = path.section(QLatin1Char('/'), -1);
    return item;
}

QList<AppMenuItem> finderMenus()
{
    return {menu(QStringLiteral("0"), {entry(QStringLiteral("0.0"), QStringLiteral("About Finder"), std::nullopt)}),
            menu(QStringLiteral("1"), {entry(QStringLiteral("1.0"), QStringLiteral("New Folder"), 45),
                                       entry(QStringLiteral("1.1"), QStringLiteral("Put Back"), 51, 0)})};
}


TEST(TrashFinderPutBackScripts, EachScriptIsTheGoldenTextWithThePathEscaped)
{
    const QString path = QStringLiteral(R"(/T/files/say "hi"\now.txt)");
    EXPECT_EQ(TrashFinderPutBack::escapedPath(path), QStringLiteral(R"(/T/files/say \"hi\"\\now.txt)"));

    const QString reveal = QStringLiteral(
        "tell application \"Finder\"\n"
        "    set targetItem to (POSIX file \"/T/files/say \\\"hi\\\"\\\\now.txt\") as alias\n"
        "    activate\n"
        "    reveal targetItem\n"
        "    set targetPath to POSIX path of targetItem\n"
        "    repeat 15 times\n"
        "        try\n"
        "            select targetItem\n"
        "        end try\n"
        "        set picked to (selection as list)\n"
        "        -- 用路径比较；新系统 URL 属性直接 is 比较会判为不等。\n"
        "        if (count of picked) is 1 then\n"
        "            if (POSIX path of ((item 1 of picked) as alias)) is targetPath then return true\n"
        "        end if\n"
        "        delay 0.1\n"
        "    end repeat\n"
        "    return false\n"
        "end tell");
    EXPECT_EQ(TrashFinderPutBack::revealScript(path), reveal);

    const QString selection = QStringLiteral(
        "tell application \"Finder\"\n"
        "    -- 新系统 count of selection 不可靠，统一转成列表再数。\n"
        "    set picked to (selection as list)\n"
        "    if (count of picked) is not 1 then return false\n"
        "    return (POSIX path of ((item 1 of picked) as alias)) is (POSIX path of ((POSIX file \"/T/files/say \\\"hi\\\"\\\\now.txt\") as alias))\n"
        "end tell");
    EXPECT_EQ(TrashFinderPutBack::selectionCheckScript(path), selection);

    EXPECT_EQ(TrashFinderPutBack::existenceScript(QStringLiteral("/T/files/a %1 b")),
              QStringLiteral("tell application \"Finder\" to return exists (POSIX file \"/T/files/a %1 b\")"));
}

struct EntryCase {
    const char* what;
    QList<AppMenuItem> menus;
    std::optional<QString> expectedID;
};

void PrintTo(const EntryCase& test, std::ostream* out) { *out << test.what; }

class TrashFinderPutBackEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(TrashFinderPutBackEntry, TheFirstEnabledCommandDeleteLeafWithAPutBackTitle)
{
    const EntryCase& test = GetParam();
    const auto found = TrashFinderPutBack::putBackEntry(test.menus, {QStringLiteral("Put Back"), QStringLiteral("Zurücklegen")});
    EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, test.expectedID) << test.what;
}

INSTANTIATE_TEST_SUITE_P(
    Menus, TrashFinderPutBackEntry,
    ::testing::Values(
        EntryCase{"the File menu's entry", finderMenus(), QStringLiteral("1.1")},
        EntryCase{"another language", {menu("1", {entry("1.4", "Zurücklegen")})}, QStringLiteral("1.4")},
        EntryCase{"another shortcut is skipped", {menu("1", {entry("1.1", "Put Back", 51, 2), entry("1.2", "Put Back", 7)})}, std::nullopt},
        EntryCase{"no shortcut", {menu("1", {entry("1.1", "Put Back", std::nullopt)})}, std::nullopt},
        EntryCase{"disabled first, enabled later", {menu("1", {entry("1.1", "Put Back", 51, 0, false)}), menu("2", {entry("2.3", "Put Back")})}, QStringLiteral("2.3")},
        EntryCase{"a submenu is no command", {menu("1", {menu("Put Back", {entry("1.0.0", "x")})})}, std::nullopt},
        EntryCase{"a top-level item is no candidate", {entry("0", "Put Back")}, std::nullopt},
        EntryCase{"another title", {menu("1", {entry("1.1", "Move to Trash")})}, std::nullopt}));

TEST(TrashFinderPutBackTitles, OneTextPerLanguageTheKeyItselfMeaningNone)
{
    const QList<std::pair<QString, QHash<QString, QString>>> tables{
        {QStringLiteral("en"), {{QStringLiteral("N153.1"), QStringLiteral("Put Back")}, {QStringLiteral("N1"), QStringLiteral("Open")}}},
        {QStringLiteral("de"), {{QStringLiteral("N153.1"), QStringLiteral("Zurücklegen")}}},
        {QStringLiteral("en_GB"), {{QStringLiteral("N153.1"), QStringLiteral("Put Back")}}},
        {QStringLiteral("xx"), {{QStringLiteral("N153.1"), QStringLiteral("N153.1")}}},
        {QStringLiteral("yy"), {}},
    };
    EXPECT_EQ(TrashFinderPutBack::putBackTitles(tables), (QSet<QString>{QStringLiteral("Put Back"), QStringLiteral("Zurücklegen")}));
    EXPECT_TRUE(TrashFinderPutBack::putBackTitles({}).isEmpty());
}

TEST(TrashFinderPutBack, RevealsChecksPressesAndWaitsUntilTheItemLeft)
{
    RecordingFinder finder;
    finder.menus = finderMenus();
    finder.existenceAnswers = {{TrashCommandResult::succeeded, QStringLiteral("true")},
                               {TrashCommandResult::failed, QString()},
                               {TrashCommandResult::succeeded, QStringLiteral(" false\n")}};

    EXPECT_EQ(TrashFinderPutBack::restore(itemAt(kFinderFiles + "/a.txt"), {kFinderFiles}, finder), TrashItemActionResult::succeeded);

    EXPECT_EQ(finder.steps, (QStringList{"trust", "reveal", "finder", "menus:trash-restore-finder", "selection", "press:1.1", "exists",
                                         "exists", "exists"}));
    ASSERT_EQ(finder.scripts.size(), 5);
    EXPECT_EQ(finder.scripts[0].second, Duration(4000));
    EXPECT_EQ(finder.scripts[1].second, Duration(2000));
    EXPECT_EQ(finder.scripts[2].second, Duration(1000));
    EXPECT_EQ(finder.waits, (QList<Duration>{Duration(100), Duration(100)}));
}

TEST(TrashFinderPutBack, AnItemThatNeverLeavesFailsAfterFifteenChecks)
{
    RecordingFinder finder;
    finder.menus = finderMenus();

    EXPECT_EQ(TrashFinderPutBack::restore(itemAt(kFinderFiles + "/a.txt"), {kFinderFiles}, finder), TrashItemActionResult::failed);

    EXPECT_EQ(finder.steps.count(QStringLiteral("exists")), 15);
    EXPECT_EQ(finder.waits.size(), 15);
}

struct OutcomeCase {
    const char* what;
    std::function<void(RecordingFinder&)> arrange;
    QString path;
    TrashItemActionResult expected;
    qsizetype scriptsRun;
    bool presses = false;
};

void PrintTo(const OutcomeCase& test, std::ostream* out) { *out << test.what; }

class TrashFinderPutBackOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(TrashFinderPutBackOutcome, EachRefusalEndsTheOperationThere)
{
    const OutcomeCase& test = GetParam();
    RecordingFinder finder;
    finder.menus = finderMenus();
    finder.existenceAnswers = {{TrashCommandResult::succeeded, QStringLiteral("false")}};
    test.arrange(finder);

    EXPECT_EQ(TrashFinderPutBack::restore(itemAt(test.path), {kFinderFiles}, finder), test.expected) << test.what;
    EXPECT_EQ(finder.scripts.size(), test.scriptsRun) << test.what;
    EXPECT_EQ(finder.pressed.has_value(), test.presses) << test.what << ": pressed only once every check passed";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TrashFinderPutBackOutcome,
    ::testing::Values(
        OutcomeCase{"untrusted, even outside the Trash", [](RecordingFinder& f) { f.trusted = false; }, "/home/u/a.txt",
                    TrashItemActionResult::accessibilityPermissionDenied, 0},
        OutcomeCase{"outside the Trash", [](RecordingFinder&) {}, "/home/u/a.txt", TrashItemActionResult::failed, 0},
        OutcomeCase{"a parent-folder step", [](RecordingFinder&) {}, kFinderFiles + "/../files/a.txt", TrashItemActionResult::failed, 0},
        OutcomeCase{"reveal denied",
                    [](RecordingFinder& f) { f.revealAnswers = {{TrashCommandResult::finderPermissionDenied, QString()}}; },
                    kFinderFiles + "/a.txt", TrashItemActionResult::finderPermissionDenied, 1},
        OutcomeCase{"reveal answers false", [](RecordingFinder& f) { f.revealAnswers = {{TrashCommandResult::succeeded, "false"}}; },
                    kFinderFiles + "/a.txt", TrashItemActionResult::failed, 1},
        OutcomeCase{"file manager not running", [](RecordingFinder& f) { f.finder.reset(); }, kFinderFiles + "/a.txt",
                    TrashItemActionResult::failed, 1},
        OutcomeCase{"no Put Back titles", [](RecordingFinder& f) { f.titles.clear(); }, kFinderFiles + "/a.txt", TrashItemActionResult::failed, 1},
        OutcomeCase{"selection check denied",
                    [](RecordingFinder& f) { f.selectionAnswers = {{TrashCommandResult::finderPermissionDenied, QString()}}; },
                    kFinderFiles + "/a.txt", TrashItemActionResult::finderPermissionDenied, 2},
        OutcomeCase{"selection check answers trueish", [](RecordingFinder& f) { f.selectionAnswers = {{TrashCommandResult::succeeded, "truee"}}; },
                    kFinderFiles + "/a.txt", TrashItemActionResult::failed, 2},
        OutcomeCase{"pressing fails", [](RecordingFinder& f) { f.pressSucceeds = false; }, kFinderFiles + "/a.txt",
                    TrashItemActionResult::failed, 2, true},
        OutcomeCase{"all well", [](RecordingFinder&) {}, kFinderFiles + "/a.txt", TrashItemActionResult::succeeded, 3, true}));

} // namespace quaymark::trash_finder_put_back_tests

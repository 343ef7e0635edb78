#include "Services/Browsers/Chromium/ScriptableChromiumTabIdentityService.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabMoveResolver.hpp"

#include "TabMoveFixture.hpp"

#include <QJsonArray>
#include <QJsonDocument>


using namespace quaymark;
using Expectation = ScriptableChromiumTabIdentityService::MoveExpectation;

namespace {

const QString chromiumBundle = QStringLiteral("com.example.chromium");

// The tab moves of the fixture's Chromium browser, tracked by the browser's own ids.
class TrackedTabMoves : public TabMoveFixture {
protected:
    void SetUp() override
    {
        TabMoveFixture::SetUp();
        desktop->setAutomationPermission(chromiumBundle, PermissionStatus::Allowed);
        identity = std::make_unique<ScriptableChromiumTabIdentityService>(platform.scriptRunner);
    }
    GenericTabInfo genericTab(quint32 window, const QString& id) const
    {
        const auto ids = this->ids(window);
        const auto& t = simulatedTab(id);
        GenericTabInfo tab;
        tab.ownerPID = pid;
        tab.windowID = window;
        tab.windowFrame = desktop->window(window)->bounds;
        tab.index = int(ids.indexOf(id));
        tab.title = t.title;
        tab.url = t.url;
        tab.bundleIdentifier = chromiumBundle;
        tab.id = GenericTabInfo::makeID(pid, window, tab.index, tab.title);
        return tab;
    }
    WindowInfo windowInfo(quint32 number) const
    {
        const auto* w = desktop->window(number);
        return WindowInfo{number, pid, "Chromium", chromiumBundle, w->title, w->bounds};
    }
    QString browserWindowID(quint32 number) const { return desktop->browserWindowFor(number)->id; }
    QList<ScriptableChromiumWindowIdentity> snapshot() const
    {
        auto windows = identity->snapshot(chromiumBundle);
        EXPECT_TRUE(windows);
        return windows.value_or(QList<ScriptableChromiumWindowIdentity>{});
    }

    std::unique_ptr<ScriptableChromiumTabIdentityService> identity;
};

// The value of the declaration `const <name> = <literal>;` on its own line of the script.
std::optional<QString> declaredString(const QString& script, const QString& name)
{
    const QString prefix = "const " + name + " = ";
    for (const QString& line : script.split('\n')) {
        if (!line.startsWith(prefix) || !line.endsWith(';'))
            continue;
        const QString literal = line.mid(prefix.size(), line.size() - prefix.size() - 1);
        const auto document = QJsonDocument::fromJson(("[" + literal + "]").toUtf8());
        if (!document.isArray() || document.array().size() != 1 || !document.array().at(0).isString())
            return std::nullopt;
        return document.array().at(0).toString();
    }
    return std::nullopt;
}

} // namespace

TEST(ScriptableChromiumVerificationScript, HostileValuesStayInsideTheirLiterals)
{
    const QString hostileTitle = QStringLiteral("Evil\"); Application(\"Finder\").delete(); (\"\\\r\nnext\u2028line\u2029'`${x}");
    const QString hostileURL = QStringLiteral("https://x.example/?q=\"+1;\\\n</script>");
    const Expectation expectation{"12\";quit()//", "7\\\"", 3, hostileTitle, hostileURL};
    const QString script = ScriptableChromiumTabIdentityService::verificationScript(chromiumBundle, expectation, Duration(800));

    // The six declarations stand one a line, each value read back as given (line breaks as spaces).
    const QStringList lines = script.split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "const browser = Application(\"com.example.chromium\");");
    EXPECT_EQ(lines[3], "const expectedIndex = 3;");
    EXPECT_EQ(declaredString(script, "stableTabID"), expectation.stableTabID);
    EXPECT_EQ(declaredString(script, "destinationWindowID"), expectation.destinationWindowID);
    EXPECT_EQ(declaredString(script, "expectedTitle"),
              QStringLiteral("Evil\"); Application(\"Finder\").delete(); (\"\\  next\u2028line\u2029'`${x}"));
    EXPECT_EQ(declaredString(script, "expectedURL"), QStringLiteral("https://x.example/?q=\"+1;\\ </script>"));
    EXPECT_FALSE(script.contains(QChar(0x2028))) << "a raw line separator would end the line in older engines";
    EXPECT_TRUE(script.contains("const deadline = Date.now() + 800;"));
    EXPECT_TRUE(script.endsWith("verified ? \"1\" : \"0\";"));

    // A bundle identifier that may not be named in a script gives no request at all.
    ScriptableChromiumTabIdentityService service(nullptr);
    EXPECT_FALSE(service.verificationRequest("com.example\");quit();(\"", expectation, Duration(800)));
    EXPECT_FALSE(service.verificationRequest(chromiumBundle, Expectation{"1", "2", 0, "t", "u"}, Duration(800)))
        << "no position to check";
}

TEST_F(TrackedTabMoves, VerificationFindsTheTabByIdOrElseByItsOneTitleAndAddress)
{
    const QString left = browserWindowID(leftWindow);
    const QString right = browserWindowID(rightWindow);
    ASSERT_TRUE(desktop->addTab(rightWindow, tab("d2", "Delta", "https://d.example/")));
    struct Case {
        const char* name;
        Expectation expectation;
        bool verified;
    };
    const Case cases[] = {
        {"by id where expected", {"b", left, 2, "Beta", "https://b.example/"}, true},
        {"by id at another position", {"b", left, 3, "Beta", "https://b.example/"}, false},
        {"by id in another window", {"b", right, 2, "Beta", "https://b.example/"}, false},
        {"by id, but the title changed", {"b", left, 2, "Other", "https://b.example/"}, false},
        {"unknown id, one tab with that title and address", {"gone", left, 3, "Gamma", "https://c.example/"}, true},
        {"unknown id, no address: the title alone", {"gone", left, 3, "Gamma", ""}, true},
        {"unknown id, two tabs with that title", {"gone", left, 4, "Delta", ""}, false},
        {"unknown id, nothing to match by", {"gone", left, 1, "", ""}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(identity->verifyMove(chromiumBundle, c.expectation, Duration(50)), c.verified) << c.name;
}

TEST_F(TrackedTabMoves, ResolvedMovesPlaceTheTabRelativeToTheTargetInTheBrowsersOrder)
{
    const auto windows = QList<WindowInfo>{windowInfo(leftWindow), windowInfo(rightWindow)};
    const auto snapshots = snapshot();
    struct Case {
        const char* name;
        QString source;
        quint32 destination;
        std::optional<QString> target;
        BrowserTabDropPosition position;
        std::optional<int> expectedIndex;
    };
    const Case cases[] = {
        {"into the other window before y", "b", rightWindow, "y", BrowserTabDropPosition::before, 2},
        {"into the other window after y", "b", rightWindow, "y", BrowserTabDropPosition::after, 3},
        {"to the end of the other window", "b", rightWindow, std::nullopt, BrowserTabDropPosition::end, 3},
        {"to the end of its own window", "a", leftWindow, std::nullopt, BrowserTabDropPosition::end, 4},
        {"after a later tab of its own window", "a", leftWindow, "c", BrowserTabDropPosition::after, 3},
        {"before without a target", "b", rightWindow, std::nullopt, BrowserTabDropPosition::before, std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<GenericTabInfo> target;
        if (c.target)
            target = genericTab(c.destination, *c.target);
        const auto resolved = ScriptableChromiumTabMoveResolver::resolve(genericTab(leftWindow, c.source), windowInfo(c.destination),
                                                                         target, c.position, snapshots, windows);
        ASSERT_EQ(resolved.has_value(), c.expectedIndex.has_value()) << c.name;
        if (!resolved)
            continue;
        EXPECT_EQ(resolved->expectedIndex, *c.expectedIndex) << c.name;
        EXPECT_EQ(resolved->request.destinationIndex, *c.expectedIndex - 1) << c.name;
        EXPECT_EQ(resolved->stableTabID, c.source) << c.name;
        EXPECT_EQ(resolved->stableDestinationWindowID, browserWindowID(c.destination)) << c.name;
        EXPECT_EQ(resolved->expectedTitle, simulatedTab(c.source).title) << c.name;
        EXPECT_EQ(resolved->request.verification, BrowserAccessibilityTabMoveVerification::accessibility) << c.name;
    }
    // A source window that is not one of the application's windows is not resolved.
    EXPECT_FALSE(ScriptableChromiumTabMoveResolver::resolve(genericTab(leftWindow, "b"), windowInfo(rightWindow), std::nullopt,
                                                            BrowserTabDropPosition::end, snapshots, {windowInfo(rightWindow)}));
}

TEST_F(TrackedTabMoves, AFollowUpReorderPutsAMisplacedTabWhereItWasExpected)
{
    const auto windows = QList<WindowInfo>{windowInfo(leftWindow), windowInfo(rightWindow)};
    const auto resolved = ScriptableChromiumTabMoveResolver::resolve(genericTab(leftWindow, "b"), windowInfo(rightWindow),
                                                                     genericTab(rightWindow, "x"), BrowserTabDropPosition::before,
                                                                     snapshot(), windows);
    ASSERT_TRUE(resolved);
    ASSERT_EQ(resolved->expectedIndex, 1);
    // Not moved yet: nothing to reorder inside the destination.
    EXPECT_FALSE(ScriptableChromiumTabMoveResolver::followUpReorder(*resolved, snapshot(), windowInfo(rightWindow)));

    // It landed last instead of first.
    ASSERT_TRUE(desktop->moveTab(pid, "b", rightWindow));
    ASSERT_EQ(ids(rightWindow), QStringList({"x", "y", "b"}));
    const auto reorder = ScriptableChromiumTabMoveResolver::followUpReorder(*resolved, snapshot(), windowInfo(rightWindow));
    ASSERT_TRUE(reorder);
    EXPECT_EQ(reorder->source.windowID, rightWindow);
    EXPECT_EQ(reorder->source.title, "Beta");
    ASSERT_TRUE(reorder->target);
    EXPECT_EQ(reorder->target->title, "Xylophone");
    EXPECT_EQ(reorder->position, BrowserTabDropPosition::before);
    EXPECT_EQ(reorder->destinationIndex, 0);
    EXPECT_TRUE(service->moveBrowserTab(*reorder));
    EXPECT_EQ(ids(rightWindow), QStringList({"b", "x", "y"}));
    EXPECT_TRUE(identity->verifyMove(chromiumBundle,
                                     {resolved->stableTabID, resolved->stableDestinationWindowID, 1, "Beta", "https://b.example/"},
                                     Duration(50)));
    EXPECT_FALSE(ScriptableChromiumTabMoveResolver::followUpReorder(*resolved, snapshot(), windowInfo(rightWindow)))
        << "in place";
}

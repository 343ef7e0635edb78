#include "Quaymark/Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorTestSupport.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using State = FinderDrawerDefaultAppEditorState;
using Choice = FinderDrawerDefaultAppFailureChoice;

QStringList appNames(const State& state)
{
    QStringList names;
    for (const auto& app : state.visibleApps)
        names.append(app.name);
    return names;
}

const FinderDrawerOpenWithApp* listed(const State& state, const QString& name)
{
    for (const auto& app : state.visibleApps) {
        if (app.name == name)
            return &app;
    }
    return nullptr;
}

// Word files (doc, docx) on a desktop with an editor and a viewer.
class DefaultAppEditorStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = desktop.application(QStringLiteral("editor.desktop"), QStringLiteral("org.example.Editor.desktop"), QStringLiteral("Editor"));
        viewer = desktop.application(QStringLiteral("viewer.desktop"), QStringLiteral("org.example.Viewer.desktop"), QStringLiteral("Viewer"));
        for (const char* ext : {"doc", "docx"})
            desktop.bindings->ableByExtension.insert(QString::fromUtf8(ext), {editor, viewer});
    }
    std::unique_ptr<State> open(const QString& typeID, std::optional<FinderDrawerPreviewItem> item = std::nullopt)
    {
        auto state = std::make_unique<State>(std::move(item), 13, [this](std::optional<QString> name) { done.append(name); },
                                             desktop.dependencies());
        if (state->selectedTypeID == typeID)
            state->loadAppsForSelectedType();
        else
            state->beginCategorySelection(typeID);
        EXPECT_TRUE(waitForEditor([&] { return !state->isLoadingApps && !state->isLoadingBrowsers; }));
        return state;
    }
    bool saved(State& state)
    {
        state.save();
        return waitForEditor([&] { return !state.isSaving && !state.isLoadingApps && !state.isLoadingBrowsers; });
    }

    EditorDesktop desktop;
    QString editor;
    QString viewer;
    QList<std::optional<QString>> done;
};

TEST(DefaultAppEditorStyle, TextSizesFollowThePanelFontAboveTheirFloors)
{
    struct Case {
        double panel;
        double title, count, chip, badge, empty, group;
    };
    for (const Case& c : {Case{8, 15, 10, 10, 10, 11, 10}, Case{13, 15, 10, 11, 10, 12, 10}, Case{20, 22, 17, 18, 17, 19, 16}}) {
        const auto style = FinderDrawerDefaultAppEditorStyle::sizes(c.panel);
        EXPECT_EQ(style.cardTitle, c.title) << c.panel;
        EXPECT_EQ(style.cardCount, c.count) << c.panel;
        EXPECT_EQ(style.chip, c.chip) << c.panel;
        EXPECT_EQ(style.currentBadge, c.badge) << c.panel;
        EXPECT_EQ(style.emptyText, c.empty) << c.panel;
        EXPECT_EQ(style.groupTitle, c.group) << c.panel;
    }
}

TEST(DefaultAppEditorStyle, SummariesCountAndChipsNameEveryFormat)
{
    struct Case {
        qsizetype count;
        QString formats;
        QString browsers;
    };
    for (const Case& c : {Case{0, "0 formats", "0 browsers"}, Case{1, "1 formats", "1 browsers"}, Case{7, "7 formats", "7 browsers"}}) {
        EXPECT_EQ(FinderDrawerDefaultAppEditorStyle::formatCount(c.count), c.formats);
        EXPECT_EQ(FinderDrawerDefaultAppEditorStyle::browserCount(c.count), c.browsers);
    }
    for (const auto& [ext, chip] : {std::pair{"pdf", ".pdf"}, std::pair{"tar.gz", ".tar.gz"}, std::pair{"", "."}})
        EXPECT_EQ(FinderDrawerDefaultAppEditorStyle::chipText(QString::fromUtf8(ext)), QString::fromUtf8(chip));
}

TEST(DefaultAppEditorStyle, CardAndChipColoursTakeTheSchemesColumn)
{
    const QColor primary(Qt::black);
    const QColor accent(0, 122, 255);
    struct Case {
        bool dark;
        double cardAlpha, cardBorderWidth, chipAlpha, chipBorderWidth;
        QColor cardBase, chipBase;
    };
    for (const Case& c : {Case{true, 0.02, 1, 0.06, 1, primary, primary}, Case{false, 0.045, 0.75, 0.075, 0.5, accent, accent}}) {
        const auto card = FinderDrawerDefaultAppEditorStyle::card(c.dark, primary, accent);
        const auto chip = FinderDrawerDefaultAppEditorStyle::chipFill(c.dark, primary, accent);
        EXPECT_NEAR(card.color.alphaF(), c.cardAlpha, 0.002) << c.dark;
        EXPECT_EQ(card.color.rgb(), c.cardBase.rgb()) << c.dark;
        EXPECT_EQ(card.borderWidth, c.cardBorderWidth) << c.dark;
        EXPECT_NEAR(chip.color.alphaF(), c.chipAlpha, 0.002) << c.dark;
        EXPECT_EQ(chip.color.rgb(), c.chipBase.rgb()) << c.dark;
        EXPECT_EQ(chip.borderWidth, c.chipBorderWidth) << c.dark;
    }
    EXPECT_NEAR(FinderDrawerDefaultAppEditorStyle::currentBadgeFill(primary).alphaF(), 0.06, 0.002);
}

TEST(DefaultAppEditorInitialType, FileTypeThenRememberedKnownCategoryThenFirstType)
{
    QTemporaryDir dir;
    QuaymarkRuntimeStore store(dir.filePath(QStringLiteral("runtime.json")));
    const auto item = [](const char* name) {
        return std::optional(FinderDrawerPreviewItem{.name = QString::fromUtf8(name), .url = QUrl::fromLocalFile(QStringLiteral("/tmp/") + QString::fromUtf8(name))});
    };
    struct Case {
        std::optional<FinderDrawerPreviewItem> item;
        QString stored;
        QString expected;
    };
    const QString first = FinderDrawerDefaultAppService::commonTypes().first().id;
    for (const Case& c : {Case{item("Notes.MD"), "pdf", "markdown"}, Case{item("thing.xyz"), "pdf", "pdf"},
                          Case{item("thing.xyz"), "bogus", first}, Case{std::nullopt, "browser", "browser"},
                          Case{std::nullopt, "", first}}) {
        store.set(c.stored, State::lastSelectedTypeKey);
        EXPECT_EQ(State::initialTypeID(c.item, &store), c.expected) << c.stored.toStdString();
    }
}

TEST(DefaultAppEditorStoredType, OnlyANonEmptyKnownIdIsRemembered)
{
    QTemporaryDir dir;
    QuaymarkRuntimeStore store(dir.filePath(QStringLiteral("runtime.json")));
    EXPECT_EQ(State::storedSelectedTypeID(&store), std::nullopt) << "nothing stored";
    EXPECT_EQ(State::storedSelectedTypeID(nullptr), std::nullopt) << "no store";
    const QString known = FinderDrawerDefaultAppService::commonTypes().last().id;
    struct Case {
        QString stored;
        std::optional<QString> expected;
    };
    for (const Case& c : {Case{known, known}, Case{"browser", QStringLiteral("browser")}, Case{"", std::nullopt},
                          Case{"removed-type", std::nullopt}, Case{known.toUpper() + "x", std::nullopt}}) {
        store.set(c.stored, State::lastSelectedTypeKey);
        EXPECT_EQ(State::storedSelectedTypeID(&store), c.expected) << c.stored.toStdString();
    }
}

TEST_F(DefaultAppEditorStateTest, ApplyShowsUnlessEveryExtensionAlreadyOpensWithThePick)
{
    struct Case {
        const char* doc;  // current default of .doc ("" none)
        const char* docx; // of .docx
        const char* pick;
        bool pending;
    };
    for (const Case& c : {Case{"Editor", "Viewer", "Editor", true}, Case{"Editor", "Viewer", "Viewer", true},
                          Case{"Editor", "Editor", "Editor", false}, Case{"Editor", "Editor", "Viewer", true},
                          Case{"", "", "Editor", true}}) {
        const auto path = [&](const char* name) { return QString::fromUtf8(name) == QLatin1String("Editor") ? editor : viewer; };
        desktop.bindings->defaultByExtension.clear();
        if (*c.doc)
            desktop.bindings->defaultByExtension.insert(QStringLiteral("doc"), path(c.doc));
        if (*c.docx)
            desktop.bindings->defaultByExtension.insert(QStringLiteral("docx"), path(c.docx));
        auto state = open(QStringLiteral("word"));
        EXPECT_EQ(appNames(*state), (QStringList{"Editor", "Viewer"}));
        EXPECT_FALSE(state->hasPendingChanges()) << "no pick yet";
        // Before a pick the first current default is marked.
        if (*c.doc) {
            EXPECT_TRUE(state->isSelected(*listed(*state, QString::fromUtf8(c.doc))));
        } else {
            EXPECT_FALSE(state->selectedAppURL.has_value());
        }
        state->selectApp(*listed(*state, QString::fromUtf8(c.pick)));
        EXPECT_EQ(state->hasPendingChanges(), c.pending) << c.doc << "/" << c.docx << " pick " << c.pick;
        EXPECT_TRUE(state->isSelected(*listed(*state, QString::fromUtf8(c.pick))));
    }
}

TEST_F(DefaultAppEditorStateTest, SwitchingTheCategoryDropsPicksAndTheSameOneOnlyClearsTheError)
{
    auto state = open(QStringLiteral("word"));
    state->selectApp(*listed(*state, QStringLiteral("Viewer")));
    state->errorText = QStringLiteral("old failure");
    state->selectCategory(QStringLiteral("word"));
    EXPECT_FALSE(state->errorText.has_value());
    EXPECT_TRUE(state->hasPendingChanges()) << "the pick survives a click on its own category";

    state->selectCategory(QStringLiteral("browser"));
    ASSERT_TRUE(waitForEditor([&] { return !state->isLoadingBrowsers; }));
    state->selectCategory(QStringLiteral("word"));
    ASSERT_TRUE(waitForEditor([&] { return !state->isLoadingApps; }));
    EXPECT_TRUE(state->draftAppURLsByTypeID.isEmpty());
    EXPECT_FALSE(state->hasPendingChanges());
}

TEST_F(DefaultAppEditorStateTest, AListThatArrivesAfterTheCategoryChangedIsNeverShown)
{
    const QString reader = desktop.application(QStringLiteral("reader.desktop"), QStringLiteral("org.example.Reader.desktop"), QStringLiteral("Reader"));
    desktop.bindings->ableByExtension.insert(QStringLiteral("pdf"), {reader});
    // The word list is answered only once pdf is chosen, however fast the worker is.
    desktop.bindings->holdFileQuestions(QStringLiteral("doc"));
    State state(std::nullopt, 13, {}, desktop.dependencies());
    const struct Release {
        FakeAppBindings& bindings;
        ~Release() { bindings.releaseFileQuestions(); }
    } release{*desktop.bindings};
    QStringList shown;
    QObject::connect(&state, &State::changed, [&] {
        if (!state.isLoadingApps && state.selectedTypeID != State::browserCategoryID)
            shown.append(state.selectedTypeID.value_or(QString()) + u':' + appNames(state).join(u','));
    });
    state.beginCategorySelection(QStringLiteral("word"));
    state.beginCategorySelection(QStringLiteral("pdf"));
    desktop.bindings->releaseFileQuestions();
    ASSERT_TRUE(waitForEditor([&] { return !state.isLoadingApps; }));
    EXPECT_EQ(appNames(state), (QStringList{"Reader"}));
    EXPECT_EQ(shown, (QStringList{"pdf:Reader"})) << "the word list, answered late, was shown under pdf";
}

TEST_F(DefaultAppEditorStateTest, ARejectedExtensionIsAskedAboutAndRetriedOrSkipped)
{
    struct Case {
        Choice choice;
        bool docxSet;
    };
    for (const Case& c : {Case{Choice::retry, true}, Case{Choice::skip, false}}) {
        desktop.bindings->defaultByExtension = {{QStringLiteral("doc"), viewer}, {QStringLiteral("docx"), viewer}};
        desktop.bindings->script(QStringLiteral("docx"), {{true, false}});
        desktop.filePrompts.clear();
        desktop.fileChoices = {c.choice};
        done.clear();
        const QString file = QDir(desktop.root.path()).filePath(QStringLiteral("Report.docx"));
        EditorDesktop::write(file, "x");
        auto state = open(QStringLiteral("word"), FinderDrawerPreviewItem{.name = QStringLiteral("Report.docx"), .url = QUrl::fromLocalFile(file)});
        state->selectApp(*listed(*state, QStringLiteral("Editor")));
        ASSERT_TRUE(state->hasPendingChanges());
        ASSERT_TRUE(saved(*state));

        ASSERT_EQ(desktop.filePrompts.size(), 1);
        EXPECT_EQ(desktop.filePrompts[0].extensionText(), QStringLiteral(".docx"));
        EXPECT_EQ(desktop.filePrompts[0].appName, QStringLiteral("Editor"));
        EXPECT_FALSE(state->errorText.has_value()) << "a skip is a success";
        EXPECT_EQ(desktop.bindings->defaultByExtension.value(QStringLiteral("doc")), editor);
        EXPECT_EQ(desktop.bindings->defaultByExtension.value(QStringLiteral("docx")) == editor, c.docxSet);
        EXPECT_TRUE(state->draftAppURLsByTypeID.isEmpty());
        // The previewed file's application after the save, and the reloaded mark.
        ASSERT_EQ(done.size(), 1);
        EXPECT_EQ(done[0], c.docxSet ? std::optional<QString>(QStringLiteral("Editor")) : std::optional<QString>(QStringLiteral("Viewer")));
        EXPECT_TRUE(state->isSelected(*listed(*state, QStringLiteral("Editor"))));
        EXPECT_EQ(state->hasPendingChanges(), false);
    }
}

TEST_F(DefaultAppEditorStateTest, AFailedSaveKeepsThePickShowsTheErrorAndReportsNothing)
{
    auto state = open(QStringLiteral("word"));
    // An entry file the desktop does not know has no identifier: the service refuses it.
    const QString stranger = QDir(desktop.root.path()).filePath(QStringLiteral("apps/stranger.desktop"));
    EditorDesktop::write(stranger, "[Desktop Entry]\nType=Application\nName=Stranger\n");
    state->rememberSelectedApp(QUrl::fromLocalFile(stranger));
    ASSERT_TRUE(saved(*state));
    ASSERT_TRUE(state->errorText.has_value());
    EXPECT_FALSE(state->errorText->isEmpty());
    EXPECT_EQ(state->draftAppURLsByTypeID.value(QStringLiteral("word")), QUrl::fromLocalFile(stranger));
    EXPECT_TRUE(done.isEmpty());
    EXPECT_TRUE(desktop.bindings->recordedChanges().isEmpty());
}

TEST_F(DefaultAppEditorStateTest, APickedApplicationReachedThroughALinkIsListedOnce)
{
    auto state = open(QStringLiteral("word"));
    const QString link = QDir(desktop.root.path()).filePath(QStringLiteral("editor-link.desktop"));
    ASSERT_TRUE(QFile::link(editor, link));
    state->handleChosenApplication(QUrl::fromLocalFile(link));
    ASSERT_TRUE(waitForEditor([&] { return state->selectedAppURL == QUrl::fromLocalFile(editor); }));
    EXPECT_EQ(appNames(*state), (QStringList{"Editor", "Viewer"}));

    const QString other = desktop.application(QStringLiteral("other.desktop"), QStringLiteral("org.example.Other.desktop"), QStringLiteral("Other"));
    state->handleChosenApplication(QUrl::fromLocalFile(other));
    ASSERT_TRUE(waitForEditor([&] { return state->visibleApps.size() == 3; }));
    EXPECT_EQ(appNames(*state), (QStringList{"Editor", "Viewer", "Other"}));
    EXPECT_TRUE(state->isSelected(state->visibleApps.last()));
}

TEST_F(DefaultAppEditorStateTest, TheBrowserDraftIsAppliedAndARejectedSchemeIsNamed)
{
    const QString alpha = desktop.browser(QStringLiteral("org.example.Alpha.desktop"), QStringLiteral("Alpha"));
    desktop.browser(QStringLiteral("org.example.Beta.desktop"), QStringLiteral("Beta"));
    desktop.browserSystem->handlers = {{QStringLiteral("http"), QStringLiteral("org.example.Alpha.desktop")},
                                       {QStringLiteral("https"), QStringLiteral("org.example.Beta.desktop")}};
    auto state = open(QStringLiteral("browser"));
    ASSERT_EQ(state->browserApps.size(), 2);
    for (const auto& browser : state->browserApps) {
        EXPECT_FALSE(state->isCurrentDefaultBrowser(browser)) << "http and https differ";
        EXPECT_FALSE(state->isSelectedBrowser(browser));
    }
    const BrowserDefaultApplication chosen = state->browserApps.first();
    ASSERT_EQ(chosen.name, QStringLiteral("Alpha"));
    state->selectBrowser(chosen);
    EXPECT_TRUE(state->isSelectedBrowser(chosen));
    ASSERT_TRUE(state->hasPendingChanges());

    desktop.browserSystem->applies[QStringLiteral("https")] = {false};
    desktop.browserChoices = {BrowserDefaultAppFailureChoice::skip};
    ASSERT_TRUE(saved(*state));
    ASSERT_FALSE(desktop.browserPrompts.isEmpty());
    EXPECT_EQ(desktop.browserPrompts[0].name, QStringLiteral("Alpha"));
    EXPECT_EQ(desktop.browserPrompts[0].label, QStringLiteral("HTTPS"));
    EXPECT_FALSE(state->errorText.has_value());
    EXPECT_FALSE(state->browserDraftApp.has_value());
    EXPECT_EQ(done, (QList<std::optional<QString>>{std::nullopt})) << "a browser save reports no file's application";
    EXPECT_EQ(state->browserApps.size(), 2) << "the list is kept, only the status read again";
    Q_UNUSED(alpha);
}

} // namespace
} // namespace quaymark

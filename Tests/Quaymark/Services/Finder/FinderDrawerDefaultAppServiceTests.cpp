#include "Services/Finder/FinderDrawerDefaultAppService.hpp"

#include "Quaymark/Services/FakeAppBindings.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using Choice = FinderDrawerDefaultAppFailureChoice;
using Kind = FinderDrawerDefaultAppError::Kind;
using Prompt = FinderDrawerDefaultAppFailurePrompt;

FinderDrawerDefaultAppType catalogueType(const char* id)
{
    for (const FinderDrawerDefaultAppType& type : FinderDrawerDefaultAppService::commonTypes()) {
        if (type.id == QString::fromUtf8(id))
            return type;
    }
    ADD_FAILURE() << "no type " << id;
    return {};
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

class DefaultAppServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        samplesRoot = QDir(root.path()).filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(samplesRoot));
        editor = application(QStringLiteral("editor.desktop"), QStringLiteral("org.example.Editor.desktop"), QStringLiteral("Editor"));
    }
    // An entry file on disk (so links to it resolve), known to the fake desktop.
    QString application(const QString& file, const QString& identifier, const QString& name)
    {
        const QString path = QDir(root.path()).filePath(QStringLiteral("apps/") + file);
        writeFile(path, "[Desktop Entry]\n");
        const QString canonical = QFileInfo(path).canonicalFilePath();
        bindings->addApplication(canonical, identifier, name);
        return canonical;
    }
    QString link(const QString& target, const QString& name) const
    {
        const QString path = QDir(root.path()).filePath(QStringLiteral("apps/") + name);
        EXPECT_TRUE(QFile::link(target, path));
        return path;
    }
    QStringList leftovers() const
    {
        return QDir(samplesRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    std::expected<void, FinderDrawerDefaultAppError> change(const QString& app, const char* typeID,
                                                            std::optional<QUrl> reference = std::nullopt,
                                                            FinderDrawerDefaultAppService::FailureHandler handler = {})
    {
        return QCoro::waitFor(service.setDefaultApplication(QUrl::fromLocalFile(app), catalogueType(typeID), reference, handler));
    }
    QStringList changedExtensions() const
    {
        QStringList out;
        for (const auto& change : bindings->recordedChanges())
            out.append(FakeAppBindings::extension(change.filePath));
        return out;
    }

    QTemporaryDir root;
    QString samplesRoot;
    std::shared_ptr<FakeAppBindings> bindings = std::make_shared<FakeAppBindings>();
    QString editor;
    FinderDrawerDefaultAppService service{bindings, FinderDrawerDefaultAppService::programDesktopID, QString()};

    void useSamplesRoot() { service = FinderDrawerDefaultAppService(bindings, FinderDrawerDefaultAppService::programDesktopID, samplesRoot); }
};

// ---- Changing a default --------------------------------------------------------------------

TEST_F(DefaultAppServiceTest, theReferenceFileStandsForItsExtensionAndPrivateSamplesForTheOthers)
{
    useSamplesRoot();
    const QString reference = QDir(root.path()).filePath(QStringLiteral("docs/Notes.MD"));
    writeFile(reference, "mine");

    const auto result = change(link(editor, QStringLiteral("editor-link.desktop")), "markdown", QUrl::fromLocalFile(reference));
    ASSERT_TRUE(result) << result.error().description().toStdString();

    const auto changes = bindings->recordedChanges();
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[0].filePath, reference);
    EXPECT_EQ(changedExtensions(), (QStringList{QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("mdx")}));
    static const QRegularExpression sampleName(QStringLiteral("^QuaymarkSample-[0-9A-F-]{36}\\.(markdown|mdx)$"));
    for (qsizetype i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].applicationPath, editor) << "the link's target is used";
        if (i == 0)
            continue;
        EXPECT_TRUE(sampleName.match(QFileInfo(changes[i].filePath).fileName()).hasMatch()) << changes[i].filePath.toStdString();
        EXPECT_TRUE(changes[i].fileExisted);
        EXPECT_EQ(changes[i].fileContent, FinderDrawerDefaultAppService::sampleContent);
        EXPECT_TRUE(QFileInfo(changes[i].filePath).absolutePath().startsWith(samplesRoot + QStringLiteral("/QuaymarkDefaultAppSamples-")));
        EXPECT_EQ(changes[i].folderPermissions, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                                    | QFile::WriteUser | QFile::ExeUser)
            << "the sample folder is private";
    }
    EXPECT_NE(QFileInfo(changes[1].filePath).absolutePath(), QDir::tempPath());
    EXPECT_TRUE(leftovers().isEmpty()) << "the samples and their folder are gone";
    QFile kept(reference);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("mine")) << "the user's file is never removed";
}

TEST_F(DefaultAppServiceTest, aSkippedExtensionIsLeftAndTheRestAreStillSet)
{
    bindings->script(QStringLiteral("mobi"), {{false, false}});
    QList<Prompt> prompts;
    const auto result = change(editor, "ebook", std::nullopt, [&](const Prompt& prompt) {
        prompts.append(prompt);
        return Choice::skip;
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(prompts, (QList<Prompt>{{QStringLiteral("mobi"), QStringLiteral("Editor")}}));
    EXPECT_EQ(prompts.value(0).extensionText(), QStringLiteral(".mobi"));
    EXPECT_EQ(changedExtensions(), (QStringList{QStringLiteral("epub"), QStringLiteral("mobi"), QStringLiteral("azw3")}));
    EXPECT_EQ(bindings->defaultByExtension.value(QStringLiteral("epub")), editor) << "no rollback";
    EXPECT_EQ(bindings->defaultByExtension.value(QStringLiteral("azw3")), editor);
    EXPECT_FALSE(bindings->defaultByExtension.contains(QStringLiteral("mobi")));
}

TEST_F(DefaultAppServiceTest, retryingSetsTheSameSampleAgainUntilItTakesOrTheUserSkips)
{
    bindings->script(QStringLiteral("mobi"), {{true, false}, {false, false}, {false, true}});
    int asked = 0;
    ASSERT_TRUE(change(editor, "ebook", std::nullopt, [&](const Prompt&) {
        ++asked;
        return Choice::retry;
    }));
    EXPECT_EQ(asked, 2);
    const auto changes = bindings->recordedChanges();
    ASSERT_EQ(changes.size(), 5);
    EXPECT_EQ(changes[1].filePath, changes[2].filePath);
    EXPECT_EQ(changes[2].filePath, changes[3].filePath);
    EXPECT_EQ(bindings->defaultByExtension.value(QStringLiteral("mobi")), editor);

    // A desktop that never takes the change: the call goes on as long as the user retries.
    bindings->changes.clear();
    bindings->defaultByExtension.clear();
    bindings->script(QStringLiteral("epub"), {{false, false}, {false, false}, {false, false}, {false, false}, {false, false}});
    asked = 0;
    ASSERT_TRUE(change(editor, "ebook", std::nullopt, [&](const Prompt&) { return ++asked < 5 ? Choice::retry : Choice::skip; }));
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(changedExtensions().count(QStringLiteral("epub")), 5);
    EXPECT_FALSE(bindings->defaultByExtension.contains(QStringLiteral("epub")));
}

struct FailureCase {
    const char* name;
    const char* extension;
    FakeAppBindings::Outcome outcome;
    Kind kind;
    const char* description;
    int changes;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class DefaultAppFailureTest : public DefaultAppServiceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DefaultAppFailureTest, withoutAHandlerTheFirstFailureEndsTheCallAndTheSamplesGo)
{
    useSamplesRoot();
    const FailureCase& c = GetParam();
    bindings->script(QString::fromUtf8(c.extension), {c.outcome});
    const auto result = change(editor, "ebook");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_EQ(result.error().description(), QString::fromUtf8(c.description));
    EXPECT_EQ(bindings->recordedChanges().size(), c.changes);
    EXPECT_TRUE(leftovers().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DefaultAppFailureTest,
    ::testing::Values(FailureCase{"refused", "epub", {true, false}, Kind::systemSetFailed,
                                  "The default app for .epub wasn't changed to Editor", 1},
                      FailureCase{"refusedButApplied", "epub", {true, true}, Kind::systemSetFailed,
                                  "The default app for .epub wasn't changed to Editor", 1},
                      FailureCase{"ignored", "mobi", {false, false}, Kind::verificationFailed,
                                  "The default app for E-books (.mobi) wasn't changed to Editor. macOS still reports the previous "
                                  "app. Try again",
                                  2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DefaultAppServiceTest, onlyAnEntryWithAnIdentifierIsAcceptedAndNothingIsTouchedOtherwise)
{
    useSamplesRoot();
    const QString bundle = QDir(root.path()).filePath(QStringLiteral("apps/Editor.app"));
    writeFile(bundle, "");
    bindings->addApplication(QFileInfo(bundle).canonicalFilePath(), QStringLiteral("org.example.Editor"), QStringLiteral("Editor"));
    const QString blank = application(QStringLiteral("blank.desktop"), QStringLiteral(" \n"), QStringLiteral("Blank"));
    const QString unknown = QDir(root.path()).filePath(QStringLiteral("apps/unknown.desktop"));
    writeFile(unknown, "");

    for (const QString& app : {bundle, blank, unknown}) {
        const auto result = change(app, "text");
        ASSERT_FALSE(result) << app.toStdString();
        EXPECT_EQ(result.error().kind, Kind::invalidApplication);
        EXPECT_EQ(result.error().description(), QFileInfo(app).fileName() + QStringLiteral(" isn't a valid application"));
    }
    EXPECT_TRUE(bindings->recordedChanges().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty()) << "no sample was made";
}

TEST_F(DefaultAppServiceTest, verificationComparesIdentifiersIgnoringCaseOnly)
{
    const QString sameInOtherCase = application(QStringLiteral("alias.desktop"), QStringLiteral("ORG.EXAMPLE.EDITOR.DESKTOP"), QStringLiteral("Ed"));
    bindings->answerFor.insert(editor, sameInOtherCase);
    EXPECT_TRUE(change(editor, "pdf"));

    const QString other = application(QStringLiteral("other.desktop"), QStringLiteral("org.example.Other.desktop"), QStringLiteral("Other"));
    bindings->answerFor.insert(editor, other);
    const auto result = change(editor, "pdf");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::verificationFailed);
}

// ---- Applications and defaults ---------------------------------------------------------------

TEST_F(DefaultAppServiceTest, candidatesAreUniqueByResolvedPathSortedNaturallyAndThisProgramOnlyAsADefault)
{
    useSamplesRoot();
    const QString own = application(QStringLiteral("quaymark.desktop"), FinderDrawerDefaultAppService::programDesktopID, QStringLiteral("Quaymark"));
    const QString viewer = application(QStringLiteral("viewer.desktop"), QStringLiteral("org.example.Viewer.desktop"), QStringLiteral("Viewer"));
    const QString ten = application(QStringLiteral("ten.desktop"), QStringLiteral("org.example.Ten.desktop"), QStringLiteral("Editor 10"));
    const QString two = application(QStringLiteral("two.desktop"), QStringLiteral("org.example.Two.desktop"), QStringLiteral("Editor 2"));
    const QString editorLink = link(editor, QStringLiteral("editor-link.desktop"));
    const QString markdown = catalogueType("markdown").contentType()->name();

    bindings->ableByType.insert(markdown, {viewer, own, editorLink});
    bindings->ableByExtension.insert(QStringLiteral("md"), {editor, own});
    bindings->ableByExtension.insert(QStringLiteral("markdown"), {ten});
    bindings->ableByExtension.insert(QStringLiteral("mdx"), {two, editorLink});
    bindings->defaultByExtension.insert(QStringLiteral("md"), editorLink);
    bindings->defaultByExtension.insert(QStringLiteral("markdown"), own);
    bindings->defaultByExtension.insert(QStringLiteral("mdx"), editor);
    bindings->defaultByType.insert(markdown, viewer);

    const auto result = service.applicationsAndDefaults(catalogueType("markdown"));
    QStringList names;
    QStringList paths;
    for (const auto& app : result.apps) {
        names.append(app.name);
        paths.append(app.appURL.toLocalFile());
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Editor"), QStringLiteral("Editor 2"), QStringLiteral("Editor 10"),
                                  QStringLiteral("Quaymark"), QStringLiteral("Viewer")}));
    EXPECT_EQ(paths, (QStringList{editor, two, ten, own, viewer}));
    EXPECT_EQ(result.defaultAppURLs, (QList<QUrl>{QUrl::fromLocalFile(editor), QUrl::fromLocalFile(own)}))
        << "in extension order, links resolved, each once; the type's default is only a fallback";
    EXPECT_TRUE(leftovers().isEmpty());

    bindings->defaultByExtension.clear();
    EXPECT_EQ(service.applicationsAndDefaults(catalogueType("markdown")).defaultAppURLs, (QList<QUrl>{QUrl::fromLocalFile(viewer)}));
}

TEST_F(DefaultAppServiceTest, theDefaultApplicationsNameIsItsDisplayNameElseItsFileName)
{
    const QString nameless = QDir(root.path()).filePath(QStringLiteral("apps/org.example.Plain.desktop"));
    bindings->defaultByExtension.insert(QStringLiteral("txt"), editor);
    bindings->defaultByExtension.insert(QStringLiteral("csv"), nameless);
    EXPECT_EQ(service.defaultApplicationName(QUrl::fromLocalFile(QStringLiteral("/x/a.TXT"))), QStringLiteral("Editor"));
    EXPECT_EQ(service.defaultApplicationName(QUrl::fromLocalFile(QStringLiteral("/x/a.csv"))), QStringLiteral("org.example.Plain"));
    EXPECT_EQ(service.defaultApplicationName(QUrl::fromLocalFile(QStringLiteral("/x/a.pdf"))), std::nullopt);
}

// ---- Types ----------------------------------------------------------------------------------

TEST(DefaultAppCatalogue, everyExtensionBelongsToOneTypeAndTypesFindFilesByTheirLastExtension)
{
    EXPECT_EQ(FinderDrawerDefaultAppService::commonGroups().size(), 6);
    EXPECT_EQ(FinderDrawerDefaultAppService::commonTypes().size(), 33);
    QSet<QString> extensions;
    for (const FinderDrawerDefaultAppType& type : FinderDrawerDefaultAppService::commonTypes()) {
        EXPECT_FALSE(type.extensions.isEmpty()) << type.id.toStdString();
        EXPECT_FALSE(type.title.isEmpty()) << type.id.toStdString();
        for (const QString& extension : type.extensions) {
            EXPECT_EQ(extension, extension.toLower());
            EXPECT_FALSE(extensions.contains(extension)) << extension.toStdString() << " in two types";
            extensions.insert(extension);
        }
    }

    const FinderDrawerDefaultAppService service(std::make_shared<FakeAppBindings>());
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"/a/Report.PDF", QStringLiteral("pdf")},  {"/a/notes.MD", QStringLiteral("markdown")},
        {"/a/archive.tar.gz", QStringLiteral("archive")}, {"/a/Makefile", std::nullopt},
        {"/a/trailing.", std::nullopt},             {"/a/x.unknownkind", std::nullopt},
    };
    for (const auto& [path, expected] : cases) {
        const auto found = service.type(QUrl::fromLocalFile(QString::fromUtf8(path)));
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, expected) << path;
    }
}

TEST(DefaultAppCatalogue, onlyPlainFilesOfAKnownTypeMayChangeTheirDefault)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("folder.md")));
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("Bundle.app")));
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("Package.pdf")));
    writeFile(QDir(root.path()).filePath(QStringLiteral("real.json")), "{}");
    const FinderDrawerDefaultAppService service(std::make_shared<FakeAppBindings>());
    const std::pair<const char*, bool> cases[] = {
        {"Bundle.app", false}, {"Editor.desktop", false}, {"folder.md", false}, {"Package.pdf", false},
        {"x.unknownkind", false}, {"noextension", false}, {"missing.txt", true}, {"real.json", true},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(service.canChangeDefaultApp(QUrl::fromLocalFile(QDir(root.path()).filePath(QString::fromUtf8(name)))), expected) << name;
}

TEST(DefaultAppCatalogue, contentTypesStartWithTheTypesOwnAndNameEachOnce)
{
    const FinderDrawerDefaultAppService service(std::make_shared<FakeAppBindings>());
    for (const FinderDrawerDefaultAppType& type : FinderDrawerDefaultAppService::commonTypes()) {
        const QList<QMimeType> types = service.contentTypes(type);
        QSet<QString> names;
        for (const QMimeType& found : types) {
            EXPECT_FALSE(names.contains(found.name())) << type.id.toStdString() << " lists " << found.name().toStdString() << " twice";
            EXPECT_NE(found.name(), QStringLiteral("application/octet-stream")) << type.id.toStdString();
            names.insert(found.name());
        }
        if (const auto own = type.contentType()) {
            ASSERT_FALSE(types.isEmpty());
            EXPECT_EQ(types.first(), *own) << type.id.toStdString();
        }
    }
    const auto text = service.contentTypes(catalogueType("text"));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(text.first().name(), QStringLiteral("text/plain"));
    EXPECT_EQ(catalogueType("ebook").contentType(), FinderDrawerDefaultAppService::typeForExtension(QStringLiteral("epub")))
        << "a type without an identifier stands for its first extension's";
    EXPECT_EQ(catalogueType("image").contentType()->name(), QStringLiteral("image/png")) << "an abstract identifier falls back too";
    const QMimeType plain = QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
    EXPECT_EQ(FinderDrawerDefaultAppService::typeForExtension(QStringLiteral("c"), plain)->name(), QStringLiteral("text/x-csrc"));
}

TEST(DefaultAppPrompt, theExtensionTextIsDottedOrNamesTheFormat)
{
    EXPECT_EQ((Prompt{QStringLiteral(" md \n"), QStringLiteral("Editor")}.extensionText()), QStringLiteral(".md"));
    EXPECT_EQ((Prompt{QStringLiteral("  "), QStringLiteral("Editor")}.extensionText()), QStringLiteral("this format"));
}

} // namespace
} // namespace quaymark

namespace quaymark {
namespace {

// The service over the desktop's real association files, in folders of the test's own.
TEST(DefaultAppServiceOnXdg, aChosenEntryBecomesTheDefaultOfEveryExtensionAndIsListed)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    platform::XdgAppBindings::Directories directories;
    directories.configHome = QDir(root.path()).filePath(QStringLiteral("config"));
    directories.dataHome = QDir(root.path()).filePath(QStringLiteral("data"));
    directories.dataDirs = {QDir(root.path()).filePath(QStringLiteral("system"))};
    const QString editor = QDir(directories.dataHome).filePath(QStringLiteral("applications/org.example.Editor.desktop"));
    const QString viewer = QDir(directories.dataDirs.first()).filePath(QStringLiteral("applications/viewer.desktop"));
    writeFile(editor, "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %f\nMimeType=text/plain;\n");
    writeFile(viewer, "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\nMimeType=text/plain;text/csv;\n");
    writeFile(QDir(directories.configHome).filePath(QStringLiteral("mimeapps.list")),
              "[Default Applications]\ntext/plain=viewer.desktop;\ntext/csv=viewer.desktop;\n");
    const QString samples = QDir(root.path()).filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(samples));
    const FinderDrawerDefaultAppService service(std::make_shared<platform::XdgAppBindings>(directories),
                                                FinderDrawerDefaultAppService::programDesktopID, samples);

    const auto before = service.applicationsAndDefaults(catalogueType("text"));
    ASSERT_EQ(before.apps.size(), 2);
    EXPECT_EQ(before.apps[0].name, QStringLiteral("Editor"));
    EXPECT_EQ(before.defaultAppURLs, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(viewer).canonicalFilePath())});
    EXPECT_EQ(service.defaultApplicationName(QUrl::fromLocalFile(QStringLiteral("/x/read.me.txt"))), QStringLiteral("Viewer"));

    const auto changed = QCoro::waitFor(service.setDefaultApplication(QUrl::fromLocalFile(editor), catalogueType("text")));
    ASSERT_TRUE(changed) << changed.error().description().toStdString();
    EXPECT_EQ(service.defaultApplicationName(QUrl::fromLocalFile(QStringLiteral("/x/read.me.txt"))), QStringLiteral("Editor"));
    EXPECT_EQ(service.applicationsAndDefaults(catalogueType("text")).defaultAppURLs,
              QList<QUrl>{QUrl::fromLocalFile(QFileInfo(editor).canonicalFilePath())});
    EXPECT_EQ(service.defaultApplicationName(QUrl::fromLocalFile(QStringLiteral("/x/table.csv"))), QStringLiteral("Viewer"))
        << "other types keep their defaults";
    EXPECT_TRUE(QDir(samples).isEmpty());
}

} // namespace
} // namespace quaymark

// Renaming an item of the file list in place: the stem selected, Return, Escape and the loss of
// the focus, names refused, and the pending rename that waits for its row.
#include "Views/Finder/FileList/FinderDrawerInlineRename.hpp"
#include "Views/Finder/FileList/FinderDrawerRenameTextField.hpp"

#include "Foundation/NativePath.hpp"
#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace quaymark {
namespace inline_rename_tests {

struct StemCase {
    const char* name;
    qsizetype length;
};

class StemSelection : public ::testing::TestWithParam<StemCase> {};

TEST_P(StemSelection, SelectsTheNameUpToItsLastInnerDot)
{
    const QString name = QString::fromUtf8(GetParam().name);
    EXPECT_EQ(FinderDrawerRenameTextField::stemSelectionRange(name), (FinderDrawerRenameTextField::Range{0, GetParam().length}))
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, StemSelection,
                         ::testing::Values(StemCase{"report.final.pdf", 12}, StemCase{"report.pdf", 6}, StemCase{"archive.tar.gz", 11},
                                         StemCase{"Makefile", 8}, StemCase{".gitignore", 10}, StemCase{".zshrc", 6},
                                         StemCase{"notes.", 6}, StemCase{"My Photos.old", 9}, StemCase{"", 0},
                                         // UTF-16 units: the emoji counts two.
                                         StemCase{"\xf0\x9f\x93\xb7 shot.png", 7}));

// A file list of rows, as the table joins the rename to them.
struct RenameList {
    QWidget window;
    QWidget* viewport = nullptr;
    QLineEdit* elsewhere = nullptr;
    QList<FinderDrawerFileItem> rows;
    std::optional<QString> pending;
    QStringList selections;
    QList<std::optional<QString>> bands;
    QList<std::pair<QString, QString>> renames;
    std::unique_ptr<FinderDrawerInlineRename> rename;
    // What the drawer does with a committed name, when a test gives it.
    std::function<void(const FinderDrawerFileItem&, const QString&, std::function<void(const QString&)>)> performRename;

    RenameList()
    {
        auto* layout = new QVBoxLayout(&window);
        viewport = new QWidget(&window);
        viewport->setFixedSize(300, 200);
        viewport->setFocusPolicy(Qt::StrongFocus);
        elsewhere = new QLineEdit(&window);
        layout->addWidget(viewport);
        layout->addWidget(elsewhere);
        rows = {item("report.final.pdf"), item("Makefile")};
        FinderDrawerInlineRename::Host host;
        host.itemWithID = [this](const QString& id) -> std::optional<FinderDrawerFileItem> {
            for (const auto& row : rows)
                if (row.id == id)
                    return row;
            return std::nullopt;
        };
        host.selectItemAlone = [this](const QString& id) { selections.append(id); };
        host.setRenamingItem = [this](std::optional<QString> id) { bands.append(id); };
        host.titleRect = [this](const QString& id) -> std::optional<QRect> {
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].id == id)
                    return QRect(30, 4 + 28 * i, 200, 20);
            return std::nullopt;
        };
        host.pendingRenameItemID = [this] { return pending; };
        host.clearPendingRenameItemID = [this] { pending.reset(); };
        host.renameItem = [this](const FinderDrawerFileItem& renamed, const QString& name, std::function<void(const QString&)> refused) {
            renames.append({renamed.name, name});
            if (performRename)
                performRename(renamed, name, std::move(refused));
        };
        rename = std::make_unique<FinderDrawerInlineRename>(viewport, std::move(host));
        window.show();
        window.activateWindow();
    }

    static FinderDrawerFileItem item(const QString& name)
    {
        FinderDrawerFileItem file;
        file.id = QStringLiteral("/r/") + name;
        file.url = QUrl::fromLocalFile(file.id);
        file.name = name;
        return file;
    }

    FinderDrawerRenameTextField* field() const { return rename->field(); }

    // Starts renaming the row and waits until its field has the focus.
    bool startEditing(const QString& name)
    {
        rename->startRenaming(QStringLiteral("/r/") + name);
        return QTest::qWaitFor([this] { return field()->isVisible() && field()->hasFocus(); }, 5000);
    }

    void type(const QString& text)
    {
        field()->selectAll();
        QTest::keyClicks(field(), text);
    }
};

TEST(FinderDrawerInlineRename, StartingShowsTheFieldOverTheNameWithTheStemSelected)
{
    RenameList list;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.window));
    ASSERT_TRUE(list.startEditing(QStringLiteral("report.final.pdf")));
    EXPECT_EQ(list.field()->text(), QStringLiteral("report.final.pdf"));
    EXPECT_EQ(list.field()->selectedText(), QStringLiteral("report.final"));
    EXPECT_EQ(list.field()->geometry(), QRect(30, 4, 200, 20));
    EXPECT_EQ(list.selections, QStringList{QStringLiteral("/r/report.final.pdf")});
    EXPECT_EQ(list.bands, (QList<std::optional<QString>>{QStringLiteral("/r/report.final.pdf")}));
    EXPECT_TRUE(list.rename->holdsHoverPreview());
}

TEST(FinderDrawerInlineRename, ReturnRenamesOnceToTheTrimmedName)
{
    RenameList list;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.window));
    ASSERT_TRUE(list.startEditing(QStringLiteral("Makefile")));
    list.type(QStringLiteral("  GNUmakefile \t"));
    QTest::keyClick(list.field(), Qt::Key_Return);
    // The end of editing that follows (the field hides, the focus goes) commits nothing more.
    list.elsewhere->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(list.renames.size(), 1);
    EXPECT_EQ(list.renames.first(), std::make_pair(QStringLiteral("Makefile"), QStringLiteral("GNUmakefile")));
    EXPECT_FALSE(list.field()->isVisible());
    EXPECT_FALSE(list.rename->editingItemID());
    EXPECT_EQ(list.bands.last(), std::nullopt);
}

TEST(FinderDrawerInlineRename, EscapeAfterTypingRenamesNothing)
{
    RenameList list;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.window));
    ASSERT_TRUE(list.startEditing(QStringLiteral("Makefile")));
    list.type(QStringLiteral("other"));
    QTest::keyClick(list.field(), Qt::Key_Escape);
    list.elsewhere->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(list.renames.isEmpty());
    EXPECT_FALSE(list.field()->isVisible());
    EXPECT_FALSE(list.rename->editingItemID());
    EXPECT_EQ(list.bands.last(), std::nullopt);
}

TEST(FinderDrawerInlineRename, LosingTheFocusCommitsTheTypedName)
{
    RenameList list;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.window));
    ASSERT_TRUE(list.startEditing(QStringLiteral("Makefile")));
    list.type(QStringLiteral("Build.mk"));
    list.elsewhere->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.renames.isEmpty(); }, 5000));
    EXPECT_EQ(list.renames, (QList<std::pair<QString, QString>>{{QStringLiteral("Makefile"), QStringLiteral("Build.mk")}}));
    EXPECT_FALSE(list.field()->isVisible());
}

TEST(FinderDrawerInlineRename, UnchangedEmptyOrBlankNamesRenameNothing)
{
    for (const QString& typed : {QStringLiteral("Makefile"), QString(), QStringLiteral("   ")}) {
        RenameList list;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.window));
        ASSERT_TRUE(list.startEditing(QStringLiteral("Makefile")));
        list.type(typed);
        if (typed.isEmpty())
            QTest::keyClick(list.field(), Qt::Key_Backspace);
        QTest::keyClick(list.field(), Qt::Key_Return);
        EXPECT_TRUE(list.renames.isEmpty()) << typed.toStdString();
        EXPECT_FALSE(list.field()->isVisible()) << typed.toStdString();
        EXPECT_FALSE(list.rename->editingItemID());
    }
}

TEST(FinderDrawerInlineRename, ANameNoFileCanHaveIsRefusedAndTheTypedTextKept)
{
    const QString nul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    for (const QString& bad : {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("/"), nul}) {
        RenameList list;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.window));
        ASSERT_TRUE(list.startEditing(QStringLiteral("Makefile")));
        list.field()->setText(bad);
        QTest::keyClick(list.field(), Qt::Key_Return);
        EXPECT_TRUE(list.renames.isEmpty()) << bad.toStdString();
        EXPECT_TRUE(list.field()->isVisible()) << "the field stays for a better name";
        EXPECT_EQ(list.field()->text(), bad) << "nothing typed is lost";
        EXPECT_FALSE(list.field()->refusal().isEmpty()) << bad.toStdString();
        EXPECT_EQ(list.rename->editingItemID(), QStringLiteral("/r/Makefile"));
        // A good name then goes through.
        list.field()->setText(QStringLiteral("Good"));
        QTest::keyClick(list.field(), Qt::Key_Return);
        EXPECT_EQ(list.renames, (QList<std::pair<QString, QString>>{{QStringLiteral("Makefile"), QStringLiteral("Good")}}));
    }
}

TEST(FinderDrawerInlineRename, APendingRenameWaitsUntilItsItemIsListedThenClearsTheBinding)
{
    RenameList list;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.window));
    list.pending = QStringLiteral("/r/New Folder");
    list.rename->startPendingRenameIfNeeded();
    QCoreApplication::processEvents();
    EXPECT_FALSE(list.rename->scheduledRenameItemID());
    EXPECT_EQ(list.pending, QStringLiteral("/r/New Folder")) << "kept for the next update";
    list.rows.append(RenameList::item(QStringLiteral("New Folder")));
    list.rename->startPendingRenameIfNeeded();
    EXPECT_EQ(list.rename->scheduledRenameItemID(), QStringLiteral("/r/New Folder"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.field()->isVisible() && list.field()->hasFocus(); }, 5000));
    EXPECT_EQ(list.pending, std::nullopt);
    EXPECT_EQ(list.field()->selectedText(), QStringLiteral("New Folder"));
}

TEST(FinderDrawerInlineRename, APendingRenameChangedBeforeItsTurnStartsNothingForTheFirst)
{
    RenameList list;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.window));
    list.pending = QStringLiteral("/r/Makefile");
    list.rename->startPendingRenameIfNeeded();
    list.pending = std::nullopt;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(list.field()->isVisible());
    EXPECT_FALSE(list.rename->editingItemID());
    EXPECT_FALSE(list.rename->scheduledRenameItemID());
    EXPECT_TRUE(list.selections.isEmpty());
}

TEST(FinderDrawerInlineRename, AnItemGoneBeforeTheStartStartsNothing)
{
    RenameList list;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.window));
    list.rename->startRenaming(QStringLiteral("/r/Makefile"));
    list.rows.removeLast();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(list.field()->isVisible());
    EXPECT_FALSE(list.rename->editingItemID());
    EXPECT_EQ(list.bands.last(), std::nullopt);
    list.rename->startRenaming(QStringLiteral("/r/gone"));
    EXPECT_FALSE(list.rename->editingItemID());
}

TEST(FinderDrawerRenameTextField, TakesTheFocusOnceForANewTokenAndNotBeforeItIsShown)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new FinderDrawerRenameTextField(3, &window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    field->setText(QStringLiteral("archive.tar.gz"));
    field->setFocusToken(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->focusToken(), 3) << "not in a shown window: the token waits";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }, 5000));
    field->setFocusToken(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->focusToken() == 4; }, 5000));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), QStringLiteral("archive.tar"));
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }, 5000));
    field->setFocusToken(4);
    QCoreApplication::processEvents();
    EXPECT_TRUE(other->hasFocus()) << "an unchanged token takes nothing back";
}

TEST(FinderDrawerRenameTextField, AHostHidingItsContainerDoesNotEndTheEditing)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* container = new QWidget(&window);
    auto* inner = new QVBoxLayout(container);
    auto* field = new FinderDrawerRenameTextField(0, container);
    inner->addWidget(field);
    auto* other = new QLineEdit(&window);
    layout->addWidget(container);
    layout->addWidget(other);
    int commits = 0;
    QObject::connect(field, &FinderDrawerRenameTextField::commitRequested, [&] { ++commits; });
    field->setText(QStringLiteral("notes.txt"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    other->setFocus();
    field->setFocusToken(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->focusToken() == 1; }, 5000));
    ASSERT_TRUE(field->hasFocus());
    ASSERT_EQ(field->selectedText(), QStringLiteral("notes"));
    commits = 0; // the window's first focus may have passed through the field

    // A list laid out again: its old container hidden, then the list shown in place.
    container->hide();
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(commits, 0) << "the host's rebuild is not the end of the editing";
    container->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000)) << "the editing resumes";
    EXPECT_EQ(field->selectedText(), QStringLiteral("notes")) << "with its selection";

    // The user's own move elsewhere still ends it; so does the owner hiding the field itself.
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }, 5000));
    EXPECT_EQ(commits, 1);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    field->hide();
    EXPECT_EQ(commits, 2);
}

TEST(FinderDrawerInlineRename, ARenameTheFileSystemRefusesOpensTheFieldAgainAndSaysWhy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"Makefile", "taken"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
    }
    FinderDrawerFileActions::Host host;
    int beeps = 0;
    host.beep = [&] { ++beeps; };
    FinderDrawerFileActions actions(FinderDrawerFileActions::Dependencies{}, std::move(host));
    RenameList list;
    list.rows[1].url = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Makefile")));
    // Seen as the file system is asked: its answer may come back before the key press returns.
    std::optional<bool> shownWhenAsked;
    list.performRename = [&](const FinderDrawerFileItem& item, const QString& name, std::function<void(const QString&)> refused) {
        shownWhenAsked = list.field()->isVisible();
        actions.rename(FinderDrawerPreviewItem{.id = item.id, .name = item.name, .url = item.url}, name, {}, false, {}, std::move(refused));
    };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.window));
    ASSERT_TRUE(list.startEditing(QStringLiteral("Makefile")));
    list.type(QStringLiteral("taken"));
    QTest::keyClick(list.field(), Qt::Key_Return);
    EXPECT_EQ(shownWhenAsked, false) << "the field closes while the file system is asked";
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.field()->isVisible(); }, 30000)) << "and opens again when it refuses";
    EXPECT_EQ(list.field()->text(), QStringLiteral("taken")) << "with what was typed";
    EXPECT_EQ(list.field()->refusal(), QStringLiteral("An item with that name already exists."));
    EXPECT_EQ(list.rename->editingItemID(), QStringLiteral("/r/Makefile"));
    // Shown on screen, and still once the field took the focus (a tool tip went then).
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.field()->hasFocus(); }, 30000));
    QTest::qWait(50);
    QLabel* said = list.field()->refusalLabel();
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->isVisible());
    EXPECT_EQ(said->text(), list.field()->refusal());
    const QRect fieldOnWindow(list.field()->mapTo(&list.window, QPoint(0, 0)), list.field()->size());
    EXPECT_TRUE(list.window.rect().contains(said->geometry())) << "inside the window";
    EXPECT_FALSE(said->geometry().intersects(fieldOnWindow)) << "beside the field, not over the typed name";
    // Typing a new name takes the message away; leaving the field takes the label with it.
    QTest::keyClick(list.field(), Qt::Key_End);
    QTest::keyClicks(list.field(), QStringLiteral("2"));
    EXPECT_FALSE(said->isVisible());
    list.field()->showRefusal(QStringLiteral("again"));
    EXPECT_TRUE(said->isVisible());
    QTest::keyClick(list.field(), Qt::Key_Escape);
    EXPECT_FALSE(list.field()->isVisible());
    EXPECT_FALSE(said->isVisible());
    EXPECT_EQ(beeps, 1);
    QFile taken(folder.filePath(QStringLiteral("taken")));
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), QByteArray("taken")) << "nothing was replaced";
}

TEST(FinderDrawerInlineRename, ANameNotAllUtf8IsEditedFromItsDecodingAndKeptWhenUnchanged)
{
    RenameList list;
    list.rows.append(RenameList::item(NativePath::fromNative("bad\xe9.txt")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.window));
    ASSERT_TRUE(list.startEditing(NativePath::fromNative("bad\xe9.txt")));
    EXPECT_EQ(list.field()->text(), QStringLiteral("bad\uFFFD.txt"));
    QTest::keyClick(list.field(), Qt::Key_Return);
    EXPECT_TRUE(list.renames.isEmpty()) << "the decoding committed as it is names the same file";
    ASSERT_TRUE(list.startEditing(NativePath::fromNative("bad\xe9.txt")));
    list.field()->setText(QStringLiteral("good.txt"));
    QTest::keyClick(list.field(), Qt::Key_Return);
    EXPECT_EQ(list.renames, (QList<std::pair<QString, QString>>{{NativePath::fromNative("bad\xe9.txt"), QStringLiteral("good.txt")}}));
}

TEST(FinderDrawerRenameTextField, ReturnAndEscapeAskWithoutEndingTheEditing)
{
    QWidget window;
    auto* field = new FinderDrawerRenameTextField(0, &window);
    int commits = 0;
    int cancels = 0;
    QObject::connect(field, &FinderDrawerRenameTextField::commitRequested, [&] { ++commits; });
    QObject::connect(field, &FinderDrawerRenameTextField::cancelRequested, [&] { ++cancels; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(cancels, 1);
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
}

} // namespace inline_rename_tests
} // namespace quaymark

// The shortcuts widget's list rules, metrics and drawer marks, without widgets.
#include "Views/Shortcuts/ShortcutClass.hpp"
#include "Views/Shortcuts/ShortcutsWidgetMetrics.hpp"
#include "Views/Shortcuts/ShortcutsWidgetModel.hpp"

#include "Services/Trash/TrashShortcut.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quaymark;

namespace shortcuts_widget_model_test {

ShortcutItem item(const QString& title, const QString& value, ShortcutKind kind = ShortcutKind::url)
{
    ShortcutItem shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = title;
    shortcut.value = value;
    shortcut.kind = kind;
    shortcut.symbolName = QStringLiteral("link");
    return shortcut;
}

QStringList titles(const QList<ShortcutItem>& items)
{
    QStringList result;
    for (const ShortcutItem& shortcut : items)
        result.append(shortcut.title);
    return result;
}

// The fixture of every list case: one of each sort of shortcut.
struct Shelf {
    ShortcutItem web = item("web", "https://doc.qt.io");
    ShortcutItem empty = item("empty", "");
    ShortcutItem blank = item("blank", "   ");
    ShortcutItem trash = [] {
        ShortcutItem t = TrashShortcut::item();
        t.title = "trash";
        return t;
    }();
    ShortcutItem trashByValue = item("trash by value", "quaymark://trash", ShortcutKind::scheme);
    ShortcutItem appA = item("app A", "/Applications/Notes.app", ShortcutKind::app);
    ShortcutItem appAAgain = item("app A again", "/Applications/Notes.app/", ShortcutKind::app);
    ShortcutItem appB = item("app B", "/Applications/Mail.app", ShortcutKind::app);
    ShortcutItem hidden = item("hidden", "mailto:team@example.com", ShortcutKind::scheme);

    QList<ShortcutItem> all() const { return {web, empty, blank, trash, trashByValue, appA, appAAgain, appB, hidden}; }
};

struct ListCase {
    const char* name;
    bool showTrash;
    bool uncommonAppB;
    bool dockRow;
    QStringList expected;
};

TEST(ShortcutsWidgetModel, ShowsTheCommonShortcutsByTheRules)
{
    const ListCase cases[] = {
        {"empty value hidden, blanks shown, uncommon never shown", true, false, false,
         {"web", "blank", "trash", "trash by value", "app A", "app A again", "app B"}},
        {"the Trash by id and by value goes with showTrash off", false, false, false,
         {"web", "blank", "app A", "app A again", "app B"}},
        {"the dock row takes the first application shortcut of each path", true, false, true,
         {"web", "blank", "trash", "trash by value", "app A again"}},
        {"an uncommon application shortcut is neither a tile nor a button", true, true, true,
         {"web", "blank", "trash", "trash by value", "app A again"}},
        {"outside the dock row every common application shortcut is a button", true, true, false,
         {"web", "blank", "trash", "trash by value", "app A", "app A again"}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        Shelf shelf;
        ShortcutsWidgetModel model;
        ShortcutsWidgetInputs inputs;
        inputs.shortcuts = shelf.all();
        inputs.showTrash = c.showTrash;
        inputs.uncommonShortcutIDs = {shelf.hidden.id};
        if (c.uncommonAppB)
            inputs.uncommonShortcutIDs.insert(shelf.appB.id);
        inputs.dockRowMode = c.dockRow;
        model.setInputs(inputs);
        EXPECT_EQ(titles(model.displayedCommonShortcuts()), c.expected);
        const auto sections = model.savedShortcutSections();
        ASSERT_TRUE(sections.contains(ShortcutSection::common));
        ASSERT_TRUE(sections.contains(ShortcutSection::uncommon));
        EXPECT_TRUE(sections[ShortcutSection::uncommon].contains(shelf.hidden.id));
        EXPECT_EQ(titles(model.orderedShortcuts(ShortcutSection::uncommon)).contains("app B"), c.uncommonAppB);
    }
}

TEST(ShortcutsWidgetModel, BothSectionsExistWithoutShortcuts)
{
    ShortcutsWidgetModel model;
    const auto sections = model.savedShortcutSections();
    EXPECT_TRUE(sections.value(ShortcutSection::common).isEmpty());
    EXPECT_TRUE(sections.contains(ShortcutSection::common));
    EXPECT_TRUE(sections.contains(ShortcutSection::uncommon));
    EXPECT_TRUE(model.displayedCommonShortcuts().isEmpty());
}

TEST(ShortcutsWidgetModel, TheShadowOfAnIncomingApplicationIsClampedIntoTheList)
{
    const ShortcutItem a = item("a", "https://a.example"), b = item("b", "https://b.example"), c = item("c", "https://c.example");
    const ShortcutItem incoming = item("incoming", "/Applications/Calculator.app", ShortcutKind::app);
    struct ShadowCase {
        const char* name;
        ShortcutSection section;
        ShortcutItem shortcut;
        int index;
        QStringList expected;
    };
    const ShadowCase cases[] = {
        {"a negative index places it first", ShortcutSection::common, incoming, -3, {"incoming", "a", "b", "c"}},
        {"an index past the end places it last", ShortcutSection::common, incoming, 9, {"a", "b", "c", "incoming"}},
        {"an index in the list places it there", ShortcutSection::common, incoming, 1, {"a", "incoming", "b", "c"}},
        {"a shadow of a shown shortcut moves it", ShortcutSection::common, a, 2, {"b", "c", "a"}},
        {"a shadow for the other section changes nothing", ShortcutSection::uncommon, incoming, 0, {"a", "b", "c"}},
    };
    for (const ShadowCase& test : cases) {
        SCOPED_TRACE(test.name);
        ShortcutsWidgetModel model;
        model.setInputs({{a, b, c}, true, {}, false});
        model.setLaunchpadShortcutShadow(LaunchpadShortcutShadow{test.section, test.shortcut, test.index});
        EXPECT_EQ(titles(model.displayedCommonShortcuts()), test.expected);
    }
}

TEST(ShortcutsWidgetModel, AReorderDraftOrdersTheSectionsItHolds)
{
    const ShortcutItem a = item("a", "https://a.example"), b = item("b", "https://b.example"), c = item("c", "https://c.example");
    ShortcutsWidgetModel model;
    model.setInputs({{a, b, c}, true, {c.id}, false});

    // A draft without the common section: the saved order stands.
    auto onlyUncommon = ShortcutsWidgetModel::Reorder::start(c.id, ShortcutSection::uncommon,
                                                             {{ShortcutSection::uncommon, {c.id}}});
    ASSERT_TRUE(onlyUncommon);
    model.setReorder(onlyUncommon);
    EXPECT_EQ(titles(model.displayedCommonShortcuts()), (QStringList{"a", "b"}));

    // A draft of the common section wins; an id that names no shortcut is skipped.
    const QUuid gone = QUuid::createUuid();
    auto session = ShortcutsWidgetModel::Reorder::start(
        a.id, ShortcutSection::common, {{ShortcutSection::common, {a.id, gone, b.id}}, {ShortcutSection::uncommon, {c.id}}});
    ASSERT_TRUE(session);
    session->preview(ShortcutSection::common, std::nullopt);
    model.setReorder(session);
    model.setDraggedShortcutID(a.id);
    EXPECT_EQ(titles(model.displayedCommonShortcuts()), (QStringList{"b", "a"}));

    // Ending the drag clears the draft, the dragged id and any shadow.
    model.setLaunchpadShortcutShadow(LaunchpadShortcutShadow{ShortcutSection::common, c, 0});
    model.finishShortcutDrag();
    EXPECT_FALSE(model.isDraggingShortcut());
    EXPECT_FALSE(model.reorder());
    EXPECT_FALSE(model.launchpadShortcutShadow());
    EXPECT_EQ(titles(model.displayedCommonShortcuts()), (QStringList{"a", "b"}));
}

TEST(ShortcutsWidgetModel, ADrawerCloseClearsOnlyItsOwnMark)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    ShortcutsWidgetModel model;
    int changes = 0;
    QObject::connect(&model, &ShortcutsWidgetModel::stateChanged, [&] { ++changes; });
    model.toolDrawerEvent(a, true);
    model.toolDrawerEvent(b, false);
    EXPECT_EQ(model.openToolID(), a);
    EXPECT_EQ(changes, 1) << "a close of another drawer writes nothing";
    model.toolDrawerEvent(b, true);
    EXPECT_EQ(model.openToolID(), b);
    model.toolDrawerEvent(b, false);
    EXPECT_FALSE(model.openToolID());
}

TEST(ShortcutsWidgetMetrics, DerivesEverySizeFromTheClampedIconSize)
{
    struct MetricsCase {
        double stored;
        double size, columnSpacing, rowSpacing, radius;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const MetricsCase cases[] = {
        {10, 22, 6.6, 8, 4.84},  {22, 22, 6.6, 8, 4.84}, {28, 28, 8.4, 8, 6.16},   {40, 40, 12, 8, 8.8},
        {64, 64, 19.2, 13, 14.08}, {100, 64, 19.2, 13, 14.08}, {nan, 28, 8.4, 8, 6.16}, {inf, 28, 8.4, 8, 6.16},
        {42.5, 42.5, 12.75, 9, 9.35}, // 8.5 rounds away from zero
    };
    for (const MetricsCase& c : cases) {
        SCOPED_TRACE(c.stored);
        const ShortcutsWidgetMetrics metrics(c.stored);
        EXPECT_DOUBLE_EQ(metrics.iconSize, c.size);
        EXPECT_DOUBLE_EQ(metrics.itemHeight, c.size);
        EXPECT_NEAR(metrics.preferredColumnSpacing, c.columnSpacing, 1e-9);
        EXPECT_DOUBLE_EQ(metrics.baseRowSpacing, c.rowSpacing);
        EXPECT_NEAR(metrics.shortcutIconCornerRadius, c.radius, 1e-9);
    }
}

TEST(ShortcutClasses, SortsShortcutsByWhatTheirButtonDoes)
{
    const QString existing = QStringLiteral("/existing/folder");
    const ShortcutClasses::FileTargetReader files = [existing](const ShortcutItem& shortcut) -> std::optional<QUrl> {
        if (shortcut.value == existing)
            return QUrl::fromLocalFile(existing);
        return std::nullopt;
    };
    ShortcutItem trashByID = item("t", "anything");
    trashByID.id = TrashShortcut::id;
    ShortcutItem drawerByID = item("d", "https://example.com");
    drawerByID.id = ShortcutClasses::drawerShortcutID(DrawerShortcutKind::application);
    struct ClassCase {
        const char* name;
        ShortcutItem shortcut;
        ShortcutClass expected;
    };
    const ClassCase cases[] = {
        {"Trash by id", trashByID, ShortcutClass::trash},
        {"Trash by value", item("t", "quaymark://trash", ShortcutKind::scheme), ShortcutClass::trash},
        {"drawer by id", drawerByID, ShortcutClass::drawer},
        {"drawer by value", item("d", "quaymark://drawer/settings", ShortcutKind::scheme), ShortcutClass::drawer},
        {"existing folder", item("f", existing, ShortcutKind::scheme), ShortcutClass::fileOrFolder},
        {"web", item("w", "https://doc.qt.io/qt-6/"), ShortcutClass::web},
        {"mail link", item("m", "mailto:team@example.com", ShortcutKind::scheme), ShortcutClass::link},
        {"missing file is a link", item("f", "/missing/file", ShortcutKind::scheme), ShortcutClass::link},
        {"application", item("a", "/Applications/Notes.app", ShortcutKind::app), ShortcutClass::plain},
        {"blank", item("b", "  ", ShortcutKind::scheme), ShortcutClass::plain},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShortcutClasses::classify(c.shortcut, files), c.expected);
    }
}

TEST(ShortcutClasses, NamesAndLetterTitles)
{
    ShortcutItem plus = item("New", "https://example.com");
    plus.symbolName = "plus";
    ShortcutItem plusWithImage = plus;
    plusWithImage.iconImagePath = "/icons/new.png";
    ShortcutItem noSymbol = item("Plain", "https://example.com");
    noSymbol.symbolName = "  ";
    EXPECT_EQ(ShortcutClasses::defaultLetterIconTitle(plus), std::optional<QString>("New"));
    EXPECT_EQ(ShortcutClasses::defaultLetterIconTitle(plusWithImage), std::nullopt);
    EXPECT_EQ(ShortcutClasses::defaultLetterIconTitle(noSymbol), std::optional<QString>("Plain"));
    EXPECT_EQ(ShortcutClasses::defaultLetterIconTitle(item("x", "y")), std::nullopt);

    ShortcutItem blank = item(" spaced ", "   ");
    EXPECT_EQ(ShortcutClasses::displayTitle(blank), " spaced ") << "the stored title, untrimmed";
    EXPECT_EQ(ShortcutClasses::displayTitle(item("old name", "quaymark://drawer/application", ShortcutKind::scheme)),
              "Quick Apps");
    EXPECT_EQ(ShortcutClasses::displayTitle(item("old name", "quaymark://trash", ShortcutKind::scheme)), "Quick Trash");
    const QUuid id("{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d}");
    EXPECT_EQ(ShortcutClasses::hoverKey(id), "shortcut:0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D");
    EXPECT_EQ(ShortcutClasses::previewAppID(id, true), "quaymark.website.0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D");
    EXPECT_EQ(ShortcutClasses::previewAppID(id, false), "quaymark.link.0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D");
}

} // namespace shortcuts_widget_model_test

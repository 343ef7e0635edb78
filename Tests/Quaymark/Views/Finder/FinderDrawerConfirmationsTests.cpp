#include "Views/Finder/FinderDrawerConfirmations.hpp"

#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

using Confirmation = FinderDrawerConfirmation;
using Role = Confirmation::Role;

QStringList texts(const Confirmation& confirmation)
{
    QStringList shown{confirmation.title, confirmation.message};
    for (const Confirmation::Button& button : confirmation.buttons)
        shown << button.text + (button.role == Role::destructive ? QStringLiteral(" (destructive)") : QString());
    return shown;
}

TEST(FinderDrawerConfirmations, EachAlertHasItsTextsAndButtons)
{
    const struct {
        const char* name;
        Confirmation confirmation;
        QStringList texts;
    } cases[] = {
        {"reset", Confirmation::reset({}), {"", "Reset folders to match the Finder sidebar?", "Cancel", "Reset (destructive)"}},
        {"reorder hint", Confirmation::reorderHint(),
         {"Reorder Folders", "Drag a folder title to change its position.", "Got It"}},
        {"recent, standard message", Confirmation::recentFolderUnavailable(std::nullopt),
         {"Recent Folder Unavailable", "This recent folder can't be opened and was removed from the list.", "Got It"}},
        {"recent, stored message", Confirmation::recentFolderUnavailable(QStringLiteral("Gone.")),
         {"Recent Folder Unavailable", "Gone.", "Got It"}},
        {"remove", Confirmation::removeFolder({}, {}), {"", "Remove this folder from Quaymark?", "Cancel", "Delete (destructive)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts(c.confirmation), c.texts) << c.name;
}

TEST(FinderDrawerConfirmations, AButtonRunsItsOwnActionThenTheDismissal)
{
    for (const bool confirms : {false, true}) {
        QStringList calls;
        const Confirmation remove = Confirmation::removeFolder([&calls] { calls << QStringLiteral("delete"); },
                                                               [&calls] { calls << QStringLiteral("cancel"); });
        QMessageBox* box = remove.present(nullptr, [&calls] { calls << QStringLiteral("dismissed"); });
        ASSERT_NE(box, nullptr);
        const QString wanted = confirms ? QStringLiteral("Delete") : QStringLiteral("Cancel");
        QAbstractButton* pressed = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == wanted)
                pressed = button;
        ASSERT_NE(pressed, nullptr) << wanted.toStdString();
        pressed->click();
        EXPECT_EQ(calls, (QStringList{confirms ? "delete" : "cancel", "dismissed"}));
        delete box;
    }
}

} // namespace

// The refusal alerts name the file as the rows show it: on one line, and never read as markup.
#include "Views/Finder/FinderDrawerTrashRefusalAlert.hpp"

#include <QMessageBox>

#include <gtest/gtest.h>

#include <memory>

namespace quaymark {
namespace {

TEST(FinderDrawerTrashRefusalAlert, NamesTheFileOnOneLineAsPlainText)
{
    const QString name = QStringLiteral("<b>notes</b>\nold.txt");
    const std::unique_ptr<QMessageBox> trash(FinderDrawerTrashRefusalAlert::show(name, QStringLiteral("File name too long"), {}));
    const std::unique_ptr<QMessageBox> rename(FinderDrawerTrashRefusalAlert::showRenameRefusal(name, QStringLiteral("Not allowed")));
    for (QMessageBox* alert : {trash.get(), rename.get()}) {
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->textFormat(), Qt::PlainText) << "a name is shown as it is, not as markup";
        EXPECT_TRUE(alert->text().contains(QStringLiteral("<b>notes</b>\u240Aold.txt"))) << alert->text().toStdString();
        EXPECT_FALSE(alert->text().contains(QLatin1Char('\n')));
        alert->close();
    }
}

} // namespace
} // namespace quaymark

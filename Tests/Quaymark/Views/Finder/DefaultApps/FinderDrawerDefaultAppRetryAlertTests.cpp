#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppRetryAlert.hpp"

#include "Platform/Workspace/ApplicationPresence.hpp"

#include <QAbstractButton>
#include <QPushButton>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

namespace Alert = FinderDrawerDefaultAppRetryAlert;

TEST(DefaultAppRetryAlert, NamesTheFormatOrTheSchemeThatWasNotChanged)
{
    struct FileCase {
        FinderDrawerDefaultAppFailurePrompt prompt;
        Alert::Texts texts;
    };
    for (const FileCase& c : {FileCase{{"docx", "Editor"}, {"The default app for .docx wasn't changed to Editor", "Try again or skip this format"}},
                              FileCase{{"", "Viewer"}, {"The default app for this format wasn't changed to Viewer", "Try again or skip this format"}}})
        EXPECT_EQ(Alert::texts(c.prompt), c.texts) << c.prompt.fileExtension.toStdString();
    struct BrowserCase {
        BrowserDefaultAppFailurePrompt prompt;
        Alert::Texts texts;
    };
    for (const BrowserCase& c : {BrowserCase{{"Alpha", "HTTPS"}, {"The default browser wasn't changed to Alpha", "Try again or skip the HTTPS change"}},
                                 BrowserCase{{"Beta", "HTTP/HTTPS"}, {"The default browser wasn't changed to Beta", "Try again or skip the HTTP/HTTPS change"}}})
        EXPECT_EQ(Alert::texts(c.prompt), c.texts) << c.prompt.label.toStdString();
}

TEST(DefaultAppRetryAlert, TheFirstButtonRetriesAndAnyOtherAnswerSkips)
{
    struct Case {
        int button; // -1: closed without a button
        bool retry;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{-1, false}}) {
        platform::InMemoryApplicationPresence presence;
        QStringList buttons;
        const bool retry = Alert::ask({"message", "informative"}, presence, [&](QMessageBox& alert) {
            EXPECT_EQ(alert.icon(), QMessageBox::Warning);
            EXPECT_EQ(alert.text(), QStringLiteral("message"));
            EXPECT_EQ(alert.informativeText(), QStringLiteral("informative"));
            const QList<QAbstractButton*> list = alert.buttons();
            for (QAbstractButton* button : list)
                buttons.append(button->text());
            if (c.button >= 0) {
                // The order the user sees: the first added is "Try Again".
                QAbstractButton* wanted = c.button == 0 ? alert.defaultButton() : nullptr;
                for (QAbstractButton* button : list) {
                    if (c.button == 1 && button->text() == QStringLiteral("Skip"))
                        wanted = button;
                }
                wanted->click();
            }
            return 0;
        });
        EXPECT_EQ(retry, c.retry) << c.button;
        EXPECT_TRUE(buttons.contains(QStringLiteral("Try Again")));
        EXPECT_TRUE(buttons.contains(QStringLiteral("Skip")));
    }
}

} // namespace
} // namespace quaymark

#include "Support/Widgets/ElidedLabel.hpp"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QWidget>

using namespace quaymark;

TEST(ElidedLabel, CutsOnlyWhatItDrawsAndLetsItsLayoutNarrowIt)
{
    const QString title = QStringLiteral("Release notes — Quaymark 0.1 and what comes after it");
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new ElidedLabel(title, &window);
    label->setContentsMargins(20, 0, 0, 0);
    layout->addWidget(label);

    // No wider than its margins need: a long title never widens the row it sits in.
    EXPECT_EQ(label->minimumSizeHint().width(), 20);

    window.resize(140, 30);
    window.show();
    EXPECT_EQ(label->text(), title) << "the whole title stays readable to the code and to tips";
    EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->shownText()), label->contentsRect().width());

    window.resize(2000, 30);
    EXPECT_EQ(label->shownText(), title);
}

TEST(ElidedLabel, KeepsATitleWithLineOrParagraphSeparatorsOnOneLine)
{
    struct Case {
        const char* name;
        QString title;
    };
    const Case cases[] = {
        {"line separator", QStringLiteral("Budget\u2028Draft")},
        {"paragraph separator", QStringLiteral("Budget\u2029Draft")},
        {"line feed", QStringLiteral("Budget\nDraft")},
        {"carriage return and line feed", QStringLiteral("Budget\r\nDraft")},
    };
    ElidedLabel plain(QStringLiteral("Budget Draft"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElidedLabel label(c.title);
        label.resize(400, 30);
        EXPECT_EQ(label.text().size(), c.title.size());
        EXPECT_TRUE(label.text().startsWith(QStringLiteral("Budget ")) && label.text().endsWith(QStringLiteral(" Draft")))
            << qPrintable(label.text());
        EXPECT_EQ(label.sizeHint().height(), plain.sizeHint().height()) << "one line high";
        EXPECT_FALSE(label.shownText().contains(QChar::LineSeparator));
        EXPECT_FALSE(label.shownText().contains(QChar::ParagraphSeparator));
    }
}

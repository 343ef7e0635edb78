#include "Views/Conversations/DivedNewThreadButton.hpp"

#include <QDir>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;

namespace {

DivedSidebarProjectInfo project(const char* id, std::optional<QString> path = std::nullopt, bool customSection = false)
{
    DivedSidebarProjectInfo info;
    info.id = QString::fromLatin1(id);
    info.name = info.id;
    info.path = std::move(path);
    info.isCustomSection = customSection;
    return info;
}

struct Recorder {
    std::shared_ptr<QStringList> calls = std::make_shared<QStringList>();

    DivedNewThreadActions actions() const
    {
        auto log = calls;
        DivedNewThreadActions a;
        a.newWorkBuddySession = [log] { log->append(QStringLiteral("workbuddy")); };
        a.newClaudeSession = [log](const DivedSidebarProjectInfo& p) { log->append(QStringLiteral("claude ") + p.id); };
        a.newDSHSession = [log] { log->append(QStringLiteral("dsh")); };
        a.prepareForContentActivation = [log] { log->append(QStringLiteral("prepare")); };
        a.newDivedThreadInSection = [log](const DivedSidebarProjectInfo& p) { log->append(QStringLiteral("section ") + p.id); };
        a.openDivedNewThread = [log](const QString& path) { log->append(QStringLiteral("open ") + path); };
        a.newProjectlessDivedThread = [log] { log->append(QStringLiteral("projectless")); };
        return a;
    }
};

QImage renderedOnTransparency(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool paintsAnything(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

TEST(DivedNewThreadButton, APressStartsTheConversationOfTheProjectsAssistant)
{
    struct Case {
        const char* name;
        DivedSidebarProjectInfo project;
        QStringList calls;
    };
    const Case cases[] = {
        {"work buddy", project("workbuddy:main"), {"workbuddy"}},
        {"claude never prepares the panel", project("claude:/src/app", QStringLiteral("/src/app")), {"claude claude:/src/app"}},
        {"dsh", project("dsh:inbox"), {"dsh"}},
        {"a user-made section", project("section-1", QStringLiteral("/ignored"), true), {"prepare", "section section-1"}},
        {"a folder project", project("proj-1", QStringLiteral("/home/me/site")), {"prepare", "open /home/me/site"}},
        {"a folder project with an empty path", project("proj-2", QString()), {"prepare", "projectless"}},
        {"a project without a path", project("proj-3"), {"prepare", "projectless"}},
        {"the prefix must start the id", project("my-claude:x"), {"prepare", "projectless"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        DivedNewThreadButton::start(c.project, recorder.actions());
        EXPECT_EQ(*recorder.calls, c.calls);
    }
    // Missing actions are skipped without harm.
    DivedNewThreadButton::start(project("proj-4", QStringLiteral("/x")), DivedNewThreadActions{});
}

TEST(DivedNewThreadButton, AnInvisibleButtonKeepsItsSquareDrawsNothingAndIgnoresClicks)
{
    Recorder recorder;
    DivedNewThreadButton button(project("dsh:inbox"), false, recorder.actions());
    // A solid template, so the drawing does not depend on the installed icon set.
    QImage solid(16, 16, QImage::Format_ARGB32_Premultiplied);
    solid.fill(Qt::black);
    button.setIconImage(solid);
    EXPECT_EQ(button.size(), QSize(18, 18));
    EXPECT_FALSE(button.isEnabled());
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(recorder.calls->isEmpty());
    EXPECT_FALSE(paintsAnything(renderedOnTransparency(button)));

    button.setShownInRow(true);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(paintsAnything(renderedOnTransparency(button)));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(*recorder.calls, QStringList{QStringLiteral("dsh")});

    const PanelListActionButtonStyle style = DivedNewThreadButton::buttonStyle();
    EXPECT_EQ(style.size, 24);
    EXPECT_FALSE(style.showsHoverChrome);
    EXPECT_NEAR(style.color.resolve().alphaF(), QuaymarkSystemColors::label().resolve().alphaF() * 0.42, 0.01);

    // A picture for looking at by eye, only when QUAYMARK_TABVIEWS_SHOTS names a folder.
    if (const QString folder = qEnvironmentVariable("QUAYMARK_TABVIEWS_SHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        QImage shot(button.size() * 8, QImage::Format_ARGB32);
        shot.fill(Qt::white);
        QPainter painter(&shot);
        painter.scale(8, 8);
        button.render(&painter);
        painter.end();
        shot.save(folder + QStringLiteral("/new-task-button-18.png"));
    }
}

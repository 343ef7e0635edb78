// The inspector over real files with the real metadata service, at the drawer's preview width; with
// QUAYMARK_SCREENSHOT_DIR set (scripts/screenshot-finder-preview, under Xvfb) its pictures are saved.
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/Finder/FinderDrawerMetadataService.hpp"
#include "Services/Finder/FinderDrawerPreviewText.hpp"
#include "Services/Finder/FinderDrawerThumbnailService.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewPane.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

namespace quaymark {
namespace {

// An image file is its own thumbnail.
class ScreenshotImageThumbnails final : public platform::Thumbnails {
public:
    std::optional<QImage> thumbnail(const QString& path, QSize size) override
    {
        const QImage image(path);
        if (image.isNull())
            return std::nullopt;
        return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
};

class PreviewPaneScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Projects/Designs")));
        write(QStringLiteral("Projects/plan.md"), "# Plan\n\nFirst steps of the quarter.\nSecond line.\n");
        write(QStringLiteral("Projects/notes.txt"), QByteArray(2400, 'n'));
        write(QStringLiteral("Projects/Designs/cover.txt"), QByteArray(5000, 'c'));
        QImage picture(640, 400, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 640, 400);
        gradient.setColorAt(0, QColor(72, 133, 237));
        gradient.setColorAt(1, QColor(52, 199, 89));
        painter.fillRect(picture.rect(), gradient);
        painter.end();
        ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("Projects/cover.png"))));
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    FinderDrawerPreviewItem item(const QString& name, bool isDirectory = false, QStringList tags = {})
    {
        FinderDrawerFileItem file;
        file.id = dir.filePath(name);
        file.name = QFileInfo(name).fileName();
        file.url = QUrl::fromLocalFile(file.id);
        file.isDirectory = isDirectory;
        file.tagNames = std::move(tags);
        return FinderDrawerPreviewText::previewItem(file);
    }
    std::unique_ptr<FinderDrawerPreviewPane> pane()
    {
        FinderDrawerPreviewPane::Inputs inputs;
        inputs.panelFontSize = 13;
        inputs.openFolder = [](const QUrl&) {};
        inputs.canCreateFolderWithSelectedItems = [](const FinderDrawerPreviewPane::Items& items) { return items.size() >= 2; };
        inputs.labelNumberForTag = [](const QString& tag) { return tag == QLatin1String("Work") ? 4 : 0; };
        // Pictures: the image files themselves, the theme icon for the rest.
        inputs.thumbnails = {&thumbnails, nullptr, &scheduler, 1};
        auto made = std::make_unique<FinderDrawerPreviewPane>(std::move(inputs),
                                                              FinderDrawerPreviewPaneState::environment(service, &scheduler));
        made->resize(310, 880);
        made->show();
        return made;
    }
    static bool eventually(const std::function<bool()>& condition)
    {
        const bool held = waitUntil(condition, 30000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return held;
    }
    static void save(QWidget* widget, const char* name)
    {
        const QString folder = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QImage image(widget->size() * widget->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(widget->devicePixelRatioF());
        image.fill(widget->palette().color(QPalette::Window));
        widget->render(&image, {}, {}, QWidget::DrawChildren);
        EXPECT_TRUE(image.save(QDir(folder).filePath(QString::fromUtf8(name)))) << name;
    }

    QTemporaryDir dir;
    ManualScheduler scheduler;
    FinderDrawerThumbnailService thumbnails{std::make_shared<ScreenshotImageThumbnails>()};
    FinderDrawerMetadataService service{FinderDrawerMetadataService::Environment{}};
};

TEST_F(PreviewPaneScreenshotTest, OneMarkdownFileWithItsFullMetadata)
{
    auto shown = pane();
    shown->setSelection(FinderDrawerSelection::single(item(QStringLiteral("Projects/plan.md"), false, {QStringLiteral("Work\n4")})));
    scheduler.advance(std::chrono::milliseconds(80));
    ASSERT_TRUE(eventually([&] { return shown->state().snapshot && !shown->state().snapshot->isPartial; }));
    QStringList titles;
    for (QLabel* title : shown->findChildren<QLabel*>(QStringLiteral("finderPreviewSectionTitle")))
        titles.append(title->text());
    EXPECT_EQ(titles.first(), QStringLiteral("Basic Information"));
    EXPECT_GE(titles.size(), 3) << titles.join(", ").toStdString();
    save(shown.get(), "finder-drawer-preview.png");
}

TEST_F(PreviewPaneScreenshotTest, SeveralItemsWithAFolderTotalTheirSizeOffTheMainThread)
{
    auto shown = pane();
    shown->setSelection(FinderDrawerSelection::multiple(
        {item(QStringLiteral("Projects/cover.png")), item(QStringLiteral("Projects/notes.txt")), item(QStringLiteral("Projects/Designs"), true)}));
    ASSERT_TRUE(eventually([&] {
        const auto& state = shown->state().multipleSelectionSizeState;
        return state && !state->isCalculating;
    }));
    const qint64 png = QFileInfo(dir.filePath(QStringLiteral("Projects/cover.png"))).size();
    EXPECT_EQ(shown->state().multipleSelectionSizeState->totalSize, png + 2400 + 5000);
    auto* column = shown->findChild<QWidget*>(QStringLiteral("finderPreviewMultipleColumn"));
    ASSERT_NE(column, nullptr);
    EXPECT_LE(column->width(), 330);
    save(shown.get(), "finder-drawer-multiple.png");
}

} // namespace
} // namespace quaymark

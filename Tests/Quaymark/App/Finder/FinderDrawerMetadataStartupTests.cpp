// The Finder drawer's metadata service as start-up makes it on the demo desktop: the inspector's
// base snapshot at once and the full one from the service's workers, cached until the file changes.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QFile>

namespace quaymark {
namespace {

class FinderDrawerMetadataStartupTest : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        loadDemoDesktop();
        startDelegate();
        ASSERT_NE(delegate->mainPanel(), nullptr);
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
    }
    HoverDrawerInstances* drawers = nullptr;
};

TEST_F(FinderDrawerMetadataStartupTest, TheInspectorGetsItsSnapshots)
{
    const QString path = dir.filePath("Readme.md");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Notes\r\n\r\nFirst words.\r\n");
    }
    FinderDrawerMetadataService& service = drawers->finderMetadata();
    const FinderDrawerPreviewItem item{.name = QStringLiteral("Readme.md"), .url = QUrl::fromLocalFile(path)};
    const FinderDrawerMetadataSnapshot base = service.baseSnapshot(item);
    EXPECT_TRUE(base.isPartial);
    EXPECT_EQ(base.fileSize, 25);

    const auto full = QCoro::waitFor(service.snapshot(item.url));
    ASSERT_TRUE(full.has_value()) << qPrintable(full.error().message);
    EXPECT_FALSE(full->isPartial);
    EXPECT_EQ(full->url, item.url);
    QStringList sections;
    for (const auto& section : full->sections)
        sections << section.id;
    EXPECT_EQ(sections, (QStringList{"basic", "time", "type", "location"}));
    const auto& type = full->sections[2].rows;
    ASSERT_EQ(type.size(), 5);
    EXPECT_EQ(type[1].value, "3") << "three lines";
    EXPECT_EQ(type[3].value, "CRLF");
    EXPECT_EQ(full->source, "Created on This Mac");
    EXPECT_EQ(service.cachedSnapshotCount(), 1);
    EXPECT_EQ(QCoro::waitFor(service.snapshot(item.url)), full);
}

} // namespace
} // namespace quaymark

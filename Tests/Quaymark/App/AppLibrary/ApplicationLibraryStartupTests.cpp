// The program on the demo desktop asks for the catalogue 2 s after start-up and lists the demo's
// applications from their desktop entries, named, categorised and sorted.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace quaymark {
namespace {

class ApplicationLibraryStartupTest : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // No folder of the machine's own applications is read.
        previousDataDirs.emplace("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("no-data-dirs"))));
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        previousDataDirs.reset();
    }
    std::optional<quaymark::testing::ScopedEnvironmentVariable> previousDataDirs;
};

TEST_F(ApplicationLibraryStartupTest, TheDemoDesktopsApplicationsArePublishedTwoSecondsAfterStartUp)
{
    loadDemoDesktop();
    startDelegate();
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(library->isLoading()) << "nothing is asked before the 2 s";
    scheduler.advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(library->isLoading());
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (library->isLoading() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    ASSERT_FALSE(library->isLoading());

    QStringList ids, names;
    for (const LaunchpadAppInfo& app : library->apps()) {
        ids << app.id;
        names << app.name;
    }
    for (const char* bundle : {"com.apple.Safari", "com.google.Chrome", "com.apple.calculator", "com.microsoft.VSCode"})
        EXPECT_TRUE(ids.contains(QStringLiteral("bundle:") + QLatin1String(bundle))) << bundle;
    EXPECT_EQ(library->apps().size(), 17);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names, sorted);
    const auto code = std::find_if(library->apps().begin(), library->apps().end(),
                                   [](const LaunchpadAppInfo& app) { return app.id == QStringLiteral("bundle:com.microsoft.VSCode"); });
    ASSERT_NE(code, library->apps().end());
    EXPECT_EQ(code->category.id, QStringLiteral("developer-tools"));
    EXPECT_TRUE(code->searchNames.contains(QStringLiteral("Text Editor")));
    EXPECT_TRUE(code->appURL.toLocalFile().endsWith(QStringLiteral("/Demo/applications/com.microsoft.VSCode.desktop")));
}

} // namespace
} // namespace quaymark

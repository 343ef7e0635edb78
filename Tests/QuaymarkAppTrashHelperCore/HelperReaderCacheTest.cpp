#include "HelperReaderCache.hpp"
#include "InstalledApplicationReader.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace quaymark;
using namespace quaymark::helper;

namespace {

// A root folder with a dpkg database and an entry folder, and a state folder of the helper's.
struct ReaderScene {
    QTemporaryDir base;
    std::filesystem::path root;
    std::filesystem::path state;
    int rootFd = -1;
    int stateFd = -1;
    int packageReads = 0;
    int applicationReads = 0;
    bool complete = true;
    std::string lastRealProgram;

    ReaderScene()
    {
        root = base.path().toStdString() + "/root";
        state = base.path().toStdString() + "/state";
        std::filesystem::create_directories(root / "var/lib/dpkg/info");
        std::filesystem::create_directories(root / "usr/share/applications");
        std::filesystem::create_directories(state);
        std::ofstream(root / "var/lib/dpkg/status") << "Package: a\n";
        std::ofstream(root / "usr/share/applications/a.desktop") << "[Desktop Entry]\nExec=/opt/A/a\n";
        rootFd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        stateFd = ::open(state.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~ReaderScene()
    {
        ::close(rootFd);
        ::close(stateFd);
    }
    // One start's reads through a cache of its own.
    std::pair<HelperReaderCache::Source, HelperReaderCache::PackageFiles> packages(int state)
    {
        auto source = HelperReaderCache::Source::read;
        auto index = HelperReaderCache(state, rootFd).packageFiles(
            [this] {
                ++packageReads;
                auto read = std::make_shared<DpkgFileListIndex>();
                read->addList("/opt/A\n/opt/A/a\n/usr/bin/b\n");
                if (!complete)
                    read->markIncomplete();
                read->finish();
                return HelperReaderCache::PackageFiles(std::move(read));
            },
            &source);
        return {source, index};
    }
    HelperReaderCache::Source applications(int state)
    {
        auto source = HelperReaderCache::Source::read;
        const auto applications = HelperReaderCache(state, rootFd).applications(
            [this] {
                ++applicationReads;
                return InstalledApplicationReader::read(rootFd);
            },
            &source);
        EXPECT_EQ(applications->size(), 1u);
        if (!applications->empty())
            lastRealProgram = applications->front().realProgram;
        return source;
    }
};

// Rewritten with other times than before, whatever the clock's grain.
void rewrite(const std::filesystem::path& path, const std::string& text)
{
    struct stat before{};
    ::stat(path.c_str(), &before);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::ofstream(path) << text;
        struct stat after{};
        ::stat(path.c_str(), &after);
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

// The package manager's file lists are asked once while its database stays as it was; a change to
// it, an incomplete answer or no state folder makes the next start ask again.
TEST(HelperReaderCache, PackageFilesAreKeptWhileTheDatabaseIsUnchanged)
{
    ReaderScene scene;
    ASSERT_TRUE(scene.base.isValid());
    const auto first = scene.packages(scene.stateFd);
    EXPECT_EQ(first.first, HelperReaderCache::Source::read);
    const auto second = scene.packages(scene.stateFd);
    EXPECT_EQ(second.first, HelperReaderCache::Source::kept);
    EXPECT_EQ(scene.packageReads, 1);
    ASSERT_TRUE(second.second);
    EXPECT_EQ(second.second->paths(), first.second->paths());
    EXPECT_TRUE(second.second->ownsOrHolds("/opt/A"));
    EXPECT_FALSE(second.second->ownsOrHolds("/opt/B"));

    rewrite(scene.root / "var/lib/dpkg/status", "Package: a\nPackage: b\n");
    EXPECT_EQ(scene.packages(scene.stateFd).first, HelperReaderCache::Source::read);
    EXPECT_EQ(scene.packages(scene.stateFd).first, HelperReaderCache::Source::kept);
    std::ofstream(scene.root / "var/lib/dpkg/info/b.list") << "/usr/bin/b\n";
    EXPECT_EQ(scene.packages(scene.stateFd).first, HelperReaderCache::Source::read);
    EXPECT_EQ(scene.packageReads, 3);

    // An incomplete answer is never kept, and replaces nothing.
    scene.complete = false;
    std::ofstream(scene.root / "var/lib/dpkg/info/c.list") << "/usr/bin/c\n";
    EXPECT_EQ(scene.packages(scene.stateFd).first, HelperReaderCache::Source::read);
    EXPECT_EQ(scene.packages(scene.stateFd).first, HelperReaderCache::Source::read);
    EXPECT_EQ(scene.packageReads, 5);

    scene.complete = true;
    EXPECT_EQ(scene.packages(-1).first, HelperReaderCache::Source::read);
    EXPECT_EQ(scene.packages(-1).first, HelperReaderCache::Source::read);
}

// The applications are read once while their entry folders and entries stay as they were, an entry
// changed in place included.
TEST(HelperReaderCache, ApplicationsAreKeptWhileTheirEntriesAreUnchanged)
{
    ReaderScene scene;
    ASSERT_TRUE(scene.base.isValid());
    EXPECT_EQ(scene.applications(scene.stateFd), HelperReaderCache::Source::read);
    EXPECT_EQ(scene.applications(scene.stateFd), HelperReaderCache::Source::kept);
    EXPECT_EQ(scene.applicationReads, 1);
    rewrite(scene.root / "usr/share/applications/a.desktop", "[Desktop Entry]\nExec=/opt/B/b\n");
    EXPECT_EQ(scene.applications(scene.stateFd), HelperReaderCache::Source::read);
    EXPECT_EQ(scene.applications(scene.stateFd), HelperReaderCache::Source::kept);
    std::filesystem::create_directories(scene.root / "usr/local/share/applications");
    EXPECT_EQ(scene.applications(scene.stateFd), HelperReaderCache::Source::read);
    EXPECT_EQ(scene.applicationReads, 3);
}

// A program reached through root's links (the alternatives system's): repointing a link changes
// no entry, yet the next start reads the applications anew and so sees where the program now is.
TEST(HelperReaderCache, ARepointedLinkOfAProgramReadsTheApplicationsAnew)
{
    ReaderScene scene;
    ASSERT_TRUE(scene.base.isValid());
    for (const char* folder : {"usr/bin", "etc/alternatives", "opt/A", "opt/B"})
        std::filesystem::create_directories(scene.root / folder);
    for (const char* program : {"opt/A/a", "opt/B/a"})
        std::ofstream(scene.root / program) << "program";
    std::filesystem::create_symlink("/etc/alternatives/a", scene.root / "usr/bin/a");
    std::filesystem::create_symlink("/opt/A/a", scene.root / "etc/alternatives/a");
    rewrite(scene.root / "usr/share/applications/a.desktop", "[Desktop Entry]\nExec=/usr/bin/a\n");
    EXPECT_EQ(scene.applications(scene.stateFd), HelperReaderCache::Source::read);
    EXPECT_EQ(scene.lastRealProgram, "/opt/A/a");
    EXPECT_EQ(scene.applications(scene.stateFd), HelperReaderCache::Source::kept);
    EXPECT_EQ(scene.lastRealProgram, "/opt/A/a");

    // Replaced whole by a rename, as the alternatives system does.
    std::filesystem::create_symlink("/opt/B/a", scene.root / "etc/alternatives/a.new");
    std::filesystem::rename(scene.root / "etc/alternatives/a.new", scene.root / "etc/alternatives/a");
    EXPECT_EQ(scene.applications(scene.stateFd), HelperReaderCache::Source::read);
    EXPECT_EQ(scene.lastRealProgram, "/opt/B/a");
    EXPECT_EQ(scene.applications(scene.stateFd), HelperReaderCache::Source::kept);
    EXPECT_EQ(scene.lastRealProgram, "/opt/B/a");
    EXPECT_EQ(scene.applicationReads, 2);
}

// A kept file is read only whole, under the key it was kept with.
TEST(HelperReaderCache, AKeptFileIsReadOnlyWholeUnderItsOwnKey)
{
    DpkgFileListIndex index;
    index.addList("/a\n/a/b\n/c\n");
    index.finish();
    const std::string packages = HelperReaderCache::encodePackageFiles("key", index);
    ASSERT_TRUE(HelperReaderCache::decodePackageFiles(packages, "key"));
    EXPECT_EQ(HelperReaderCache::decodePackageFiles(packages, "key")->paths(), index.paths());
    EXPECT_FALSE(HelperReaderCache::decodePackageFiles(packages, "other key"));
    const AppTrashHelperInstalledApplications applications{{"/usr/share/applications/a.desktop", "/opt/A/a", ""}};
    const std::string kept = HelperReaderCache::encodeApplications("key", applications);
    EXPECT_EQ(HelperReaderCache::decodeApplications(kept, "key"), applications);
    for (std::size_t cut = 0; cut < packages.size(); ++cut)
        EXPECT_FALSE(HelperReaderCache::decodePackageFiles(std::string_view(packages).substr(0, cut), "key")) << cut;
    for (std::size_t cut = 0; cut < kept.size(); ++cut)
        EXPECT_FALSE(HelperReaderCache::decodeApplications(std::string_view(kept).substr(0, cut), "key")) << cut;
    // Paths out of order are not an index.
    std::string unordered = "quaymark kept package files 1\n3:key\n1:2\n2:/c\n2:/a\n";
    EXPECT_FALSE(HelperReaderCache::decodePackageFiles(unordered, "key"));
}

#include "Services/AppUninstall/Scan/AppUninstallRoots.hpp"

#include <gtest/gtest.h>

#include <QDir>

using namespace quaymark;

namespace {

// Sets variables for one test and puts the old values back.
class AppUninstallEnvironmentGuard {
public:
    explicit AppUninstallEnvironmentGuard(QList<std::pair<const char*, QByteArray>> values)
    {
        for (const auto& [name, value] : values) {
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, value);
        }
    }
    ~AppUninstallEnvironmentGuard()
    {
        for (const Saved& saved : std::as_const(m_saved)) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};

} // namespace

TEST(AppUninstallRoots, XdgFoldersComeFromTheEnvironmentWhenAbsolute)
{
    const AppUninstallEnvironmentGuard guard({{"XDG_CONFIG_HOME", "/srv/conf//"}, {"XDG_DATA_HOME", "relative/data"},
                                              {"XDG_CACHE_HOME", ""}, {"XDG_STATE_HOME", "/srv/state"}});
    const AppUninstallRoots roots = AppUninstallRoots::fromEnvironment();
    EXPECT_EQ(roots.configHome, QStringLiteral("/srv/conf"));
    EXPECT_EQ(roots.dataHome, roots.home + QStringLiteral("/.local/share")) << "a relative value is ignored";
    EXPECT_EQ(roots.cacheHome, roots.home + QStringLiteral("/.cache"));
    EXPECT_EQ(roots.stateHome, QStringLiteral("/srv/state"));
    EXPECT_TRUE(roots.systemRoot.isEmpty());

    const AppUninstallRoots fake = AppUninstallRoots::underHome(QStringLiteral("/t/home/u"), QStringLiteral("/t"));
    EXPECT_EQ(fake.inSystem(QStringLiteral("/opt/x")), QStringLiteral("/t/opt/x"));
    EXPECT_EQ(fake.systemRelative(QStringLiteral("/t/usr/share/a")), QStringLiteral("/usr/share/a"));
    EXPECT_EQ(fake.systemRelative(QStringLiteral("/t")), QStringLiteral("/"));
    EXPECT_EQ(fake.systemRelative(QStringLiteral("/tmp/a")), QStringLiteral("/tmp/a")) << "only below the root, not beside it";
}

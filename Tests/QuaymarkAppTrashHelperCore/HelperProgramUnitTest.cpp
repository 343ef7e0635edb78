// The real helper run as root within what its packaged systemd unit grants it, serving another uid.
#include "HelperProgramHarness.hpp"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using namespace quaymark;
using quaymark::testing::HelperProgramHarness;

namespace {

// The kernel's number of a capability named as systemd names it; none for another name.
std::optional<int> capabilityNumber(const std::string& name)
{
#define QUAYMARK_CAPABILITY(NAME) {#NAME, NAME}
    static const std::map<std::string, int> numbers{
        QUAYMARK_CAPABILITY(CAP_CHOWN), QUAYMARK_CAPABILITY(CAP_DAC_OVERRIDE), QUAYMARK_CAPABILITY(CAP_DAC_READ_SEARCH),
        QUAYMARK_CAPABILITY(CAP_FOWNER), QUAYMARK_CAPABILITY(CAP_FSETID), QUAYMARK_CAPABILITY(CAP_KILL),
        QUAYMARK_CAPABILITY(CAP_SETGID), QUAYMARK_CAPABILITY(CAP_SETUID), QUAYMARK_CAPABILITY(CAP_SETPCAP),
        QUAYMARK_CAPABILITY(CAP_LINUX_IMMUTABLE), QUAYMARK_CAPABILITY(CAP_NET_BIND_SERVICE), QUAYMARK_CAPABILITY(CAP_NET_BROADCAST),
        QUAYMARK_CAPABILITY(CAP_NET_ADMIN), QUAYMARK_CAPABILITY(CAP_NET_RAW), QUAYMARK_CAPABILITY(CAP_IPC_LOCK),
        QUAYMARK_CAPABILITY(CAP_IPC_OWNER), QUAYMARK_CAPABILITY(CAP_SYS_MODULE), QUAYMARK_CAPABILITY(CAP_SYS_RAWIO),
        QUAYMARK_CAPABILITY(CAP_SYS_CHROOT), QUAYMARK_CAPABILITY(CAP_SYS_PTRACE), QUAYMARK_CAPABILITY(CAP_SYS_PACCT),
        QUAYMARK_CAPABILITY(CAP_SYS_ADMIN), QUAYMARK_CAPABILITY(CAP_SYS_BOOT), QUAYMARK_CAPABILITY(CAP_SYS_NICE),
        QUAYMARK_CAPABILITY(CAP_SYS_RESOURCE), QUAYMARK_CAPABILITY(CAP_SYS_TIME), QUAYMARK_CAPABILITY(CAP_SYS_TTY_CONFIG),
        QUAYMARK_CAPABILITY(CAP_MKNOD), QUAYMARK_CAPABILITY(CAP_LEASE), QUAYMARK_CAPABILITY(CAP_AUDIT_WRITE),
        QUAYMARK_CAPABILITY(CAP_AUDIT_CONTROL), QUAYMARK_CAPABILITY(CAP_SETFCAP), QUAYMARK_CAPABILITY(CAP_MAC_OVERRIDE),
        QUAYMARK_CAPABILITY(CAP_MAC_ADMIN), QUAYMARK_CAPABILITY(CAP_SYSLOG), QUAYMARK_CAPABILITY(CAP_WAKE_ALARM),
        QUAYMARK_CAPABILITY(CAP_BLOCK_SUSPEND), QUAYMARK_CAPABILITY(CAP_AUDIT_READ), QUAYMARK_CAPABILITY(CAP_PERFMON),
        QUAYMARK_CAPABILITY(CAP_BPF), QUAYMARK_CAPABILITY(CAP_CHECKPOINT_RESTORE),
    };
#undef QUAYMARK_CAPABILITY
    const auto found = numbers.find(name);
    return found == numbers.end() ? std::nullopt : std::optional<int>(found->second);
}

std::string setprivNameOf(const std::string& name)
{
    std::string lower = name.substr(4);
    for (char& character : lower)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return lower;
}

// The [Service] settings of the packaged unit, name to value (the last one of a name).
std::map<std::string, std::string> unitServiceSettings()
{
    std::ifstream unit(QUAYMARK_SOURCE_DIR "/../Packaging/systemd/quaymark-trash-helper.service.in");
    std::map<std::string, std::string> settings;
    std::string line;
    bool inService = false;
    while (std::getline(unit, line)) {
        if (line.starts_with("[")) {
            inService = line == "[Service]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inService || line.starts_with("#") || equals == std::string::npos)
            continue;
        settings[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return settings;
}

std::vector<std::string> wordsOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// setpriv's words for the unit's capability bounding set ("-all,+chown,+fowner"), its
// NoNewPrivileges and its AmbientCapabilities; none when a capability is not one the kernel's
// headers name.
std::optional<std::vector<std::string>> launcherOf(const std::map<std::string, std::string>& unit, std::string& why)
{
    std::vector<std::string> launcher{"setpriv"};
    std::string bounding = "-all";
    const auto set = unit.find("CapabilityBoundingSet");
    if (set == unit.end()) {
        why = "the unit sets no capability bounding set";
        return std::nullopt;
    }
    for (const std::string& name : wordsOf(set->second)) {
        if (!capabilityNumber(name)) {
            why = "not a capability: " + name;
            return std::nullopt;
        }
        bounding += ",+" + setprivNameOf(name);
    }
    launcher.push_back("--bounding-set=" + bounding);
    if (const auto ambient = unit.find("AmbientCapabilities"); ambient != unit.end() && !wordsOf(ambient->second).empty()) {
        std::string raised = "-all";
        for (const std::string& name : wordsOf(ambient->second)) {
            if (!capabilityNumber(name)) {
                why = "not a capability: " + name;
                return std::nullopt;
            }
            raised += ",+" + setprivNameOf(name);
        }
        launcher.push_back("--inh-caps=" + raised);
        launcher.push_back("--ambient-caps=" + raised);
    }
    if (const auto noNew = unit.find("NoNewPrivileges"); noNew != unit.end() && noNew->second == "yes")
        launcher.push_back("--no-new-privs");
    launcher.push_back("--");
    return launcher;
}

} // namespace

// Started within the capability bounding set, the no-new-privileges flag and the umask its
// packaged unit gives it, the helper admits another uid's program, acts as that uid on that uid's
// item and answers: what the code needs and what the unit grants have not drifted apart.
TEST(HelperAsRootUnderItsUnit, ServesAnotherUidWithinTheUnitsCapabilities)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the helper runs as root only for root";
    const auto unit = unitServiceSettings();
    ASSERT_FALSE(unit.empty()) << "the packaged unit could not be read";
    std::string why;
    const auto launcher = launcherOf(unit, why);
    ASSERT_TRUE(launcher) << why;
    // What the unit's set is bounded by, so this test's root is not short of it.
    for (const std::string& name : wordsOf(unit.at("CapabilityBoundingSet"))) {
        if (::prctl(PR_CAPBSET_READ, *capabilityNumber(name), 0, 0, 0) != 1)
            GTEST_SKIP() << "this test runs without " << name << " in its own bounding set";
    }

    HelperProgramHarness helper(true);
    ASSERT_TRUE(helper.isReady());
    helper.launcher = *launcher;
    if (const auto umask = unit.find("UMask"); umask != unit.end())
        helper.helperUmask = static_cast<mode_t>(std::strtoul(umask->second.c_str(), nullptr, 8));
    const std::string item = helper.home + "/.config/Left";
    helper.makeFile(item + "/settings", "{}");
    for (const std::string& path : {helper.home + "/.config", item, item + "/settings"})
        ASSERT_EQ(::chown(path.c_str(), HelperProgramHarness::requesterUid, HelperProgramHarness::requesterUid), 0);
    ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable())) << helper.journal();

    const auto replies = helper.askAsServedUser({{1, AppTrashHelperOperation::healthCheck, {}}, {2, AppTrashHelperOperation::trashItem, item}});
    ASSERT_EQ(replies.size(), 2u) << helper.requesterEnd() << "\n" << helper.journal();
    ASSERT_TRUE(replies[0]) << "the health check was not answered\n" << helper.journal();
    ASSERT_TRUE(replies[1]) << "the move was not answered\n" << helper.journal();
    EXPECT_TRUE(replies[1]->ok) << replies[1]->message << "\n" << helper.journal();
    EXPECT_TRUE(std::filesystem::exists(helper.home + "/.local/share/Trash/files/Left/settings"));
    EXPECT_FALSE(std::filesystem::exists(item));

    // The helper really ran within that set: it could not have raised what the unit leaves out.
    const std::string status = [&] {
        std::ifstream in("/proc/" + std::to_string(helper.processId()) + "/status");
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }();
    const std::size_t bounding = status.find("CapBnd:");
    ASSERT_NE(bounding, std::string::npos) << status;
    const std::uint64_t mask = std::strtoull(status.c_str() + bounding + 7, nullptr, 16);
    std::uint64_t expected = 0;
    for (const std::string& name : wordsOf(unit.at("CapabilityBoundingSet")))
        expected |= std::uint64_t{1} << *capabilityNumber(name);
    EXPECT_EQ(mask, expected) << status;
}

#pragma once

// What the tests of the real helper run as root share: the records they send, children of the
// test running as other users, ACLs, a polkit on a private bus and extra users.
#include "HelperFakePolkit.hpp"
#include "HelperProgramHarness.hpp"
#include "Support/PrivateBus.hpp"

#include "Support/SanitizerRuntime.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/xattr.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <tuple>

namespace helper_root_test {

using namespace quaymark;
using quaymark::platform::testing::PrivateBus;
using quaymark::testing::FakeHelperPolkit;
using quaymark::testing::HelperProgramHarness;

// The variables that make this test program a requester of its own (see HelperProgramRootPeerTest).
inline constexpr const char* requestFdVariable = "QUAYMARK_HELPER_TEST_REQUEST_FD";
inline constexpr const char* connectVariable = "QUAYMARK_HELPER_TEST_CONNECT_TO";
inline constexpr const char* holdFdVariable = "QUAYMARK_HELPER_TEST_HOLD_FDS";
inline constexpr const char* replyFdVariable = "QUAYMARK_HELPER_TEST_REPLY_FD";

inline AppTrashHelperRequest healthRecord(std::uint64_t id)
{
    return {id, AppTrashHelperOperation::healthCheck, {}};
}

inline AppTrashHelperRequest trashRecord(std::uint64_t id, const std::string& path)
{
    return {id, AppTrashHelperOperation::trashItem, path};
}

inline struct stat statusOf(const std::string& path)
{
    struct stat status{};
    ::lstat(path.c_str(), &status);
    return status;
}

// Whether one byte arrives on the pipe within the patience.
inline bool readByte(int fd, char& byte)
{
    struct pollfd readable{fd, POLLIN, 0};
    return ::poll(&readable, 1, HelperProgramHarness::patienceMs) == 1 && ::read(fd, &byte, 1) == 1;
}

// A child of this test running as the uid (its /proc entry the uid's, as a program the user
// started). Only system calls run in it.
template <typename Body>
inline pid_t forkAs(uid_t uid, Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0
            || ::prctl(PR_SET_DUMPABLE, 1) != 0)
            ::_exit(90);
        ::_exit(body());
    }
    return child;
}

// A POSIX access ACL as the kernel stores it (what setfacl writes): entries of tag, permission
// bits and id, in the kernel's order.
inline bool setAccessAcl(const std::string& path, const std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>>& entries)
{
    std::vector<std::uint8_t> bytes(4, 0);
    bytes[0] = 2; // version
    for (const auto& [tag, permissions, id] : entries) {
        const std::uint8_t entry[8] = {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
                                       static_cast<std::uint8_t>(permissions), 0,
                                       static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                                       static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)};
        bytes.insert(bytes.end(), entry, entry + 8);
    }
    return ::setxattr(path.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0;
}
inline constexpr std::uint16_t aclUserObj = 0x01, aclUser = 0x02, aclGroupObj = 0x04, aclMask = 0x10, aclOther = 0x20;
inline constexpr std::uint32_t aclNoId = 0xFFFFFFFF;

inline int exitStatusOf(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

class HelperAsRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the helper runs as root only for root";
        ASSERT_TRUE(helper.isReady());
        ASSERT_TRUE(helper.start(HelperProgramHarness::ownExecutable())) << helper.journal();
    }
    void TearDown() override { helper.stop(); }

    HelperProgramHarness helper{true};
};

// A polkit of this test on a private bus, for a root helper to ask.
struct RootTestPolkit {
    FakeHelperPolkit polkit;
    PrivateBus bus{true};
    QDBusConnection connection{QString()};
    bool up = false;
    explicit RootTestPolkit(const QString& name)
    {
        if (!bus.isUp())
            return;
        connection = bus.connect(name);
        up = connection.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &polkit)
            && connection.registerService(QStringLiteral("org.freedesktop.PolicyKit1"));
    }
    std::string address() const { return bus.address().toStdString(); }
};

// Users of the helper's user database beyond the harness's two, each with a home of its own.
inline void addUsers(const HelperProgramHarness& helper, uid_t first, int count)
{
    std::ofstream passwd(helper.base / "passwd", std::ios::app);
    std::ofstream group(helper.base / "group", std::ios::app);
    for (int index = 0; index < count; ++index) {
        const uid_t uid = first + static_cast<uid_t>(index);
        const std::filesystem::path home = helper.base / "home" / ("user" + std::to_string(uid));
        std::filesystem::create_directories(home);
        ::chmod(home.c_str(), 0755);
        [[maybe_unused]] const int changed = ::chown(home.c_str(), uid, uid);
        passwd << "quaymark-user" << uid << ":x:" << uid << ":" << uid << "::" << home.string() << ":/usr/sbin/nologin\n";
        group << "quaymark-user" << uid << ":x:" << uid << ":\n";
    }
}

inline std::string homeOf(const HelperProgramHarness& helper, uid_t uid)
{
    return (helper.base / "home" / ("user" + std::to_string(uid))).string();
}

} // namespace helper_root_test

#include "AppTrashHelperConstants.hpp"
#include "HelperInstallationIdentity.hpp"
#include "HelperPeerAdmission.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

using namespace quaymark;
using namespace quaymark::helper;

namespace {

std::string certificateText(const std::optional<AppTrashHelperCertificate>& certificate)
{
    return certificate ? std::string(certificate->begin(), certificate->end()) : "none";
}

} // namespace

TEST(HelperInstallationIdentity, ThePrefixIsTheFolderAboveBinOrLibexec)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> rows = {
        {"/usr/local/bin/Quaymark", "/usr/local"},
        {"/usr/local/libexec/quaymark/QuaymarkAppTrashHelper", "/usr/local"},
        {"/usr/local/libexec/QuaymarkAppTrashHelper", "/usr/local"},
        {"/opt/quaymark/bin/Quaymark", "/opt/quaymark"},
        {"/bin/Quaymark", "/"},
        {"/home/a/src/build/ci/bin/QuaymarkTests", "/home/a/src/build/ci"},
        {"/usr/local/sbin/Quaymark", std::nullopt},
        {"/usr/local/binaries/Quaymark", std::nullopt},
        {"/tmp/Quaymark", std::nullopt},
        {"/usr/local/bin/", std::nullopt},
        {"Quaymark", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, prefix] : rows) {
        EXPECT_EQ(HelperInstallationIdentity::prefix(path), prefix) << path;
    }
}

TEST(HelperInstallationIdentity, TheCertificateNamesOwnerAndPrefix)
{
    EXPECT_EQ(certificateText(HelperInstallationIdentity::certificate(0, "/usr/local/bin/Quaymark")), "owner=0\nprefix=/usr/local");
    // Program and helper of one installation carry the same certificate.
    EXPECT_EQ(HelperInstallationIdentity::certificate(0, "/usr/local/bin/Quaymark"),
              HelperInstallationIdentity::certificate(0, "/usr/local/libexec/quaymark/QuaymarkAppTrashHelper"));
    EXPECT_NE(HelperInstallationIdentity::certificate(0, "/usr/local/bin/Quaymark"),
              HelperInstallationIdentity::certificate(1000, "/usr/local/libexec/quaymark/QuaymarkAppTrashHelper"));
    EXPECT_NE(HelperInstallationIdentity::certificate(0, "/opt/q/bin/Quaymark"),
              HelperInstallationIdentity::certificate(0, "/usr/local/libexec/quaymark/QuaymarkAppTrashHelper"));
    EXPECT_EQ(certificateText(HelperInstallationIdentity::certificate(0, "/tmp/Quaymark")), "none");
}

TEST(HelperPeerSignature, OnlyTheAdmittedFileIsTheMainProgramAndServedAsRootOnlyWhenRootsAlone)
{
    HelperAdmittedProgram program;
    program.device = 5;
    program.inode = 77;
    struct Row {
        const char* what;
        bool requireRootOwned;
        dev_t device;
        ino_t inode;
        uid_t owner;
        mode_t mode;
        bool isMainProgram;
    };
    const Row rows[] = {
        {"the admitted file, root's", true, 5, 77, 0, S_IFREG | 0755, true},
        {"another inode", true, 5, 78, 0, S_IFREG | 0755, false},
        {"another device", true, 6, 77, 0, S_IFREG | 0755, false},
        {"a user's file served as root", true, 5, 77, 1000, S_IFREG | 0755, false},
        {"group-writable served as root", true, 5, 77, 0, S_IFREG | 0775, false},
        {"world-writable served as root", true, 5, 77, 0, S_IFREG | 0757, false},
        {"a user's file served as that user", false, 5, 77, 1000, S_IFREG | 0755, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        program.requireRootOwned = row.requireRootOwned;
        const HelperPeerSignature signature = peerSignature(program, row.device, row.inode, row.owner, row.mode, "/usr/local/bin/Quaymark");
        EXPECT_EQ(signature.identifier == AppTrashHelperConstants::appBundleIdentifier, row.isMainProgram);
        ASSERT_EQ(signature.certificates.size(), 1u);
        EXPECT_EQ(certificateText(signature.certificates.front()), "owner=" + std::to_string(row.owner) + "\nprefix=/usr/local");
    }
    EXPECT_TRUE(peerSignature(program, 5, 77, 0, S_IFREG | 0755, "/tmp/Quaymark").certificates.empty());
}

TEST(HelperAdmittedProgram, CarriesTheHelpersOwnSideForThePolicy)
{
    const auto program = HelperAdmittedProgram::at("/proc/self/exe", false);
    ASSERT_TRUE(program.has_value()) << program.error();
    EXPECT_EQ(program->helperIdentifier, AppTrashHelperConstants::helperBundleIdentifier);
    ASSERT_EQ(program->helperCertificates.size(), 1u);
    // This test program stands in a "bin" folder of the build, as the helper does.
    EXPECT_NE(certificateText(program->helperCertificates.front()).find("\nprefix=/"), std::string::npos);
}

#include "Diagnostics/DiagnosticLogRedactor.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

struct RedactionCase {
    const char* name;
    const char* input;
    const char* home;
    const char* expected;
};

void PrintTo(const RedactionCase& c, std::ostream* os)
{
    *os << c.name;
}

class DiagnosticLogRedactorTable : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(DiagnosticLogRedactorTable, Redacts)
{
    const RedactionCase& c = GetParam();
    EXPECT_EQ(DiagnosticLogRedactor::redact(QString::fromUtf8(c.input), QString::fromUtf8(c.home)).toStdString(),
              c.expected);
}

const RedactionCase cases[] = {
    {"PlainTextUnchanged", "Application launch started", "/home/ada", "Application launch started"},
    {"HttpsAddress", "open https://example.com/a?b=c done", "", "open <redacted-url> done"},
    {"HttpAddressUpperCase", "HTTP://Example.COM/x", "", "<redacted-url>"},
    {"AddressStopsAtQuote", "url=\"https://a.example/x\" next", "", "url=\"<redacted-url>\" next"},
    {"AddressStopsAtAngle", "<https://a.example/x>", "", "<<redacted-url>>"},
    {"AddressThenEmail", "https://a.example/p ada@example.org", "", "<redacted-url> <redacted-email>"},
    {"EmailInsideAddressGoesWithIt", "https://a.example/?to=ada@example.org", "", "<redacted-url>"},
    {"EmailMixedCase", "from Ada.Lovelace+x@Mail.Example.CO.uk!", "", "from <redacted-email>!"},
    {"EmailNeedsTwoLetterDomain", "user@host.c", "", "user@host.c"},
    {"UsersPath", "reading /Users/ada/Documents/report.pdf now", "", "reading <redacted-path> now"},
    {"FileAddressPath", "file:///Users/ada/Desktop/x.txt", "", "<redacted-path>"},
    {"OtherRoots", "/tmp/a /Volumes/Disk/b /private/var/c /Applications/X.app /Library/d /System/Library/e", "",
     "<redacted-path> <redacted-path> <redacted-path> <redacted-path> <redacted-path> <redacted-path>"},
    {"GluedToLetterIsNoPath", "abc/Users/ada/x", "", "abc/Users/ada/x"},
    {"GluedToDigitIsNoPath", "9/tmp/x", "", "9/tmp/x"},
    {"RootOnlyIsNoPath", "/Users alone", "", "/Users alone"},
    {"UnlistedRootKept", "/usr/lib/tool /srv/data/x /etc/hosts", "", "/usr/lib/tool /srv/data/x /etc/hosts"},
    {"LinuxHomes", "open /home/bob/Documents/a.txt and /root/.bashrc", "", "open <redacted-path> and <redacted-path>"},
    {"LinuxHomeAsFileAddress", "file:///home/bob/Pictures/p.png", "", "<redacted-path>"},
    {"LinuxVolumes", "/media/bob/USB/x /run/media/bob/Disk/y /mnt/backup/z", "",
     "<redacted-path> <redacted-path> <redacted-path>"},
    {"LinuxDataAndPrograms", "/var/lib/app/state.db /opt/Tool/bin/tool", "", "<redacted-path> <redacted-path>"},
    {"LinuxRootGluedIsNoPath", "x/home/bob/a 2/mnt/b", "", "x/home/bob/a 2/mnt/b"},
    {"LinuxRootAloneIsNoPath", "/home and /media alone", "", "/home and /media alone"},
    {"LinuxRootNeedsWholeName", "/homework/a /mntx/b /variable/c /optional/d", "",
     "/homework/a /mntx/b /variable/c /optional/d"},
    {"RunWithoutMediaKept", "/run/user/1000/bus", "", "/run/user/1000/bus"},
    {"HomeOutsideListedRoots", "config in /srv/ada/.config/q", "/srv/ada", "config in <redacted-home>/.config/q"},
    {"HomeUnderLinuxRootIsPath", "config in /home/ada/.config/q", "/home/ada", "config in <redacted-path>"},
    {"HomeGluedStillReplaced", "x/home/ada", "/home/ada", "x<redacted-home>"},
    {"HomeUnderListedRootIsPath", "/Users/ada/Documents/x", "/Users/ada", "<redacted-path>"},
    {"HomeGluedToLetterUnderListedRoot", "a/Users/ada/x", "/Users/ada", "a<redacted-home>/x"},
    {"HomeIsCaseSensitive", "/HOME/ADA/x", "/home/ada", "/HOME/ADA/x"},
    {"EmptyHomeDoesNothing", "/srv/ada/x", "", "/srv/ada/x"},
};

INSTANTIATE_TEST_SUITE_P(Rules, DiagnosticLogRedactorTable, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The detail line under a volume card: the first rule that applies wins.
#include "Services/DockTiles/VolumeDetailText.hpp"
#include "Support/Formatting.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace volume_detail_text_tests {

using Detail = VolumeDetailText::Detail;
using Text = VolumeDetailText::Text;
using Capacity = VolumeDetailText::Capacity;

MountedVolumeInfo mounted()
{
    MountedVolumeInfo volume;
    volume.name = QStringLiteral("Backup");
    volume.mountURL = QUrl::fromLocalFile(QStringLiteral("/media/user/Backup"));
    return volume;
}

struct DetailCase {
    const char* name;
    std::function<void(MountedVolumeInfo&)> shape;
    std::optional<Detail> expected;
};

QString bytes(qint64 n)
{
    return Formatting::byteCount(n);
}

TEST(VolumeDetailTextTest, TheFirstRuleThatAppliesGivesTheLine)
{
    const qint64 gb = 1000LL * 1000 * 1000;
    const std::vector<DetailCase> cases = {
        {"ejected, whatever else it says",
         [gb](MountedVolumeInfo& v) {
             v.mountURL.reset();
             v.isNetwork = true;
             v.totalCapacity = 10 * gb;
         },
         Text{QStringLiteral("Ejected · Click to Mount")}},
        {"network with its host, capacities not shown",
         [gb](MountedVolumeInfo& v) {
             v.isNetwork = true;
             v.serverHost = QStringLiteral("nas.local");
             v.totalCapacity = 10 * gb;
             v.availableCapacity = gb;
         },
         Text{QStringLiteral("nas.local")}},
        {"network without a host", [](MountedVolumeInfo& v) { v.isNetwork = true; }, Text{QStringLiteral("Network Volume")}},
        {"read-only disk image shows its file's size",
         [gb](MountedVolumeInfo& v) {
             v.sourceImageURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a.iso"));
             v.isReadOnly = true;
             v.sourceImageFileSize = 3 * gb;
             v.totalCapacity = 10 * gb;
             v.availableCapacity = gb;
         },
         Text{bytes(3 * gb)}},
        {"read-only disk image without a size: no line even with capacities",
         [gb](MountedVolumeInfo& v) {
             v.sourceImageURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a.iso"));
             v.isReadOnly = true;
             v.totalCapacity = 10 * gb;
             v.availableCapacity = gb;
         },
         std::nullopt},
        {"a writable disk image shows its capacities",
         [gb](MountedVolumeInfo& v) {
             v.sourceImageURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a.img"));
             v.sourceImageFileSize = 3 * gb;
             v.totalCapacity = 10 * gb;
             v.availableCapacity = 5 * gb;
         },
         Capacity{bytes(5 * gb) + QStringLiteral(" free"), QStringLiteral("of ") + bytes(10 * gb), false}},
        {"no total", [](MountedVolumeInfo&) {}, std::nullopt},
        {"a total of 0", [](MountedVolumeInfo& v) { v.totalCapacity = 0; }, std::nullopt},
        {"no free figure: the total alone", [gb](MountedVolumeInfo& v) { v.totalCapacity = 2 * gb; },
         Text{bytes(2 * gb) + QStringLiteral(" total")}},
        {"a negative free figure: the total alone",
         [gb](MountedVolumeInfo& v) {
             v.totalCapacity = 2 * gb;
             v.availableCapacity = -1;
         },
         Text{bytes(2 * gb) + QStringLiteral(" total")}},
        {"exactly a tenth free is not low",
         [](MountedVolumeInfo& v) {
             v.totalCapacity = 1000;
             v.availableCapacity = 100;
         },
         Capacity{bytes(100) + QStringLiteral(" free"), QStringLiteral("of ") + bytes(1000), false}},
        {"one byte less is low",
         [](MountedVolumeInfo& v) {
             v.totalCapacity = 1000;
             v.availableCapacity = 99;
         },
         Capacity{bytes(99) + QStringLiteral(" free"), QStringLiteral("of ") + bytes(1000), true}},
        {"a total that is no multiple of ten: 100 of 1001 is low",
         [](MountedVolumeInfo& v) {
             v.totalCapacity = 1001;
             v.availableCapacity = 100;
         },
         Capacity{bytes(100) + QStringLiteral(" free"), QStringLiteral("of ") + bytes(1001), true}},
        {"the largest figures do not overflow",
         [](MountedVolumeInfo& v) {
             v.totalCapacity = std::numeric_limits<qint64>::max();
             v.availableCapacity = std::numeric_limits<qint64>::max();
         },
         Capacity{bytes(std::numeric_limits<qint64>::max()) + QStringLiteral(" free"),
                  QStringLiteral("of ") + bytes(std::numeric_limits<qint64>::max()), false}},
    };
    for (const DetailCase& c : cases) {
        MountedVolumeInfo volume = mounted();
        c.shape(volume);
        EXPECT_EQ(VolumeDetailText::detail(volume), c.expected) << c.name;
    }
}

TEST(VolumeDetailTextTest, ByteCountsDropAZeroDecimal)
{
    EXPECT_EQ(Formatting::byteCount(12000), QStringLiteral("12 kB"));
    EXPECT_EQ(Formatting::byteCount(3500), QStringLiteral("3.5 kB"));
}

} // namespace volume_detail_text_tests
} // namespace quaymark

#include "Files/InotifyEventBuffer.hpp"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <string>
#include <vector>

using namespace quaymark::platform;

namespace {

// One record as the kernel lays it out: header, then the name padded with zeros to `nameSpace`.
QByteArray inotifyBufferRecord(int watch, std::uint32_t mask, std::uint32_t cookie, const QByteArray& name,
                               std::uint32_t nameSpace)
{
    QByteArray bytes(16, '\0');
    std::memcpy(bytes.data(), &watch, 4);
    std::memcpy(bytes.data() + 4, &mask, 4);
    std::memcpy(bytes.data() + 8, &cookie, 4);
    std::memcpy(bytes.data() + 12, &nameSpace, 4);
    QByteArray padded = name.left(nameSpace);
    padded.append(QByteArray(qsizetype(nameSpace) - padded.size(), '\0'));
    return bytes + padded;
}

struct InotifyBufferCase {
    const char* name;
    QByteArray bytes;
    std::vector<std::pair<int, std::string>> records; // watch, name
    bool isTruncated;
};

class InotifyEventBufferCases : public ::testing::TestWithParam<InotifyBufferCase> {};

} // namespace

TEST_P(InotifyEventBufferCases, SplitsRecordsAndStopsWhereALengthRunsPastTheEnd)
{
    const InotifyBufferCase& c = GetParam();
    // Parsed from an odd offset too: the reader must not rely on the buffer's alignment.
    QByteArray shifted = QByteArray(1, 'x') + c.bytes;
    for (const QByteArrayView bytes : {QByteArrayView(c.bytes), QByteArrayView(shifted).sliced(1)}) {
        const InotifyRecords parsed = parseInotifyRecords(bytes);
        std::vector<std::pair<int, std::string>> seen;
        for (const InotifyRecord& record : parsed.records)
            seen.emplace_back(record.watch, record.name.toByteArray().toStdString());
        EXPECT_EQ(seen, c.records);
        EXPECT_EQ(parsed.isTruncated, c.isTruncated);
    }
}

INSTANTIATE_TEST_SUITE_P(
    InotifyEventBuffer, InotifyEventBufferCases,
    ::testing::Values(
        InotifyBufferCase{"Empty", {}, {}, false},
        InotifyBufferCase{"NamesWithoutTheirPadding",
                          inotifyBufferRecord(1, 0x100, 0, "notes.json", 16) + inotifyBufferRecord(2, 0x2, 0, {}, 0),
                          {{1, "notes.json"}, {2, ""}}, false},
        InotifyBufferCase{"AnOverflowHasNoWatch", inotifyBufferRecord(-1, 0x4000, 0, {}, 0), {{-1, ""}}, false},
        InotifyBufferCase{"ANameFillingItsSpaceHasNoTerminator", inotifyBufferRecord(3, 0x100, 0, "abcd", 4), {{3, "abcd"}},
                          false},
        InotifyBufferCase{"AShortHeaderAfterARecord", inotifyBufferRecord(1, 0x200, 0, "x", 16) + QByteArray(15, '\1'),
                          {{1, "x"}}, true},
        InotifyBufferCase{"ANameRunningPastTheEnd", inotifyBufferRecord(1, 0x100, 0, "cut", 16).chopped(1), {}, true},
        InotifyBufferCase{"ALengthNearTheLargestNumber", inotifyBufferRecord(1, 0x100, 0, {}, 0).left(12) + QByteArray(4, '\xff') + "abc",
                          {}, true}),
    [](const ::testing::TestParamInfo<InotifyBufferCase>& info) { return std::string(info.param.name); });

#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Simulated/Workspace/SimulatedMouseEvents.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <functional>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

// One recorder of the simulated desktop: how to record the i-th entry and how to read back the
// index of each entry kept.
struct RecorderCase {
    const char* name;
    std::function<void(SimulatedDesktop&, int)> record;
    std::function<QList<int>(SimulatedDesktop&)> kept;
};

QList<RecorderCase> recorderCases()
{
    return {
        {"script requests",
         [](SimulatedDesktop& desktop, int i) {
             ScriptRequest request;
             request.targetBundleIdentifier = QStringLiteral("com.example.Nothing");
             request.operation = QStringLiteral("record.test");
             request.parameters = {{QStringLiteral("i"), i}};
             (void)QCoro::waitFor(desktop.scriptRunner().run(std::move(request)));
         },
         [](SimulatedDesktop& desktop) {
             QList<int> out;
             for (const auto& request : desktop.scriptRunner().requests())
                 out.append(request.parameters.value(QStringLiteral("i")).toInt());
             return out;
         }},
        {"key events",
         [](SimulatedDesktop& desktop, int i) {
             desktop.keyEvents().post(KeyEvent{0, false, 0, QString::number(i)}, 999999);
         },
         [](SimulatedDesktop& desktop) {
             QList<int> out;
             for (const auto& posted : desktop.keyEvents().posted())
                 out.append(posted.event.unicodeText.toInt());
             return out;
         }},
        {"mouse events",
         [](SimulatedDesktop& desktop, int i) {
             desktop.mouseEvents().post(MouseEvent{MouseEventType::Moved, QPointF(i, 1)});
         },
         [](SimulatedDesktop& desktop) {
             QList<int> out;
             for (const auto& event : desktop.mouseEvents().posted())
                 out.append(static_cast<int>(event.location.x()));
             return out;
         }},
        {"pointer warps", [](SimulatedDesktop& desktop, int i) { desktop.mouseEvents().warpPointer(QPointF(i, 1)); },
         [](SimulatedDesktop& desktop) {
             QList<int> out;
             for (const auto& warp : desktop.mouseEvents().warps())
                 out.append(static_cast<int>(warp.x()));
             return out;
         }},
    };
}

} // namespace

TEST(SimulatedRecords, KeepTheNewestEntriesAtTheirBoundAndOnePast)
{
    for (const auto& recorder : recorderCases()) {
        for (const qsizetype count : {simulatedRecordLimit, simulatedRecordLimit + 1, 3 * simulatedRecordLimit}) {
            SCOPED_TRACE(::testing::Message() << recorder.name << ", " << count << " recorded");
            auto desktop = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/minimal.json"));
            ASSERT_TRUE(desktop.has_value());
            for (int i = 0; i < count; ++i)
                recorder.record(**desktop, i);
            const auto kept = recorder.kept(**desktop);
            ASSERT_EQ(kept.size(), simulatedRecordLimit);
            for (qsizetype k = 0; k < kept.size(); ++k)
                EXPECT_EQ(kept[k], count - simulatedRecordLimit + k) << "entry " << k;
        }
    }
}

// Script requests carry their script's text: the record keeps the newest within a byte bound as
// well as the count, the newest always whole.
TEST(SimulatedRecords, ScriptRequestsKeepAtMostTheirBytesAndTheNewestWhole)
{
    struct Case {
        const char* name;
        qsizetype sourceCharacters;
        int count;
        qsizetype expectedKept; // the newest this many
    };
    const qsizetype perRequest = [] {
        ScriptRequest request;
        request.targetBundleIdentifier = QStringLiteral("com.example.Nothing");
        request.operation = QStringLiteral("record.test");
        request.parameters = {{QStringLiteral("i"), 100}};
        return SimulatedScriptRunner::recordedBytes(request);
    }();
    const auto keptOf = [&](qsizetype characters) {
        return simulatedRecordBytes / (perRequest + characters * qsizetype(sizeof(QChar)));
    };
    const Case cases[] = {
        {"short scripts: the count binds", 16, int(3 * simulatedRecordLimit), simulatedRecordLimit},
        {"page-reading scripts: the bytes bind", 4096, int(3 * simulatedRecordLimit), keptOf(4096)},
        // 64 of them weigh the bound exactly: all 64 stay.
        {"scripts that fill the bound exactly", (simulatedRecordBytes / 64 - perRequest) / 2, int(3 * simulatedRecordLimit), 64},
        {"one script larger than the bound stays alone", simulatedRecordBytes, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto desktop = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/minimal.json"));
        ASSERT_TRUE(desktop.has_value());
        SimulatedScriptRunner& runner = (*desktop)->scriptRunner();
        for (int i = 0; i < c.count; ++i) {
            ScriptRequest request;
            request.targetBundleIdentifier = QStringLiteral("com.example.Nothing");
            request.operation = QStringLiteral("record.test");
            request.parameters = {{QStringLiteral("i"), 100 + i}};
            request.source = QString(c.sourceCharacters, QLatin1Char('x'));
            (void)QCoro::waitFor(runner.run(std::move(request)));
        }
        const QList<ScriptRequest>& kept = runner.requests();
        ASSERT_EQ(kept.size(), std::min(c.expectedKept, qsizetype(c.count)));
        for (qsizetype k = 0; k < kept.size(); ++k) {
            EXPECT_EQ(kept[k].parameters.value(QStringLiteral("i")).toInt(), 100 + c.count - kept.size() + k) << "entry " << k;
            EXPECT_EQ(kept[k].source.size(), c.sourceCharacters) << "entry " << k << " is kept whole";
        }
        qsizetype bytes = 0;
        for (const ScriptRequest& request : kept)
            bytes += SimulatedScriptRunner::recordedBytes(request);
        EXPECT_EQ(runner.requestBytes(), bytes);
        if (kept.size() > 1) {
            EXPECT_LE(bytes, simulatedRecordBytes);
        }
        runner.clearRequests();
        EXPECT_TRUE(runner.requests().isEmpty());
        EXPECT_EQ(runner.requestBytes(), 0);
    }
}

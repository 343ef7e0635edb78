// The program's floors include only down, and no two rooms of a floor include each other through
// any chain of includes: read from the include lines of the sources below Sources/Quaymark.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace source_layout_test {

// From the ground up.
const QStringList floors = {"Localization", "Models",  "Storage", "Diagnostics", "Persistence",
                            "Support",      "Services", "Stores",  "Views",       "App"};

// One include line, both ends as paths below Sources/Quaymark.
struct Include {
    QString from;
    QString to;
};

QString floorOf(const QString& path)
{
    return path.section(QLatin1Char('/'), 0, 0);
}

// A room is the first folder below a floor; a source at a floor's top is a place of its own, with
// its header ("Views/Name.*").
QString placeOf(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() > 2)
        return parts[0] + QLatin1Char('/') + parts[1];
    return path.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".*");
}

bool isRoom(const QString& place)
{
    return !place.contains(QLatin1Char('.'));
}

// Every include of the program's own files (relative to the including file, else to the root).
QList<Include> programIncludes(const QString& root)
{
    static const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                                QRegularExpression::MultilineOption);
    const QDir base(root);
    QList<Include> includes;
    QDirIterator files(root, {"*.cpp", "*.hpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString from = base.relativeFilePath(path);
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = includeLine.globalMatch(text); match.hasNext();) {
            const QString written = match.next().captured(1);
            const QString beside = QFileInfo(path).dir().filePath(written);
            if (QFileInfo(beside).isFile())
                includes.append({from, QDir::cleanPath(base.relativeFilePath(beside))});
            else if (QFileInfo(base.filePath(written)).isFile())
                includes.append({from, QDir::cleanPath(written)});
        }
    }
    return includes;
}

// Each include from one floor to a floor above it, as "from -> to".
QStringList includesUp(const QList<Include>& includes)
{
    QStringList up;
    for (const Include& include : includes) {
        const qsizetype from = floors.indexOf(floorOf(include.from));
        const qsizetype to = floors.indexOf(floorOf(include.to));
        if (from >= 0 && to > from)
            up << include.from + QStringLiteral(" -> ") + include.to;
    }
    return up;
}

// Each pair of rooms of one floor that reach each other, through rooms and top files of that
// floor: "A <-> B: the includes of one round".
QStringList roomCycles(const QList<Include>& includes)
{
    // place -> place reached -> the include that goes there
    QHash<QString, QHash<QString, Include>> edges;
    QSet<QString> rooms;
    for (const Include& include : includes) {
        const QString from = placeOf(include.from);
        const QString to = placeOf(include.to);
        if (from == to || floorOf(include.from) != floorOf(include.to))
            continue;
        if (!edges[from].contains(to))
            edges[from].insert(to, include);
        for (const QString& place : {from, to}) {
            if (isRoom(place))
                rooms.insert(place);
        }
    }
    // The includes of a shortest way from `start` to `goal`; empty: no way.
    const auto way = [&edges](const QString& start, const QString& goal) {
        QHash<QString, Include> cameBy;
        QList<QString> queue{start};
        QSet<QString> seen{start};
        for (qsizetype next = 0; next < queue.size(); ++next) {
            const QHash<QString, Include> out = edges.value(queue[next]);
            for (auto it = out.cbegin(); it != out.cend(); ++it) {
                if (seen.contains(it.key()))
                    continue;
                seen.insert(it.key());
                cameBy.insert(it.key(), it.value());
                if (it.key() == goal) {
                    QStringList steps;
                    for (QString at = goal; at != start; at = placeOf(cameBy.value(at).from))
                        steps.prepend(cameBy.value(at).from + QStringLiteral(" -> ") + cameBy.value(at).to);
                    return steps;
                }
                queue.append(it.key());
            }
        }
        return QStringList();
    };
    QStringList sorted(rooms.cbegin(), rooms.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList cycles;
    for (qsizetype a = 0; a < sorted.size(); ++a) {
        for (qsizetype b = a + 1; b < sorted.size(); ++b) {
            if (floorOf(sorted[a]) != floorOf(sorted[b]))
                continue;
            const QStringList there = way(sorted[a], sorted[b]);
            const QStringList back = there.isEmpty() ? QStringList() : way(sorted[b], sorted[a]);
            if (!back.isEmpty())
                cycles << sorted[a] + QStringLiteral(" <-> ") + sorted[b] + QStringLiteral(": ") + (there + back).join(QStringLiteral(", "));
        }
    }
    return cycles;
}

TEST(SourceLayout, RoomCyclesAreFoundThroughAnyChainOfTheirFloor)
{
    const struct {
        const char* name;
        QList<Include> includes;
        QStringList cycles; // the pairs found, without their includes
    } cases[] = {
        {"rooms including down", {{"Views/A/a.cpp", "Views/B/b.hpp"}, {"Views/B/b.cpp", "Views/C/c.hpp"}}, {}},
        {"two rooms each other", {{"Views/A/a.cpp", "Views/B/b.hpp"}, {"Views/B/x/b.cpp", "Views/A/a.hpp"}}, {"Views/A <-> Views/B"}},
        {"through a third room",
         {{"Views/A/a.cpp", "Views/B/b.hpp"}, {"Views/B/b.cpp", "Views/C/c.hpp"}, {"Views/C/c.cpp", "Views/A/a.hpp"}},
         {"Views/A <-> Views/B", "Views/A <-> Views/C", "Views/B <-> Views/C"}},
        {"through a file at the floor's top",
         {{"Views/A/a.cpp", "Views/Shared.hpp"}, {"Views/Shared.cpp", "Views/B/b.hpp"}, {"Views/B/b.cpp", "Views/A/a.hpp"}},
         {"Views/A <-> Views/B"}},
        {"a room and the top file it includes", {{"App/A/a.cpp", "App/Top.hpp"}, {"App/Top.cpp", "App/A/a.hpp"}}, {}},
        {"a way through another floor is no chain",
         {{"Services/A/a.cpp", "Services/B/b.hpp"}, {"Services/B/b.cpp", "Models/M/m.hpp"}, {"Views/A/a.cpp", "Services/A/a.hpp"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList pairs;
        for (const QString& cycle : roomCycles(c.includes))
            pairs << cycle.section(QStringLiteral(": "), 0, 0);
        EXPECT_EQ(pairs, c.cycles);
    }
    EXPECT_EQ(includesUp({{"Models/A/a.cpp", "Localization/L.hpp"}, {"Services/S.cpp", "Views/V/v.hpp"}}),
              QStringList{"Services/S.cpp -> Views/V/v.hpp"});
}

TEST(SourceLayout, TheProgramsFloorsIncludeOnlyDownAndNoTwoRoomsOfAFloorIncludeEachOther)
{
    const QString root = QStringLiteral(QUAYMARK_SOURCE_DIR "/Quaymark");
    for (const QString& floor : floors)
        ASSERT_TRUE(QFileInfo(QDir(root).filePath(floor)).isDir()) << floor.toStdString();
    const QList<Include> includes = programIncludes(root);
    ASSERT_GT(includes.size(), 1000);
    EXPECT_EQ(includesUp(includes), QStringList()) << "includes that run up";
    const QStringList cycles = roomCycles(includes);
    EXPECT_TRUE(cycles.isEmpty()) << cycles.join(QLatin1Char('\n')).toStdString();
}

} // namespace source_layout_test

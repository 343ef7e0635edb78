#pragma once

#include "Simulated/SimulatedDesktopState.hpp"

#include <QByteArray>
#include <QString>

#include <expected>

namespace quaymark::platform {

// Why a desktop fixture was rejected: the file, the JSON path of the offending value
// ("applications[3].windows[1].owner"; empty for the document as a whole) and the problem.
struct FixtureError {
    QString file;
    QString path;
    QString problem;

    // "file: path: problem", one line.
    QString message() const;
};

// Reads a desktop description. Every value is checked (types, known field names and values,
// references between records); the first fault rejects the whole file.
class DesktopFixture {
public:
    static std::expected<SimulatedDesktopState, FixtureError> loadFile(const QString& path);
    // fileName names the source in errors; relative icon files resolve against baseDirectory.
    static std::expected<SimulatedDesktopState, FixtureError> parse(const QByteArray& json, const QString& fileName,
                                                                    const QString& baseDirectory);
};

} // namespace quaymark::platform

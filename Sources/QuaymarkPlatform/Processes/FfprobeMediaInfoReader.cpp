#include "Foundation/JsonInputBounds.hpp"
#include "Foundation/ProcessRunner.hpp"
#include "Platform/Media/MediaInfoReader.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace quaymark::platform {

namespace {

// ffprobe writes most numbers as texts ("12.5", "128000") and rates as fractions ("30000/1001").
double number(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double parsed = value.toString().toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0;
}

double rate(const QJsonValue& value)
{
    const QString text = value.toString();
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return number(value);
    bool numeratorOK = false;
    bool denominatorOK = false;
    const double numerator = text.left(slash).toDouble(&numeratorOK);
    const double denominator = text.mid(slash + 1).toDouble(&denominatorOK);
    if (!numeratorOK || !denominatorOK || denominator == 0)
        return 0;
    return numerator / denominator;
}

} // namespace

FfprobeMediaInfoReader::FfprobeMediaInfoReader(QString program) : m_program(std::move(program)) {}

std::shared_ptr<const MediaInfoReader> FfprobeMediaInfoReader::ifInstalled()
{
    const QString program = ProcessRunner::resolveProgram(QStringLiteral("ffprobe"));
    if (program.isEmpty())
        return nullptr;
    return std::make_shared<FfprobeMediaInfoReader>(program);
}

std::expected<MediaInfo, QString> FfprobeMediaInfoReader::read(const QString& path) const
{
    ProcessRequest request;
    request.program = m_program;
    // "file:" keeps a name that starts with "-" or holds a protocol prefix a plain local path.
    request.arguments = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                         QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
                         QStringLiteral("file:") + path};
    request.timeout = timeout;
    const ProcessResult result = ProcessRunner::runBlocking(request);
    if (!result)
        return std::unexpected(result.error().message);
    if (result->exitCode != 0)
        return std::unexpected(QString::fromUtf8(result->standardError).trimmed());
    return parse(result->standardOutput);
}

std::expected<MediaInfo, QString> FfprobeMediaInfoReader::parse(const QByteArray& json)
{
    if (!JsonInputBounds{maximumReportBytes, maximumReportDepth}.admit(json))
        return std::unexpected(QStringLiteral("media report too large or too deep"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(QStringLiteral("unreadable media report"));
    const QJsonObject root = document.object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
    if (format.isEmpty() && streams.isEmpty())
        return std::unexpected(QStringLiteral("no media in the file"));

    MediaInfo info;
    bool ok = false;
    const double duration = format.value(QStringLiteral("duration")).toString().toDouble(&ok);
    if (ok)
        info.durationSeconds = duration;
    for (const QJsonValue& value : streams) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        const bool isCoverArt =
            stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() != 0;
        if (type == QLatin1String("video") && !isCoverArt && !info.firstVideoTrack) {
            MediaVideoTrack track;
            track.naturalWidth = number(stream.value(QStringLiteral("width")));
            track.naturalHeight = number(stream.value(QStringLiteral("height")));
            track.nominalFrameRate = rate(stream.value(QStringLiteral("avg_frame_rate")));
            if (track.nominalFrameRate <= 0)
                track.nominalFrameRate = rate(stream.value(QStringLiteral("r_frame_rate")));
            track.estimatedDataRate = number(stream.value(QStringLiteral("bit_rate")));
            info.firstVideoTrack = track;
        } else if (type == QLatin1String("audio") && !info.firstAudioTrack) {
            MediaAudioTrack track;
            track.estimatedDataRate = number(stream.value(QStringLiteral("bit_rate")));
            // A file of one stream: the container's rate is that stream's.
            if (track.estimatedDataRate <= 0 && streams.size() == 1)
                track.estimatedDataRate = number(format.value(QStringLiteral("bit_rate")));
            info.firstAudioTrack = track;
        }
    }
    return info;
}

} // namespace quaymark::platform

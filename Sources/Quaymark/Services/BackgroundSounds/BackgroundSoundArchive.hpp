#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quaymark {

// The selected sound as the sound settings keep it: its name, its asset folder and its group.
struct BackgroundSoundRecord {
    QString name;
    QString assetDataPath;
    quint32 soundGroup = 0;

    bool operator==(const BackgroundSoundRecord&) const = default;
};

// The stored form of a BackgroundSoundRecord, a small blob of our own:
//   bytes 0-3   "QMBS"
//   byte  4     version, 1
//   bytes 5-8   sound group, unsigned 32-bit big-endian
//   then        name: length (unsigned 16-bit big-endian) and that many UTF-8 bytes
//   then        asset folder: length (unsigned 16-bit big-endian) and that many UTF-8 bytes
// and nothing after. The name is 1 to maximumNameBytes bytes, the folder an absolute path of at
// most maximumPathBytes bytes; neither holds a NUL or invalid UTF-8. Anything else does not decode.
namespace BackgroundSoundArchive {

inline constexpr int maximumNameBytes = 256;
inline constexpr int maximumPathBytes = 4096;

// None when the record cannot be stored in this form.
std::optional<QByteArray> encode(const BackgroundSoundRecord& record);
std::optional<BackgroundSoundRecord> decode(const QByteArray& data);

} // namespace BackgroundSoundArchive

} // namespace quaymark

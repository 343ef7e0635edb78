#pragma once

#include "Persistence/QuaymarkConfigurationCodec.hpp"

#include <QJsonObject>
#include <QStringList>

#include <expected>
#include <memory>

namespace quaymark {

// What a stored file gave when it was read leniently.
struct QuaymarkConfigurationRecovery {
    QuaymarkConfigurationDocument document;
    // The file's object as it decoded: missing keys filled, each bad value replaced by its default
    // or left out, and every key this build does not know kept as it was.
    QJsonObject stored;
    // The settings that fell back, as paths below "configuration" ("appearance.panelFontSize",
    // "keptApps[2]"); empty when the file decoded as it was.
    QStringList resetKeys;
};

// Where a document in memory came from, so that writing it keeps what this build does not know.
// Copies share the document read and its encoding, which is made once, when a write of a changed
// document first needs it (the document read is let go then): a write of the document as it was
// read needs none. Safe from any thread.
struct QuaymarkConfigurationOrigin {
    QJsonObject stored; // the object read (empty: none, the document is written as it is)

    // The encoding of the document read from `stored` (empty when there is none).
    QJsonObject baseline() const;
    // The document is the one read from `stored`, as told until the encoding is made (false after).
    bool isRead(const QuaymarkConfigurationDocument& document) const;

    static QuaymarkConfigurationOrigin of(const QuaymarkConfigurationRecovery& recovery);

private:
    struct Read;
    std::shared_ptr<Read> m_read;
};

// Reading a configuration file so that one bad value costs only itself, and writing one back so
// that keys and values of newer builds survive. Stateless and safe from any thread.
class QuaymarkConfigurationRecovering {
public:
    // More bad values than this give up on the file as a whole.
    static constexpr int maximumRepairs = 32;

    // The file as the codec reads it, except that a value that does not decode, breaks a rule or
    // is a panel size outside its range falls back alone: a field to its default, a map entry,
    // list element or optional field is left out. A newer version's file gives the keys this build knows (its version is kept, for
    // writing back). Fails (as the codec does) only when the file as a whole is no configuration:
    // too large, not a JSON object, another format, an older version, or too many bad values.
    static std::expected<QuaymarkConfigurationRecovery, QuaymarkConfigurationError> decode(const QByteArray& bytes);

    // The document's file text, with what `origin` holds that this build does not know: a value the
    // document left as it was read is written as it was read, unknown keys included; a changed
    // value is written anew; a list keeps the stored form of each element it kept unchanged.
    // Falls back to the plain encoding when the merged text would not decode.
    static JsonResult<QByteArray> encode(const QuaymarkConfigurationDocument& document, const QuaymarkConfigurationOrigin& origin);

    // The merge of one value: `current` is what this build writes, `baseline` what it made of
    // `stored` when reading (either may be undefined).
    static QJsonValue overlay(const QJsonValue& current, const QJsonValue& baseline, const QJsonValue& stored);
};

} // namespace quaymark

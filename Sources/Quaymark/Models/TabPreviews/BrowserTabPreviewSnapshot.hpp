#pragma once

#include "Json/RawEnum.hpp"
#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"

#include <QDateTime>
#include <QList>

#include <optional>

namespace quaymark {

// How much of the tab world a snapshot's list covers.
enum class BrowserTabPreviewSnapshotCompleteness {
    complete, // every previewable tab: it replaces what the recorder knew
    partial,  // a part: merged into what the recorder knew
    failed,   // the tabs could not be read: the list is ignored
};

template <>
struct RawEnumTraits<BrowserTabPreviewSnapshotCompleteness> {
    static constexpr std::string_view typeName = "BrowserTabPreviewSnapshotCompleteness";
    static constexpr std::array cases{
        std::pair{BrowserTabPreviewSnapshotCompleteness::complete, std::string_view("complete")},
        std::pair{BrowserTabPreviewSnapshotCompleteness::partial, std::string_view("partial")},
        std::pair{BrowserTabPreviewSnapshotCompleteness::failed, std::string_view("failed")}};
};

// What produced a snapshot.
enum class BrowserTabPreviewSnapshotSource { panel, background, interaction, lifecycle };

template <>
struct RawEnumTraits<BrowserTabPreviewSnapshotSource> {
    static constexpr std::string_view typeName = "BrowserTabPreviewSnapshotSource";
    static constexpr std::array cases{
        std::pair{BrowserTabPreviewSnapshotSource::panel, std::string_view("panel")},
        std::pair{BrowserTabPreviewSnapshotSource::background, std::string_view("background")},
        std::pair{BrowserTabPreviewSnapshotSource::interaction, std::string_view("interaction")},
        std::pair{BrowserTabPreviewSnapshotSource::lifecycle, std::string_view("lifecycle")}};
};

// One batch of tab targets handed to the preview recorder.
struct BrowserTabPreviewSnapshot {
    QList<BrowserTabPreviewTarget> targets; // inventory order
    BrowserTabPreviewSnapshotCompleteness completeness = BrowserTabPreviewSnapshotCompleteness::partial;
    std::optional<qint32> browserProcess; // the one browser observed; none: all of them
    QDateTime observedAt;
    BrowserTabPreviewSnapshotSource source = BrowserTabPreviewSnapshotSource::background;

    bool operator==(const BrowserTabPreviewSnapshot&) const = default;
};

} // namespace quaymark

#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Platform.hpp"
#include "Stores/AppStateSeams.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

namespace quaymark {

// The conversations of the simulated desktop's AI assistants, read from a JSON file beside the
// demo desktop, so that a new user sees the assistants' projects and threads under their tiles.
// The file maps each assistant's bundle identifier to its projects in display order; a thread's
// "minutesAgo" dates it before the moment the program started. Nothing watches the file: every
// list follows the interval of data that is not watched.
class DemoConversations final : public ConversationsSeam {
public:
    DemoConversations(QString filePath, const Clock& clock);

    // The demo conversations for a platform whose workspace is the simulated desktop's; none for
    // another platform or when the file is missing.
    static std::shared_ptr<DemoConversations> forPlatform(const platform::Platform& platform, const Clock& clock);
    static QString defaultFilePath();

    // The assistant's projects in the file's text; an entry that is not an object or has no id
    // is left out. Empty for text that is not a JSON object.
    static QList<DivedSidebarProjectInfo> parse(const QByteArray& json, Assistant assistant, const QDateTime& anchor);

    void read(Assistant assistant, const ReadInputs& inputs, Done done) override;
    bool hasChanged(const QString&) const override { return false; }
    void clearChanged(const QString&) override {}
    bool isWatched(const QString&) const override { return false; }
    void watch(const QSet<QString>&) override {}

private:
    QString m_filePath;
    QDateTime m_anchor;
};

} // namespace quaymark

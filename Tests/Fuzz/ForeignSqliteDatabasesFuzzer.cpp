// libFuzzer target of the readers of other applications' SQLite databases: a browser's favicon
// database and an assistant's thread history. The input is the database file; a corrupt one must
// fail cleanly.

#include "Services/Browsers/Chromium/ChromeFaviconReader.hpp"
#include "Services/Conversations/ConversationLastMessage.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

bool writeFile(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir home;
    if (!home.isValid() || !QDir(home.path()).mkpath(QStringLiteral(".dived")))
        return 0;
    // What the readers log goes to the run's own folder, never the user's log.
    static const bool logsHere = qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath(QStringLiteral("state"))));
    (void)logsHere;
    const QString favicons = home.filePath(QStringLiteral("Favicons"));
    if (writeFile(favicons, data, size))
        (void)quaymark::ChromeFaviconReader::query(
            favicons, {QStringLiteral("https://example.com/"), QStringLiteral("https://example.com/docs/page?x=1")});
    if (writeFile(home.filePath(QStringLiteral(".dived/thread_history_1.sqlite")), data, size))
        (void)quaymark::ConversationLastMessage::divedHistoryLastAgentMessage(home.path(), QStringLiteral("thread-1"));
    return 0;
}

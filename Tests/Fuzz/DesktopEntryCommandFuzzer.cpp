// libFuzzer target of the desktop-entry reading that opens files with an application: the entry is
// parsed and its Exec line expanded for one file, as the inspector's Open With does, and its
// program read as the catalogue reads it.

#include "X11/X11DesktopEntries.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace entries = quaymark::platform::x11_desktop_entries;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto entry = entries::parse(QStringLiteral("fuzz.desktop"), QStringLiteral("/fuzz/fuzz.desktop"), input,
                                      {QStringLiteral("zh_CN"), QStringLiteral("zh")});
    if (!entry)
        return 0;
    // The program read in place is the program of the split command line.
    const QStringList program = entries::execCommand(entry->exec);
    if (entries::execProgram(entry->exec) != (program.isEmpty() ? QString() : program.first().section(u'/', -1)))
        __builtin_trap();
    const QString file = QStringLiteral("/tmp/a file; rm -rf ~.md");
    const auto command = entries::expandExec(*entry, {file});
    // A file given to an unquoted %f stands as one argument of its own (codes in quotes stay as
    // they are, so only commands without quotes are held to it).
    const auto split = entries::splitExec(entry->exec);
    if (command && split && !entry->exec.contains(u'"') && split->contains(QStringLiteral("%f")) && !command->contains(file))
        __builtin_trap();
    return 0;
}

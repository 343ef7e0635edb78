#include "Services/AppUninstall/Scan/DpkgFileLists.hpp"

#include "Foundation/NativePath.hpp"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace quaymark {

QByteArray DpkgFileLists::searchPattern(const QByteArray& path)
{
    QByteArray pattern;
    pattern.reserve(path.size() + 8);
    for (const char c : path) {
        if (static_cast<unsigned char>(c) > 0x7f) {
            pattern += '?';
            continue;
        }
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

std::optional<QString> DpkgFileLists::packageOfSearchAnswer(const QByteArray& answer, const QByteArray& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray suffix = QByteArrayLiteral(": ") + path;
    for (const QByteArray& line : answer.split('\n')) {
        if (line.startsWith("diversion by ") || !line.endsWith(suffix))
            continue;
        // "pkg1[:arch], pkg2: /path"
        const QByteArray packages = line.left(line.size() - suffix.size());
        QByteArray first = packages.split(',').first().trimmed();
        const qsizetype colon = first.indexOf(':');
        if (colon >= 0)
            first.truncate(colon);
        if (first.isEmpty() || first.contains('/') || first.contains(' '))
            continue;
        return QString::fromLatin1(first);
    }
    return std::nullopt;
}

std::optional<QString> DpkgFileLists::owningPackage(const QString& systemRoot, const QString& path)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dpkg-query"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    const QByteArray wanted = NativePath::toNative(path);
    if (program.isEmpty() || wanted.isEmpty())
        return std::nullopt;
    QStringList arguments;
    if (!systemRoot.isEmpty() && systemRoot != QStringLiteral("/"))
        arguments << QStringLiteral("--root=") + systemRoot;
    arguments << QStringLiteral("--search") << QStringLiteral("--") << QString::fromLatin1(searchPattern(wanted));
    QProcess query;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    query.setProcessEnvironment(environment);
    query.setProcessChannelMode(QProcess::SeparateChannels);
    query.setStandardErrorFile(QProcess::nullDevice());
    query.start(program, arguments, QIODevice::ReadOnly);
    // One path's answer is a line or two; one that does not fit the pipe is not waited for.
    if (!query.waitForFinished(answerTimeoutMilliseconds)) {
        query.kill();
        query.waitForFinished(1000);
        return std::nullopt;
    }
    const QByteArray answer = query.read(maximumAnswerBytes);
    // Status 1: no package owns it.
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return std::nullopt;
    return packageOfSearchAnswer(answer, wanted);
}

} // namespace quaymark

#pragma once

#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Services/Finder/Operations/FinderDrawerFileTemplateCatalog.hpp"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <optional>

namespace quaymark {

struct FinderDrawerFileCreationError {
    enum class Kind {
        missingTemplate,     // "finder.template.missing"
        invalidTemplateData, // "finder.template.invalid"
        fileSystem,          // the system's own error, passed on as it came
    };
    Kind kind = Kind::fileSystem;
    QString resourceName;         // the two template failures
    FileOperationError fileError; // `fileSystem`

    // The localised sentence with the resource name, or the file error's description.
    QString description() const;
};

// Creates a new file or folder from a template inside a folder, under the first free name:
// "<base>.<ext>", then "<base> 2.<ext>" to "<base> 999.<ext>", then "<base>-<UUID>.<ext>".
// A file is written completely into a private temporary file of the folder first and then moved
// to its name without replacing anything, so an item that appeared at that name meanwhile is kept
// and the next name is taken. Files get the permissions 0644. No state between calls; create()
// blocks on the disk, so the main thread uses createInBackground().
class FinderDrawerFileCreationService {
public:
    // `resourceDirectory`: the folder holding "FileTemplates"; empty: the program's resources.
    // `developmentDirectory`: the source tree's resources, tried last; empty: none.
    explicit FinderDrawerFileCreationService(QString resourceDirectory = {}, QString developmentDirectory = {});
    // The service the program uses: its resources, with the source tree's as the last resort.
    static FinderDrawerFileCreationService standard();

    static constexpr int highestNumberedName = 999;
    // Resources are small; a file beyond this is not one of ours.
    static constexpr qint64 maximumTemplateBytes = 16 * 1024 * 1024;

    std::expected<QUrl, FinderDrawerFileCreationError> create(const FinderDrawerFileTemplate& fileTemplate,
                                                              const QUrl& folder) const;
    // create() on a worker thread; resumes the caller on its own thread.
    QCoro::Task<std::expected<QUrl, FinderDrawerFileCreationError>> createInBackground(FinderDrawerFileTemplate fileTemplate,
                                                                                      QUrl folder) const;

    // "<base>" or "<base>.<ext>" when an extension is given and not empty.
    static QString fileName(const QString& baseName, const std::optional<QString>& fileExtension);
    // The name of the given attempt: 1 the plain name, 2 to 999 the numbered ones.
    static QString numberedFileName(const QString& baseName, const std::optional<QString>& fileExtension, int number);
    // The bytes a base64 template stands for: white space and line breaks dropped, the rest strict
    // base64. None when anything else is in it or nothing is left.
    static std::optional<QByteArray> decodeTemplateText(const QString& text);

    // Where the named template is found: "FileTemplates/<name>.base64" of the resources, the same at
    // their top level, then the development folder's; empty when none has it.
    QString templatePath(const QString& resourceName) const;

    // Runs after a name was found free and just before the item is placed there (tests take the
    // name in between to show it is not replaced).
    std::function<void(const QString& target)> beforePlacing;

private:
    std::expected<QByteArray, FinderDrawerFileCreationError> templateBytes(const QString& resourceName) const;

    QString m_resourceDirectory;
    QString m_developmentDirectory;
};

} // namespace quaymark

#pragma once

#include "Platform/Accessibility/AppBindings.hpp"
#include "Services/Finder/FinderDrawerOpenWithApp.hpp"

#include <QList>
#include <QMimeType>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

struct FinderDrawerDefaultAppTypeIcon {
    enum class Kind { brandIcon, systemSymbol };
    Kind kind = Kind::systemSymbol;
    QString name; // a brand glyph's slug or a symbol name

    static FinderDrawerDefaultAppTypeIcon brand(QString slug) { return {Kind::brandIcon, std::move(slug)}; }
    static FinderDrawerDefaultAppTypeIcon symbol(QString name) { return {Kind::systemSymbol, std::move(name)}; }
    bool operator==(const FinderDrawerDefaultAppTypeIcon&) const = default;
};

// One kind of file whose default application can be chosen.
struct FinderDrawerDefaultAppType {
    QString id;
    QString title;
    FinderDrawerDefaultAppTypeIcon icon;
    QStringList extensions; // lower case, without the dot
    std::optional<QString> contentTypeIdentifier;

    // The MIME type standing for the identifier, else the type of the first extension; none
    // when neither is known.
    std::optional<QMimeType> contentType() const;
    bool operator==(const FinderDrawerDefaultAppType&) const = default;
};

struct FinderDrawerDefaultAppGroup {
    QString id;
    QString title;
    QList<FinderDrawerDefaultAppType> types;

    bool operator==(const FinderDrawerDefaultAppGroup&) const = default;
};

size_t qHash(const FinderDrawerDefaultAppTypeIcon& icon, size_t seed = 0);
size_t qHash(const FinderDrawerDefaultAppType& type, size_t seed = 0);
size_t qHash(const FinderDrawerDefaultAppGroup& group, size_t seed = 0);

struct FinderDrawerDefaultAppApplicationsResult {
    QList<FinderDrawerOpenWithApp> apps; // without duplicates, by name
    QList<QUrl> defaultAppURLs;          // links resolved, without duplicates, in extension order
};

struct FinderDrawerDefaultAppFailurePrompt {
    QString fileExtension; // without the dot
    QString appName;

    // ".md", or "this format" for a blank extension.
    QString extensionText() const;
    bool operator==(const FinderDrawerDefaultAppFailurePrompt&) const = default;
};

enum class FinderDrawerDefaultAppFailureChoice { retry, skip };

struct FinderDrawerDefaultAppError {
    enum class Kind { invalidApplication, noFileExtension, systemSetFailed, verificationFailed };
    Kind kind = Kind::invalidApplication;
    QUrl applicationURL;   // invalidApplication
    QString typeTitle;     // noFileExtension, verificationFailed
    QString fileExtension; // systemSetFailed, verificationFailed
    QString appName;       // systemSetFailed, verificationFailed

    QString description() const;
    static QString extensionText(const QString& fileExtension);
    bool operator==(const FinderDrawerDefaultAppError&) const = default;
};

// Shows and changes which application opens a kind of file. Keeps no state: the desktop's
// associations are the only record. To ask about one extension it makes a small sample file of it
// in a private folder (created with mode 0700 under a random name) and removes the folder again
// before the call returns. The synchronous operations read the disk: call them off the main
// thread, or use the Task forms.
class FinderDrawerDefaultAppService {
public:
    using FailureHandler = std::function<FinderDrawerDefaultAppFailureChoice(const FinderDrawerDefaultAppFailurePrompt&)>;
    using Error = FinderDrawerDefaultAppError;

    static inline const QString programDesktopID = QStringLiteral("com.quaymark.Quaymark.desktop");
    static inline const QByteArray sampleContent = QByteArrayLiteral("Quaymark sample\n");

    // `ownIdentifier`: this program's entry id, never offered as a candidate of its own accord.
    // `temporaryRoot`: where the private sample folders go; empty: the system's temporary folder.
    explicit FinderDrawerDefaultAppService(std::shared_ptr<platform::AppBindings> bindings,
                                           std::optional<QString> ownIdentifier = programDesktopID,
                                           QString temporaryRoot = {});
    // The service the program uses: the desktop's own associations (XdgAppBindings).
    static FinderDrawerDefaultAppService standard();

    // The six groups, in order; built once, in the interface language of that moment.
    static const QList<FinderDrawerDefaultAppGroup>& commonGroups();
    static const QList<FinderDrawerDefaultAppType>& commonTypes();
    // The MIME type standing for a content type identifier of the catalogue; none for the abstract
    // ones (images, audio, movies, archives) and for unknown identifiers.
    static std::optional<QString> mimeTypeName(const QString& contentTypeIdentifier);
    // The type the desktop gives the extension, the first conforming to `conformingTo` when given.
    static std::optional<QMimeType> typeForExtension(const QString& fileExtension,
                                                     const std::optional<QMimeType>& conformingTo = std::nullopt);

    std::optional<FinderDrawerDefaultAppType> type(const QUrl& fileURL) const;
    bool canChangeDefaultApp(const QUrl& fileURL) const;
    std::optional<QString> defaultApplicationName(const QUrl& fileURL) const;
    QList<QMimeType> contentTypes(const FinderDrawerDefaultAppType& type) const;

    FinderDrawerDefaultAppApplicationsResult applicationsAndDefaults(const FinderDrawerDefaultAppType& type) const;

    // Makes the application the default for every extension of the type, each set and then
    // verified on its own. A failing extension is put to the handler (on the caller's thread):
    // retry sets it again, skip goes on with the next. Without a handler the first failure ends
    // the call. The disk work runs on a worker thread.
    QCoro::Task<std::expected<void, Error>> setDefaultApplication(QUrl applicationURL, FinderDrawerDefaultAppType type,
                                                                  std::optional<QUrl> referenceURL = std::nullopt,
                                                                  FailureHandler userFailureHandler = {}) const;

    // The steps of a change, public for the worker and for tests.
    struct Preparation {
        std::optional<Error> error;
        QString applicationPath; // links resolved
        QString expectedIdentifier;
        QString appName;
        std::shared_ptr<QTemporaryDir> sampleFolder; // removes the samples when the last holder lets go
        QList<QUrl> samples;
    };
    Preparation prepare(const QUrl& applicationURL, const FinderDrawerDefaultAppType& type,
                        const std::optional<QUrl>& referenceURL) const;
    std::optional<Error> setAndVerify(const Preparation& preparation, const FinderDrawerDefaultAppType& type,
                                      const QUrl& sample) const;

private:
    std::shared_ptr<QTemporaryDir> makeSampleFolder() const;
    QList<QUrl> sampleURLs(const FinderDrawerDefaultAppType& type, const std::optional<QUrl>& referenceURL,
                           const std::shared_ptr<QTemporaryDir>& folder) const;

    std::shared_ptr<platform::AppBindings> m_bindings;
    std::optional<QString> m_ownIdentifier;
    QString m_temporaryRoot;
};

} // namespace quaymark

#pragma once

#include "Services/BrowserFaviconLookup.hpp"
#include "Services/ChromeFaviconReader.hpp"

namespace quaymark {

// Favicon lookups of Chromium-family browsers through the Favicons reader: every browser's
// context is looked up in the reader's data folders, whose direct subfolders are the profiles.
// The reader caches nothing, so every lookup reads the files again.
class ChromeFaviconReaderLookup final : public BrowserFaviconLookup {
public:
    explicit ChromeFaviconReaderLookup(ChromeFaviconReader reader) : m_reader(std::move(reader)) {}

    QStringList profileFolders(const GenericTabIconContext& context) override;
    QHash<QString, QByteArray> iconDataByURL(const QStringList& urls, const GenericTabIconContext& context,
                                             bool forceRefresh) override;

private:
    const ChromeFaviconReader m_reader;
};

} // namespace quaymark

#include "Diagnostics/QuaymarkDiagnostics.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace {

// Messages the stores log during these tests go to a temporary log, never the user's.
class DiagnosticsSandbox : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_store = std::make_unique<quaymark::DiagnosticLogStore>(m_folder.filePath(QStringLiteral("diagnostics.log")));
        quaymark::QuaymarkDiagnostics::installStore(m_store.get());
    }
    void TearDown() override
    {
        quaymark::QuaymarkDiagnostics::installStore(nullptr);
        m_store.reset();
    }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<quaymark::DiagnosticLogStore> m_store;
};

const auto* const sandbox = ::testing::AddGlobalTestEnvironment(new DiagnosticsSandbox);

} // namespace

#pragma once

#include "Platform/Platform.hpp"

#include <QMetaObject>

#include <memory>

namespace quaymark {

class QuaymarkConfigurationStore;
class Scheduler;
class WindowLayoutMemory;

// The program's one window-layout memory, its file beside the configuration document, on exactly
// while window layout and remembering positions are both switched on. Main thread.
class WindowLayoutMemoryWiring {
public:
    WindowLayoutMemoryWiring(const platform::Platform& platform, QuaymarkConfigurationStore& configuration, Scheduler& scheduler);
    ~WindowLayoutMemoryWiring();

    WindowLayoutMemory& memory() { return *m_memory; }

private:
    void follow();

    QuaymarkConfigurationStore& m_configuration;
    std::unique_ptr<WindowLayoutMemory> m_memory;
    QMetaObject::Connection m_changes;
};

} // namespace quaymark

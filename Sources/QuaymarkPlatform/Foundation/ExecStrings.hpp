#pragma once

#include "Foundation/NativePath.hpp"

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace quaymark {

// NUL-terminated byte copies of the texts (each as its path bytes) and the pointer array execve
// takes, made before a fork so the child allocates nothing.
struct ExecStrings {
    explicit ExecStrings(const QStringList& texts)
    {
        storage.reserve(std::size_t(texts.size()));
        for (const QString& text : texts)
            storage.push_back(NativePath::toNative(text));
        for (QByteArray& bytes : storage)
            pointers.push_back(bytes.data());
        pointers.push_back(nullptr);
    }
    std::vector<QByteArray> storage;
    std::vector<char*> pointers;
};

} // namespace quaymark

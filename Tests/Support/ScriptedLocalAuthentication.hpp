#pragma once

#include "Platform/System/LocalAuthentication.hpp"

#include <QStringList>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>

namespace quaymark::testing {

// Owner authentication answered by the test: each evaluate() waits until answer() is called (or
// answers at once with `autoAnswer`); `unavailable` makes the owner impossible to ask.
class ScriptedLocalAuthentication final : public platform::LocalAuthentication {
public:
    std::optional<QString> unavailable;
    std::optional<bool> autoAnswer;
    QStringList reasons;

    QCoro::Task<std::expected<void, QString>> canEvaluateOwnerAuth() override
    {
        if (unavailable)
            co_return std::unexpected(*unavailable);
        co_return {};
    }

    QCoro::Task<bool> evaluate(QString reason) override
    {
        reasons.append(reason);
        auto prompt = std::make_shared<Prompt>();
        prompt->answer = autoAnswer;
        m_prompts.push_back(prompt);
        // A named awaiter: GCC 12 mishandles temporaries with destructors in a co_await.
        Awaiter awaiter{prompt};
        co_await awaiter;
        co_return prompt->answer.value_or(false);
    }

    // Prompts waiting for an answer.
    int pending() const
    {
        int count = 0;
        for (const auto& prompt : m_prompts)
            count += prompt->answer ? 0 : 1;
        return count;
    }

    // Answers the oldest waiting prompt; false when none waits.
    bool answer(bool authenticated)
    {
        while (!m_prompts.empty()) {
            std::shared_ptr<Prompt> prompt = m_prompts.front();
            m_prompts.pop_front();
            if (prompt->answer)
                continue;
            prompt->answer = authenticated;
            if (prompt->handle)
                std::exchange(prompt->handle, {}).resume();
            return true;
        }
        return false;
    }

private:
    struct Prompt {
        std::optional<bool> answer;
        std::coroutine_handle<> handle;
    };
    struct Awaiter {
        std::shared_ptr<Prompt> prompt;
        bool await_ready() const noexcept { return prompt->answer.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { prompt->handle = handle; }
        void await_resume() const noexcept {}
    };
    std::deque<std::shared_ptr<Prompt>> m_prompts;
};

} // namespace quaymark::testing

#pragma once

// A media-session service the test scripts: its clients and their information, when (or
// whether) each completion arrives, the primary item, and a log of the calls it was given.
// Also a timing that never waits (it records the bounds asked for) and a delayed queue run by
// hand on a virtual clock.

#include "DelayedQueue.hpp"
#include "MediaRemote.hpp"
#include "ProbeTiming.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quaymark::probe::testing {

enum class Delivery { Immediately, InReverseAfterListing, Never };

struct ScriptedClient {
    std::string key;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> displayName;
    std::int32_t processIdentifier = 0;
    std::optional<InfoDictionary> info;
};

class ScriptedMediaRemote final : public MediaRemote {
public:
    std::set<Function> missing;
    std::vector<ScriptedClient> clients;
    Delivery clientsDelivery = Delivery::Immediately;
    Delivery infoDelivery = Delivery::Immediately;
    std::optional<InfoDictionary> primaryInfo;
    Delivery primaryDelivery = Delivery::Immediately;
    std::vector<CommandDescription> supportedCommands;
    Delivery supportedCommandsDelivery = Delivery::Immediately;
    std::optional<std::string> nowPlayingApplication;
    Delivery nowPlayingApplicationDelivery = Delivery::Immediately;
    // Runs at the start of every client listing (before its completion).
    std::function<void()> onListClients;

    bool has(Function function) const override { return !missing.contains(function); }

    void registerForNowPlayingNotifications(NotificationObserver observer) override
    {
        log("register");
        m_observer = std::move(observer);
    }
    void post(const std::string& name)
    {
        if (m_observer)
            m_observer(name);
    }

    void getNowPlayingClients(Completion<std::vector<NowPlayingClient>> completion) override
    {
        log("getNowPlayingClients");
        if (onListClients)
            onListClients();
        std::vector<NowPlayingClient> list;
        for (const ScriptedClient& client : clients) {
            auto record = std::make_shared<NowPlayingClientRecord>();
            record->key = client.key;
            record->bundleIdentifier = client.bundleIdentifier;
            record->displayName = client.displayName;
            record->processIdentifier = client.processIdentifier;
            record->owner = this;
            list.push_back(std::move(record));
        }
        if (clientsDelivery == Delivery::Never) {
            m_lateClients.emplace_back(std::move(completion), std::move(list));
            return;
        }
        completion(std::move(list));
        // Completions held back during the listing arrive now, last client first.
        auto held = std::move(m_heldInfo);
        m_heldInfo.clear();
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            it->first(it->second);
    }

    void getNowPlayingInfoForClient(const NowPlayingClient& client, const MediaOrigin&, int flags,
                                    Completion<std::optional<InfoDictionary>> completion) override
    {
        log("getNowPlayingInfoForClient " + client->key + " " + std::to_string(flags));
        std::optional<InfoDictionary> info;
        for (const ScriptedClient& scripted : clients) {
            if (scripted.key == client->key)
                info = scripted.info;
        }
        switch (infoDelivery) {
        case Delivery::Immediately: completion(std::move(info)); break;
        case Delivery::InReverseAfterListing: m_heldInfo.emplace_back(std::move(completion), std::move(info)); break;
        case Delivery::Never: m_lateInfo.emplace_back(std::move(completion), std::move(info)); break;
        }
    }

    void getNowPlayingInfo(Completion<std::optional<InfoDictionary>> completion) override
    {
        log("getNowPlayingInfo");
        if (primaryDelivery == Delivery::Never)
            m_lateInfo.emplace_back(std::move(completion), primaryInfo);
        else
            completion(primaryInfo);
    }

    void getSupportedCommands(Completion<std::vector<CommandDescription>> completion) override
    {
        log("getSupportedCommands");
        if (supportedCommandsDelivery != Delivery::Never)
            completion(supportedCommands);
    }

    void getNowPlayingApplicationDisplayID(Completion<std::optional<std::string>> completion) override
    {
        log("getNowPlayingApplicationDisplayID");
        if (nowPlayingApplicationDelivery != Delivery::Never)
            completion(nowPlayingApplication);
    }

    void setRepeatMode(int mode) override { log("setRepeatMode " + std::to_string(mode)); }
    void setShuffleMode(int mode) override { log("setShuffleMode " + std::to_string(mode)); }

    // Completions the probe stopped waiting for, delivered now.
    void deliverLate()
    {
        auto clientsLists = std::move(m_lateClients);
        m_lateClients.clear();
        for (auto& [completion, list] : clientsLists)
            completion(list);
        auto infos = std::move(m_lateInfo);
        m_lateInfo.clear();
        for (auto& [completion, info] : infos)
            completion(info);
    }

    std::vector<std::string> calls() const
    {
        std::lock_guard guard(m_mutex);
        return m_calls;
    }
    int count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& entry : calls())
            n += entry == call;
        return n;
    }
    void clearCalls()
    {
        std::lock_guard guard(m_mutex);
        m_calls.clear();
    }

private:
    void log(std::string call)
    {
        std::lock_guard guard(m_mutex);
        m_calls.push_back(std::move(call));
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    NotificationObserver m_observer;
    std::vector<std::pair<Completion<std::optional<InfoDictionary>>, std::optional<InfoDictionary>>> m_heldInfo;
    std::vector<std::pair<Completion<std::optional<InfoDictionary>>, std::optional<InfoDictionary>>> m_lateInfo;
    std::vector<std::pair<Completion<std::vector<NowPlayingClient>>, std::vector<NowPlayingClient>>> m_lateClients;
};

// Never waits or sleeps: a wait ends at once with whatever has arrived. Records the bounds.
class ImpatientTiming final : public ProbeTiming {
public:
    double wallTime = 1'700'000'000;
    std::vector<double> waits;
    std::vector<double> sleeps;

    bool waitFor(std::unique_lock<std::mutex>&, std::condition_variable&, double seconds,
                 const std::function<bool()>& done) override
    {
        waits.push_back(seconds);
        return done();
    }
    void sleepFor(double seconds) override { sleeps.push_back(seconds); }
    double now() const override { return wallTime; }
};

// Runs its jobs when the test advances its clock.
class ManualDelayedQueue final : public DelayedQueue {
public:
    void post(std::function<void()> job) override { postAfter(0, std::move(job)); }
    void postAfter(double seconds, std::function<void()> job) override
    {
        m_jobs.emplace(std::make_pair(m_now + seconds, m_sequence++), std::move(job));
    }
    void advance(double seconds)
    {
        const double target = m_now + seconds;
        while (!m_jobs.empty() && m_jobs.begin()->first.first <= target) {
            m_now = std::max(m_now, m_jobs.begin()->first.first);
            auto job = std::move(m_jobs.begin()->second);
            m_jobs.erase(m_jobs.begin());
            job();
        }
        m_now = target;
    }
    double now() const { return m_now; }
    std::size_t pending() const { return m_jobs.size(); }

private:
    double m_now = 0;
    std::uint64_t m_sequence = 0;
    std::multimap<std::pair<double, std::uint64_t>, std::function<void()>> m_jobs;
};

inline InfoDictionary infoOf(std::initializer_list<std::pair<const std::string, InfoValue>> entries)
{
    return InfoDictionary(entries);
}

} // namespace quaymark::probe::testing

#pragma once

#include "AppTrashHelperService.hpp"
#include "HelperListener.hpp"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace quaymark::helper {

struct HelperAnsweredEntries;

// Answers one request record of an admitted peer through a Trash service acting for the peer's
// uid. A move outside the peer's home goes ahead only when polkit authorised that very process,
// asked about that item and its owner, and the peer still waits for the answer; while the
// answer is awaited the connection holds a place of its own (one per uid), and a uid is asked a
// bounded number of times a minute, a set's one question counting once however many items it
// names; a request whose client hung up is not carried out.
// Each request's journal line names the peer's pid. A record the codec refuses gets no reply:
// its connection is closed and no file is touched.
class HelperRequestDispatcher {
public:
    // The item the administrator is asked about: its path and, in words, its owner.
    struct Question {
        std::string path;
        std::string owner;
    };
    using Authorizer = std::function<bool(const HelperPeer& peer, const Question& question)>;
    // The administrator is asked at most this often for one uid in a minute; beyond, a move that
    // needs an answer is refused at once.
    static constexpr std::size_t questionsPerUidAndMinute = 6;
    // Reads the package manager's file lists; asked once, on the first move.
    using PackageFilesLoader = std::function<std::shared_ptr<const DpkgFileListIndex>()>;
    // Reads the system's applications; asked once, on the first move.
    using ApplicationsLoader = std::function<std::shared_ptr<const AppTrashHelperInstalledApplications>()>;

    // `settings` as every service of this helper shares them; their authorisation and journal
    // are this dispatcher's.
    HelperRequestDispatcher(AppTrashHelperServiceSettings settings, Authorizer authorizer, HelperJournal journal,
                            PackageFilesLoader packageFiles = nullptr, ApplicationsLoader applications = nullptr);

    std::optional<std::vector<std::uint8_t>> operator()(std::span<const std::uint8_t> record, const HelperConnectionView& connection) const;

    // The questions of the last minute are kept in this folder (the helper's state folder,
    // borrowed) across starts, so that a start does not begin the minute anew; read once here.
    void keepQuestionsIn(int folderFd);

private:
    AppTrashHelperServiceSettings m_settings;
    Authorizer m_authorizer;
    HelperJournal m_journal;
    PackageFilesLoader m_loadPackageFiles;
    mutable std::once_flag m_packageFilesLoaded;
    mutable std::shared_ptr<const DpkgFileListIndex> m_packageFiles;
    ApplicationsLoader m_loadApplications;
    mutable std::once_flag m_applicationsLoaded;
    mutable std::shared_ptr<const AppTrashHelperInstalledApplications> m_applications;
    // The administrator asked once, the connection waiting in a place of its own meanwhile; true
    // only for a yes while its client still waits.
    bool askOnce(const HelperConnectionView& connection, const Question& question) const;
    // A set's one question: each item checked up to its question, then one question naming every
    // entry that needs an answer; after a yes each of those entries moves, by a later request on
    // this connection, without being asked about again.
    AppTrashHelperReply askAboutItems(const AppTrashHelperRequest& request, AppTrashHelperServiceSettings settings,
                                      const HelperConnectionView& connection, HelperAnsweredEntries& answered) const;
    // Whether the uid may be asked about once more this minute (taking that question).
    bool takeQuestion(uid_t uid) const;
    mutable std::mutex m_questionsLock;
    // The times of the questions, on the clock since boot, which every start of the helper shares.
    mutable std::map<uid_t, std::deque<std::int64_t>> m_questions;
    int m_questionsFolder = -1;
    void keepQuestionsLocked() const;
};

} // namespace quaymark::helper

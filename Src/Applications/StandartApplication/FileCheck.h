#pragma once

#include "ApplicationManifest.h"
#include "FileHash.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace Kestavorn::Launcher
{
    /// What a file check is given. The check reads no list file itself: outside a full
    /// verification the caller passes the lines of the list it read.
    struct FileCheckInput
    {
        QString InstallFolder;
        /// The game language; entries of another language are neither checked nor fetched.
        QString Locale;
        /// Hash every entry and rebuild the list, instead of trusting the list.
        bool FullVerify = false;
        /// The lines of the list file, used only outside a full verification; empty when the
        /// list is missing or unreadable.
        QStringList ListLines;
        /// Asked before every file and after every block read; false cuts the check short.
        KeepGoingPredicate KeepGoing;
        /// Called before each entry is judged, with the entries done so far, this one
        /// included, and their total. May be empty.
        std::function<void(std::size_t p_Done, std::size_t p_Total)> Progress;
    };

    struct FileCheckResult
    {
        /// The entries to fetch, in the order they were found; copies of the manifest's.
        std::vector<ApplicationManifestFileEntry> ToFetch;
        /// The whole new content of the list file. Present only after a full verification
        /// that ran to its end: a list is never rewritten from a cut-short check.
        std::optional<QStringList> ListLines;
        /// False when the predicate stopped the check, or a refused path did. ToFetch then
        /// holds what was judged before the stop, and the file being hashed at that moment
        /// counts as different.
        bool Completed = false;
        /// The first entry whose path the install folder refuses (see ResolveInstallPath):
        /// the check stops there, and the pass cannot go on with such a manifest.
        std::optional<ApplicationManifestFileEntry> Refused;
    };

    /// Checks the base entries. Entries flagged 32 are hashed only in a full verification,
    /// and those found bad are then the list's lines; outside one, each list line adds the
    /// base entries of that path that are not already to be fetched (an existing file of an
    /// entry flagged 128 excepted), unchecked. An existing file of an entry flagged 128 is
    /// accepted without hashing. The path of every entry of the game language, hashed or not,
    /// and of every listed one is checked: the first that the install folder refuses ends the
    /// check (logged). Runs on the caller's thread, blocking.
    FileCheckResult CheckBaseFiles(std::vector<ApplicationManifestFileEntry> const& p_Entries,
                                   FileCheckInput const& p_Input);

    /// Checks the streamed entries. A full verification hashes every entry of the game
    /// language and lists every bad one; otherwise only the list says what to fetch: each
    /// line adds every entry of that path, again for a repeated line, with no file test.
    /// Paths are checked as for the base entries.
    FileCheckResult CheckStreamedFiles(std::vector<ApplicationManifestFileEntry> const& p_Entries,
                                       FileCheckInput const& p_Input);
}

#include "FileCheck.h"

#include "InstallPath.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace Kestavorn::Launcher
{
    namespace
    {
        using Entry = ApplicationManifestFileEntry;
        using Entries = std::vector<ApplicationManifestFileEntry>;
        using EntryTest = std::function<bool(Entry const&)>;

        /// How the lines of a reused list add entries.
        enum class ListRules
        {
            Base,    ///< a path already to be fetched is not added again; existing files flagged 128 are kept
            Streamed ///< every line adds every entry of its path, with no file test
        };

        /// One run of a check: the entries found so far and the one hashing buffer.
        class FileChecker
        {
        public:
            FileChecker(Entries const& p_Entries, FileCheckInput const& p_Input, char const* p_Operation)
                : m_Entries(p_Entries), m_Input(p_Input), m_Operation(p_Operation), m_Paths(p_Input.InstallFolder, FolderOwner::Player)
            {
            }

            /// Checks the path of every entry of the game language and judges those that
            /// p_Unhashed leaves; a bad one is fetched, and becomes a list line when p_Listed
            /// says so. Answers false when cut short or at the first refused path.
            bool HashEntries(EntryTest const& p_Unhashed, EntryTest const& p_Listed)
            {
                std::size_t const l_Total = m_Entries.size();
                for (std::size_t l_Index = 0; l_Index < l_Total; ++l_Index)
                {
                    if (!ShouldGoOn(m_Input.KeepGoing))
                        return false;
                    if (m_Input.Progress)
                        m_Input.Progress(l_Index + 1, l_Total);

                    Entry const& l_Entry = m_Entries[l_Index];
                    if (IsOtherLanguage(l_Entry))
                        continue;
                    if (p_Unhashed(l_Entry))
                    {
                        if (!FileOf(l_Entry))
                            return false;
                        continue;
                    }
                    Verdict const l_Verdict = Judge(l_Entry);
                    if (l_Verdict == Verdict::Refused)
                        return false;
                    if (l_Verdict == Verdict::Good)
                        continue;
                    Fetch(l_Entry);
                    if (p_Listed(l_Entry))
                        m_ListLines << l_Entry.path;
                    if (l_Verdict == Verdict::Interrupted)
                        return false;
                }
                return true;
            }

            /// Adds, in manifest order, the entries that the list lines name. Answers false
            /// when cut short or at the first refused path.
            bool AddListedEntries(ListRules p_Rules)
            {
                QHash<QString, std::vector<std::size_t>> const l_ByPath = IndexByPath();
                for (QString const& l_Line : m_Input.ListLines)
                {
                    if (!ShouldGoOn(m_Input.KeepGoing))
                        return false;
                    if (p_Rules == ListRules::Base && m_FetchedPaths.contains(l_Line))
                        continue;
                    for (std::size_t l_Index : l_ByPath.value(l_Line))
                    {
                        Entry const& l_Entry = m_Entries[l_Index];
                        std::optional<QString> const l_File = FileOf(l_Entry);
                        if (!l_File)
                            return false;
                        if (p_Rules == ListRules::Base && IsAcceptedWhenPresent(l_Entry) && IsExistingFile(*l_File))
                            continue;
                        Fetch(l_Entry);
                    }
                }
                return true;
            }

            bool IsOtherLanguage(Entry const& p_Entry) const
            {
                return !p_Entry.locale.isEmpty() && p_Entry.locale != m_Input.Locale;
            }

            FileCheckResult Finish(bool p_Completed)
            {
                FileCheckResult l_Result;
                l_Result.ToFetch = std::move(m_ToFetch);
                l_Result.Refused = m_Refused;
                l_Result.Completed = p_Completed;
                if (p_Completed && m_Input.FullVerify)
                    l_Result.ListLines = m_ListLines;
                return l_Result;
            }

        private:
            enum class Verdict
            {
                Good,
                Bad,
                Refused,
                Interrupted
            };

            static bool IsAcceptedWhenPresent(Entry const& p_Entry)
            {
                return (p_Entry.flags & ManifestFlags::ExistenceOnly) != 0;
            }

            /// A file that exists, as flag 128 asks: a folder of that name is none (the player's
            /// link to a file is one).
            static bool IsExistingFile(QString const& p_Path) { return QFileInfo(p_Path).isFile(); }

            Verdict Judge(Entry const& p_Entry)
            {
                if (IsAcceptedWhenPresent(p_Entry))
                {
                    std::optional<QString> const l_File = FileOf(p_Entry);
                    if (!l_File)
                        return Verdict::Refused;
                    return IsExistingFile(*l_File) ? Verdict::Good : Verdict::Bad;
                }

                // Resolved and opened in one go: a check opens tens of thousands of files.
                InstallFileOpening const l_Opening = m_Paths.OpenForReading(p_Entry.path);
                if (!l_Opening.Path)
                {
                    Refuse(p_Entry);
                    return Verdict::Refused;
                }
                // A missing file and an unreadable one are fetched alike.
                if (!l_Opening.File->IsOpen())
                    return Verdict::Bad;
                FileMd5 const l_Digest = m_Reader.HashOpenFile(*l_Opening.File, m_Input.KeepGoing);
                switch (l_Digest.Outcome)
                {
                case HashOutcome::Hashed:
                    return l_Digest.Md5 == p_Entry.md5 ? Verdict::Good : Verdict::Bad;
                case HashOutcome::Interrupted:
                    return Verdict::Interrupted;
                case HashOutcome::Unreadable:
                    break;
                }
                return Verdict::Bad;
            }

            /// The entry's file; none for a refused path, which is then the check's verdict.
            std::optional<QString> FileOf(Entry const& p_Entry)
            {
                std::optional<QString> l_File = m_Paths.Resolve(p_Entry.path);
                if (!l_File)
                    Refuse(p_Entry);
                return l_File;
            }

            /// A refused path is the check's verdict: the pass fails, naming the entry.
            void Refuse(Entry const& p_Entry)
            {
                qWarning().nospace() << m_Operation << ": refused manifest path " << p_Entry.path
                                     << " in the install folder " << m_Input.InstallFolder;
                m_Refused = p_Entry;
            }

            void Fetch(Entry const& p_Entry)
            {
                m_ToFetch.push_back(p_Entry);
                m_FetchedPaths.insert(p_Entry.path);
            }

            /// Entry indices by path, in manifest order: a list may name thousands of files.
            QHash<QString, std::vector<std::size_t>> IndexByPath() const
            {
                QHash<QString, std::vector<std::size_t>> l_ByPath;
                if (m_Input.ListLines.isEmpty())
                    return l_ByPath;
                for (std::size_t l_Index = 0; l_Index < m_Entries.size(); ++l_Index)
                    l_ByPath[m_Entries[l_Index].path].push_back(l_Index);
                return l_ByPath;
            }

            Entries const& m_Entries;
            FileCheckInput const& m_Input;
            char const* m_Operation;
            InstallPathResolver m_Paths;
            Md5Reader m_Reader;
            Entries m_ToFetch;
            QSet<QString> m_FetchedPaths;
            QStringList m_ListLines;
            std::optional<Entry> m_Refused;
        };
    }

    FileCheckResult CheckBaseFiles(Entries const& p_Entries, FileCheckInput const& p_Input)
    {
        FileChecker l_Checker(p_Entries, p_Input, "FileCheck::CheckBaseFiles");
        bool const l_FullVerify = p_Input.FullVerify;
        auto const l_IsFullVerifyOnly = [](Entry const& p_Entry) {
            return (p_Entry.flags & ManifestFlags::FullVerifyOnly) != 0;
        };

        bool l_Completed =
            l_Checker.HashEntries([&](Entry const& p_Entry) { return !l_FullVerify && l_IsFullVerifyOnly(p_Entry); },
                                  [&](Entry const& p_Entry) { return l_FullVerify && l_IsFullVerifyOnly(p_Entry); });
        if (l_Completed && !l_FullVerify)
            l_Completed = l_Checker.AddListedEntries(ListRules::Base);
        return l_Checker.Finish(l_Completed);
    }

    FileCheckResult CheckStreamedFiles(Entries const& p_Entries, FileCheckInput const& p_Input)
    {
        FileChecker l_Checker(p_Entries, p_Input, "FileCheck::CheckStreamedFiles");
        bool const l_FullVerify = p_Input.FullVerify;
        // Outside a full verification no file is hashed, but every path is still checked.
        bool l_Completed =
            l_Checker.HashEntries([&](Entry const&) { return !l_FullVerify; }, [](Entry const&) { return true; });
        if (l_Completed && !l_FullVerify)
            l_Completed = l_Checker.AddListedEntries(ListRules::Streamed);
        return l_Checker.Finish(l_Completed);
    }
}

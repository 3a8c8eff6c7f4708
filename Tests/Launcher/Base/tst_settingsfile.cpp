#include "FileMode.h"
#include "Global.h"
#include "LauncherSetting.h"
#include "MessageRecorder.h"
#include "Privileges.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Kestavorn::Launcher;
using Kestavorn::HostTests::MessageRecorder;
using Kestavorn::Platform::FileMode;
using Kestavorn::TestKit::BecomeUnprivileged;
using Kestavorn::TestKit::FillDisk;
using Kestavorn::TestKit::FreeOnDisk;
using Kestavorn::TestKit::ReadFile;
using Kestavorn::TestKit::ResultOfChild;
using Kestavorn::TestKit::RunInChild;
using Kestavorn::TestKit::RunOnOwnFileSystem;
using Kestavorn::TestKit::RunOnSmallDisk;
using Kestavorn::TestKit::s_NoSmallDisk;
using Kestavorn::TestKit::s_UnprivilegedId;
using Kestavorn::TestKit::WhyNoUnprivilegedUser;
using Kestavorn::TestKit::WriteFile;

namespace
{
    /// The flushes this thread asked of the system: every flush of this program goes through
    /// the definitions below, which count it and hand it to the C library's.
    thread_local int t_Flushes = 0;

    template <typename Function>
    Function* Next(char const* p_Name)
    {
        return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, p_Name));
    }
}

extern "C" int fsync(int p_Fd)
{
    ++t_Flushes;
    static auto* const s_Next = Next<int(int)>("fsync");
    return s_Next(p_Fd);
}

extern "C" int fdatasync(int p_Fd)
{
    ++t_Flushes;
    static auto* const s_Next = Next<int(int)>("fdatasync");
    return s_Next(p_Fd);
}

extern "C" int syncfs(int p_Fd) noexcept
{
    ++t_Flushes;
    static auto* const s_Next = Next<int(int)>("syncfs");
    return s_Next(p_Fd);
}

extern "C" int msync(void* p_Address, size_t p_Length, int p_Flags)
{
    ++t_Flushes;
    static auto* const s_Next = Next<int(void*, size_t, int)>("msync");
    return s_Next(p_Address, p_Length, p_Flags);
}

namespace
{
    /// How this process meets the lock of one folder (the settings file's): every flock and
    /// close of this program goes through the definitions below, which note, for the folder
    /// watched, the waits for its lock and how long each hold lasted.
    class LockWatch
    {
    public:
        /// Watches p_Folder until the answer goes; p_OnWait, if any, runs once, as the first wait
        /// for the lock begins, in the thread that waits; p_OnLocked, if any, runs once, as the
        /// first blocking flock that took the lock returns, in its thread.
        static auto Start(QString const& p_Folder, std::function<void()> p_OnWait = {},
                          std::function<void()> p_OnLocked = {})
        {
            struct stat l_Folder = {};
            ::stat(QFile::encodeName(p_Folder).constData(), &l_Folder);
            LockWatch& l_Watch = Of();
            l_Watch.m_Device = l_Folder.st_dev;
            l_Watch.m_Inode = l_Folder.st_ino;
            l_Watch.m_Waits = 0;
            l_Watch.m_LongestHoldNs = 0;
            for (Descriptor& l_Descriptor : l_Watch.m_Descriptors)
                l_Descriptor.Reset();
            l_Watch.m_OnWait = std::move(p_OnWait);
            l_Watch.m_OnWaitDue = bool(l_Watch.m_OnWait);
            l_Watch.m_OnLocked = std::move(p_OnLocked);
            l_Watch.m_OnLockedDue = bool(l_Watch.m_OnLocked);
            {
                std::lock_guard<std::mutex> const l_Lock(l_Watch.m_TriesMutex);
                l_Watch.m_Tries = 0;
            }
            l_Watch.m_On = true;
            return qScopeGuard([] { Of().m_On = false; });
        }

        /// The waits for the lock: tries for it that blocked, or that were made again on one
        /// descriptor, each counted once for its descriptor.
        static int Waits() { return Of().m_Waits; }
        /// The longest time this process held the lock, from its flock to the close.
        static qint64 LongestHoldNs() { return Of().m_LongestHoldNs; }
        /// The tries for the lock without waiting (LOCK_NB) that have returned.
        static int Tries()
        {
            std::lock_guard<std::mutex> const l_Lock(Of().m_TriesMutex);
            return Of().m_Tries;
        }
        /// Waits until more than p_Count such tries have returned; answers whether they had
        /// within a bound that only keeps a fault from hanging the test.
        static bool WaitForTryAfter(int p_Count)
        {
            LockWatch& l_Watch = Of();
            std::unique_lock<std::mutex> l_Lock(l_Watch.m_TriesMutex);
            return l_Watch.m_TriesMade.wait_for(l_Lock, std::chrono::seconds(60),
                                                [&] { return l_Watch.m_Tries > p_Count; });
        }

        static int Flock(int p_Fd, int p_Operation, int (*p_Next)(int, int))
        {
            LockWatch& l_Watch = Of();
            if (!l_Watch.Watches(p_Fd) || (p_Operation & LOCK_EX) == 0)
                return p_Next(p_Fd, p_Operation);
            Descriptor& l_Descriptor = l_Watch.m_Descriptors[static_cast<size_t>(p_Fd)];
            bool const l_Waits = (p_Operation & LOCK_NB) == 0 || l_Descriptor.Tried.exchange(true);
            if (l_Waits && !l_Descriptor.Counted.exchange(true))
            {
                ++l_Watch.m_Waits;
                if (l_Watch.m_OnWaitDue.exchange(false))
                    l_Watch.m_OnWait();
            }
            int const l_Result = p_Next(p_Fd, p_Operation);
            if (l_Result == 0)
                l_Descriptor.LockedAtNs = Now();
            if ((p_Operation & LOCK_NB) != 0)
            {
                {
                    std::lock_guard<std::mutex> const l_Lock(l_Watch.m_TriesMutex);
                    ++l_Watch.m_Tries;
                }
                l_Watch.m_TriesMade.notify_all();
            }
            else if (l_Result == 0 && l_Watch.m_OnLockedDue.exchange(false))
                l_Watch.m_OnLocked();
            return l_Result;
        }

        static void Closing(int p_Fd)
        {
            LockWatch& l_Watch = Of();
            if (!l_Watch.m_On || p_Fd < 0 || p_Fd >= s_Fds)
                return;
            Descriptor& l_Descriptor = l_Watch.m_Descriptors[static_cast<size_t>(p_Fd)];
            if (qint64 const l_LockedAt = l_Descriptor.LockedAtNs.exchange(0))
            {
                qint64 const l_Hold = Now() - l_LockedAt;
                qint64 l_Longest = l_Watch.m_LongestHoldNs;
                while (l_Hold > l_Longest && !l_Watch.m_LongestHoldNs.compare_exchange_weak(l_Longest, l_Hold))
                {
                }
            }
            l_Descriptor.Reset();
        }

    private:
        static constexpr int s_Fds = 1024;
        struct Descriptor
        {
            std::atomic<bool> Tried{ false };
            std::atomic<bool> Counted{ false };
            std::atomic<qint64> LockedAtNs{ 0 };
            void Reset()
            {
                Tried = false;
                Counted = false;
                LockedAtNs = 0;
            }
        };

        static LockWatch& Of()
        {
            static LockWatch s_Watch;
            return s_Watch;
        }

        static qint64 Now()
        {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        }

        bool Watches(int p_Fd) const
        {
            struct stat l_Status = {};
            return m_On && p_Fd >= 0 && p_Fd < s_Fds && ::fstat(p_Fd, &l_Status) == 0 && l_Status.st_dev == m_Device
                && l_Status.st_ino == m_Inode;
        }

        std::atomic<bool> m_On{ false };
        dev_t m_Device = 0;
        ino_t m_Inode = 0;
        std::atomic<int> m_Waits{ 0 };
        std::atomic<qint64> m_LongestHoldNs{ 0 };
        std::array<Descriptor, s_Fds> m_Descriptors;
        std::function<void()> m_OnWait;
        std::atomic<bool> m_OnWaitDue{ false };
        std::function<void()> m_OnLocked;
        std::atomic<bool> m_OnLockedDue{ false };
        std::mutex m_TriesMutex;
        std::condition_variable m_TriesMade;
        int m_Tries = 0;
    };
}

extern "C" int flock(int p_Fd, int p_Operation) noexcept
{
    static auto* const s_Next = Next<int(int, int)>("flock");
    return LockWatch::Flock(p_Fd, p_Operation, s_Next);
}

extern "C" int close(int p_Fd)
{
    static auto* const s_Next = Next<int(int)>("close");
    LockWatch::Closing(p_Fd);
    return s_Next(p_Fd);
}

// A child started where /proc is hidden cannot read its environment, ASAN_OPTIONS included:
// the sanitizer build's leak check, which needs /proc and which the test command turns off,
// stays off there too. No effect on a build without the sanitizer.
extern "C" char const* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace
{
    char const* const s_ChildHome = "KESTAVORN_SETTINGS_CHILD_HOME";

    /// Child mode: a launcher's start in p_Home, two saves and its end; every log line and the
    /// token it then holds go to the standard output.
    int RunLauncherChild(QString const& p_Home, int p_Argc, char** p_Argv)
    {
        QCoreApplication l_App(p_Argc, p_Argv);
        qInstallMessageHandler([](QtMsgType, QMessageLogContext const&, QString const& p_Message) {
            std::printf("log: %s\n", qUtf8Printable(p_Message));
        });
        QDir::setCurrent(p_Home);
        LoadLauncherSettings();
        for (char const* l_Token : { "first", "second" })
        {
            Global::Config->setValue(LauncherSetting::LastToken, QString::fromLatin1(l_Token));
            Global::Config->sync();
        }
        std::printf("token: %s\n", qUtf8Printable(Global::Config->value(LauncherSetting::LastToken).toString()));
        delete Global::Config;
        return 0;
    }

    struct ChildRun
    {
        bool Ended = false;
        QStringList SettingsLog; ///< the log lines that name the settings file
        QString Token;
    };

    /// Runs a launcher's start in p_Home in a child process: one that blocks is ended, so that
    /// it fails the test instead of hanging it.
    ChildRun RunLauncherIn(QString const& p_Home)
    {
        QProcess l_Child;
        QProcessEnvironment l_Environment = QProcessEnvironment::systemEnvironment();
        l_Environment.insert(QString::fromLatin1(s_ChildHome), p_Home);
        l_Child.setProcessEnvironment(l_Environment);
        l_Child.start(QCoreApplication::applicationFilePath(), QStringList());
        ChildRun l_Run;
        if (!l_Child.waitForFinished(60000))
        {
            l_Child.kill();
            l_Child.waitForFinished();
            return l_Run;
        }
        l_Run.Ended = l_Child.exitStatus() == QProcess::NormalExit && l_Child.exitCode() == 0;
        for (QString const& l_Line : QString::fromUtf8(l_Child.readAllStandardOutput()).split(QLatin1Char('\n')))
        {
            if (l_Line.startsWith(QLatin1String("log: ")) && l_Line.contains(QLatin1String("Launcher.ini")))
                l_Run.SettingsLog << l_Line;
            else if (l_Line.startsWith(QLatin1String("token: ")))
                l_Run.Token = l_Line.mid(7);
        }
        return l_Run;
    }

    struct stat StatusOf(QString const& p_Path)
    {
        struct stat l_Status = {};
        ::lstat(QFile::encodeName(p_Path).constData(), &l_Status);
        return l_Status;
    }

    /// Renames a new symbolic link to p_Target over p_Name again and again, from a thread of
    /// its own, until stopped.
    class LinkPlanter
    {
    public:
        LinkPlanter(QString const& p_Target, QString const& p_Name)
            : m_Thread([this, l_Target = QFile::encodeName(p_Target), l_Name = QFile::encodeName(p_Name)] {
                  QByteArray const l_Temporary = l_Name + ".planted";
                  while (!m_Stop)
                  {
                      ::unlink(l_Temporary.constData());
                      if (::symlink(l_Target.constData(), l_Temporary.constData()) == 0
                          && ::rename(l_Temporary.constData(), l_Name.constData()) == 0)
                          ++m_Planted;
                  }
              })
        {
        }
        ~LinkPlanter() { Stop(); }

        int Planted() const { return m_Planted; }
        void Stop()
        {
            m_Stop = true;
            if (m_Thread.joinable())
                m_Thread.join();
        }

    private:
        std::atomic<bool> m_Stop{ false };
        std::atomic<int> m_Planted{ 0 };
        std::thread m_Thread;
    };

    /// A player's settings: a language and a sign-in token.
    QByteArray const s_SignedIn = "[General]\nLastToken=old-token\nLocale=1\n";

    QStringList EverythingIn(QString const& p_Folder)
    {
        return QDir(p_Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    /// p_Folder and what it holds become the unprivileged user's, for a run as that user.
    /// Answers false, the cause on standard error, where one of them does not.
    bool GiveToUnprivileged(QString const& p_Folder)
    {
        QStringList l_Paths{ p_Folder };
        for (QString const& l_Name : EverythingIn(p_Folder))
            l_Paths << p_Folder + QLatin1Char('/') + l_Name;
        for (QString const& l_Path : l_Paths)
        {
            if (::lchown(QFile::encodeName(l_Path).constData(), s_UnprivilegedId, s_UnprivilegedId) != 0)
            {
                std::fprintf(stderr, "%s cannot be given to the unprivileged user: %s\n", qPrintable(l_Path),
                             std::strerror(errno));
                return false;
            }
        }
        return true;
    }

    /// Removes every folder in p_Folder, as a cleaner of folders would.
    bool RemoveFoldersIn(QString const& p_Folder)
    {
        bool l_Removed = true;
        for (QString const& l_Name : QDir(p_Folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            l_Removed = QDir(p_Folder + QLatin1Char('/') + l_Name).removeRecursively() && l_Removed;
        return l_Removed;
    }

    /// Child mode of the kill test: saves a new token again and again, one byte to p_Pipe after
    /// each save, until killed.
    [[noreturn]] void SaveUntilKilled(QString const& p_Path, int p_Pipe)
    {
        LockedSettings l_Settings(p_Path, true);
        for (int l_Save = 0;; ++l_Save)
        {
            // Tokens of changing length, so that a cut file would show.
            l_Settings.setValue(LauncherSetting::LastToken,
                                QStringLiteral("t%1-").arg(l_Save) + QString(l_Save % 64, QLatin1Char('x')));
            l_Settings.sync();
            if (::write(p_Pipe, "s", 1) != 1)
                _exit(3);
        }
    }

    char const* const s_ProcChild = "KESTAVORN_SETTINGS_CHILD_WITHOUT_PROC";

    /// Child mode: a launcher's start where /proc is hidden, in p_Child's working folder (the
    /// folder, a colon, then "writable" or "read-only"), which holds s_SignedIn. Answers 0 when
    /// the values are where they belong: the file's taken in and a value set saved where the
    /// folder may be written; else the defaults, what is set kept in memory, the file untouched
    /// and one line logged. Nothing but the file stays in the folder.
    int StartWithoutProc(QString const& p_Child, int p_Argc, char** p_Argv)
    {
        QCoreApplication l_App(p_Argc, p_Argv);
        QString const l_Home = p_Child.section(QLatin1Char(':'), 0, -2);
        bool const l_Writable = p_Child.endsWith(QLatin1String(":writable"));
        QString const l_Path = l_Home + QStringLiteral("/Launcher.ini");
        MessageRecorder l_Log;
        auto l_Settings = std::make_unique<LockedSettings>(l_Path, true);
        if (l_Settings->value(LauncherSetting::Locale).toInt() != (l_Writable ? 1 : 0)
            || l_Settings->value(LauncherSetting::LastToken).toString() != (l_Writable ? "old-token" : ""))
            return 1;
        l_Settings->setValue(LauncherSetting::WhenCloseTriggered, 1);
        l_Settings->sync();
        if (l_Settings->value(LauncherSetting::WhenCloseTriggered).toInt() != 1)
            return 2;
        QStringList const l_Lines = MessageRecorder::Lines().filter(QStringLiteral("Launcher.ini"));
        if (l_Lines.size() != (l_Writable ? 0 : 1)
            || (!l_Writable && !l_Lines.front().contains(QStringLiteral("is not read"))))
            return 3;
        QByteArray const l_Expected =
            l_Writable ? QByteArray("[General]\nLastToken=old-token\nLocale=1\nWhenCloseTriggered=1\n") : s_SignedIn;
        if (ReadFile(l_Path) != l_Expected)
            return 4;
        l_Settings.reset();
        return EverythingIn(l_Home) == QStringList{ QStringLiteral("Launcher.ini") } ? 0 : 5;
    }

    /// Values of every kind the launcher and the editions keep.
    QList<QPair<QString, QVariant>> StoredValues()
    {
        return {
            { QStringLiteral("DevMode"), false },
            { QStringLiteral("Locale"), 1 },
            { QStringLiteral("RemindAuth"), true },
            { QStringLiteral("LastToken"), QStringLiteral("0123456789abcdef") },
            { QStringLiteral("LastEmail"), QStringLiteral("joueur.\u00e9lan@exemple.test") },
            { QStringLiteral("MainWindowGeometry"), QStringLiteral("12 34 1239 720") },
            { QStringLiteral("SettingsGeometry"), QStringLiteral("-5 0 1190 585") },
            { QStringLiteral("WhenCloseTriggered"), 1 },
            { QStringLiteral("WhenGameStarted"), 3 },
            { QStringLiteral("MacVersionAlert"), true },
            { QStringLiteral("WoD.Installed"), true },
            { QStringLiteral("WoD.InstallFolder"), QStringLiteral("/home/joueur/Jeux/Kestavorn WoD/\u00e4 \u00f6") },
            { QStringLiteral("WoD.InstallLocale"), QStringLiteral("frFR") },
            { QStringLiteral("WoD.IsCASCEnabled"), false },
            { QStringLiteral("Legion.FirstStart"), true },
            { QStringLiteral("MoP.FullVerifyPending"), true },
            { QStringLiteral("Odd"), QStringLiteral("a, b; c = \"d\" 'e' ;f\\g \u65e5\u672c") },
            { QStringLiteral("Padded"), QStringLiteral("  blanks around  ") },
            { QStringLiteral("Empty"), QString() },
        };
    }

    /// Child mode of the test of two launchers saving at once: once the start signal comes
    /// (p_Start's writer closed), sets s_KeysEach keys of its own (p_Prefix and a number), a save
    /// after each.
    constexpr int s_KeysEach = 300;
    [[noreturn]] void SaveOwnKeys(QString const& p_Path, QString const& p_Prefix, int p_Start)
    {
        char l_Byte = 0;
        if (::read(p_Start, &l_Byte, 1) != 0)
            _exit(2);
        {
            LockedSettings l_Settings(p_Path, true);
            for (int l_Key = 0; l_Key < s_KeysEach; ++l_Key)
            {
                l_Settings.setValue(p_Prefix + QString::number(l_Key), l_Key);
                l_Settings.sync();
            }
        }
        _exit(0);
    }

    /// A child process of the test's at some work until told to stop. p_Work runs in it, handed
    /// the descriptors to write one byte to once it is at work, to read the end of from when it
    /// is to stop, and to write its results to; its answer is the child's exit code.
    class ChildAtWork
    {
    public:
        explicit ChildAtWork(std::function<int(int p_AtWork, int p_Stop, int p_Results)> const& p_Work)
        {
            int l_AtWork[2] = { -1, -1 };
            if (::pipe2(l_AtWork, O_CLOEXEC) != 0 || ::pipe2(m_Stop, O_CLOEXEC) != 0
                || ::pipe2(m_Results, O_CLOEXEC) != 0)
                return;
            m_Child = ::fork();
            if (m_Child == 0)
            {
                ::close(l_AtWork[0]);
                ::close(m_Stop[1]);
                ::close(m_Results[0]);
                _exit(p_Work(l_AtWork[1], m_Stop[0], m_Results[1]));
            }
            ::close(l_AtWork[1]);
            ::close(m_Stop[0]);
            ::close(m_Results[1]);
            char l_Byte = 0;
            m_AtWork = m_Child > 0 && ::read(l_AtWork[0], &l_Byte, 1) == 1;
            ::close(l_AtWork[0]);
        }
        ~ChildAtWork() { Stop(); }
        ChildAtWork(ChildAtWork const&) = delete;
        ChildAtWork& operator=(ChildAtWork const&) = delete;

        bool AtWork() const { return m_AtWork; }
        /// Tells the child to stop and waits for its end: answers its exit code (-1 where it did
        /// not end by itself, or was stopped already); p_Results receives what it wrote.
        int Stop(QByteArray* p_Results = nullptr)
        {
            if (m_Stop[1] < 0)
                return -1;
            ::close(m_Stop[1]);
            m_Stop[1] = -1;
            QByteArray l_Results;
            char l_Buffer[256];
            for (ssize_t l_Read = 0; (l_Read = ::read(m_Results[0], l_Buffer, sizeof l_Buffer)) > 0;)
                l_Results.append(l_Buffer, static_cast<int>(l_Read));
            ::close(m_Results[0]);
            if (p_Results != nullptr)
                *p_Results = l_Results;
            return ResultOfChild(m_Child);
        }

    private:
        int m_Stop[2] = { -1, -1 };
        int m_Results[2] = { -1, -1 };
        pid_t m_Child = -1;
        bool m_AtWork = false;
    };

    /// Another launcher's hold on the folder that holds the settings file, as during its save:
    /// a child process that takes the folder's advisory lock and keeps it until Release().
    class LockHolder
    {
    public:
        explicit LockHolder(QString const& p_Folder)
            : m_Child([l_Folder = QFile::encodeName(p_Folder)](int p_Held, int p_Release, int) {
                  int const l_Open = ::open(l_Folder.constData(), O_RDONLY | O_DIRECTORY);
                  char l_Byte = 0;
                  if (l_Open < 0 || ::flock(l_Open, LOCK_EX) != 0 || ::write(p_Held, "h", 1) != 1)
                      return 2;
                  return ::read(p_Release, &l_Byte, 1) == 0 ? 0 : 3;
              })
        {
        }

        bool Holding() const { return m_Child.AtWork(); }
        /// Answers whether the holder ended as it should.
        bool Release() { return m_Child.Stop() == 0; }

    private:
        ChildAtWork m_Child;
    };

    /// Child work of ChildAtWork: another launcher that saves back to back from its first save
    /// until told to stop, then writes how many saves it made and the longest time it held the
    /// lock of the file's folder, in nanoseconds (LockWatch, which must watch that folder).
    int SaveBackToBack(QString const& p_Path, int p_Saving, int p_Stop, int p_Results)
    {
        qint64 l_Saves = 0;
        {
            LockedSettings l_Settings(p_Path, true);
            pollfd l_Stop = { p_Stop, POLLIN, 0 };
            do
            {
                l_Settings.setValue(QStringLiteral("BackToBack"), l_Saves);
                l_Settings.sync();
                if (++l_Saves == 1 && ::write(p_Saving, "s", 1) != 1)
                    return 2;
            } while (::poll(&l_Stop, 1, 0) == 0);
        }
        return ::dprintf(p_Results, "%lld %lld", static_cast<long long>(l_Saves),
                         static_cast<long long>(LockWatch::LongestHoldNs()))
                > 0
            ? 0
            : 3;
    }

    /// A launcher's whole run on the settings, as the launcher makes it, in a child process of
    /// the test's, in its current folder: the start, one value set, and the end's save.
    int LauncherSettingOneValue(QString const& p_Key, int p_Value)
    {
        return RunInChild([&] {
            LoadLauncherSettings();
            Global::Config->setValue(p_Key, p_Value);
            delete Global::Config;
            Global::Config = nullptr;
            return 0;
        });
    }

    /// Makes p_Folder read-only for everyone, root included, in this process's mount namespace.
    bool MakeReadOnly(QString const& p_Folder)
    {
        QByteArray const l_Folder = QFile::encodeName(p_Folder);
        return ::mount(l_Folder.constData(), l_Folder.constData(), nullptr, MS_BIND, nullptr) == 0
            && ::mount(nullptr, l_Folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
}

/// "Launcher.ini" holds the sign-in token: whatever mode it had, and however it is rewritten,
/// only its owner may read or write it. It is read and written by the launcher alone, never
/// through a link, and what it cannot take stays in memory for the run.
class SettingsFileTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_Home.emplace().isValid());
        QDir::setCurrent(m_Home->path());
        m_Path = QDir(m_Home->path()).filePath(QStringLiteral("Launcher.ini"));
    }

    void cleanup()
    {
        delete Global::Config;
        Global::Config = nullptr;
        QDir::setCurrent(QDir::tempPath());
        m_Home.reset();
    }

    void OwnerOnlyAfterEveryWrite_data()
    {
        QTest::addColumn<int>("modeBefore");    // -1: no file yet
        QTest::addColumn<int>("modeMidway");    // set from outside between two writes; -1: untouched
        QTest::addColumn<bool>("byDestructor"); // last write by the settings object's own final sync
        QTest::newRow("new file") << -1 << -1 << false;
        QTest::newRow("existing, readable by all") << 0644 << -1 << false;
        QTest::newRow("existing, writable by all") << 0666 << -1 << false;
        QTest::newRow("opened up while running") << 0600 << 0644 << false;
        QTest::newRow("written at destruction") << 0644 << -1 << true;
    }

    void OwnerOnlyAfterEveryWrite()
    {
        QFETCH(int, modeBefore);
        QFETCH(int, modeMidway);
        QFETCH(bool, byDestructor);
        QString const l_Path = QDir(m_Home->path()).filePath(QStringLiteral("Launcher.ini"));
        if (modeBefore >= 0)
        {
            QFile l_File(l_Path);
            QVERIFY(l_File.open(QIODevice::WriteOnly));
            l_File.write("[General]\nLocale=1\n");
            l_File.close();
            QCOMPARE(Kestavorn::Platform::SetFileMode(l_Path, static_cast<unsigned>(modeBefore)), 0);
        }

        LoadLauncherSettings();
        QCOMPARE(Kestavorn::Platform::FileMode(l_Path), std::optional<unsigned>(0600));

        Global::Config->setValue(QStringLiteral("LastToken"), QStringLiteral("first"));
        Global::Config->sync();
        QCOMPARE(Kestavorn::Platform::FileMode(l_Path), std::optional<unsigned>(0600));

        if (modeMidway >= 0)
            QCOMPARE(Kestavorn::Platform::SetFileMode(l_Path, static_cast<unsigned>(modeMidway)), 0);
        Global::Config->setValue(QStringLiteral("LastToken"), QStringLiteral("second"));
        if (byDestructor)
        {
            delete Global::Config;
            Global::Config = nullptr;
        }
        else
            Global::Config->sync();

        QCOMPARE(Kestavorn::Platform::FileMode(l_Path), std::optional<unsigned>(0600));
        QFile l_File(l_Path);
        QVERIFY(l_File.open(QIODevice::ReadOnly));
        QVERIFY(l_File.readAll().contains("LastToken=second"));
    }

    /// A link at the file's name, there from the start or planted while the launcher runs, is
    /// never read, written or re-moded through: what it leads to stays as it was (or missing),
    /// and the settings are saved as a file of their own, a value set without a save included.
    void LinkAtTheNameIsNeverFollowed_data()
    {
        QTest::addColumn<QString>("when"); // "start", "sync", "unsaved value" or "destruction"
        QTest::addColumn<bool>("dangling"); // the link leads nowhere

        QTest::newRow("at start, to a file") << "start" << false;
        QTest::newRow("at start, leading nowhere") << "start" << true;
        QTest::newRow("before a sync, to a file") << "sync" << false;
        QTest::newRow("before a sync, leading nowhere") << "sync" << true;
        QTest::newRow("before a value set without a save") << "unsaved value" << false;
        QTest::newRow("before the last write, to a file") << "destruction" << false;
    }

    void LinkAtTheNameIsNeverFollowed()
    {
        QFETCH(QString, when);
        QFETCH(bool, dangling);
        QString const l_Path = QDir(m_Home->path()).filePath(QStringLiteral("Launcher.ini"));
        QTemporaryDir l_Elsewhere;
        QString const l_Target = l_Elsewhere.filePath(QStringLiteral("other.ini"));
        QByteArray const l_Other = "[General]\nLastToken=someone else's\n";
        if (!dangling)
        {
            QFile l_File(l_Target);
            QVERIFY(l_File.open(QIODevice::WriteOnly));
            l_File.write(l_Other);
            l_File.close();
            QCOMPARE(Kestavorn::Platform::SetFileMode(l_Target, 0644), 0);
        }
        auto const l_PlantLink = [&] {
            QFile::remove(l_Path);
            return QFile::link(l_Target, l_Path);
        };

        if (when == QLatin1String("start"))
            QVERIFY(l_PlantLink());
        LoadLauncherSettings();
        QVERIFY(Global::Config->value(QStringLiteral("LastToken")).isNull());
        Global::Config->setValue(QStringLiteral("LastToken"), QStringLiteral("first"));
        if (when == QLatin1String("sync"))
            QVERIFY(l_PlantLink());
        Global::Config->sync();
        QByteArray l_Expected = "LastToken=first";
        if (when == QLatin1String("unsaved value"))
        {
            QVERIFY(l_PlantLink());
            Global::Config->setValue(QStringLiteral("LastToken"), QStringLiteral("second"));
            // Saved at a later turn of the event loop.
            QTRY_VERIFY(!QFileInfo(l_Path).isSymLink());
            l_Expected = "LastToken=second";
        }
        if (when == QLatin1String("destruction"))
        {
            QVERIFY(l_PlantLink());
            Global::Config->setValue(QStringLiteral("LastToken"), QStringLiteral("second"));
            delete Global::Config;
            Global::Config = nullptr;
            l_Expected = "LastToken=second";
        }

        QVERIFY(!QFileInfo(l_Path).isSymLink());
        QCOMPARE(Kestavorn::Platform::FileMode(l_Path), std::optional<unsigned>(0600));
        QFile l_Saved(l_Path);
        QVERIFY(l_Saved.open(QIODevice::ReadOnly));
        QVERIFY(l_Saved.readAll().contains(l_Expected));
        if (dangling)
            QVERIFY(!QFileInfo::exists(l_Target));
        else
        {
            QFile l_File(l_Target);
            QVERIFY(l_File.open(QIODevice::ReadOnly));
            QCOMPARE(l_File.readAll(), l_Other);
            QCOMPARE(Kestavorn::Platform::FileMode(l_Target), std::optional<unsigned>(0644));
        }
    }

    /// Links renamed over the name without pause while saves run, explicit ones and those of
    /// values set without a save: what they lead to is never written or re-moded.
    void LinksRenamedOverTheNameWhileSaving()
    {
        QTemporaryDir l_Elsewhere;
        QString const l_Target = l_Elsewhere.filePath(QStringLiteral("other.ini"));
        QByteArray const l_Other = "[General]\nLastToken=someone else's\n";
        QVERIFY(WriteFile(l_Target, l_Other, 0644));
        LoadLauncherSettings();

        LinkPlanter l_Planter(l_Target, m_Path);
        QTRY_VERIFY(l_Planter.Planted() > 0);
        for (int l_Round = 0; l_Round < 100; ++l_Round)
        {
            Global::Config->setValue(LauncherSetting::LastToken, QStringLiteral("token %1").arg(l_Round));
            if (l_Round % 2 == 0)
                Global::Config->sync();
            else
                QCoreApplication::sendPostedEvents();
        }
        l_Planter.Stop();

        QCOMPARE(ReadFile(l_Target), l_Other);
        QCOMPARE(FileMode(l_Target), std::optional<unsigned>(0644));
        Global::Config->setValue(LauncherSetting::LastToken, QStringLiteral("last"));
        Global::Config->sync();
        QVERIFY(!QFileInfo(m_Path).isSymLink());
        QVERIFY(ReadFile(m_Path).contains("LastToken=last"));
        QCOMPARE(FileMode(m_Path), std::optional<unsigned>(0600));
    }

    /// What is not a regular file at the name, or at the name of the lock file that the
    /// settings object of Qt would make beside it, neither blocks the start nor is written:
    /// the launcher runs on its defaults and keeps its values in memory, the cause logged once.
    void OddThingsAtTheName_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("where"); // its name in the working folder
        QTest::newRow("FIFO at the name") << "fifo" << "Launcher.ini";
        QTest::newRow("folder at the name") << "folder" << "Launcher.ini";
        QTest::newRow("FIFO at the lock file's name") << "fifo" << "Launcher.ini.lock";
    }

    void OddThingsAtTheName()
    {
        QFETCH(QString, what);
        QFETCH(QString, where);
        QString const l_Odd = QDir(m_Home->path()).filePath(where);
        if (what == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(l_Odd).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkdir(l_Odd));

        ChildRun const l_Run = RunLauncherIn(m_Home->path());
        QDir::Filters const l_Everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

        QVERIFY2(l_Run.Ended, "the launcher's start did not end");
        QCOMPARE(l_Run.Token, QStringLiteral("second"));
        mode_t const l_Kind = StatusOf(l_Odd).st_mode & S_IFMT;
        QCOMPARE(l_Kind, what == QLatin1String("fifo") ? mode_t(S_IFIFO) : mode_t(S_IFDIR));
        if (what == QLatin1String("folder"))
            QVERIFY(QDir(l_Odd).isEmpty(l_Everything));
        if (where == QLatin1String("Launcher.ini"))
        {
            QCOMPARE(l_Run.SettingsLog.size(), 1);
            QCOMPARE(QDir(m_Home->path()).entryList(l_Everything), QStringList{ where });
        }
        else
        {
            QCOMPARE(l_Run.SettingsLog, QStringList());
            QVERIFY(ReadFile(m_Path).contains("LastToken=second"));
        }
    }

    /// A file its owner made read-only is neither written nor made writable, and one with a
    /// second name never has its mode changed: its group and other bits go only where it has
    /// one name. A file with a second name is read, and the next change gives the name a file of
    /// its own; the other name keeps its content and mode.
    void ExistingFileKeptAsItsOwnerLeftIt_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("secondName");
        QTest::addColumn<int>("modeAfterStart");
        QTest::addColumn<bool>("written");
        QTest::newRow("read-only") << 0444 << false << 0400 << false;
        QTest::newRow("read-only, with a second name") << 0444 << true << 0444 << false;
        QTest::newRow("with a second name") << 0644 << true << 0644 << true;
    }

    void ExistingFileKeptAsItsOwnerLeftIt()
    {
        QFETCH(int, mode);
        QFETCH(bool, secondName);
        QFETCH(int, modeAfterStart);
        QFETCH(bool, written);
        QByteArray const l_Content = "[General]\nLastEmail=joueur@example.test\nLocale=1\n";
        QVERIFY(WriteFile(m_Path, l_Content, static_cast<unsigned>(mode)));
        QString const l_Other = QDir(m_Home->path()).filePath(QStringLiteral("elsewhere.ini"));
        if (secondName)
            QCOMPARE(::link(QFile::encodeName(m_Path).constData(), QFile::encodeName(l_Other).constData()), 0);
        MessageRecorder l_Log;

        LoadLauncherSettings();
        QCOMPARE(Global::Config->value(LauncherSetting::LastEmail).toString(), QStringLiteral("joueur@example.test"));
        QCOMPARE(FileMode(m_Path), std::optional<unsigned>(modeAfterStart));
        for (char const* l_Token : { "first", "second" })
        {
            Global::Config->setValue(LauncherSetting::LastToken, QString::fromLatin1(l_Token));
            Global::Config->sync();
        }

        QCOMPARE(Global::Config->value(LauncherSetting::LastToken).toString(), QStringLiteral("second"));
        if (secondName)
        {
            QCOMPARE(ReadFile(l_Other), l_Content);
            QCOMPARE(FileMode(l_Other), std::optional<unsigned>(mode));
        }
        if (written)
        {
            QCOMPARE(ReadFile(m_Path),
                     QByteArray("[General]\nLastEmail=joueur@example.test\nLastToken=second\nLocale=1\n"));
            QCOMPARE(FileMode(m_Path), std::optional<unsigned>(0600));
            QCOMPARE(StatusOf(m_Path).st_nlink, nlink_t(1));
        }
        else
        {
            QCOMPARE(ReadFile(m_Path), l_Content);
            QCOMPARE(FileMode(m_Path), std::optional<unsigned>(modeAfterStart));
        }
        QCOMPARE(MessageRecorder::Lines().filter(QStringLiteral("Launcher.ini")).size(), written ? 0 : 1);
    }

    /// Values of every kind, written by a plain settings object of Qt (as earlier launchers
    /// wrote the file), read back as such an object reads them; and the launcher writes the
    /// very bytes that such an object writes.
    void SameFileAsPlainIniSettings()
    {
        QString const l_Plain = QDir(m_Home->path()).filePath(QStringLiteral("plain.ini"));
        {
            QSettings l_Writer(l_Plain, QSettings::IniFormat);
            for (auto const& l_Value : StoredValues())
                l_Writer.setValue(l_Value.first, l_Value.second);
        }
        QVERIFY(QFile::copy(l_Plain, m_Path));
        QSettings const l_Reader(l_Plain, QSettings::IniFormat);
        {
            LockedSettings l_Launcher(m_Path);
            QCOMPARE(l_Launcher.allKeys(), l_Reader.allKeys());
            for (QString const& l_Key : l_Reader.allKeys())
                QCOMPARE(l_Launcher.value(l_Key), l_Reader.value(l_Key));
        }
        QCOMPARE(ReadFile(m_Path), ReadFile(l_Plain));

        QVERIFY(QFile::remove(m_Path));
        {
            LockedSettings l_Launcher(m_Path);
            for (auto const& l_Value : StoredValues())
                l_Launcher.setValue(l_Value.first, l_Value.second);
            l_Launcher.sync();
        }
        QCOMPARE(ReadFile(m_Path), ReadFile(l_Plain));
    }

    /// Two launchers on one file, as during a restart: each saves only its own changes over
    /// what the other saved, and the one that ends last never puts back a value the other
    /// changed.
    void TwoLaunchersOnOneFile()
    {
        LockedSettings l_Old(m_Path);
        l_Old.setValue(LauncherSetting::LastToken, QString());
        l_Old.sync();
        {
            LockedSettings l_New(m_Path);
            l_New.setValue(LauncherSetting::LastToken, QStringLiteral("new token"));
            l_New.sync();
            l_Old.setValue(LauncherSetting::MainWindowGeometry, QStringLiteral("1 2 3 4"));
            l_Old.sync();
            l_New.setValue(LauncherSetting::WhenCloseTriggered, 1);
        }
        l_Old.sync();

        QSettings const l_File(m_Path, QSettings::IniFormat);
        QCOMPARE(l_File.value(LauncherSetting::LastToken).toString(), QStringLiteral("new token"));
        QCOMPARE(l_File.value(LauncherSetting::MainWindowGeometry).toString(), QStringLiteral("1 2 3 4"));
        QCOMPARE(l_File.value(LauncherSetting::WhenCloseTriggered).toInt(), 1);
    }

    /// A rewrite from outside is seen whatever its size and time: rewritten at the same size
    /// with its modification time set back, the file is still read again before a save.
    void RewriteWithTheSameSizeAndTimeIsSeen()
    {
        LockedSettings l_Settings(m_Path);
        l_Settings.setValue(LauncherSetting::LastToken, QStringLiteral("aaaa"));
        l_Settings.sync();
        struct stat const l_Before = StatusOf(m_Path);
        QFile l_File(m_Path);
        QVERIFY(l_File.open(QIODevice::ReadWrite | QIODevice::Truncate));
        l_File.write("[General]\nLastToken=bbbb\n");
        l_File.close();
        struct timespec const l_Times[2] = { l_Before.st_atim, l_Before.st_mtim };
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(m_Path).constData(), l_Times, 0), 0);
        QCOMPARE(StatusOf(m_Path).st_size, l_Before.st_size);

        l_Settings.setValue(LauncherSetting::WhenCloseTriggered, 1);
        l_Settings.sync();

        QCOMPARE(ReadFile(m_Path), QByteArray("[General]\nLastToken=bbbb\nWhenCloseTriggered=1\n"));
        QCOMPARE(l_Settings.value(LauncherSetting::LastToken).toString(), QStringLiteral("bbbb"));
    }

    /// The editions save after every write: a save with nothing changed leaves the file alone.
    void SaveWithNothingChangedWritesNothing()
    {
        LoadLauncherSettings();
        Global::Config->setValue(LauncherSetting::LastToken, QStringLiteral("token"));
        Global::Config->sync();
        struct stat const l_Before = StatusOf(m_Path);

        Global::Config->sync();
        Global::Config->remove(QStringLiteral("Absent"));
        Global::Config->sync();

        struct stat const l_After = StatusOf(m_Path);
        QCOMPARE(l_After.st_ino, l_Before.st_ino);
        QCOMPARE(l_After.st_mtim.tv_sec, l_Before.st_mtim.tv_sec);
        QCOMPARE(l_After.st_mtim.tv_nsec, l_Before.st_mtim.tv_nsec);
    }

    /// The settings use no folder but the one that holds the file, whatever the temporary
    /// folder is: its values are read and a value set reaches the file, for root and for an
    /// ordinary user alike. Each row runs in a child process with its own TMPDIR, on a small
    /// disk of its own for the temporary folder.
    void TemporaryFolderPlaysNoPart_data()
    {
        QTest::addColumn<QString>("temporary");
        QTest::addColumn<bool>("unprivileged");
        for (bool const l_Unprivileged : { false, true })
        {
            char const* const l_Who = l_Unprivileged ? ", ordinary user" : ", root";
            for (char const* const l_Temporary :
                 { "unset", "missing", "not writable", "full", "filling after the start", "its folders removed" })
                QTest::newRow(qPrintable(QString::fromLatin1(l_Temporary) + QString::fromLatin1(l_Who)))
                    << QString::fromLatin1(l_Temporary) << l_Unprivileged;
        }
    }

    void TemporaryFolderPlaysNoPart()
    {
        QFETCH(QString, temporary);
        QFETCH(bool, unprivileged);
        if (unprivileged)
            KESTAVORN_SKIP_WITHOUT(WhyNoUnprivilegedUser());
        QTemporaryDir l_Disk;
        QVERIFY(WriteFile(m_Path, s_SignedIn, 0600));
        if (unprivileged)
            QVERIFY(GiveToUnprivileged(m_Home->path()));
        QString const l_Temporary =
            temporary == QLatin1String("missing") ? l_Disk.filePath(QStringLiteral("missing")) : l_Disk.path();
        QString const l_Filler = l_Disk.filePath(QStringLiteral("filler"));

        int const l_Result = RunOnSmallDisk(l_Disk.path(), 64 * 1024, unprivileged, [&] {
            if (temporary == QLatin1String("unset"))
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", QFile::encodeName(l_Temporary));
            if (temporary == QLatin1String("not writable")
                && (unprivileged ? ::chmod(QFile::encodeName(l_Temporary).constData(), 0555)
                                 : ::mount(nullptr, QFile::encodeName(l_Temporary).constData(), nullptr,
                                           MS_REMOUNT | MS_RDONLY, nullptr))
                    != 0)
                return 10;
            // Qt reads TMPDIR at each call: an empty path for a missing folder.
            QString const l_Expected = temporary == QLatin1String("unset") ? QStringLiteral("/tmp")
                : temporary == QLatin1String("missing")                    ? QString()
                                                                           : l_Temporary;
            if (QDir::tempPath() != l_Expected)
                return 11;
            if (temporary == QLatin1String("full") && !FillDisk(l_Filler))
                return 12;
            // Nothing is made anywhere else while the settings live: not in the temporary
            // folder, not at the file system's root (where an empty temporary path leads).
            QStringList const l_Root = EverythingIn(QStringLiteral("/"));
            QStringList const l_InTemporary = EverythingIn(l_Disk.path());

            LockedSettings l_Settings(m_Path, true);
            if (temporary == QLatin1String("filling after the start") && !FillDisk(l_Filler))
                return 13;
            if (temporary == QLatin1String("its folders removed")
                && (!RemoveFoldersIn(l_Temporary) || !RemoveFoldersIn(m_Home->path())))
                return 14;
            if (l_Settings.value(LauncherSetting::Locale).toString() != QLatin1String("1")
                || l_Settings.value(LauncherSetting::LastToken).toString() != QLatin1String("old-token"))
                return 1;
            l_Settings.setValue(LauncherSetting::WhenCloseTriggered, 1);
            l_Settings.sync();
            if (!ReadFile(m_Path).contains("WhenCloseTriggered=1"))
                return 2;
            QStringList l_NowInTemporary = EverythingIn(l_Disk.path());
            if (temporary == QLatin1String("filling after the start"))
                l_NowInTemporary.removeAll(QStringLiteral("filler"));
            return EverythingIn(QStringLiteral("/")) == l_Root
                    && (temporary == QLatin1String("its folders removed") || l_NowInTemporary == l_InTemporary)
                ? 0
                : 3;
        });

        if (l_Result == s_NoSmallDisk)
            QSKIP("no mount namespace for a small disk here");
        QCOMPARE(l_Result, 0);
        QCOMPARE(ReadFile(m_Path), QByteArray("[General]\nLastToken=old-token\nLocale=1\nWhenCloseTriggered=1\n"));
        QCOMPARE(EverythingIn(m_Home->path()), QStringList{ QStringLiteral("Launcher.ini") });
    }

    /// A run that could not take in the values of the file at the name never writes it: the
    /// file keeps its bytes (the language, the token), the run keeps in memory what it sets, and
    /// one log line says that the file was not read, and why.
    void FileNotTakenInIsNeverWritten()
    {
        KESTAVORN_SKIP_WITHOUT(WhyNoUnprivilegedUser());
        QVERIFY(WriteFile(m_Path, s_SignedIn, 0));
        QVERIFY(GiveToUnprivileged(m_Home->path()));

        int const l_Result = RunInChild(
            [&] {
                MessageRecorder l_Log;
                auto l_Settings = std::make_unique<LockedSettings>(m_Path, true);
                l_Settings->setValue(LauncherSetting::LastToken, QStringLiteral("new-token"));
                l_Settings->sync();
                l_Settings->setValue(LauncherSetting::Locale, 3);
                QCoreApplication::sendPostedEvents();
                if (l_Settings->value(LauncherSetting::LastToken).toString() != QLatin1String("new-token")
                    || l_Settings->value(LauncherSetting::Locale).toInt() != 3)
                    return 1;
                l_Settings.reset();
                QStringList const l_Lines = MessageRecorder::Lines().filter(QStringLiteral("Launcher.ini"));
                if (l_Lines.size() != 1 || !l_Lines.front().contains(QStringLiteral("is not read"))
                    || !l_Lines.front().contains(QStringLiteral("Permission denied")))
                    return 2;
                return EverythingIn(m_Home->path()) == QStringList{ QStringLiteral("Launcher.ini") } ? 0 : 3;
            },
            true);

        QCOMPARE(l_Result, 0);
        QCOMPARE(ReadFile(m_Path), s_SignedIn);
    }

    /// A start without room for a working copy (the disk that holds the working folder full,
    /// or a working folder its user may not write) still reads every value, since reading
    /// needs no room: the run keeps them with what it sets, the file keeps every value it held
    /// while no save can reach it, one log line says so, and once room is back a save writes
    /// the values set over what the file held.
    void StartWithoutRoomKeepsEveryValue_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<bool>("unprivileged");
        QTest::newRow("disk full at the start, root") << true << false;
        QTest::newRow("disk full at the start, ordinary user") << true << true;
        QTest::newRow("working folder not writable, ordinary user") << false << true;
    }

    void StartWithoutRoomKeepsEveryValue()
    {
        QFETCH(bool, fullDisk);
        QFETCH(bool, unprivileged);
        if (unprivileged)
            KESTAVORN_SKIP_WITHOUT(WhyNoUnprivilegedUser());
        QTemporaryDir l_Disk;
        QString const l_Home = fullDisk ? l_Disk.path() : m_Home->path();
        QString const l_Path = l_Home + QStringLiteral("/Launcher.ini");
        QString const l_Filler = l_Home + QStringLiteral("/filler");
        if (!fullDisk)
        {
            QVERIFY(WriteFile(l_Path, s_SignedIn, 0600));
            QVERIFY(GiveToUnprivileged(l_Home));
            QCOMPARE(::chmod(QFile::encodeName(l_Home).constData(), 0555), 0);
        }

        auto const l_Run = [&] {
            // The small disk exists only in the child: the file is written and checked there.
            if (fullDisk && (!WriteFile(l_Path, s_SignedIn, 0600) || !FillDisk(l_Filler)))
                return 10;
            MessageRecorder l_Log;
            auto l_Settings = std::make_unique<LockedSettings>(l_Path, true);
            if (l_Settings->value(LauncherSetting::Locale).toInt() != 1
                || l_Settings->value(LauncherSetting::LastToken).toString() != QLatin1String("old-token"))
                return 1;
            l_Settings->setValue(LauncherSetting::WhenCloseTriggered, 1);
            l_Settings->sync();
            l_Settings->setValue(LauncherSetting::WhenGameStarted, 3);
            QCoreApplication::sendPostedEvents();
            if (l_Settings->value(LauncherSetting::WhenCloseTriggered).toInt() != 1
                || l_Settings->value(LauncherSetting::WhenGameStarted).toInt() != 3)
                return 2;
            if (ReadFile(l_Path) != s_SignedIn)
                return 3;
            QStringList const l_Lines = MessageRecorder::Lines().filter(QStringLiteral("Launcher.ini"));
            if (l_Lines.size() != 1 || !l_Lines.front().contains(QStringLiteral("is not saved")))
                return 4;
            if (fullDisk)
            {
                if (!FreeOnDisk(l_Filler, 32 * 1024))
                    return 11;
                l_Settings->sync();
                if (ReadFile(l_Path) != "[General]\nLastToken=old-token\nLocale=1\nWhenCloseTriggered=1\nWhenGameStarted=3\n")
                    return 5;
            }
            l_Settings.reset();
            QStringList l_Left = EverythingIn(l_Home);
            l_Left.removeAll(QStringLiteral("filler"));
            return l_Left == QStringList{ QStringLiteral("Launcher.ini") } ? 0 : 6;
        };
        int const l_Result =
            fullDisk ? RunOnSmallDisk(l_Disk.path(), 64 * 1024, unprivileged, l_Run) : RunInChild(l_Run, unprivileged);

        if (!fullDisk)
            QCOMPARE(::chmod(QFile::encodeName(l_Home).constData(), 0700), 0);
        if (l_Result == s_NoSmallDisk)
            QSKIP("no mount namespace for a small disk here");
        QCOMPARE(l_Result, 0);
        if (!fullDisk)
            QCOMPARE(ReadFile(l_Path), s_SignedIn);
    }

    /// Launchers killed again and again in the middle of their saves, as root and as an ordinary
    /// user: the file is always whole, nothing of the launcher's but the file and the working
    /// folders ever stands beside it, and after the next start no copy of it is left anywhere,
    /// the temporary folder included.
    void KillsWhileSavingLeaveWholeFilesAndNoCopy_data()
    {
        QTest::addColumn<bool>("unprivileged");
        QTest::newRow("root") << false;
        QTest::newRow("ordinary user") << true;
    }

    void KillsWhileSavingLeaveWholeFilesAndNoCopy()
    {
        QFETCH(bool, unprivileged);
        if (unprivileged)
            KESTAVORN_SKIP_WITHOUT(WhyNoUnprivilegedUser());
        Kestavorn::TestKit::ReachableTemporaryDir l_Temporary;
        QVERIFY(WriteFile(m_Path, s_SignedIn, 0600));
        if (unprivileged)
            QVERIFY(GiveToUnprivileged(m_Home->path()) && GiveToUnprivileged(l_Temporary.path()));
        QRegularExpression const l_Whole(
            QStringLiteral("\\A\\[General\\]\\nLastToken=(old-token|t\\d+-x*)\\nLocale=1\\n\\z"));
        QRegularExpression const l_WorkFolder(QStringLiteral("\\A\\.Launcher\\.ini\\.work-[A-Za-z0-9]{6}\\z"));

        for (int l_Kill = 0; l_Kill < 40; ++l_Kill)
        {
            int l_Pipe[2];
            QCOMPARE(::pipe2(l_Pipe, O_CLOEXEC), 0);
            pid_t const l_Child = ::fork();
            if (l_Child == 0)
            {
                ::close(l_Pipe[0]);
                if (unprivileged && !BecomeUnprivileged())
                    _exit(2);
                qputenv("TMPDIR", QFile::encodeName(l_Temporary.path()));
                SaveUntilKilled(m_Path, l_Pipe[1]);
            }
            ::close(l_Pipe[1]);
            // A few saves first, a different number each time, so that the kill comes at
            // another moment of a save.
            char l_Byte = 0;
            for (int l_Saved = 0; l_Saved < 1 + l_Kill % 7 && ::read(l_Pipe[0], &l_Byte, 1) == 1; ++l_Saved)
            {
            }
            ::kill(l_Child, SIGKILL);
            int l_Status = 0;
            QCOMPARE(::waitpid(l_Child, &l_Status, 0), l_Child);
            ::close(l_Pipe[0]);
            QVERIFY2(WIFSIGNALED(l_Status), "the saving child ended by itself");

            QByteArray const l_File = ReadFile(m_Path);
            QVERIFY2(l_Whole.match(QString::fromLatin1(l_File)).hasMatch(), l_File.constData());
            for (QString const& l_Name : EverythingIn(m_Home->path()))
                QVERIFY2(l_Name == QLatin1String("Launcher.ini") || l_WorkFolder.match(l_Name).hasMatch(),
                         qPrintable(l_Name));
        }

        QByteArray const l_Last = ReadFile(m_Path);
        {
            LockedSettings const l_NextStart(m_Path, true);
            QStringList l_Left = EverythingIn(m_Home->path());
            l_Left.removeAll(QStringLiteral("Launcher.ini"));
            // At most the live launcher's own, which holds nothing between two saves.
            QVERIFY2(l_Left.size() <= 1, qPrintable(l_Left.join(QLatin1Char(' '))));
            for (QString const& l_Name : l_Left)
                QCOMPARE(EverythingIn(m_Home->filePath(l_Name)), QStringList());
        }
        QCOMPARE(ReadFile(m_Path), l_Last);
        QCOMPARE(EverythingIn(m_Home->path()), QStringList{ QStringLiteral("Launcher.ini") });
        QCOMPARE(EverythingIn(l_Temporary.path()), QStringList());
    }

    /// Flushes are the cost of a save: opening a file with nothing new and a save that changes
    /// nothing make none and write nothing; a save of one change makes at most three (the file's
    /// own among them). Counted on this thread, around the call alone.
    void FlushesOfASave_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("maxFlushes");
        QTest::addColumn<bool>("written");
        QTest::newRow("opening a file with nothing new") << "open" << 0 << false;
        QTest::newRow("a save of one change") << "change" << 3 << true;
        QTest::newRow("a save of a value as the file holds it") << "same" << 0 << false;
    }

    void FlushesOfASave()
    {
        QFETCH(QString, action);
        QFETCH(int, maxFlushes);
        QFETCH(bool, written);
        QVERIFY(WriteFile(m_Path, s_SignedIn, 0600));
        if (action != QLatin1String("open"))
            LoadLauncherSettings();
        struct stat const l_Before = StatusOf(m_Path);

        t_Flushes = 0;
        if (action == QLatin1String("open"))
            LoadLauncherSettings();
        else
        {
            Global::Config->setValue(LauncherSetting::LastToken,
                                     action == QLatin1String("change") ? QStringLiteral("new-token")
                                                                       : QStringLiteral("old-token"));
            Global::Config->sync();
        }
        int const l_Flushes = t_Flushes;

        QVERIFY2(l_Flushes <= maxFlushes, qPrintable(QString::number(l_Flushes)));
        struct stat const l_After = StatusOf(m_Path);
        if (written)
        {
            QVERIFY(l_Flushes >= 1);
            QVERIFY(ReadFile(m_Path).contains("LastToken=new-token"));
        }
        else
        {
            QCOMPARE(l_After.st_ino, l_Before.st_ino);
            QCOMPARE(l_After.st_mtim.tv_nsec, l_Before.st_mtim.tv_nsec);
            QCOMPARE(ReadFile(m_Path), s_SignedIn);
        }
        // No copy once the save ends: at most the working folder, empty.
        for (QString const& l_Name : EverythingIn(m_Home->path()))
            if (l_Name != QLatin1String("Launcher.ini"))
                QCOMPARE(EverythingIn(m_Home->filePath(l_Name)), QStringList());
    }

    /// What launchers that no longer run left in their working folders (the copy with the token,
    /// Qt's lock file, its save file's temporary) goes at the next start, with the folder. A
    /// live launcher's folder (held, as during a restart) is never touched, and nothing else at
    /// such a name is: not a link (never followed), not a file, not a folder with a file of
    /// someone else's; each is logged once.
    void LeftoversOfEndedLaunchersAreRemoved()
    {
        QVERIFY(WriteFile(m_Path, s_SignedIn, 0600));
        QDir const l_Home(m_Home->path());
        auto const l_Folder = [&](char const* p_Suffix, QStringList const& p_Files) {
            QString const l_Path = l_Home.filePath(QStringLiteral(".Launcher.ini.work-") + QLatin1String(p_Suffix));
            bool l_Made = QDir().mkdir(l_Path);
            for (QString const& l_File : p_Files)
                l_Made = WriteFile(l_Path + QLatin1Char('/') + l_File, s_SignedIn, 0600) && l_Made;
            return l_Made;
        };
        QStringList const l_Leftovers{ QStringLiteral("Launcher.ini"), QStringLiteral("Launcher.ini.aB3xYz"),
                                       QStringLiteral("Launcher.ini.lock") };
        QVERIFY(l_Folder("Ended1", l_Leftovers));
        QVERIFY(l_Folder("Ended2", { QStringLiteral("Launcher.ini.Qq0000") }));
        QVERIFY(l_Folder("Alive1", l_Leftovers));
        QVERIFY(l_Folder("Others", { QStringLiteral("Launcher.ini"), QStringLiteral("notes.txt") }));
        QVERIFY(l_Folder("TooLongName", l_Leftovers));
        QTemporaryDir l_Elsewhere;
        QVERIFY(l_Folder("Linked", {}) && QDir().rmdir(l_Home.filePath(QStringLiteral(".Launcher.ini.work-Linked"))));
        QVERIFY(WriteFile(l_Elsewhere.filePath(QStringLiteral("Launcher.ini")), s_SignedIn, 0600));
        QVERIFY(QFile::link(l_Elsewhere.path(), l_Home.filePath(QStringLiteral(".Launcher.ini.work-Linked"))));
        QVERIFY(WriteFile(l_Home.filePath(QStringLiteral(".Launcher.ini.work-AFile1")), s_SignedIn, 0600));
        // The live one: its launcher holds its lock.
        int const l_Live =
            ::open(QFile::encodeName(l_Home.filePath(QStringLiteral(".Launcher.ini.work-Alive1"))).constData(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(l_Live >= 0);
        QCOMPARE(::flock(l_Live, LOCK_EX | LOCK_NB), 0);
        MessageRecorder l_Log;

        LoadLauncherSettings();

        ::close(l_Live);
        QCOMPARE(Global::Config->value(LauncherSetting::LastToken).toString(), QStringLiteral("old-token"));
        QStringList l_Left = EverythingIn(l_Home.path());
        QCOMPARE(l_Left.size(), 6); // the file and the five left: opening makes no folder of its own
        for (char const* const l_Gone : { "Ended1", "Ended2" })
            QVERIFY(!l_Left.contains(QStringLiteral(".Launcher.ini.work-") + QLatin1String(l_Gone)));
        QCOMPARE(EverythingIn(l_Home.filePath(QStringLiteral(".Launcher.ini.work-Alive1"))), l_Leftovers);
        QCOMPARE(EverythingIn(l_Home.filePath(QStringLiteral(".Launcher.ini.work-Others"))),
                 QStringList{ QStringLiteral("notes.txt") });
        QCOMPARE(EverythingIn(l_Home.filePath(QStringLiteral(".Launcher.ini.work-TooLongName"))), l_Leftovers);
        QCOMPARE(ReadFile(l_Elsewhere.filePath(QStringLiteral("Launcher.ini"))), s_SignedIn);
        QVERIFY(QFileInfo(l_Home.filePath(QStringLiteral(".Launcher.ini.work-Linked"))).isSymLink());
        QVERIFY(QFileInfo(l_Home.filePath(QStringLiteral(".Launcher.ini.work-AFile1"))).isFile());
        QStringList const l_Lines = MessageRecorder::Lines().filter(QStringLiteral(".Launcher.ini.work-"));
        QCOMPARE(l_Lines.size(), 3);
        for (char const* const l_Logged : { "Others", "Linked", "AFile1" })
            QCOMPARE(l_Lines.filter(QStringLiteral(".Launcher.ini.work-") + QLatin1String(l_Logged)).size(), 1);
    }

    /// Two launchers on one file, both saving at the same moment, each a key of its own at a
    /// time: no save of one falls between the read and the rename of the other's, so the file
    /// ends with every key of both, round after round.
    void LaunchersSavingAtOnceKeepEachOthersValues()
    {
        QTemporaryDir l_Disk;
        int const l_Result = RunOnSmallDisk(l_Disk.path(), 16 * 1024 * 1024, false, [&] {
            QString const l_Path = l_Disk.path() + QStringLiteral("/Launcher.ini");
            for (int l_Round = 0; l_Round < 5; ++l_Round)
            {
                QFile::remove(l_Path);
                int l_Start[2];
                if (::pipe2(l_Start, O_CLOEXEC) != 0)
                    return 10;
                pid_t l_Launchers[2];
                for (int l_Launcher = 0; l_Launcher < 2; ++l_Launcher)
                {
                    l_Launchers[l_Launcher] = ::fork();
                    if (l_Launchers[l_Launcher] == 0)
                    {
                        ::close(l_Start[1]);
                        SaveOwnKeys(l_Path, QStringLiteral("Launcher%1Key").arg(l_Launcher), l_Start[0]);
                    }
                }
                // One signal starts both.
                ::close(l_Start[0]);
                ::close(l_Start[1]);
                for (pid_t const l_Launcher : l_Launchers)
                    if (ResultOfChild(l_Launcher) != 0)
                        return 11;
                int const l_Keys = QSettings(l_Path, QSettings::IniFormat).allKeys().size();
                if (l_Keys != 2 * s_KeysEach)
                {
                    std::fprintf(stderr, "round %d: %d keys of %d\n", l_Round, l_Keys, 2 * s_KeysEach);
                    return 1;
                }
            }
            return 0;
        });

        if (l_Result == s_NoSmallDisk)
            QSKIP("no mount namespace for a file system of the test's own here");
        QCOMPARE(l_Result, 0);
    }

    /// A change that another launcher's save overtook still counts, even where it equals what
    /// this launcher held: a value set back to what it held, a key removed that it never held.
    void ChangeAsHeldAfterAnotherLaunchersSave_data()
    {
        QTest::addColumn<bool>("removal");
        QTest::newRow("value set as held") << false;
        QTest::newRow("key removed that was not held") << true;
    }

    void ChangeAsHeldAfterAnotherLaunchersSave()
    {
        QFETCH(bool, removal);
        QVERIFY(WriteFile(m_Path, s_SignedIn, 0600));
        LockedSettings l_First(m_Path, true);
        {
            LockedSettings l_Other(m_Path, true);
            l_Other.setValue(removal ? QString(LauncherSetting::WhenCloseTriggered) : QString(LauncherSetting::Locale),
                             2);
            l_Other.sync();
        }

        if (removal)
            l_First.remove(LauncherSetting::WhenCloseTriggered);
        else
            l_First.setValue(LauncherSetting::Locale, 1);
        l_First.sync();

        QCOMPARE(ReadFile(m_Path), s_SignedIn);
    }

    /// While another launcher holds the lock of the file's folder (as during its save), a save
    /// gives up after a while: nothing is written, the value stays in memory, one line says so;
    /// once the lock is free, the next save writes every value set meanwhile, even where the
    /// wait given up before takes the lock first.
    void SaveWhileAnotherLauncherSaves()
    {
        QVERIFY(WriteFile(m_Path, s_SignedIn, 0600));
        LockedSettings l_Settings(m_Path, true);
        LockHolder l_Other(m_Home->path());
        QVERIFY(l_Other.Holding());
        MessageRecorder l_Log;
        // Once the lock is let go, the wait given up may take it before the next save tries;
        // here it always does, and keeps it until that save has tried.
        std::mutex l_Mutex;
        std::condition_variable l_Changed;
        bool l_TakenLate = false;
        auto const l_Watch = LockWatch::Start(m_Home->path(), {}, [&] {
            int const l_Tries = LockWatch::Tries();
            {
                std::lock_guard<std::mutex> const l_Lock(l_Mutex);
                l_TakenLate = true;
            }
            l_Changed.notify_all();
            LockWatch::WaitForTryAfter(l_Tries);
        });

        l_Settings.setValue(LauncherSetting::LastToken, QStringLiteral("new-token"));
        l_Settings.sync();
        l_Settings.setValue(LauncherSetting::WhenCloseTriggered, 1);
        l_Settings.sync();
        QCoreApplication::sendPostedEvents(); // the later saves of the values set, refused as well

        QCOMPARE(ReadFile(m_Path), s_SignedIn);
        QCOMPARE(l_Settings.value(LauncherSetting::LastToken).toString(), QStringLiteral("new-token"));
        QCOMPARE(MessageRecorder::Lines().filter(QStringLiteral("Launcher.ini")).size(), 1);
        QVERIFY(l_Other.Release());
        {
            // No turn of the event loop meanwhile, whose saves would try first.
            std::unique_lock<std::mutex> l_Lock(l_Mutex);
            QVERIFY(l_Changed.wait_for(l_Lock, std::chrono::seconds(60), [&] { return l_TakenLate; }));
        }
        l_Settings.sync();
        QCOMPARE(ReadFile(m_Path), QByteArray("[General]\nLastToken=new-token\nLocale=1\nWhenCloseTriggered=1\n"));
    }

    /// Without /proc (an empty file system over it), a start still takes in every value of the
    /// file, through the working copy where the file in memory cannot be named, and a value set
    /// then reaches the file. Where the working folder cannot be written either, no road takes
    /// the values in: the run keeps its defaults and what it sets in memory, says so once and
    /// never writes the file.
    void StartWithoutProcReadsEveryValue_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("working folder writable") << true;
        QTest::newRow("working folder read-only") << false;
    }

    void StartWithoutProcReadsEveryValue()
    {
        QFETCH(bool, writable);
        QVERIFY(WriteFile(m_Path, s_SignedIn, 0600));
        QByteArray const l_Program = QFile::encodeName(QCoreApplication::applicationFilePath());
        QByteArray const l_Child = QFile::encodeName(m_Home->path()) + (writable ? ":writable" : ":read-only");

        // A start of its own: Qt asks once per process whether /proc is there.
        int const l_Result = RunOnOwnFileSystem(QStringLiteral("/proc"), "tmpfs", "size=4k", false, [&] {
            if (QFileInfo::exists(QStringLiteral("/proc/self")) || (!writable && !MakeReadOnly(m_Home->path())))
                return 20;
            ::setenv(s_ProcChild, l_Child.constData(), 1);
            char* const l_Arguments[] = { const_cast<char*>(l_Program.constData()), nullptr };
            ::execv(l_Program.constData(), l_Arguments);
            return 21;
        });

        if (l_Result == s_NoSmallDisk)
            QSKIP("no mount namespace here to hide /proc");
        QCOMPARE(l_Result, 0);
    }

    /// Against another launcher that saves back to back, a save waits its turn: it gets the
    /// lock between two of the other's saves, whether it is one of 20 saves 100 ms apart or
    /// the end's save of 20 launchers that each set one value and end. Counted, not timed: a
    /// refusal is a fault where no hold of the other reached 1 s (half the wait); where one
    /// did, on a loaded machine, the refusals are printed only.
    void SavesWaitTheirTurnBehindBackToBackSaves_data()
    {
        QTest::addColumn<bool>("launchers");
        QTest::newRow("20 saves 100 ms apart") << false;
        QTest::newRow("20 launchers that set one value and end") << true;
    }

    void SavesWaitTheirTurnBehindBackToBackSaves()
    {
        QFETCH(bool, launchers);
        QVERIFY(WriteFile(m_Path, s_SignedIn, 0600));
        auto const l_Watch = LockWatch::Start(m_Home->path());
        ChildAtWork l_Other([&](int p_Saving, int p_Stop, int p_Results) {
            return SaveBackToBack(m_Path, p_Saving, p_Stop, p_Results);
        });
        QVERIFY(l_Other.AtWork());
        std::optional<LockedSettings> l_Settings;
        if (!launchers)
            l_Settings.emplace(m_Path, true);

        int l_Refused = 0;
        for (int l_Save = 0; l_Save < 20; ++l_Save)
        {
            QString const l_Key = QStringLiteral("Turn%1").arg(l_Save);
            if (launchers)
                QCOMPARE(LauncherSettingOneValue(l_Key, l_Save), 0);
            else
            {
                l_Settings->setValue(l_Key, l_Save);
                l_Settings->sync();
                // The pace of the workload, not a wait for anything.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (!ReadFile(m_Path).contains('\n' + l_Key.toLatin1() + '='))
                ++l_Refused;
        }
        QByteArray l_Figures;
        QCOMPARE(l_Other.Stop(&l_Figures), 0);

        QList<QByteArray> const l_Counts = l_Figures.split(' ');
        QCOMPARE(l_Counts.size(), 2);
        int const l_Saves = l_Counts[0].toInt();
        double const l_LongestMs = double(l_Counts[1].toLongLong()) / 1e6;
        std::printf("the other launcher: %d saves, its longest hold %.1f ms; %d of 20 refused, %d waits here\n",
                    l_Saves, l_LongestMs, l_Refused, LockWatch::Waits());
        if (l_LongestMs >= 1000)
            std::printf("a hold reached 1 s: the refusals are counted, not asserted\n");
        else
            QCOMPARE(l_Refused, 0);
    }

    /// The end's save waits its turn even after saves were refused; where the lock stays held
    /// for its whole wait, the log names the keys set since the last save that reached the file,
    /// which are lost, and no line promises a later save.
    void LastSaveWaitsItsTurnOrNamesWhatIsLost_data()
    {
        QTest::addColumn<bool>("refusedBefore");
        QTest::addColumn<bool>("releasedAtTheEnd"); // as the end's save begins to wait
        QTest::newRow("held for the whole end") << false << false;
        QTest::newRow("held for the whole end, after a refused save") << true << false;
        QTest::newRow("let go during the end's save, after a refused save") << true << true;
    }

    void LastSaveWaitsItsTurnOrNamesWhatIsLost()
    {
        QFETCH(bool, refusedBefore);
        QFETCH(bool, releasedAtTheEnd);
        QVERIFY(WriteFile(m_Path, s_SignedIn, 0600));
        LoadLauncherSettings();
        std::optional<LockHolder> l_Other(std::in_place, m_Home->path());
        QVERIFY(l_Other->Holding());
        MessageRecorder l_Log;

        Global::Config->setValue(LauncherSetting::LastToken, QStringLiteral("new-token"));
        if (refusedBefore)
            Global::Config->sync();
        Global::Config->setValue(LauncherSetting::MainWindowGeometry, QStringLiteral("1 2 3 4"));
        std::atomic<bool> l_Released{ false };
        {
            auto const l_Watch = LockWatch::Start(m_Home->path(), [&] {
                if (!releasedAtTheEnd)
                    return;
                l_Other.reset();
                l_Released = true;
            });
            delete Global::Config;
            Global::Config = nullptr;
            // The release runs where the wait runs, as it begins: done before the locals it
            // uses go. No wait, no release.
            if (releasedAtTheEnd && LockWatch::Waits() > 0)
                QTRY_VERIFY_WITH_TIMEOUT(l_Released, 60000);
        }

        QStringList const l_Lines = MessageRecorder::Lines().filter(QStringLiteral("Launcher.ini"));
        for (QString const& l_Line : l_Lines)
            QVERIFY2(!l_Line.contains(QStringLiteral("later")), qPrintable(l_Line));
        QStringList const l_Lost = l_Lines.filter(QStringLiteral("lost"));
        if (releasedAtTheEnd)
        {
            QCOMPARE(l_Lost, QStringList());
            QCOMPARE(ReadFile(m_Path),
                     QByteArray("[General]\nLastToken=new-token\nLocale=1\nMainWindowGeometry=1 2 3 4\n"));
            return;
        }
        QCOMPARE(ReadFile(m_Path), s_SignedIn);
        QCOMPARE(l_Lost.size(), 1);
        QVERIFY2(l_Lost.front().endsWith(QStringLiteral(" LastToken, MainWindowGeometry")), qPrintable(l_Lost.front()));
    }

    /// While a save waits for the lock, a value read on another thread returns (and the
    /// other launcher, told so, lets go: the save then gets its turn). Then six values set and
    /// saved while another launcher holds the lock, and one turn of the event loop (their six
    /// later saves): one wait in all, since the saves after a refused wait try once without
    /// waiting. Once let go, the lock is not kept by what waited for it, and a save soon after
    /// writes every value.
    void SavesWhileTheLockIsHeldWaitOnce()
    {
        QVERIFY(WriteFile(m_Path, s_SignedIn, 0600));
        LockedSettings l_Settings(m_Path, true);
        std::optional<LockHolder> l_Other(std::in_place, m_Home->path());
        QVERIFY(l_Other->Holding());
        std::mutex l_Mutex;
        std::condition_variable l_Changed;
        std::optional<int> l_Read; // the value read on the other thread, once read
        bool l_ReadWhileWaiting = false;
        bool l_Asked = false;
        std::thread l_Reader;
        {
            auto const l_Watch = LockWatch::Start(m_Home->path(), [&] {
                std::thread l_Thread([&] {
                    int const l_Value = l_Settings.value(LauncherSetting::Locale).toInt();
                    std::lock_guard<std::mutex> const l_Lock(l_Mutex);
                    l_Read = l_Value;
                    l_Changed.notify_all();
                });
                {
                    // Bounded only so that a read that waits for the save fails the test, not
                    // hangs it.
                    std::unique_lock<std::mutex> l_Lock(l_Mutex);
                    l_ReadWhileWaiting =
                        l_Changed.wait_for(l_Lock, std::chrono::seconds(20), [&] { return l_Read.has_value(); });
                }
                l_Other.reset();
                std::lock_guard<std::mutex> const l_Lock(l_Mutex);
                l_Reader = std::move(l_Thread);
                l_Asked = true;
                l_Changed.notify_all();
            });
            l_Settings.setValue(QStringLiteral("Held0"), 0);
            l_Settings.sync();
            // The read is asked where the wait runs, which may be another thread.
            std::unique_lock<std::mutex> l_Lock(l_Mutex);
            QVERIFY(l_Changed.wait_for(l_Lock, std::chrono::seconds(60), [&] { return l_Asked; }));
        }
        l_Reader.join();
        QVERIFY(l_ReadWhileWaiting);
        QCOMPARE(l_Read, std::optional<int>(1));
        QByteArray const l_Saved = ReadFile(m_Path);
        QVERIFY(l_Saved.contains("\nHeld0=0\n"));

        l_Other.emplace(m_Home->path());
        QVERIFY(l_Other->Holding());
        auto const l_Watch = LockWatch::Start(m_Home->path());
        for (int l_Value = 1; l_Value <= 6; ++l_Value)
        {
            l_Settings.setValue(QStringLiteral("Held%1").arg(l_Value), l_Value);
            l_Settings.sync();
        }
        QCoreApplication::processEvents();

        QCOMPARE(LockWatch::Waits(), 1);
        QCOMPARE(ReadFile(m_Path), l_Saved);
        l_Other.reset();
        // The wait given up may take the lock first: the save then shares it, and else it goes at once.
        auto const l_SavedValues = [&] {
            l_Settings.sync();
            return QSettings(m_Path, QSettings::IniFormat).allKeys().filter(QStringLiteral("Held")).size();
        };
        QTRY_COMPARE(l_SavedValues(), 7);
    }

    /// The log's words: a start while another launcher holds the lock reads the file and says
    /// it saves later (no "is not saved"); a working folder of another user's, which this user
    /// may not open, is named as that user's and left as it is.
    void WordsOfTheLog_data()
    {
        QTest::addColumn<bool>("otherUsersFolder");
        QTest::newRow("a start while another launcher saves") << false;
        QTest::newRow("another user's working folder") << true;
    }

    void WordsOfTheLog()
    {
        QFETCH(bool, otherUsersFolder);
        QVERIFY(WriteFile(m_Path, s_SignedIn, 0600));
        if (!otherUsersFolder)
        {
            LockHolder l_Other(m_Home->path());
            QVERIFY(l_Other.Holding());
            MessageRecorder l_Log;
            LockedSettings const l_Settings(m_Path, true);
            QCOMPARE(l_Settings.value(LauncherSetting::LastToken).toString(), QStringLiteral("old-token"));
            QStringList const l_Lines = MessageRecorder::Lines().filter(QStringLiteral("Launcher.ini"));
            QCOMPARE(l_Lines.size(), 1);
            QVERIFY2(l_Lines.front().contains(QStringLiteral("is read while another launcher holds"))
                         && !l_Lines.front().contains(QStringLiteral("not saved")),
                     qPrintable(l_Lines.front()));
            return;
        }
        KESTAVORN_SKIP_WITHOUT(WhyNoUnprivilegedUser());
        QVERIFY(GiveToUnprivileged(m_Home->path()));
        QString const l_Others = m_Home->filePath(QStringLiteral(".Launcher.ini.work-Root01"));
        QVERIFY(QDir().mkdir(l_Others));
        QCOMPARE(::chmod(QFile::encodeName(l_Others).constData(), 0700), 0);

        int const l_Result = RunInChild(
            [&] {
                MessageRecorder l_Log;
                LockedSettings const l_Settings(m_Path, true);
                QStringList const l_Lines = MessageRecorder::Lines().filter(QStringLiteral(".Launcher.ini.work-"));
                if (l_Lines.size() != 1)
                    return 1;
                std::printf("%s\n", qPrintable(l_Lines.front()));
                return l_Lines.front().contains(QStringLiteral("another user's"))
                        && !l_Lines.front().contains(QStringLiteral("Permission denied"))
                    ? 0
                    : 2;
            },
            true);

        QCOMPARE(l_Result, 0);
        QVERIFY(QFileInfo(l_Others).isDir());
    }

private:
    std::optional<Kestavorn::TestKit::ReachableTemporaryDir> m_Home;
    QString m_Path;
};

int main(int p_Argc, char** p_Argv)
{
    QString const l_ChildHome = qEnvironmentVariable(s_ChildHome);
    if (!l_ChildHome.isEmpty())
        return RunLauncherChild(l_ChildHome, p_Argc, p_Argv);
    QString const l_WithoutProc = qEnvironmentVariable(s_ProcChild);
    if (!l_WithoutProc.isEmpty())
        return StartWithoutProc(l_WithoutProc, p_Argc, p_Argv);

    QCoreApplication l_App(p_Argc, p_Argv);
    SettingsFileTest l_Test;
    return QTest::qExec(&l_Test, p_Argc, p_Argv);
}

#include "tst_settingsfile.moc"

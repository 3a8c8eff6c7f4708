// Times the start of the launcher to its first window shown on screen against a minimal Qt
// Widgets program that shows one window, started alternately, and prints the medians and the
// ratio. The launcher's widgets paint by raster, so the reference that the ratio takes is the
// minimal window painting by raster too; the same window through Qt's default (which loads the
// OpenGL stack for its first window) is printed beside it, unmatched. All print "window shown: <class>" when their window is first exposed (the
// launcher does so with KESTAVORN_BENCH_WINDOWS set) and quit when their standard input ends.
// Run by first_window.sh, which gives the launcher its working folder and a local service.
//
//   kestavorn_bench_first_window --launcher PROGRAM [--runs N]
//   kestavorn_bench_first_window --reference-window          (the minimal program itself)
//   kestavorn_bench_first_window --reference-window-raster   (the same, told that its widgets
//                                                              paint by raster, as the launcher is)

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEvent>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
    /// The minimal program: one window, reported as the launcher reports its own.
    class Reporter : public QObject
    {
    public:
        Reporter() : m_Input(STDIN_FILENO, QSocketNotifier::Read)
        {
            qApp->installEventFilter(this);
            connect(&m_Input, &QSocketNotifier::activated, this, [this] {
                char l_Bytes[256];
                if (::read(STDIN_FILENO, l_Bytes, sizeof l_Bytes) <= 0)
                {
                    m_Input.setEnabled(false);
                    QCoreApplication::quit();
                }
            });
        }

    protected:
        bool eventFilter(QObject* p_Watched, QEvent* p_Event) override
        {
            if (!m_Reported && p_Event->type() == QEvent::Expose && p_Watched->isWindowType()
                && static_cast<QWindow*>(p_Watched)->isExposed())
            {
                m_Reported = true;
                std::printf("window shown: QWidget\n");
                std::fflush(stdout);
            }
            return false;
        }

    private:
        QSocketNotifier m_Input;
        bool m_Reported = false;
    };

    int ShowReferenceWindow(int p_Argc, char** p_Argv, bool p_Raster)
    {
        if (p_Raster)
            QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
        QApplication l_App(p_Argc, p_Argv);
        Reporter l_Reporter;
        QWidget l_Window;
        l_Window.resize(640, 480);
        l_Window.show();
        return l_App.exec();
    }

    /// Starts p_Arguments with pipes on its standard input and output; answers the seconds
    /// until its first line, or none when it printed none within a minute or failed.
    std::optional<double> TimeToFirstLine(std::vector<char*> p_Arguments)
    {
        int l_Input[2];
        int l_Output[2];
        if (::pipe(l_Input) != 0 || ::pipe(l_Output) != 0)
            return std::nullopt;
        posix_spawn_file_actions_t l_Actions;
        posix_spawn_file_actions_init(&l_Actions);
        posix_spawn_file_actions_adddup2(&l_Actions, l_Input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&l_Actions, l_Output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&l_Actions, l_Input[1]);
        posix_spawn_file_actions_addclose(&l_Actions, l_Output[0]);
        p_Arguments.push_back(nullptr);

        QElapsedTimer l_Clock;
        l_Clock.start();
        pid_t l_Child = 0;
        int const l_Spawned = posix_spawn(&l_Child, p_Arguments[0], &l_Actions, nullptr, p_Arguments.data(), environ);
        posix_spawn_file_actions_destroy(&l_Actions);
        ::close(l_Input[0]);
        ::close(l_Output[1]);
        std::optional<double> l_Seconds;
        if (l_Spawned == 0)
        {
            pollfd l_Poll{ l_Output[0], POLLIN, 0 };
            char l_Byte = 0;
            while (::poll(&l_Poll, 1, 60000) == 1 && ::read(l_Output[0], &l_Byte, 1) == 1)
                if (l_Byte == '\n')
                {
                    l_Seconds = static_cast<double>(l_Clock.nsecsElapsed()) / 1e9;
                    break;
                }
        }
        // The end of its input asks it to quit; it is waited for before the next start.
        ::close(l_Input[1]);
        ::close(l_Output[0]);
        if (l_Spawned == 0)
        {
            if (!l_Seconds)
                ::kill(l_Child, SIGKILL);
            int l_Status = 0;
            ::waitpid(l_Child, &l_Status, 0);
        }
        return l_Seconds;
    }

    double Median(std::vector<double> p_Values)
    {
        std::sort(p_Values.begin(), p_Values.end());
        std::size_t const l_Middle = p_Values.size() / 2;
        return p_Values.size() % 2 ? p_Values[l_Middle] : (p_Values[l_Middle - 1] + p_Values[l_Middle]) / 2;
    }
}

int main(int p_Argc, char** p_Argv)
{
    if (p_Argc == 2 && std::string(p_Argv[1]) == "--reference-window")
        return ShowReferenceWindow(p_Argc, p_Argv, false);
    if (p_Argc == 2 && std::string(p_Argv[1]) == "--reference-window-raster")
        return ShowReferenceWindow(p_Argc, p_Argv, true);

    QCoreApplication l_App(p_Argc, p_Argv);
    QCommandLineParser l_Parser;
    l_Parser.addOption({ QStringLiteral("launcher"), QStringLiteral("The launcher program."), QStringLiteral("PROGRAM") });
    l_Parser.addOption({ QStringLiteral("runs"), QStringLiteral("Timed starts of each."), QStringLiteral("N"), QStringLiteral("11") });
    l_Parser.process(l_App);
    QByteArray l_Launcher = l_Parser.value(QStringLiteral("launcher")).toLocal8Bit();
    QByteArray l_Self = QCoreApplication::applicationFilePath().toLocal8Bit();
    QByteArray l_Reference = "--reference-window";
    QByteArray l_RasterReference = "--reference-window-raster";
    int const l_Runs = std::max(1, l_Parser.value(QStringLiteral("runs")).toInt());
    if (l_Launcher.isEmpty())
    {
        std::fprintf(stderr, "usage: kestavorn_bench_first_window --launcher PROGRAM [--runs N]\n");
        return 2;
    }

    // The matched reference comes second: the figure's ratio is taken against it.
    std::vector<std::vector<char*>> const l_Commands = { { l_Launcher.data() },
                                                         { l_Self.data(), l_RasterReference.data() },
                                                         { l_Self.data(), l_Reference.data() } };
    std::vector<std::vector<double>> l_Times(l_Commands.size());
    // One untimed start of each warms the page cache and checks that each reports.
    for (int l_Run = -1; l_Run < l_Runs; ++l_Run)
    {
        // Alternate the order, so that none always starts right after another.
        for (std::size_t l_Step = 0; l_Step < l_Commands.size(); ++l_Step)
        {
            std::size_t const l_Index = l_Run % 2 ? l_Commands.size() - 1 - l_Step : l_Step;
            std::optional<double> const l_Seconds = TimeToFirstLine(l_Commands[l_Index]);
            if (!l_Seconds)
            {
                std::fprintf(stderr, "%s showed no window\n", l_Commands[l_Index].back());
                return 1;
            }
            if (l_Run >= 0)
                l_Times[l_Index].push_back(*l_Seconds);
        }
    }
    std::vector<double> const& l_LauncherTimes = l_Times[0];
    std::vector<double> const& l_ReferenceTimes = l_Times[1];
    double const l_LauncherMedian = Median(l_LauncherTimes);
    double const l_ReferenceMedian = Median(l_ReferenceTimes);
    std::printf("%d starts of each, medians:\n", l_Runs);
    std::printf("  launcher, start to first window shown      %.1f ms\n", l_LauncherMedian * 1000);
    std::printf("  minimal Qt Widgets window, by raster       %.1f ms   (the reference: the launcher paints by raster)\n",
                l_ReferenceMedian * 1000);
    std::printf("  the same window, Qt's default (OpenGL)     %.1f ms   (not matched: printed for comparison)\n",
                Median(l_Times[2]) * 1000);
    std::printf("figure: name=first_window project=%.1fms reference=%.1fms ratio=%.3f\n", l_LauncherMedian * 1000,
                l_ReferenceMedian * 1000, l_LauncherMedian / l_ReferenceMedian);
    return 0;
}

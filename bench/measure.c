/* Runs one program and writes what it cost as a whole process: wall time, CPU time (user +
 * sys) and peak resident memory, to a file. Built and used by download_1gib.sh instead of
 * GNU time, whose figures have only 10 ms steps. This process stays small: a child's peak
 * memory includes the resident memory of the process that forked it.
 *
 *   measure FIGURES_FILE PROGRAM [ARGUMENTS...]
 *
 * FIGURES_FILE gets one line: "wall=S cpu=S rss_kib=N status=N". Exits with the program's
 * status. */

#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Seconds(struct timeval p_Time)
{
    return (double)p_Time.tv_sec + (double)p_Time.tv_usec / 1e6;
}

static double Now(void)
{
    struct timespec l_Now;
    clock_gettime(CLOCK_MONOTONIC, &l_Now);
    return (double)l_Now.tv_sec + (double)l_Now.tv_nsec / 1e9;
}

int main(int argc, char* argv[])
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: measure FIGURES_FILE PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    double const l_Start = Now();
    pid_t const l_Child = fork();
    if (l_Child < 0)
    {
        perror("fork");
        return 2;
    }
    if (l_Child == 0)
    {
        execvp(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    int l_Status = 0;
    struct rusage l_Usage;
    if (wait4(l_Child, &l_Status, 0, &l_Usage) != l_Child)
    {
        perror("wait4");
        return 2;
    }
    double const l_Wall = Now() - l_Start;
    int const l_Exit = WIFEXITED(l_Status) ? WEXITSTATUS(l_Status) : 128 + WTERMSIG(l_Status);

    FILE* const l_Figures = fopen(argv[1], "w");
    if (!l_Figures)
    {
        perror(argv[1]);
        return 2;
    }
    fprintf(l_Figures, "wall=%.4f cpu=%.4f rss_kib=%ld status=%d\n", l_Wall,
            Seconds(l_Usage.ru_utime) + Seconds(l_Usage.ru_stime), l_Usage.ru_maxrss, l_Exit);
    if (fclose(l_Figures) != 0)
    {
        perror(argv[1]);
        return 2;
    }
    return l_Exit;
}

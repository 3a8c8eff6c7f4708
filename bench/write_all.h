/* Shared by the C references of bench/: writes every byte or fails. */
#ifndef KESTAVORN_BENCH_WRITE_ALL_H
#define KESTAVORN_BENCH_WRITE_ALL_H

#include <stddef.h>
#include <sys/types.h>
#include <unistd.h>

static int WriteAll(int p_Fd, char const* p_Bytes, size_t p_Size)
{
    while (p_Size > 0)
    {
        ssize_t const l_Written = write(p_Fd, p_Bytes, p_Size);
        if (l_Written < 0)
            return -1;
        p_Bytes += l_Written;
        p_Size -= (size_t)l_Written;
    }
    return 0;
}

#endif

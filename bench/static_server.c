/* A static file server fast enough that a download's figures measure the client, not the
 * server: HTTP/1.1 GET of the files of one folder, one connection at a time, the body sent
 * from the page cache with sendfile(2). Answers 200 with Content-Length, or 206 with
 * Content-Range to "Range: bytes=N-" and "bytes=N-M" (what a resumed download asks), 416 to
 * a range past the end, 404 to anything else. One answer per connection, so that a client
 * keeping an idle connection never holds up the next one. Built and run by download_1gib.sh.
 *
 *   static_server ROOT
 *
 * Listens on 127.0.0.1 at a port of the system's choice and prints "PORT N" once ready. */

#define _GNU_SOURCE
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

enum { HEAD_BYTES = 16 * 1024 };

struct Request
{
    char Path[1024];
    int HasRange;
    long long First;
    long long Last; /* -1: to the end */
};

static int WriteAll(int p_Fd, char const* p_Bytes, size_t p_Size)
{
    while (p_Size > 0)
    {
        ssize_t const l_Written = write(p_Fd, p_Bytes, p_Size);
        if (l_Written <= 0)
            return -1;
        p_Bytes += l_Written;
        p_Size -= (size_t)l_Written;
    }
    return 0;
}

/* Reads one request head into p_Head. Returns 0, or -1 once the client has gone or sent
 * something too long. */
static int ReadHead(int p_Client, char* p_Head, size_t* p_Held, size_t* p_HeadBytes)
{
    for (;;)
    {
        p_Head[*p_Held] = '\0';
        char const* const l_End = strstr(p_Head, "\r\n\r\n");
        if (l_End)
        {
            *p_HeadBytes = (size_t)(l_End + 4 - p_Head);
            return 0;
        }
        if (*p_Held == HEAD_BYTES - 1)
            return -1;
        ssize_t const l_Read = read(p_Client, p_Head + *p_Held, HEAD_BYTES - 1 - *p_Held);
        if (l_Read <= 0)
            return -1;
        *p_Held += (size_t)l_Read;
    }
}

/* The value of the header p_Name ("Range:") in the head, or NULL. */
static char const* HeaderValue(char const* p_Head, char const* p_Name)
{
    size_t const l_NameBytes = strlen(p_Name);
    for (char const* l_Line = strstr(p_Head, "\r\n"); l_Line; l_Line = strstr(l_Line + 2, "\r\n"))
    {
        if (strncasecmp(l_Line + 2, p_Name, l_NameBytes) == 0)
            return l_Line + 2 + l_NameBytes + strspn(l_Line + 2 + l_NameBytes, " ");
    }
    return NULL;
}

/* Returns 0 for a GET this server can answer, -1 otherwise. */
static int ParseRequest(char const* p_Head, struct Request* p_Request)
{
    memset(p_Request, 0, sizeof *p_Request);
    p_Request->Last = -1;
    if (sscanf(p_Head, "GET %1023s HTTP/1.1\r\n", p_Request->Path) != 1)
        return -1;
    char const* const l_Range = HeaderValue(p_Head, "Range:");
    if (l_Range)
    {
        int l_Used = 0;
        if (sscanf(l_Range, "bytes=%lld-%n", &p_Request->First, &l_Used) != 1 || p_Request->First < 0)
            return -1;
        if (l_Range[l_Used] >= '0' && l_Range[l_Used] <= '9')
            p_Request->Last = atoll(l_Range + l_Used);
        p_Request->HasRange = 1;
    }
    return 0;
}

static int SendStatus(int p_Client, char const* p_Status)
{
    char l_Answer[256];
    int const l_Bytes = snprintf(l_Answer, sizeof l_Answer, "HTTP/1.1 %s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", p_Status);
    return WriteAll(p_Client, l_Answer, (size_t)l_Bytes);
}

/* Opens ROOT/PATH, a path without "..", or returns -1. */
static int OpenFile(int p_Root, char const* p_Path, off_t* p_Size)
{
    if (p_Path[0] != '/' || strstr(p_Path, ".."))
        return -1;
    int const l_File = openat(p_Root, p_Path + 1, O_RDONLY);
    struct stat l_Stat;
    if (l_File < 0 || fstat(l_File, &l_Stat) != 0 || !S_ISREG(l_Stat.st_mode))
    {
        if (l_File >= 0)
            close(l_File);
        return -1;
    }
    *p_Size = l_Stat.st_size;
    return l_File;
}

static int SendBody(int p_Client, int p_File, off_t p_First, off_t p_Bytes)
{
    off_t l_Offset = p_First;
    while (l_Offset < p_First + p_Bytes)
    {
        ssize_t const l_Sent = sendfile(p_Client, p_File, &l_Offset, (size_t)(p_First + p_Bytes - l_Offset));
        if (l_Sent <= 0)
            return -1;
    }
    return 0;
}

/* Answers one request. Returns 0 when the whole answer was sent. */
static int Answer(int p_Client, int p_Root, struct Request const* p_Request)
{
    off_t l_Size = 0;
    int const l_File = OpenFile(p_Root, p_Request->Path, &l_Size);
    if (l_File < 0)
        return SendStatus(p_Client, "404 Not Found");
    off_t const l_First = p_Request->HasRange ? (off_t)p_Request->First : 0;
    off_t const l_Last = p_Request->Last >= 0 && p_Request->Last < l_Size ? (off_t)p_Request->Last : l_Size - 1;
    if (p_Request->HasRange && (l_First >= l_Size || l_Last < l_First))
    {
        close(l_File);
        return SendStatus(p_Client, "416 Range Not Satisfiable");
    }
    char l_Head[512];
    int l_HeadBytes;
    if (p_Request->HasRange)
        l_HeadBytes = snprintf(l_Head, sizeof l_Head,
                               "HTTP/1.1 206 Partial Content\r\nContent-Length: %lld\r\nContent-Range: bytes %lld-%lld/%lld\r\n"
                               "Connection: close\r\n\r\n",
                               (long long)(l_Last - l_First + 1), (long long)l_First, (long long)l_Last, (long long)l_Size);
    else
        l_HeadBytes = snprintf(l_Head, sizeof l_Head, "HTTP/1.1 200 OK\r\nContent-Length: %lld\r\nConnection: close\r\n\r\n", (long long)l_Size);
    int const l_Result = WriteAll(p_Client, l_Head, (size_t)l_HeadBytes) == 0
                                 && SendBody(p_Client, l_File, l_First, l_Last - l_First + 1) == 0
                             ? 0
                             : -1;
    close(l_File);
    return l_Result;
}

static void Serve(int p_Client, int p_Root)
{
    static char s_Head[HEAD_BYTES];
    size_t l_Held = 0;
    size_t l_HeadBytes = 0;
    struct Request l_Request;
    if (ReadHead(p_Client, s_Head, &l_Held, &l_HeadBytes) != 0)
        return;
    if (ParseRequest(s_Head, &l_Request) != 0)
        SendStatus(p_Client, "400 Bad Request");
    else
        Answer(p_Client, p_Root, &l_Request);
    /* Lets the client read the whole answer before the close. */
    shutdown(p_Client, SHUT_WR);
    while (read(p_Client, s_Head, sizeof s_Head) > 0)
        ;
}

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: static_server ROOT\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    int const l_Root = open(argv[1], O_RDONLY | O_DIRECTORY);
    if (l_Root < 0)
    {
        perror(argv[1]);
        return 1;
    }
    int const l_Listener = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in l_Address;
    memset(&l_Address, 0, sizeof l_Address);
    l_Address.sin_family = AF_INET;
    l_Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l_AddressBytes = sizeof l_Address;
    if (l_Listener < 0 || bind(l_Listener, (struct sockaddr*)&l_Address, sizeof l_Address) != 0
        || listen(l_Listener, 16) != 0 || getsockname(l_Listener, (struct sockaddr*)&l_Address, &l_AddressBytes) != 0)
    {
        perror("listen");
        return 1;
    }
    printf("PORT %u\n", (unsigned)ntohs(l_Address.sin_port));
    fflush(stdout);
    for (;;)
    {
        int const l_Client = accept(l_Listener, NULL, NULL);
        if (l_Client < 0)
            continue;
        Serve(l_Client, l_Root);
        close(l_Client);
    }
}

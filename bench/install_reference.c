/* The reference an install is timed against: the least work a program must do to put the same
 * files in place as the engine does, written plainly. For each file, one after another, over a
 * connection of its own (the test kit's hosts close every connection after its answer): one
 * GET, the body written to "<file>.part" while its MD5 is taken in the same pass, the MD5
 * compared, the file flushed to the disk (fdatasync) and renamed to its name. MD5 is OpenSSL's.
 * Built by install_edition.sh, run by kestavorn_bench_install.
 *
 *   install_reference [--no-flush] [--no-md5] LIST
 *   install_reference --md5-speed      (prints the MB/s of this MD5 over 256 MiB in memory)
 *
 * LIST has one file a line: "http://IPV4:PORT/PATH MD5 TARGET", TARGET an absolute path whose
 * folders are created as needed. --no-flush leaves out the fdatasync (to show what it costs),
 * --no-md5 the MD5 (to show what the fetch alone costs). Exits 0 when every file ended in place
 * with its MD5. */

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "write_all.h"

/* What cat and cp read at a time. */
enum { BUFFER_BYTES = 128 * 1024 };

static char s_Buffer[BUFFER_BYTES];

struct Options
{
    int Flush;
    int Md5;
};

/* Creates the folders on the way to p_Path (an absolute path). */
static int MakeFolders(char const* p_Path)
{
    char l_Folder[4096];
    if (strlen(p_Path) >= sizeof l_Folder)
        return -1;
    strcpy(l_Folder, p_Path);
    for (char* l_Slash = strchr(l_Folder + 1, '/'); l_Slash; l_Slash = strchr(l_Slash + 1, '/'))
    {
        *l_Slash = '\0';
        if (mkdir(l_Folder, 0755) != 0 && errno != EEXIST)
            return -1;
        *l_Slash = '/';
    }
    return 0;
}

/* Connects to "http://IPV4:PORT/PATH" and sends its GET; answers the socket, or -1. */
static int SendGet(char const* p_Url)
{
    char l_Host[64];
    unsigned l_Port = 0;
    int l_Used = 0;
    if (sscanf(p_Url, "http://%63[0-9.]:%u%n", l_Host, &l_Port, &l_Used) != 2 || p_Url[l_Used] != '/' || l_Port > 65535)
        return -1;
    struct sockaddr_in l_Address;
    memset(&l_Address, 0, sizeof l_Address);
    l_Address.sin_family = AF_INET;
    l_Address.sin_port = htons((unsigned short)l_Port);
    if (inet_pton(AF_INET, l_Host, &l_Address.sin_addr) != 1)
        return -1;
    int const l_Socket = socket(AF_INET, SOCK_STREAM, 0);
    if (l_Socket < 0)
        return -1;
    char l_Request[4096];
    int const l_Bytes = snprintf(l_Request, sizeof l_Request, "GET %s HTTP/1.1\r\nHost: %s:%u\r\nConnection: close\r\n\r\n",
                                 p_Url + l_Used, l_Host, l_Port);
    if (connect(l_Socket, (struct sockaddr const*)&l_Address, sizeof l_Address) != 0 || l_Bytes < 0
        || (size_t)l_Bytes >= sizeof l_Request || WriteAll(l_Socket, l_Request, (size_t)l_Bytes) != 0)
    {
        close(l_Socket);
        return -1;
    }
    return l_Socket;
}

/* Reads the answer's head; its body's first bytes stay at the start of s_Buffer. Answers the
 * body's announced length (it must be a 200 with one) and sets *p_Held, or -1. */
static long long ReadHead(int p_Socket, size_t* p_Held)
{
    size_t l_Held = 0;
    char* l_HeadEnd = NULL;
    while (!l_HeadEnd)
    {
        ssize_t const l_Read = read(p_Socket, s_Buffer + l_Held, sizeof s_Buffer - 1 - l_Held);
        if (l_Read <= 0)
            return -1;
        l_Held += (size_t)l_Read;
        s_Buffer[l_Held] = '\0';
        l_HeadEnd = strstr(s_Buffer, "\r\n\r\n");
        if (!l_HeadEnd && l_Held == sizeof s_Buffer - 1)
            return -1;
    }
    if (strncmp(s_Buffer, "HTTP/1.1 200 ", 13) != 0)
        return -1;
    long long l_Length = -1;
    for (char const* l_Line = strstr(s_Buffer, "\r\n"); l_Line && l_Line < l_HeadEnd; l_Line = strstr(l_Line + 2, "\r\n"))
        if (strncasecmp(l_Line + 2, "Content-Length:", 15) == 0)
            l_Length = atoll(l_Line + 17);
    size_t const l_HeadBytes = (size_t)(l_HeadEnd + 4 - s_Buffer);
    memmove(s_Buffer, s_Buffer + l_HeadBytes, l_Held - l_HeadBytes);
    *p_Held = l_Held - l_HeadBytes;
    return l_Length;
}

static int SameMd5(unsigned char const* p_Digest, char const* p_Hex)
{
    char l_Hex[33];
    for (int l_Index = 0; l_Index < 16; ++l_Index)
        snprintf(l_Hex + 2 * l_Index, 3, "%02x", p_Digest[l_Index]);
    return strcasecmp(l_Hex, p_Hex) == 0;
}

/* Receives the body into p_Out, hashing it as it arrives. */
static int Receive(int p_Socket, int p_Out, EVP_MD_CTX* p_Md5, size_t p_Held, long long p_Length)
{
    long long l_Body = 0;
    size_t l_Bytes = p_Held;
    for (;;)
    {
        if (WriteAll(p_Out, s_Buffer, l_Bytes) != 0 || (p_Md5 && EVP_DigestUpdate(p_Md5, s_Buffer, l_Bytes) != 1))
            return -1;
        l_Body += (long long)l_Bytes;
        if (l_Body >= p_Length)
            return l_Body == p_Length ? 0 : -1;
        ssize_t const l_Read = read(p_Socket, s_Buffer, sizeof s_Buffer);
        if (l_Read <= 0)
            return -1;
        l_Bytes = (size_t)l_Read;
    }
}

static int InstallFile(char const* p_Url, char const* p_Md5, char const* p_Target, struct Options p_Options, EVP_MD_CTX* p_Md5Context)
{
    char l_Part[4096];
    if (snprintf(l_Part, sizeof l_Part, "%s.part", p_Target) >= (int)sizeof l_Part || MakeFolders(p_Target) != 0)
        return -1;
    int const l_Socket = SendGet(p_Url);
    if (l_Socket < 0)
        return -1;
    int l_Result = -1;
    size_t l_Held = 0;
    long long const l_Length = ReadHead(l_Socket, &l_Held);
    int const l_Out = l_Length >= 0 ? open(l_Part, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    EVP_MD_CTX* const l_Md5 = p_Options.Md5 ? p_Md5Context : NULL;
    if (l_Out >= 0 && (!l_Md5 || EVP_DigestInit_ex(l_Md5, EVP_md5(), NULL) == 1)
        && Receive(l_Socket, l_Out, l_Md5, l_Held, l_Length) == 0)
    {
        unsigned char l_Digest[16];
        unsigned l_DigestBytes = 0;
        int const l_Good = !l_Md5 || (EVP_DigestFinal_ex(l_Md5, l_Digest, &l_DigestBytes) == 1 && SameMd5(l_Digest, p_Md5));
        if (l_Good && (!p_Options.Flush || fdatasync(l_Out) == 0))
            l_Result = 0;
    }
    close(l_Socket);
    if (l_Out >= 0 && close(l_Out) != 0)
        l_Result = -1;
    if (l_Result == 0 && rename(l_Part, p_Target) != 0)
        l_Result = -1;
    if (l_Result != 0)
        fprintf(stderr, "install_reference: %s into %s failed\n", p_Url, p_Target);
    return l_Result;
}

static int PrintMd5Speed(void)
{
    size_t const l_Bytes = 256u * 1024 * 1024;
    unsigned char* const l_Sample = malloc(l_Bytes);
    EVP_MD_CTX* const l_Md5 = EVP_MD_CTX_new();
    if (!l_Sample || !l_Md5)
        return 1;
    unsigned l_Random = 5;
    for (size_t l_Index = 0; l_Index < l_Bytes; ++l_Index)
        l_Sample[l_Index] = (unsigned char)((l_Random = l_Random * 1103515245u + 12345u) >> 16);
    struct timespec l_Start;
    struct timespec l_End;
    clock_gettime(CLOCK_MONOTONIC, &l_Start);
    unsigned char l_Digest[16];
    unsigned l_DigestBytes = 0;
    EVP_DigestInit_ex(l_Md5, EVP_md5(), NULL);
    for (size_t l_Offset = 0; l_Offset < l_Bytes; l_Offset += BUFFER_BYTES)
        EVP_DigestUpdate(l_Md5, l_Sample + l_Offset, BUFFER_BYTES);
    EVP_DigestFinal_ex(l_Md5, l_Digest, &l_DigestBytes);
    clock_gettime(CLOCK_MONOTONIC, &l_End);
    double const l_Seconds = (double)(l_End.tv_sec - l_Start.tv_sec) + (double)(l_End.tv_nsec - l_Start.tv_nsec) / 1e9;
    printf("  %.0f MB/s by OpenSSL's\n", (double)l_Bytes / l_Seconds / 1e6);
    EVP_MD_CTX_free(l_Md5);
    free(l_Sample);
    return 0;
}

int main(int argc, char* argv[])
{
    if (argc == 2 && strcmp(argv[1], "--md5-speed") == 0)
        return PrintMd5Speed();
    struct Options l_Options = { 1, 1 };
    int l_Argument = 1;
    for (; l_Argument < argc - 1; ++l_Argument)
    {
        if (strcmp(argv[l_Argument], "--no-flush") == 0)
            l_Options.Flush = 0;
        else if (strcmp(argv[l_Argument], "--no-md5") == 0)
            l_Options.Md5 = 0;
        else
            break;
    }
    FILE* const l_List = l_Argument == argc - 1 ? fopen(argv[l_Argument], "r") : NULL;
    if (!l_List)
    {
        fprintf(stderr, "usage: install_reference [--no-flush] [--no-md5] LIST\n");
        return 2;
    }
    EVP_MD_CTX* const l_Md5 = EVP_MD_CTX_new();
    char l_Url[2048];
    char l_Hex[64];
    char l_Target[4096];
    int l_Status = 0;
    while (l_Status == 0 && fscanf(l_List, "%2047s %63s %4095s", l_Url, l_Hex, l_Target) == 3)
        l_Status = InstallFile(l_Url, l_Hex, l_Target, l_Options, l_Md5) == 0 ? 0 : 1;
    EVP_MD_CTX_free(l_Md5);
    fclose(l_List);
    return l_Status;
}

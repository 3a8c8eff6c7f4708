/* The floor a download's CPU is measured against: one HTTP/1.1 GET over a plain socket, the
 * answer read into one buffer and its body written to a file, nothing else (no resume, no
 * checks beyond the status and the length). Built and run by download_1gib.sh. With --md5 the
 * body is also hashed in the same pass (OpenSSL's MD5), its digest printed: the floor of a
 * download that hashes what it writes.
 *
 *   minimal_get [--md5] http://IPV4:PORT/PATH OUT
 *
 * Exits 0 when the status is 200 and the body has the announced length (or, without one,
 * once the server closes). */

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "write_all.h"

/* What cat and cp read at a time. */
enum { BUFFER_BYTES = 128 * 1024 };

static char s_Buffer[BUFFER_BYTES];

static int Fail(char const* p_What)
{
    perror(p_What);
    return 1;
}

static EVP_MD_CTX* s_Md5;

/* Writes body bytes to the file, hashing them first when asked. */
static int WriteBody(int p_Fd, char const* p_Bytes, size_t p_Size)
{
    if (s_Md5 && EVP_DigestUpdate(s_Md5, p_Bytes, p_Size) != 1)
        return -1;
    return WriteAll(p_Fd, p_Bytes, p_Size);
}

/* Splits "http://IPV4:PORT/PATH" into its address and its path. */
static int ParseUrl(char const* p_Url, struct sockaddr_in* p_Address, char const** p_Path)
{
    char l_Host[64];
    unsigned l_Port = 0;
    int l_Used = 0;
    if (sscanf(p_Url, "http://%63[0-9.]:%u%n", l_Host, &l_Port, &l_Used) != 2 || p_Url[l_Used] != '/' || l_Port > 65535)
        return -1;
    memset(p_Address, 0, sizeof *p_Address);
    p_Address->sin_family = AF_INET;
    p_Address->sin_port = htons((unsigned short)l_Port);
    if (inet_pton(AF_INET, l_Host, &p_Address->sin_addr) != 1)
        return -1;
    *p_Path = p_Url + l_Used;
    return 0;
}

int main(int argc, char* argv[])
{
    struct sockaddr_in l_Address;
    char const* l_Path = NULL;
    int const l_Hash = argc == 4 && strcmp(argv[1], "--md5") == 0;
    argv += l_Hash;
    argc -= l_Hash;
    if (argc != 3 || ParseUrl(argv[1], &l_Address, &l_Path) != 0)
    {
        fprintf(stderr, "usage: minimal_get [--md5] http://IPV4:PORT/PATH OUT\n");
        return 2;
    }

    int const l_Socket = socket(AF_INET, SOCK_STREAM, 0);
    if (l_Socket < 0 || connect(l_Socket, (struct sockaddr const*)&l_Address, sizeof l_Address) != 0)
        return Fail("connect");
    char const* const l_Host = argv[1] + strlen("http://");
    int const l_Request = snprintf(s_Buffer, sizeof s_Buffer, "GET %s HTTP/1.1\r\nHost: %.*s\r\nConnection: close\r\n\r\n",
                                   l_Path, (int)(l_Path - l_Host), l_Host);
    if (l_Request < 0 || (size_t)l_Request >= sizeof s_Buffer || WriteAll(l_Socket, s_Buffer, (size_t)l_Request) != 0)
        return Fail("send");
    if (l_Hash && ((s_Md5 = EVP_MD_CTX_new()) == NULL || EVP_DigestInit_ex(s_Md5, EVP_md5(), NULL) != 1))
        return Fail("md5");
    int const l_Out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (l_Out < 0)
        return Fail(argv[2]);

    /* The head is read into the same buffer as the body; the rest of that read is body. */
    size_t l_Held = 0;
    char* l_HeadEnd = NULL;
    while (!l_HeadEnd)
    {
        ssize_t const l_Read = read(l_Socket, s_Buffer + l_Held, sizeof s_Buffer - 1 - l_Held);
        if (l_Read <= 0)
            return Fail("head");
        l_Held += (size_t)l_Read;
        s_Buffer[l_Held] = '\0';
        l_HeadEnd = strstr(s_Buffer, "\r\n\r\n");
        if (!l_HeadEnd && l_Held == sizeof s_Buffer - 1)
            return Fail("head too long");
    }
    if (strncmp(s_Buffer, "HTTP/1.1 200 ", 13) != 0)
        return Fail("status");
    long long l_Length = -1;
    char const* const l_LengthField = strstr(s_Buffer, "\r\nContent-Length: ");
    if (l_LengthField && l_LengthField < l_HeadEnd)
        l_Length = atoll(l_LengthField + strlen("\r\nContent-Length: "));

    size_t const l_HeadBytes = (size_t)(l_HeadEnd + 4 - s_Buffer);
    long long l_Body = (long long)(l_Held - l_HeadBytes);
    if (WriteBody(l_Out, s_Buffer + l_HeadBytes, l_Held - l_HeadBytes) != 0)
        return Fail("write");
    while (l_Length < 0 || l_Body < l_Length)
    {
        ssize_t const l_Read = read(l_Socket, s_Buffer, sizeof s_Buffer);
        if (l_Read < 0)
            return Fail("read");
        if (l_Read == 0)
            break;
        if (WriteBody(l_Out, s_Buffer, (size_t)l_Read) != 0)
            return Fail("write");
        l_Body += l_Read;
    }
    close(l_Socket);
    if (close(l_Out) != 0)
        return Fail("close");
    if (s_Md5)
    {
        unsigned char l_Digest[16];
        unsigned l_Bytes = 0;
        if (EVP_DigestFinal_ex(s_Md5, l_Digest, &l_Bytes) != 1)
            return Fail("md5");
        for (unsigned l_Index = 0; l_Index < l_Bytes; ++l_Index)
            printf("%02x", l_Digest[l_Index]);
        printf("\n");
    }
    return l_Length < 0 || l_Body == l_Length ? 0 : 1;
}

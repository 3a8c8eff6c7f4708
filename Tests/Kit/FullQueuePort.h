#pragma once

#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Kestavorn::TestKit
{
    /// A loopback port that listens but never accepts, its queue already full of one connection
    /// of its own: the system drops every new connection's first packet, as a firewall or an
    /// overloaded service does, so a connection to it is neither made nor refused, only retried.
    /// Linux only (the queue is read through TCP_INFO of the listening socket).
    class FullQueuePort
    {
    public:
        FullQueuePort() { m_Error = Fill(); }

        ~FullQueuePort()
        {
            for (int l_Socket : { m_Filler, m_Listener })
            {
                if (l_Socket >= 0)
                    ::close(l_Socket);
            }
        }

        FullQueuePort(FullQueuePort const&) = delete;
        FullQueuePort& operator=(FullQueuePort const&) = delete;

        /// Empty once the queue is full; otherwise why it could not be filled.
        QString const& Error() const { return m_Error; }

        /// "http://127.0.0.1:PORT" + p_Path.
        QString Url(QString const& p_Path) const
        {
            return QStringLiteral("http://127.0.0.1:%1%2").arg(m_Port).arg(p_Path);
        }

    private:
        QString Fill()
        {
            m_Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (m_Listener < 0)
                return Failed("socket");
            sockaddr_in l_Address{};
            l_Address.sin_family = AF_INET;
            l_Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t l_Length = sizeof(l_Address);
            // A backlog of 0 holds one finished connection: the filler below.
            if (::bind(m_Listener, reinterpret_cast<sockaddr*>(&l_Address), l_Length) != 0
                || ::listen(m_Listener, 0) != 0
                || ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&l_Address), &l_Length) != 0)
                return Failed("listen");
            m_Port = ntohs(l_Address.sin_port);

            // The queue is empty: this connection is made, and nothing ever accepts it.
            m_Filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (m_Filler < 0 || ::connect(m_Filler, reinterpret_cast<sockaddr*>(&l_Address), l_Length) != 0)
                return Failed("connect");
            // The client may see its connection made before the listener has queued it.
            pollfd l_Queued{ m_Listener, POLLIN, 0 };
            if (::poll(&l_Queued, 1, 30000) != 1)
                return QStringLiteral("the filler connection never reached the listening queue");

            tcp_info l_Info{};
            socklen_t l_InfoLength = sizeof(l_Info);
            if (::getsockopt(m_Listener, IPPROTO_TCP, TCP_INFO, &l_Info, &l_InfoLength) != 0)
                return Failed("getsockopt(TCP_INFO)");
            // On a listening socket: the connections queued, and the most it holds.
            if (l_Info.tcpi_unacked <= l_Info.tcpi_sacked)
                return QStringLiteral("the listening queue holds %1 of at most %2: not full")
                    .arg(l_Info.tcpi_unacked)
                    .arg(l_Info.tcpi_sacked);
            return QString();
        }

        static QString Failed(char const* p_Step)
        {
            return QStringLiteral("%1: %2").arg(QLatin1String(p_Step), QString::fromLocal8Bit(std::strerror(errno)));
        }

        int m_Listener = -1;
        int m_Filler = -1;
        quint16 m_Port = 0;
        QString m_Error;
    };
}

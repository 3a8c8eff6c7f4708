/*
 * Keeps the fake HTTP server's shared settings and records behind one mutex, so the server's
 * connections and the test can use them at once: in-memory files, a served folder, page makers by
 * path prefix, the RPC path and answers by method, faults armed per path, and the requests and
 * answers counted. Setters give paths a leading slash, but lookups compare the path as given. Each
 * method holds m_Mutex only for its own read or write, so page makers run and folder paths are
 * resolved with the lock released.
 */
#include "ServerState.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

namespace Kestavorn::TestKit::Detail
{
    namespace
    {
        // Gives in-memory files the same open, read-only QIODevice form that OpenDiskFile gives
        // files on disk.
        std::unique_ptr<QIODevice> OpenMemoryFile(QByteArray const& p_Bytes)
        {
            auto l_Buffer = std::make_unique<QBuffer>();
            l_Buffer->setData(p_Bytes);
            l_Buffer->open(QIODevice::ReadOnly);
            return l_Buffer;
        }

        // A file that cannot be opened for reading yields nullptr, which OpenFile returns
        // unchanged.
        std::unique_ptr<QIODevice> OpenDiskFile(QString const& p_FilePath)
        {
            auto l_File = std::make_unique<QFile>(p_FilePath);
            if (!l_File->open(QIODevice::ReadOnly))
                return nullptr;
            return l_File;
        }

        /// The file that p_Path names under p_Root once links and ".." are resolved, or
        /// empty when it does not exist or lies outside p_Root.
        QString ResolveUnder(QString const& p_Root, QString const& p_Path)
        {
            // An empty canonical path means the root does not exist, so nothing under it is
            // served.
            QString const l_Root = QFileInfo(p_Root).canonicalFilePath();
            if (l_Root.isEmpty())
                return {};
            QFileInfo const l_Target(l_Root + QLatin1Char('/') + p_Path);
            // The trailing slash keeps a sibling such as "/srv/site2" from passing as inside
            // "/srv/site"; a path using ".." or a link to leave the root fails because its
            // canonical form no longer starts with the prefix.
            QString const l_Prefix = l_Root.endsWith(QLatin1Char('/')) ? l_Root : l_Root + QLatin1Char('/');
            if (!l_Target.isFile() || !l_Target.canonicalFilePath().startsWith(l_Prefix))
                return {};
            return l_Target.canonicalFilePath();
        }
    }

    QByteArray ContentTypeOfName(QString const& p_Path)
    {
        // Suffixes are tried in table order and compared case-insensitively, so "Logo.PNG" gives
        // "image/png"; a name matching none gives "application/octet-stream".
        static QPair<char const*, char const*> const s_Types[] = {
            { ".html", "text/html; charset=utf-8" }, { ".htm", "text/html; charset=utf-8" },
            { ".txt", "text/plain; charset=utf-8" }, { ".json", "application/json" },
            { ".css", "text/css; charset=utf-8" },   { ".png", "image/png" },
            { ".jpg", "image/jpeg" },                { ".jpeg", "image/jpeg" },
        };
        for (auto const& l_Type : s_Types)
        {
            if (p_Path.endsWith(QLatin1String(l_Type.first), Qt::CaseInsensitive))
                return l_Type.second;
        }
        return "application/octet-stream";
    }

    QString NormalizedPath(QString const& p_Path)
    {
        // "a/b" becomes "/a/b", "/a/b" stays, and an empty path becomes "/".
        return p_Path.startsWith(QLatin1Char('/')) ? p_Path : QLatin1Char('/') + p_Path;
    }

    void ServerState::ServeFolder(QString const& p_Dir)
    {
        QMutexLocker l_Lock(&m_Mutex);
        m_Folder = p_Dir;
    }

    void ServerState::SetFile(QString const& p_Path, QByteArray const& p_Body, QByteArray const& p_ContentType)
    {
        QMutexLocker l_Lock(&m_Mutex);
        QString const l_Path = NormalizedPath(p_Path);
        m_Files.insert(l_Path, p_Body);
        // An empty content type removes any earlier one, so ContentTypeOf falls back to the file
        // name.
        if (p_ContentType.isEmpty())
            m_ContentTypes.remove(l_Path);
        else
            m_ContentTypes.insert(l_Path, p_ContentType);
    }

    QByteArray ServerState::ContentTypeOf(QString const& p_Path) const
    {
        {
            QMutexLocker l_Lock(&m_Mutex);
            auto const l_Found = m_ContentTypes.constFind(p_Path);
            if (l_Found != m_ContentTypes.constEnd())
                return l_Found.value();
        }
        return ContentTypeOfName(p_Path);
    }

    void ServerState::SetPages(QString const& p_Prefix, PageMaker p_Make)
    {
        QMutexLocker l_Lock(&m_Mutex);
        m_Pages.insert(NormalizedPath(p_Prefix), std::move(p_Make));
    }

    std::optional<QByteArray> ServerState::MakePage(QString const& p_Path) const
    {
        PageMaker l_Make;
        {
            QMutexLocker l_Lock(&m_Mutex);
            // The longest matching prefix wins: with makers for "/api" and "/api/v2", the path
            // "/api/v2/x" uses the second. Two different keys of one length cannot both be
            // prefixes of one path, so no tie arises.
            int l_Longest = -1;
            for (auto l_It = m_Pages.constBegin(); l_It != m_Pages.constEnd(); ++l_It)
            {
                if (p_Path.startsWith(l_It.key()) && l_It.key().size() > l_Longest)
                {
                    l_Longest = l_It.key().size();
                    l_Make = l_It.value();
                }
            }
        }
        // Made outside the lock: a maker may take its time.
        if (!l_Make)
            return std::nullopt;
        return l_Make(p_Path);
    }

    std::unique_ptr<QIODevice> ServerState::OpenFile(QString const& p_Path) const
    {
        {
            // A file set with SetFile hides the file at the same path in the served folder.
            QMutexLocker l_Lock(&m_Mutex);
            auto const l_Found = m_Files.constFind(p_Path);
            if (l_Found != m_Files.constEnd())
                return OpenMemoryFile(l_Found.value());
        }
        QString const l_FilePath = FolderFileFor(p_Path);
        return l_FilePath.isEmpty() ? nullptr : OpenDiskFile(l_FilePath);
    }

    QString ServerState::FolderFileFor(QString const& p_Path) const
    {
        QString l_Folder;
        {
            // The folder is copied under the lock so the file system is searched without holding
            // it.
            QMutexLocker l_Lock(&m_Mutex);
            l_Folder = m_Folder;
        }
        return l_Folder.isEmpty() ? QString() : ResolveUnder(l_Folder, p_Path);
    }

    void ServerState::SetRpcPath(QString const& p_Path)
    {
        QMutexLocker l_Lock(&m_Mutex);
        m_RpcPath = NormalizedPath(p_Path);
    }

    bool ServerState::IsRpcPath(QString const& p_Path) const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return p_Path == m_RpcPath;
    }

    void ServerState::SetRpcAnswer(QString const& p_Method, RpcAnswer const& p_Answer)
    {
        QMutexLocker l_Lock(&m_Mutex);
        m_RpcAnswers.insert(p_Method, p_Answer);
    }

    std::optional<RpcAnswer> ServerState::FindRpcAnswer(QString const& p_Method) const
    {
        QMutexLocker l_Lock(&m_Mutex);
        auto const l_Found = m_RpcAnswers.constFind(p_Method);
        if (l_Found == m_RpcAnswers.constEnd())
            return std::nullopt;
        return l_Found.value();
    }

    void ServerState::SetFault(QString const& p_Path, Fault const& p_Fault, int p_Times)
    {
        QMutexLocker l_Lock(&m_Mutex);
        // Every fault queued on the path is dropped first, so a p_Times of zero only clears the
        // path; QueueFault instead appends behind the faults already there.
        m_Faults.remove(NormalizedPath(p_Path));
        if (p_Times != 0)
            m_Faults[NormalizedPath(p_Path)].append(ArmedFault{ p_Fault, p_Times });
    }

    void ServerState::QueueFault(QString const& p_Path, Fault const& p_Fault, int p_Times)
    {
        QMutexLocker l_Lock(&m_Mutex);
        if (p_Times != 0)
            m_Faults[NormalizedPath(p_Path)].append(ArmedFault{ p_Fault, p_Times });
    }

    void ServerState::ClearFaults()
    {
        QMutexLocker l_Lock(&m_Mutex);
        m_Faults.clear();
    }

    Fault ServerState::TakeFault(RecordedRequest const& p_Request)
    {
        QMutexLocker l_Lock(&m_Mutex);
        auto l_Found = m_Faults.find(p_Request.Path);
        if (l_Found == m_Faults.end())
            return {};
        QByteArray const l_Range = p_Request.Header("range");
        for (auto l_Armed = l_Found->begin(); l_Armed != l_Found->end(); ++l_Armed)
        {
            // A fault limited to one Range header fires only when the request's header equals it
            // exactly; otherwise the next fault in the queue is tried.
            if (l_Armed->Shape.OnlyForRange && *l_Armed->Shape.OnlyForRange != l_Range)
                continue;
            // Copied before the entry may be erased, which would leave l_Armed dangling.
            Fault const l_Fault = l_Armed->Shape;
            // A count of zero or less never counts down, so such a fault stays armed. A count of 2
            // goes to 1 on the first request and is erased on the second, and the path's entry
            // goes once its list is empty.
            if (l_Armed->TimesLeft > 0 && --l_Armed->TimesLeft == 0)
            {
                l_Found->erase(l_Armed);
                if (l_Found->isEmpty())
                    m_Faults.erase(l_Found);
            }
            return l_Fault;
        }
        // When every queued fault is limited to another Range, the default Fault is returned.
        return {};
    }

    void ServerState::Record(RecordedRequest const& p_Request)
    {
        QMutexLocker l_Lock(&m_Mutex);
        m_Requests.append(p_Request);
    }

    QList<RecordedRequest> ServerState::Requests() const
    {
        QMutexLocker l_Lock(&m_Mutex);
        // The list is returned under the lock, so the caller gets it as it stood at that moment.
        return m_Requests;
    }

    int ServerState::RequestCount() const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return m_Requests.size();
    }

    void ServerState::ClearRequests()
    {
        QMutexLocker l_Lock(&m_Mutex);
        m_Requests.clear();
    }

    // Counted apart from Record, so a test can compare requests received with answers given.
    void ServerState::RecordAnswer()
    {
        QMutexLocker l_Lock(&m_Mutex);
        ++m_Answers;
    }

    int ServerState::AnswerCount() const
    {
        QMutexLocker l_Lock(&m_Mutex);
        return m_Answers;
    }
}

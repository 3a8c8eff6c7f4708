#pragma once

#include "HttpTransfer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The engine's requests, read one way: each ends exactly once, a success only on a complete
// 200 answer, and no wait is unbounded.
namespace Kestavorn::CASC::CASCHttp
{
    /// Bodies read whole (lists, configurations) are never larger than this.
    constexpr qint64 MaxContentBytes = 4 * 1024 * 1024;
    constexpr int DefaultSilenceMs = Launcher::TransferLimits::DefaultStallTimeoutMs;

    /// A request with no byte for this long fails. Tests shorten it; any thread.
    int SilenceTimeoutMs();
    void SetSilenceTimeoutMs(int p_Milliseconds);
    /// The low-speed floor of every transfer (see Launcher::TransferLimits); tests use small
    /// windows. Any thread.
    void SetLowSpeedLimit(qint64 p_BytesPerSecond, int p_WindowMs);

    struct Outcome
    {
        bool Ok = false;
        /// On failure, the transfer's Qt code (Launcher::QtErrorOf).
        int Code = 0;
        QByteArray Body;   ///< GetContent only
        quint64 Size = 0;  ///< ProbeSize only: the announced length, 0 when none
    };
    using Handler = std::function<void(Outcome)>;

    /// GET into memory. p_OnEnd runs once, on p_Context's thread, unless p_Context is gone.
    /// Replaces p_Manager by a fresh network access of the calling thread (with p_Parent as its
    /// owner, when given): each engine operation starts with no reply of an earlier run.
    void RenewNetworkManager(QNetworkAccessManager*& p_Manager, QObject* p_Parent = nullptr);

    void GetContent(QNetworkAccessManager* p_Manager, QString const& p_Url, QObject* p_Context, Handler p_OnEnd);
    /// GET whose headers alone are wanted: the size of a file to come.
    void ProbeSize(QNetworkAccessManager* p_Manager, QString const& p_Url, QObject* p_Context, Handler p_OnEnd);

    /// The outcome handed to onDone(url, body) on success, else to onError(code).
    Handler Split(QString const& p_Url, std::function<void(QString, QByteArray)> p_OnDone, std::function<void(int)> p_OnError);

    /// The limits of every transfer of the engine: the silence time-out above and the core's
    /// low-speed floor.
    Launcher::TransferLimits Limits();
    /// The failure of a file fetched by the archive and index downloads and their size probes:
    /// "Error RemoteHostClosedError for file : URL" (code 2), "Error UnknownContentError for
    /// file : URL" (code 299), else RetrievalFailureMessage.
    QString FailureMessage(int p_Code, QString const& p_Url);
    /// "QtHttp error CODE when retrieving file URL", whatever the code: the text of the lists'
    /// and configurations' failures.
    QString RetrievalFailureMessage(int p_Code, QString const& p_Url);
}

#pragma once

#include "HttpTransfer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;

// The engine's requests, on the framework's transfer core: each ends exactly once, a success
// only on a whole content answer, and no wait is unbounded.
namespace Kestavorn::CASC::CASCHttp
{
    /// Bodies read whole (lists, configurations) are never larger than this.
    constexpr qint64 MaxContentBytes = 4 * 1024 * 1024;
    constexpr int DefaultSilenceMs = 30000;

    /// A request with no byte for this long fails. Tests shorten it; any thread.
    int SilenceTimeoutMs();
    void SetSilenceTimeoutMs(int p_Milliseconds);
    /// The low-speed floor of every request and download (the core's default when never set).
    /// Tests narrow its window; any thread.
    void SetLowSpeedFloor(qint64 p_BytesPerSecond, int p_WindowMs);
    /// The limits every transfer of the engine runs under.
    Launcher::TransferLimits Limits();

    struct Outcome
    {
        bool Ok = false;
        /// On failure: Qt's error code, else the HTTP status that is not the content; a body
        /// beyond the cap or other bytes than asked read as QNetworkReply::UnknownContentError,
        /// a body cut short as RemoteHostClosedError, silence or slowness as TimeoutError.
        int Code = 0;
        QByteArray Body;   ///< GetContent only
        quint64 Size = 0;  ///< ProbeSize only: the announced length, 0 when none
    };
    using Handler = std::function<void(Outcome)>;

    /// Replaces p_Manager by a fresh network access of the calling thread (with p_Parent as its
    /// owner, when given): each engine operation starts with no transfer of an earlier run.
    void RenewNetworkManager(QNetworkAccessManager*& p_Manager, QObject* p_Parent = nullptr);
    /// Ends every transfer still running on p_Manager, silently, and deletes it (later when
    /// p_Later, for a caller inside one of its transfers); p_Manager is then null.
    void ReleaseNetworkManager(QNetworkAccessManager*& p_Manager, bool p_Later = false);

    /// GET into memory. p_OnEnd runs once, on p_Context's thread, unless p_Context or the
    /// network access is gone first.
    void GetContent(QNetworkAccessManager* p_Manager, QString const& p_Url, QObject* p_Context, Handler p_OnEnd);
    /// GET whose headers alone are wanted: the size of a file to come.
    void ProbeSize(QNetworkAccessManager* p_Manager, QString const& p_Url, QObject* p_Context, Handler p_OnEnd);

    /// A transfer of the engine on p_Manager, owned by it; it is aborted when p_Context goes.
    /// The engine's end handlers do nothing for an aborted transfer: Abort ends one silently.
    /// The caller starts it, and lets it go (deleteLater) once it has ended.
    Launcher::HttpTransfer* NewTransfer(QNetworkAccessManager* p_Manager, Launcher::TransferRequest const& p_Request,
                                        Launcher::TransferSink* p_Sink, QObject* p_Context);

    /// The outcome handed to onDone(url, body) on success, else to onError(code).
    Handler Split(QString const& p_Url, std::function<void(QString, QByteArray)> p_OnDone, std::function<void(int)> p_OnError);

    /// The code a failed transfer is reported with (see Outcome::Code); 0 for a success.
    int CodeOf(Launcher::TransferOutcome const& p_Outcome);
    /// "Error RemoteHostClosedError for file : URL" (code 2), "Error UnknownContentError for
    /// file : URL" (code 299), else "QtHttp error CODE when retrieving file URL".
    QString FailureMessage(int p_Code, QString const& p_Url);
}

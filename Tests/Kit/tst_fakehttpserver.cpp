/*
 * Tests FakeHttpServer by fetching from it through Qt's network access manager, or through a
 * blocking raw socket where chunk framing, stalled answers or open connections must be seen.
 * initTestCase builds the served folder, in-memory files, page handlers and RPC answers, and
 * starts the single server that every test shares. init clears faults and the request log before
 * each test and each data row. Run, Get, RawGet and RawExchange make requests, and Dechunk decodes
 * raw chunked answers. Data-driven rows compare status, body, headers and the server's count of
 * body bytes sent.
 */
#include "FakeHttpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace Kestavorn::TestKit;

// Lets Fault be a QTest data column and be read back with QFETCH in faults and
// stallAndSilenceKeepTheConnectionOpen.
Q_DECLARE_METATYPE(Kestavorn::TestKit::Fault)

namespace
{
    // What Run keeps of a finished reply. Status is 0 when the reply carries no HTTP status, and a
    // header field is an empty array when that header was absent.
    struct Fetched
    {
        int Status = 0;
        QByteArray Body;
        QByteArray ContentLength;
        QByteArray ContentRange;
        QByteArray ContentType;
    };

    // Deterministic filler where byte i is i*7 mod 251: index 1 gives 7, and index 36 gives 252
    // mod 251 = 1. The pattern repeats every 251 bytes, which does not line up with power-of-two
    // buffer sizes, so a body read from a wrong offset fails to compare.
    QByteArray Pattern(int p_Size)
    {
        QByteArray l_Bytes(p_Size, Qt::Uninitialized);
        for (int l_Index = 0; l_Index < p_Size; ++l_Index)
            l_Bytes[l_Index] = static_cast<char>(l_Index * 7 % 251);
        return l_Bytes;
    }

    // Takes its argument by value and flips every bit. The "corrupt" row expects exactly this
    // transform of the file.
    QByteArray Inverted(QByteArray p_Bytes)
    {
        for (char& l_Byte : p_Bytes)
            l_Byte = static_cast<char>(~l_Byte);
        return p_Bytes;
    }

    // True only when the file opened and every byte was written; a short write counts as failure.
    bool WriteFile(QString const& p_Path, QByteArray const& p_Bytes)
    {
        QFile l_File(p_Path);
        return l_File.open(QIODevice::WriteOnly) && l_File.write(p_Bytes) == p_Bytes.size();
    }

    // Reparses and re-emits JSON in compact form, with object keys in QJsonObject's sorted order.
    // This lets replies compare regardless of spacing and key order. Input that does not parse,
    // such as the raw reply "not json", is returned unchanged and compared byte for byte.
    QByteArray Compact(QByteArray const& p_Json)
    {
        QJsonDocument const l_Document = QJsonDocument::fromJson(p_Json);
        return l_Document.isNull() ? p_Json : l_Document.toJson(QJsonDocument::Compact);
    }

    /// The head and the decoded body of a raw chunked answer; Complete tells whether the
    /// terminating chunk arrived.
    struct Dechunked
    {
        // Status line and headers, up to and including the last header's CRLF but without the
        // blank line.
        QByteArray Head;
        QByteArray Body;
        bool Complete = false;
        // False when the head never ends, when a size line is not hex, when a chunk runs past the
        // data or lacks its closing CRLF, or when anything follows the terminating chunk.
        bool WellFormed = true;
    };

    // Trace for head + "4\r\n0123\r\n0\r\n\r\n", with the blank line at h. Parsing starts at h+4
    // and the size line ends at h+5 with size 4. The CRLF expected at h+11 is present, so Body
    // becomes "0123" and the next chunk starts at h+13. The zero line then ends at h+14, and
    // Complete holds because h+18 equals the answer's size. Body keeps every chunk decoded before
    // an early return.
    Dechunked Dechunk(QByteArray const& p_Answer)
    {
        Dechunked l_Result;
        int const l_HeadEnd = p_Answer.indexOf("\r\n\r\n");
        if (l_HeadEnd < 0)
            return Dechunked{ p_Answer, {}, false, false };
        l_Result.Head = p_Answer.left(l_HeadEnd + 2);
        int l_At = l_HeadEnd + 4;
        while (l_At < p_Answer.size())
        {
            int const l_LineEnd = p_Answer.indexOf("\r\n", l_At);
            bool l_Ok = false;
            // A missing line end yields -1 with l_Ok still false, so the check below rejects it.
            int const l_Size = l_LineEnd < 0 ? -1 : p_Answer.mid(l_At, l_LineEnd - l_At).toInt(&l_Ok, 16);
            if (!l_Ok || l_LineEnd + 2 + l_Size + 2 > p_Answer.size()
                || p_Answer.mid(l_LineEnd + 2 + l_Size, 2) != "\r\n")
            {
                l_Result.WellFormed = false;
                return l_Result;
            }
            if (l_Size == 0)
            {
                // The zero chunk must be followed by exactly one CRLF and nothing more. Trailers
                // or extra bytes make the answer neither complete nor well formed.
                l_Result.Complete = l_LineEnd + 4 == p_Answer.size();
                l_Result.WellFormed = l_Result.Complete;
                return l_Result;
            }
            l_Result.Body += p_Answer.mid(l_LineEnd + 2, l_Size);
            l_At = l_LineEnd + 2 + l_Size + 2;
        }
        // The data ran out exactly at a chunk border. The answer stays well formed but incomplete,
        // which is what the cut rows expect.
        return l_Result;
    }

    // Several chunks of the server's streaming, so offsets and early closes cross chunk borders.
    QByteArray const s_Big = Pattern(3 * 1024 * 1024 + 123);
    // Ten digits whose characters match their offsets, so expected ranges read directly:
    // "bytes=3-" is "3456789".
    QByteArray const s_Small = "0123456789";
}

// Each private slot is a test function. The folder, server and network manager are members, so
// they live across all tests and the server is started only once.
class TestFakeHttpServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void files_data();
    void files();
    void contentTypesAndPages_data();
    void contentTypesAndPages();
    void faults_data();
    void faults();
    void faultWearsOffAfterItsTimes();
    void queuedFaultsMeetSuccessiveRequests();
    void chunkedFraming_data();
    void chunkedFraming();
    void endlessBody();
    void stallAndSilenceKeepTheConnectionOpen_data();
    void stallAndSilenceKeepTheConnectionOpen();
    void pathsLeavingTheFolderAreRefused_data();
    void pathsLeavingTheFolderAreRefused();
    void rpc_data();
    void rpc();
    void requestLog();

private:
    // Spins the event loop for up to 10 seconds; if the reply still has not finished, it warns and
    // reads whatever is there. It deletes the reply, so the caller must not touch it afterwards.
    Fetched Run(QNetworkReply* p_Reply);
    // Only "HEAD" selects a HEAD request; every other verb sends GET. A Range header is added only
    // when p_Range is non-empty.
    Fetched Get(QString const& p_Path, QByteArray const& p_Range = {}, QByteArray const& p_Verb = "GET");
    QByteArray RawExchange(QByteArray const& p_Request);
    // Builds a minimal HTTP/1.1 request ending with its blank line. For example, ("/mem.txt",
    // "bytes=3-") adds a single "Range: bytes=3-" line.
    static QByteArray RawGet(QByteArray const& p_Target, QByteArray const& p_Range = {});

    // Holds the served www folder and the secret.txt that lies outside it; the folder is removed
    // on destruction.
    QTemporaryDir m_Dir;
    // Members are destroyed in reverse order, so the server goes before the folder it serves, and
    // the network manager goes first.
    FakeHttpServer m_Server;
    QNetworkAccessManager m_Network;
};

void TestFakeHttpServer::initTestCase()
{
    QVERIFY(m_Dir.isValid());
    QVERIFY(QDir(m_Dir.path()).mkpath(QStringLiteral("www/sub")));
    QVERIFY(WriteFile(m_Dir.filePath(QStringLiteral("www/big.bin")), s_Big));
    QVERIFY(WriteFile(m_Dir.filePath(QStringLiteral("www/inside.txt")), "inside"));
    QVERIFY(WriteFile(m_Dir.filePath(QStringLiteral("secret.txt")), "secret"));
    // A symbolic link inside the served folder that points outside it;
    // pathsLeavingTheFolderAreRefused expects 404 for it.
    QVERIFY(QFile::link(m_Dir.filePath(QStringLiteral("secret.txt")), m_Dir.filePath(QStringLiteral("www/link.txt"))));
    m_Server.ServeFolder(m_Dir.filePath(QStringLiteral("www")));
    m_Server.SetFile(QStringLiteral("mem.txt"), s_Small);
    m_Server.SetFile(QStringLiteral("page"), "<p>page</p>", "text/html; charset=utf-8");
    // Handlers get the whole request path, prefix included. The next, deeper prefix overlaps this
    // one so the longest-prefix rule can be tested.
    m_Server.SetPages(QStringLiteral("/site/"), [](QString const& p_Path) { return "site " + p_Path.toUtf8(); });
    m_Server.SetPages(QStringLiteral("/site/deeper/"), [](QString const& p_Path) { return "deeper " + p_Path.toUtf8(); });
    m_Server.SetRpcResult(QStringLiteral("Echo"), QJsonObject{{QStringLiteral("A"), 1}});
    m_Server.SetRpcError(QStringLiteral("Broken"), -32000, QStringLiteral("Down"));
    // Answers method Raw with status 502 and the body as given, which is not JSON.
    m_Server.SetRpcRawReply(QStringLiteral("Raw"), "not json", 502);
    QVERIFY(m_Server.Start());
    // A non-zero port shows the server is listening; Url and RawExchange both depend on it.
    QVERIFY(m_Server.Port() != 0);
}

void TestFakeHttpServer::init()
{
    // Runs before every test function and every data row. Without it, faults would carry into the
    // next row, and the request count that faults checks would include earlier requests.
    m_Server.ClearFaults();
    m_Server.ClearRequests();
}

Fetched TestFakeHttpServer::Run(QNetworkReply* p_Reply)
{
    Fetched l_Fetched;
    // qWaitFor keeps processing events while it polls, which the manager needs to make progress on
    // the reply.
    if (!QTest::qWaitFor([p_Reply]() { return p_Reply->isFinished(); }, 10000))
        qWarning("reply not finished");
    l_Fetched.Status = p_Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    l_Fetched.Body = p_Reply->readAll();
    l_Fetched.ContentLength = p_Reply->rawHeader("Content-Length");
    l_Fetched.ContentRange = p_Reply->rawHeader("Content-Range");
    l_Fetched.ContentType = p_Reply->rawHeader("Content-Type");
    delete p_Reply;
    return l_Fetched;
}

Fetched TestFakeHttpServer::Get(QString const& p_Path, QByteArray const& p_Range, QByteArray const& p_Verb)
{
    QNetworkRequest l_Request(m_Server.Url(p_Path));
    if (!p_Range.isEmpty())
        l_Request.setRawHeader("Range", p_Range);
    // head and get both return a reply that Run then owns and deletes.
    return Run(p_Verb == "HEAD" ? m_Network.head(l_Request) : m_Network.get(l_Request));
}

QByteArray TestFakeHttpServer::RawGet(QByteArray const& p_Target, QByteArray const& p_Range)
{
    QByteArray l_Request = "GET " + p_Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!p_Range.isEmpty())
        l_Request += "Range: " + p_Range + "\r\n";
    return l_Request + "\r\n";
}

// Reads until the server closes the connection or 5 seconds pass with no data. For answers kept
// open, the result is whatever arrived before the idle timeout. It returns empty if connecting
// fails.
QByteArray TestFakeHttpServer::RawExchange(QByteArray const& p_Request)
{
    // Blocks this thread throughout: the server must answer from its own.
    QTcpSocket l_Socket;
    l_Socket.connectToHost(QHostAddress::LocalHost, m_Server.Port());
    if (!l_Socket.waitForConnected(5000))
        return {};
    l_Socket.write(p_Request);
    QByteArray l_Answer;
    while (l_Socket.waitForReadyRead(5000))
        l_Answer += l_Socket.readAll();
    return l_Answer;
}

void TestFakeHttpServer::files_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentRange");

    QByteArray const l_Big = QByteArray::number(s_Big.size());
    QByteArray const l_BigLast = QByteArray::number(s_Big.size() - 1);
    QTest::newRow("memory whole") << "/mem.txt" << QByteArray("GET") << QByteArray() << 200 << s_Small << QByteArray();
    QTest::newRow("memory from 3") << "/mem.txt" << QByteArray("GET") << QByteArray("bytes=3-") << 206
                                   << QByteArray("3456789") << QByteArray("bytes 3-9/10");
    QTest::newRow("memory last byte") << "/mem.txt" << QByteArray("GET") << QByteArray("bytes=9-") << 206
                                      << QByteArray("9") << QByteArray("bytes 9-9/10");
    QTest::newRow("memory past end") << "/mem.txt" << QByteArray("GET") << QByteArray("bytes=10-") << 416
                                     << QByteArray() << QByteArray("bytes */10");
    QTest::newRow("memory closed") << "/mem.txt" << QByteArray("GET") << QByteArray("bytes=2-5") << 206
                                   << QByteArray("2345") << QByteArray("bytes 2-5/10");
    QTest::newRow("memory first byte") << "/mem.txt" << QByteArray("GET") << QByteArray("bytes=0-0") << 206
                                       << QByteArray("0") << QByteArray("bytes 0-0/10");
    // The end is clipped to the last byte: 7-20 on ten bytes becomes 7-9, three bytes.
    QTest::newRow("memory closed, end clipped") << "/mem.txt" << QByteArray("GET") << QByteArray("bytes=7-20") << 206
                                                << QByteArray("789") << QByteArray("bytes 7-9/10");
    QTest::newRow("memory closed past end") << "/mem.txt" << QByteArray("GET") << QByteArray("bytes=10-12") << 416
                                            << QByteArray() << QByteArray("bytes */10");
    QTest::newRow("memory reversed range ignored") << "/mem.txt" << QByteArray("GET") << QByteArray("bytes=5-2") << 200
                                                   << s_Small << QByteArray();
    QTest::newRow("memory suffix range ignored") << "/mem.txt" << QByteArray("GET") << QByteArray("bytes=-3") << 200
                                                 << s_Small << QByteArray();
    // Inclusive bounds: 1200000 - 100000 + 1 = 1100001 bytes, crossing several of the server's
    // streaming chunks.
    QTest::newRow("disk closed across chunks") << "/big.bin" << QByteArray("GET") << QByteArray("bytes=100000-1200000")
                                               << 206 << s_Big.mid(100000, 1100001)
                                               << "bytes 100000-1200000/" + l_Big;
    QTest::newRow("disk whole") << "/big.bin" << QByteArray("GET") << QByteArray() << 200 << s_Big << QByteArray();
    // s_Big has 3145851 bytes, so the open range ends at 3145850.
    QTest::newRow("disk from offset") << "/big.bin" << QByteArray("GET") << QByteArray("bytes=1000001-") << 206
                                      << s_Big.mid(1000001) << "bytes 1000001-" + l_BigLast + '/' + l_Big;
    QTest::newRow("disk past end") << "/big.bin" << QByteArray("GET") << "bytes=" + l_Big + '-' << 416 << QByteArray()
                                   << "bytes */" + l_Big;
    QTest::newRow("head") << "/big.bin" << QByteArray("HEAD") << QByteArray() << 200 << QByteArray() << QByteArray();
    QTest::newRow("missing") << "/nothing.bin" << QByteArray("GET") << QByteArray() << 404 << QByteArray()
                             << QByteArray();
}

void TestFakeHttpServer::files()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentRange);

    Fetched const l_Fetched = Get(path, range, verb);
    QCOMPARE(l_Fetched.Status, status);
    QCOMPARE(l_Fetched.ContentRange, contentRange);
    // Error answers (404 and 416) have only their status and Content-Range checked; their bodies
    // are not compared.
    if (status >= 300)
        return;
    QVERIFY(l_Fetched.Body == body); // QCOMPARE would print megabytes
    // HEAD sends no body yet announces the full file's length, so the expected length comes from
    // s_Big rather than from the empty body.
    qint64 const l_Length = verb == "HEAD" ? s_Big.size() : body.size();
    QCOMPARE(l_Fetched.ContentLength, QByteArray::number(l_Length));
}

// Types come from the file suffix (.txt gives plain text, anything unknown gives octet-stream),
// from the type given to SetFile, or text/html for made pages.
void TestFakeHttpServer::contentTypesAndPages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("suffix of a memory file") << "/mem.txt" << 200 << QByteArray("text/plain; charset=utf-8") << s_Small;
    QTest::newRow("suffix of a disk file") << "/inside.txt" << 200 << QByteArray("text/plain; charset=utf-8")
                                           << QByteArray("inside");
    QTest::newRow("unknown suffix") << "/big.bin" << 200 << QByteArray("application/octet-stream") << s_Big;
    QTest::newRow("type given") << "/page" << 200 << QByteArray("text/html; charset=utf-8") << QByteArray("<p>page</p>");
    QTest::newRow("made page") << "/site/a/b" << 200 << QByteArray("text/html; charset=utf-8")
                               << QByteArray("site /site/a/b");
    QTest::newRow("longest prefix wins") << "/site/deeper/c" << 200 << QByteArray("text/html; charset=utf-8")
                                         << QByteArray("deeper /site/deeper/c");
    QTest::newRow("file wins over a page") << "/site/../mem.txt" << 200 << QByteArray("text/plain; charset=utf-8") << s_Small;
    // "/sitemap" begins with "/site" but not with the prefix "/site/", so no handler matches and
    // the plain-text 404 comes back.
    QTest::newRow("outside every prefix") << "/sitemap" << 404 << QByteArray("text/plain") << QByteArray("Not Found\n");
}

void TestFakeHttpServer::contentTypesAndPages()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    Fetched const l_Fetched = Get(path);
    QCOMPARE(l_Fetched.Status, status);
    QCOMPARE(l_Fetched.ContentType, contentType);
    QCOMPARE(l_Fetched.Body, body);
}

// closedEarly marks answers whose body stops short of the announced Content-Length. hasLength
// marks whether a Content-Length header is expected at all.
void TestFakeHttpServer::faults_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("closedEarly");
    QTest::addColumn<bool>("hasLength");
    QTest::addColumn<QByteArray>("contentRange");

    Fault l_Status;
    l_Status.Status = 500;
    l_Status.StatusBody = "boom";
    Fault l_Close;
    l_Close.CloseAfterBytes = 4;
    Fault l_CloseBig;
    l_CloseBig.CloseAfterBytes = 1500000;
    Fault l_Corrupt;
    l_Corrupt.CorruptBytes = true;
    Fault l_IgnoreRange;
    l_IgnoreRange.IgnoreRange = true;
    Fault l_NoLength;
    l_NoLength.OmitContentLength = true;
    Fault l_Delay;
    l_Delay.DelayMs = 150;

    // RangeFrom(0) on big.bin answers the whole file as the range 0 to 3145850.
    QByteArray const l_BigRange = "bytes 0-" + QByteArray::number(s_Big.size() - 1) + '/' + QByteArray::number(s_Big.size());
    QTest::newRow("status") << "/mem.txt" << l_Status << QByteArray() << 500 << QByteArray("boom") << false << true
                            << QByteArray();
    QTest::newRow("status on missing") << "/none" << l_Status << QByteArray() << 500 << QByteArray("boom") << false
                                       << true << QByteArray();
    QTest::newRow("close after 4") << "/mem.txt" << l_Close << QByteArray() << 200 << QByteArray("0123") << true << true
                                   << QByteArray();
    // The range starts at 100 and announces everything after it, but only 1500000 bytes arrive
    // before the close.
    QTest::newRow("close mid range") << "/big.bin" << l_CloseBig << QByteArray("bytes=100-") << 206
                                     << s_Big.mid(100, 1500000) << true << true
                                     << "bytes 100-" + QByteArray::number(s_Big.size() - 1) + '/'
                                            + QByteArray::number(s_Big.size());
    QTest::newRow("corrupt") << "/big.bin" << l_Corrupt << QByteArray() << 200 << Inverted(s_Big) << false << true
                             << QByteArray();
    QTest::newRow("ignore range") << "/mem.txt" << l_IgnoreRange << QByteArray("bytes=3-") << 200 << s_Small << false
                                  << true << QByteArray();
    QTest::newRow("no length") << "/big.bin" << l_NoLength << QByteArray() << 200 << s_Big << false << false
                               << QByteArray();
    QTest::newRow("delay") << "/mem.txt" << l_Delay << QByteArray() << 200 << s_Small << false << true << QByteArray();
    QTest::newRow("range answered from 0") << "/mem.txt" << Fault::RangeFrom(0) << QByteArray("bytes=3-") << 206
                                           << s_Small << false << true << QByteArray("bytes 0-9/10");
    QTest::newRow("range answered from 0, big") << "/big.bin" << Fault::RangeFrom(0) << QByteArray("bytes=1000-")
                                                << 206 << s_Big << false << true << l_BigRange;
    QTest::newRow("range answered from 0, no range asked") << "/mem.txt" << Fault::RangeFrom(0) << QByteArray() << 200
                                                           << s_Small << false << true << QByteArray();
    // RangeFrom(0) keeps the asked length: 3-5 is three bytes, so it is answered as 0-2.
    QTest::newRow("range answered from 0, closed") << "/mem.txt" << Fault::RangeFrom(0) << QByteArray("bytes=3-5")
                                                   << 206 << QByteArray("012") << false << true
                                                   << QByteArray("bytes 0-2/10");
    QTest::newRow("closed range shifted on") << "/mem.txt" << Fault::RangeShiftedBy(2) << QByteArray("bytes=2-5") << 206
                                             << QByteArray("4567") << false << true << QByteArray("bytes 4-7/10");
    QTest::newRow("closed range shifted back") << "/mem.txt" << Fault::RangeShiftedBy(-2) << QByteArray("bytes=3-5")
                                               << 206 << QByteArray("123") << false << true
                                               << QByteArray("bytes 1-3/10");
    // Shifting 3-5 by -5 would start at -2, so the range is clamped to start at 0 and keeps its
    // three bytes: 0-2.
    QTest::newRow("shift stops at byte 0") << "/mem.txt" << Fault::RangeShiftedBy(-5) << QByteArray("bytes=3-5") << 206
                                           << QByteArray("012") << false << true << QByteArray("bytes 0-2/10");
    QTest::newRow("open range shifted") << "/mem.txt" << Fault::RangeShiftedBy(2) << QByteArray("bytes=3-") << 206
                                        << QByteArray("56789") << false << true << QByteArray("bytes 5-9/10");
    // 7-8 shifted by 4 becomes 11-12, which starts past the ten bytes, so the answer is 416.
    QTest::newRow("shifted past the end") << "/mem.txt" << Fault::RangeShiftedBy(4) << QByteArray("bytes=7-8") << 416
                                          << QByteArray() << false << true << QByteArray("bytes */10");
    QTest::newRow("shift, no range asked") << "/mem.txt" << Fault::RangeShiftedBy(2) << QByteArray() << 200 << s_Small
                                           << false << true << QByteArray();
    // 10-700009 shifted by 300000 gives 300010-1000009, which is 700000 bytes.
    QTest::newRow("big closed range shifted") << "/big.bin" << Fault::RangeShiftedBy(300000)
                                              << QByteArray("bytes=10-700009") << 206 << s_Big.mid(300010, 700000)
                                              << false << true
                                              << "bytes 300010-1000009/" + QByteArray::number(s_Big.size());
    Fault l_Chunked;
    l_Chunked.Chunked = true;
    QTest::newRow("chunked") << "/big.bin" << l_Chunked << QByteArray() << 200 << s_Big << false
                             << false << QByteArray();
    // Paced in slices that end mid-chunk; the time it takes is not checked.
    QTest::newRow("throttled range") << "/big.bin" << Fault::Throttle(32 * 1000 * 1000 + 7) << QByteArray("bytes=100-")
                                     << 206 << s_Big.mid(100) << false << true
                                     << "bytes 100-" + QByteArray::number(s_Big.size() - 1) + '/'
                                            + QByteArray::number(s_Big.size());
    // A cut chunked answer has no Content-Length, so the final length comparison in faults is
    // skipped for it.
    QTest::newRow("chunked, cut") << "/big.bin" << Fault::ChunkedCutAfter(1500000) << QByteArray() << 200
                                  << s_Big.left(1500000) << true << false << QByteArray();
}

void TestFakeHttpServer::faults()
{
    QFETCH(QString, path);
    QFETCH(Fault, fault);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, closedEarly);
    QFETCH(bool, hasLength);
    QFETCH(QByteArray, contentRange);

    m_Server.SetFault(path, fault);
    // BodyBytesSent is a running total across tests, so only the growth during this request is
    // compared.
    quint64 const l_SentBefore = m_Server.BodyBytesSent();
    QElapsedTimer l_Clock;
    l_Clock.start();
    Fetched const l_Fetched = Get(path, range);
    QVERIFY(l_Clock.elapsed() >= fault.DelayMs);
    QCOMPARE(l_Fetched.Status, status);
    QVERIFY(l_Fetched.Body == body);
    // The answer's body, no head, no chunk framing. After some cut answers Qt asks once more by
    // itself and may leave that answer part way.
    quint64 const l_Sent = m_Server.BodyBytesSent() - l_SentBefore;
    // One recorded request means no retry happened, so the count of bytes sent must match the body
    // exactly.
    if (m_Server.Requests().size() == 1)
        QCOMPARE(l_Sent, quint64(body.size()));
    else
        QVERIFY(l_Sent >= quint64(body.size()));
    QCOMPARE(!l_Fetched.ContentLength.isEmpty(), hasLength);
    QCOMPARE(l_Fetched.ContentRange, contentRange);
    // The reply's error is not checked: Qt 5.15 finishes some truncated replies without one.
    if (hasLength)
        QCOMPARE(l_Fetched.ContentLength.toLongLong() > body.size(), closedEarly);
}

// With count 2, the fault answers the first two requests; the third gets the normal file.
void TestFakeHttpServer::faultWearsOffAfterItsTimes()
{
    Fault l_Fault;
    l_Fault.Status = 503;
    m_Server.SetFault(QStringLiteral("mem.txt"), l_Fault, 2);
    QCOMPARE(Get(QStringLiteral("/mem.txt")).Status, 503);
    QCOMPARE(Get(QStringLiteral("/mem.txt")).Status, 503);
    Fetched const l_Third = Get(QStringLiteral("/mem.txt"));
    QCOMPARE(l_Third.Status, 200);
    QCOMPARE(l_Third.Body, s_Small);
}

// Faults for one path are used in order: one 503, then two closes after 4 bytes, then one 404, and
// after that the file is served normally.
void TestFakeHttpServer::queuedFaultsMeetSuccessiveRequests()
{
    m_Server.SetFault(QStringLiteral("mem.txt"), Fault::AnswerStatus(503), 1);
    m_Server.QueueFault(QStringLiteral("mem.txt"), Fault::CloseAfter(4), 2);
    m_Server.QueueFault(QStringLiteral("mem.txt"), Fault::AnswerStatus(404));
    QCOMPARE(Get(QStringLiteral("/mem.txt")).Status, 503);
    QCOMPARE(Get(QStringLiteral("/mem.txt")).Body, QByteArray("0123"));
    QCOMPARE(Get(QStringLiteral("/mem.txt")).Body, QByteArray("0123"));
    QCOMPARE(Get(QStringLiteral("/mem.txt")).Status, 404);
    QCOMPARE(Get(QStringLiteral("/mem.txt")).Body, s_Small);

    // A fault kept for one range meets every request of that range, and only those.
    m_Server.QueueFault(QStringLiteral("mem.txt"), Fault::AnswerStatus(500).ForRange("bytes=3-"), -1);
    // An empty range string matches only requests sent without a Range header, so "bytes=5-"
    // passes both queued faults untouched.
    m_Server.QueueFault(QStringLiteral("mem.txt"), Fault::CloseAfter(2).ForRange(""), 1);
    QCOMPARE(Get(QStringLiteral("/mem.txt"), "bytes=3-").Status, 500);
    QCOMPARE(Get(QStringLiteral("/mem.txt"), "bytes=5-").Body, QByteArray("56789"));
    QCOMPARE(Get(QStringLiteral("/mem.txt"), "bytes=3-").Status, 500);
    QCOMPARE(Get(QStringLiteral("/mem.txt")).Body, QByteArray("01"));
    QCOMPARE(Get(QStringLiteral("/mem.txt")).Body, s_Small);

    // Setting a fault drops what was queued before it.
    m_Server.QueueFault(QStringLiteral("mem.txt"), Fault::AnswerStatus(404));
    // The -1 fault for "bytes=3-" is still present here, but these requests carry no range, so it
    // does not apply.
    m_Server.SetFault(QStringLiteral("mem.txt"), Fault::AnswerStatus(500), 1);
    QCOMPARE(Get(QStringLiteral("/mem.txt")).Status, 500);
    QCOMPARE(Get(QStringLiteral("/mem.txt")).Status, 200);
}

// cutAfter -1 means no cut, so the answer ends with its terminating chunk. A cut of 0 sends the
// head and no body bytes.
void TestFakeHttpServer::chunkedFraming_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<qint64>("cutAfter");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<bool>("complete");

    QByteArray const l_BigLast = QByteArray::number(s_Big.size() - 1);
    QByteArray const l_Big = QByteArray::number(s_Big.size());
    QTest::newRow("whole") << QByteArray("/mem.txt") << QByteArray() << qint64(-1) << s_Small << QByteArray() << true;
    QTest::newRow("whole, several chunks") << QByteArray("/big.bin") << QByteArray() << qint64(-1) << s_Big
                                           << QByteArray() << true;
    QTest::newRow("cut after 4") << QByteArray("/mem.txt") << QByteArray() << qint64(4) << QByteArray("0123")
                                 << QByteArray() << false;
    QTest::newRow("cut before any byte") << QByteArray("/mem.txt") << QByteArray() << qint64(0) << QByteArray()
                                         << QByteArray() << false;
    QTest::newRow("ranged, cut across chunks") << QByteArray("/big.bin") << QByteArray("bytes=10-") << qint64(600000)
                                               << s_Big.mid(10, 600000) << "bytes 10-" + l_BigLast + '/' + l_Big
                                               << false;
}

// Uses a raw socket because the network manager hides transfer framing. The head must announce
// chunked transfer, carry no Content-Length, and carry Content-Range only for ranged rows.
void TestFakeHttpServer::chunkedFraming()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, range);
    QFETCH(qint64, cutAfter);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentRange);
    QFETCH(bool, complete);
    m_Server.SetFault(QString::fromLatin1(target), Fault::ChunkedCutAfter(cutAfter));

    Dechunked const l_Answer = Dechunk(RawExchange(RawGet(target, range)));

    QVERIFY(l_Answer.WellFormed);
    QVERIFY(l_Answer.Head.contains("\r\nTransfer-Encoding: chunked\r\n"));
    QVERIFY(!l_Answer.Head.contains("Content-Length"));
    QCOMPARE(l_Answer.Head.contains("\r\nContent-Range: " + contentRange + "\r\n"), !contentRange.isEmpty());
    QVERIFY(l_Answer.Body == body);
    QCOMPARE(l_Answer.Complete, complete);
}

// Expects the file followed by an unending run of spaces, sent chunked and never terminated, over
// a connection that stays open.
void TestFakeHttpServer::endlessBody()
{
    m_Server.SetFault(QStringLiteral("mem.txt"), Fault::EndlessBody());

    QTcpSocket l_Socket;
    l_Socket.connectToHost(QHostAddress::LocalHost, m_Server.Port());
    QVERIFY(l_Socket.waitForConnected(5000));
    l_Socket.write(RawGet("/mem.txt"));
    // Well past any chunk and buffer of the server: the blanks go on.
    qint64 const l_Enough = 4 * 1024 * 1024;
    QByteArray l_Received;
    while (l_Received.size() < l_Enough && l_Socket.waitForReadyRead(5000))
        l_Received += l_Socket.readAll();

    Dechunked const l_Answer = Dechunk(l_Received);
    QVERIFY(l_Answer.Head.contains("\r\nTransfer-Encoding: chunked\r\n"));
    QVERIFY(!l_Answer.Head.contains("Content-Length"));
    QVERIFY(!l_Answer.Complete);
    // The read stops at an arbitrary byte, so Dechunk keeps only the chunks before a partial last
    // one. Half the target is the tolerated shortfall, and WellFormed is not checked.
    QVERIFY(l_Answer.Body.size() > l_Enough / 2);
    QCOMPARE(l_Answer.Body.left(s_Small.size()), s_Small);
    QCOMPARE(l_Answer.Body.mid(s_Small.size()), QByteArray(l_Answer.Body.size() - s_Small.size(), ' '));
    QCOMPARE(l_Socket.state(), QAbstractSocket::ConnectedState);
}

// The head shows the full length of 10 and Connection: close even when the body then stalls.
void TestFakeHttpServer::stallAndSilenceKeepTheConnectionOpen_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("answer"); // all that ever arrives

    QByteArray const l_Head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 10\r\n"
                              "Connection: close\r\n\r\n";
    QTest::newRow("silence") << Fault::Silence() << QByteArray();
    QTest::newRow("stall before the body") << Fault::StallAfter(0) << l_Head;
    QTest::newRow("stall after 4") << Fault::StallAfter(4) << l_Head + "0123";
}

void TestFakeHttpServer::stallAndSilenceKeepTheConnectionOpen()
{
    QFETCH(Fault, fault);
    QFETCH(QByteArray, answer);
    m_Server.SetFault(QStringLiteral("mem.txt"), fault);

    QTcpSocket l_Socket;
    l_Socket.connectToHost(QHostAddress::LocalHost, m_Server.Port());
    QVERIFY(l_Socket.waitForConnected(5000));
    l_Socket.write(RawGet("/mem.txt"));
    // Waiting until the server has logged the request keeps the polling below from starting before
    // the fault can take effect.
    QVERIFY(m_Server.WaitForRequests(1));
    QByteArray l_Received;
    // Appends on each poll and stops once at least the expected bytes are in. With silence, the
    // empty expectation holds at once.
    QTRY_VERIFY_WITH_TIMEOUT((l_Received += l_Socket.readAll()).size() >= answer.size(), 10000);

    // The server thread answers in order: once a later exchange is over, anything the faulty
    // answer still had to send would have been sent.
    QVERIFY(RawExchange(RawGet("/inside.txt")).startsWith("HTTP/1.1 200 OK"));
    // Delivers anything the faulty connection received while the other exchange blocked, so the
    // exact comparison below proves nothing more was sent.
    QCoreApplication::processEvents();
    l_Received += l_Socket.readAll();
    QCOMPARE(l_Received, answer);
    QCOMPARE(l_Socket.state(), QAbstractSocket::ConnectedState);
}

void TestFakeHttpServer::pathsLeavingTheFolderAreRefused_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("statusLine");

    // A dot segment that stays inside the folder is served normally.
    QTest::newRow("inside, through ..") << QByteArray("/sub/../inside.txt") << QByteArray("HTTP/1.1 200 ");
    QTest::newRow("..") << QByteArray("/../secret.txt") << QByteArray("HTTP/1.1 404 ");
    QTest::newRow("encoded ..") << QByteArray("/%2e%2e/secret.txt") << QByteArray("HTTP/1.1 404 ");
    QTest::newRow("deeper ..") << QByteArray("/sub/../../secret.txt") << QByteArray("HTTP/1.1 404 ");
    QTest::newRow("link out") << QByteArray("/link.txt") << QByteArray("HTTP/1.1 404 ");
    // A folder is refused just like a path that leaves the root.
    QTest::newRow("a folder") << QByteArray("/sub") << QByteArray("HTTP/1.1 404 ");
}

void TestFakeHttpServer::pathsLeavingTheFolderAreRefused()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, statusLine);

    // The target goes over a raw socket, so its dots and percent escapes reach the server exactly
    // as written.
    QByteArray const l_Answer = RawExchange("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // On failure, the first 40 bytes of the answer are printed.
    QVERIFY2(l_Answer.startsWith(statusLine), l_Answer.left(40).constData());
    // Neither the status line nor any body may leak the outside file's content.
    QVERIFY(!l_Answer.contains("secret"));
}

// Expected replies are compared through Compact, so key order and spacing do not matter. -32601
// and -32700 are the standard JSON-RPC 2.0 codes for an unknown method and for unparsable input; a
// parse error has a null id.
void TestFakeHttpServer::rpc_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("number id") << QByteArray(R"({"jsonrpc":"2.0","method":"Echo","params":["t"],"id":7})") << 200
                               << QByteArray(R"({"id":7,"jsonrpc":"2.0","result":{"A":1}})");
    QTest::newRow("string id") << QByteArray(R"({"jsonrpc":"2.0","method":"Echo","id":"x1"})") << 200
                               << QByteArray(R"({"id":"x1","jsonrpc":"2.0","result":{"A":1}})");
    QTest::newRow("error") << QByteArray(R"({"jsonrpc":"2.0","method":"Broken","id":3})") << 200
                           << QByteArray(R"({"error":{"code":-32000,"message":"Down"},"id":3,"jsonrpc":"2.0"})");
    QTest::newRow("unknown method")
        << QByteArray(R"({"jsonrpc":"2.0","method":"Nope","id":4})") << 200
        << QByteArray(R"({"error":{"code":-32601,"message":"Method not found"},"id":4,"jsonrpc":"2.0"})");
    QTest::newRow("not json") << QByteArray("{{") << 200
                              << QByteArray(R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})");
    QTest::newRow("raw") << QByteArray(R"({"jsonrpc":"2.0","method":"Raw","id":5})") << 502 << QByteArray("not json");
}

void TestFakeHttpServer::rpc()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);

    // Every case posts to /api.
    QNetworkRequest l_Request(m_Server.Url(QStringLiteral("/api")));
    l_Request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    Fetched const l_Fetched = Run(m_Network.post(l_Request, request));
    QCOMPARE(l_Fetched.Status, status);
    QCOMPARE(Compact(l_Fetched.Body), Compact(reply));
}

// Both requests are issued before waiting, so the server records them concurrently over two
// connections. They are only read back after the server has logged both.
void TestFakeHttpServer::requestLog()
{
    QNetworkRequest l_Post(QUrl(m_Server.BaseUrl().toString() + QStringLiteral("/api?x=1")));
    l_Post.setRawHeader("X-Mixed-Case", "Value");
    l_Post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    QNetworkReply* const l_PostReply = m_Network.post(l_Post, R"({"method":"M","params":[1,"two"]})");
    QNetworkReply* const l_GetReply = m_Network.get(QNetworkRequest(m_Server.Url(QStringLiteral("/a b.txt"))));
    QVERIFY(m_Server.WaitForRequests(2));
    Run(l_PostReply);
    Run(l_GetReply);

    QList<RecordedRequest> l_Requests = m_Server.Requests();
    QCOMPARE(l_Requests.size(), 2);
    if (l_Requests.at(0).Method != "POST")
        l_Requests.swapItemsAt(0, 1); // two connections: either may be read first
    RecordedRequest const& l_Posted = l_Requests.at(0);
    QCOMPARE(l_Posted.Method, QByteArray("POST"));
    // The recorded path leaves out the query "?x=1".
    QCOMPARE(l_Posted.Path, QStringLiteral("/api"));
    // Header lookup ignores case, and the loop below checks that stored names are lowercased.
    QCOMPARE(l_Posted.Header("X-MIXED-CASE"), QByteArray("Value"));
    for (auto const& l_Header : l_Posted.Headers)
        QCOMPARE(l_Header.first, l_Header.first.toLower());
    QCOMPARE(l_Posted.JsonBody().value(QStringLiteral("params")).toArray(),
             (QJsonArray{1, QStringLiteral("two")}));
    QCOMPARE(l_Requests.at(1).Method, QByteArray("GET"));
    // The space in the file name is recorded as a space.
    QCOMPARE(l_Requests.at(1).Path, QStringLiteral("/a b.txt"));
    QVERIFY(l_Requests.at(1).Body.isEmpty());

    m_Server.ClearRequests();
    QVERIFY(m_Server.Requests().isEmpty());
}

// Creates a QCoreApplication with no GUI, whose event loop the network manager and qWaitFor depend
// on.
QTEST_GUILESS_MAIN(TestFakeHttpServer)
#include "tst_fakehttpserver.moc"

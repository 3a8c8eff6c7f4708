#include "FakeHttpServer.h"
#include "Helper/PictureCache.h"
#include "Helper/RemotePixmap.h"
#include "LauncherHome.h"
#include "TestPictures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Kestavorn::Launcher::Helper;
using Kestavorn::HostTests::LauncherHome;
using Kestavorn::TestKit::Fault;
using Kestavorn::TestKit::FakeHttpServer;
using Kestavorn::TestKit::PngOf;

// Lets Fault be a QTest data column.
Q_DECLARE_METATYPE(Kestavorn::TestKit::Fault)

namespace
{
    /// What the callbacks of one request saw.
    struct Outcome
    {
        // Number of times the callback ran; every test here expects exactly one call, or none at
        // all.
        int Calls = 0;
        QSize Size;
        // Starts true, so an Outcome whose callback never ran reads as no picture.
        bool Null = true;
    };

    // The callback holds the shared Outcome and keeps it alive. It dereferences the pixmap
    // pointer, so every call must pass a pixmap, even for a failed fetch, where that pixmap is
    // null.
    RemotePixmap::PixmapCallback Recording(std::shared_ptr<Outcome> p_Outcome)
    {
        return [p_Outcome](QPixmap* p_Pixmap) {
            ++p_Outcome->Calls;
            p_Outcome->Null = p_Pixmap->isNull();
            p_Outcome->Size = p_Pixmap->size();
        };
    }
}

/// The picture fetcher against a picture host on 127.0.0.1, in a fresh working folder each.
class RemotePixmapTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_Server.Start());
        // Pictures addressed to the web site go to the picture host.
        qputenv("KESTAVORN_WEB_URL", "http://www.kestavorn.invalid");
        qputenv("KESTAVORN_PICTURE_URL", m_Server.Url(QStringLiteral("/pictures")).toString().toUtf8());
    }

    void init()
    {
        m_Home = std::make_unique<LauncherHome>();
        m_Server.ClearFaults();
        m_Server.ClearRequests();
        // The singleton outlives each test, so limits set by a previous test are reset here.
        RemotePixmap::GetSingleton()->SetLimits(RemotePixmap::Limits());
    }

    void cleanup() { m_Home.reset(); }

    void SecondRequestIsServedFromTheDiskCache()
    {
        QByteArray const l_Png = PngOf(QSize(40, 20));
        m_Server.SetFile(QStringLiteral("/pictures/news/a.png"), l_Png);
        QString const l_SiteAddress = QStringLiteral("http://www.kestavorn.invalid/news/a.png");

        auto l_First = std::make_shared<Outcome>();
        RemotePixmap::GetSingleton()->GetPixmap(l_SiteAddress, nullptr, Recording(l_First));
        // The first request goes over the network, so its callback is awaited.
        QTRY_COMPARE(l_First->Calls, 1);
        QCOMPARE(l_First->Size, QSize(40, 20));

        // Named only by the MD5 of the address it was fetched from, holding the bytes as sent.
        QString const l_Key = PictureCache::Key(m_Server.Url(QStringLiteral("/pictures/news/a.png")).toString());
        // The key is taken from the picture-host address, not from the site address passed to
        // GetPixmap. It is 32 lowercase hex digits, and the Cache folder holds only that key plus
        // the .cache suffix.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(l_Key).hasMatch());
        QCOMPARE(QDir(QStringLiteral("Cache")).entryList(QDir::Files), QStringList{ l_Key + QStringLiteral(".cache") });
        QFile l_File(PictureCache::FilePath(l_Key));
        QVERIFY(l_File.open(QIODevice::ReadOnly));
        QCOMPARE(l_File.readAll(), l_Png);

        auto l_Second = std::make_shared<Outcome>();
        RemotePixmap::GetSingleton()->GetPixmap(l_SiteAddress, nullptr, Recording(l_Second));
        // A cache hit runs the callback synchronously, so no waiting is needed.
        QCOMPARE(l_Second->Calls, 1); // before GetPixmap returned
        QCOMPARE(l_Second->Size, QSize(40, 20));
        // The server saw only the first request.
        QCOMPARE(m_Server.Requests().size(), 1);
    }

    void FailedPictureGivesANullPictureOnceAndCachesNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("timeoutMs");
        QByteArray const l_Png = PngOf(QSize(64, 64));
        // Every row has a 1 MiB limit unless noted, so only the row's own fault can make the fetch
        // fail.
        QTest::newRow("not found") << "/pictures/missing.png" << QByteArray() << Fault() << qint64(1 << 20) << 30000;
        QTest::newRow("bytes that are no picture") << "/pictures/junk.png" << QByteArray("<html>not a picture</html>")
                                                   << Fault() << qint64(1 << 20) << 30000;
        QTest::newRow("empty body") << "/pictures/empty.png" << QByteArray() << Fault() << qint64(1 << 20) << 30000;
        // The limit is half the PNG's size, so the body always exceeds it.
        QTest::newRow("larger than allowed") << "/pictures/big.png" << l_Png << Fault() << qint64(l_Png.size() / 2) << 30000;
        // The rows whose host stays silent, stalls or is throttled get a 300 ms limit, so the
        // fetch gives up well inside the 20 s wait.
        QTest::newRow("host that never answers") << "/pictures/slow.png" << l_Png << Fault::Silence() << qint64(1 << 20) << 300;
        QTest::newRow("error page") << "/pictures/error.png" << l_Png << Fault::AnswerStatus(500) << qint64(1 << 20) << 30000;
        QTest::newRow("cut short") << "/pictures/cut.png" << l_Png << Fault::CloseAfter(10) << qint64(1 << 20) << 30000;
        QTest::newRow("stalls mid-body") << "/pictures/stall.png" << l_Png << Fault::StallAfter(10) << qint64(1 << 20) << 300;
        QTest::newRow("slow") << "/pictures/crawl.png" << l_Png << Fault::Throttle(20) << qint64(1 << 20) << 300;
    }

    void FailedPictureGivesANullPictureOnceAndCachesNothing()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(Fault, fault);
        QFETCH(qint64, maxBytes);
        QFETCH(int, timeoutMs);
        // The "not found" row registers no file, so the server has nothing to answer with. The
        // "empty body" row does register its empty file.
        if (QTest::currentDataTag() != QLatin1String("not found"))
            m_Server.SetFile(path, body);
        m_Server.SetFault(path, fault);
        // Limits are built in the order byte limit, then timeout.
        RemotePixmap::GetSingleton()->SetLimits(RemotePixmap::Limits{ maxBytes, timeoutMs });

        auto l_Outcome = std::make_shared<Outcome>();
        RemotePixmap::GetSingleton()->GetPixmap(m_Server.Url(path).toString(), nullptr, Recording(l_Outcome));
        QTRY_COMPARE_WITH_TIMEOUT(l_Outcome->Calls, 1, 20000);
        QVERIFY(l_Outcome->Null);
        // No cache file exists for the address that was fetched.
        QVERIFY(!QFile::exists(PictureCache::FilePath(PictureCache::Key(m_Server.Url(path).toString()))));
        QTRY_COMPARE(RemotePixmap::GetSingleton()->PendingCount(), 0);
        // Checked again once nothing is pending, so a second, late callback would be counted.
        QCOMPARE(l_Outcome->Calls, 1);
    }

    void CacheFolderThatIsALinkIsNeverWrittenThrough()
    {
        QTemporaryDir l_Outside;
        // The Cache entry is made a link to a folder outside the home before anything is fetched.
        QVERIFY(QFile::link(l_Outside.path(), QStringLiteral("Cache")));
        m_Server.SetFile(QStringLiteral("/pictures/linked.png"), PngOf(QSize(12, 12)));
        auto l_Outcome = std::make_shared<Outcome>();
        RemotePixmap::GetSingleton()->GetPixmap(m_Server.Url(QStringLiteral("/pictures/linked.png")).toString(), nullptr,
                                                Recording(l_Outcome));
        QTRY_COMPARE_WITH_TIMEOUT(l_Outcome->Calls, 1, 20000);
        // The picture is shown; it is just not kept.
        QCOMPARE(l_Outcome->Size, QSize(12, 12));
        // Nothing is left in the link's target, not even a partial file.
        QCOMPARE(QDir(l_Outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    void AddressThatIsNoWebAddressIsNotFetched()
    {
        // A real, readable PNG sits in the home folder, so a null result can only come from
        // refusing the file address.
        QFile l_Secret(m_Home->FilePath(QStringLiteral("secret.png")));
        QVERIFY(l_Secret.open(QIODevice::WriteOnly));
        l_Secret.write(PngOf(QSize(8, 8)));
        l_Secret.close();
        auto l_Outcome = std::make_shared<Outcome>();
        RemotePixmap::GetSingleton()->GetPixmap(QUrl::fromLocalFile(l_Secret.fileName()).toString(), nullptr, Recording(l_Outcome));
        QTRY_COMPARE(l_Outcome->Calls, 1);
        QVERIFY(l_Outcome->Null);
    }

    void ReceiverDestroyedBeforeThePictureArrivesIsNeverTouched()
    {
        m_Server.SetFile(QStringLiteral("/pictures/late.png"), PngOf(QSize(10, 10)));
        // Holding the answer back keeps the request in flight while the receiver is deleted.
        m_Server.SetFault(QStringLiteral("/pictures/late.png"), Fault::Delay(200));
        auto l_Receiver = std::make_unique<QObject>();
        QObject* l_Raw = l_Receiver.get();
        auto l_Calls = std::make_shared<int>(0);
        // The receiver is passed as the context that ties the callback to that object's lifetime.
        RemotePixmap::GetSingleton()->GetPixmap(m_Server.Url(QStringLiteral("/pictures/late.png")).toString(), l_Raw,
                                                [l_Raw, l_Calls](QPixmap*) {
                                                    ++*l_Calls;
                                                    l_Raw->setObjectName(QStringLiteral("touched")); // a use after free if it ran
                                                });
        l_Receiver.reset();
        // Waits until the server has seen the request, so the fetch really started before its
        // receiver was gone.
        QVERIFY(m_Server.WaitForRequests(1));
        QTRY_COMPARE(RemotePixmap::GetSingleton()->PendingCount(), 0);
        QCOMPARE(*l_Calls, 0);
    }

private:
    // One server serves every test; init resets its faults and requests, not its files.
    FakeHttpServer m_Server;
    std::unique_ptr<LauncherHome> m_Home;
};

QTEST_MAIN(RemotePixmapTest)
#include "tst_remotepixmap.moc"

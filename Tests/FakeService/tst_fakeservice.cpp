/*
 * Starts the stand-alone demo service once, on a port it picks itself, and learns that port and
 * the demo accounts from the lines it prints. The tests then probe it over HTTP as the launcher
 * would. Get fetches raw answers, Call wraps JSON-RPC posts to /api, and GetJson turns a 200
 * answer into an object. Each helper waits up to 20 seconds and yields an empty value on failure.
 * QtTest runs initTestCase first and cleanupTestCase last, whatever their place in the class, so
 * every test shares one service process and any state it keeps, such as an account made by an
 * earlier test.
 */
#include "AuthModules.h"
#include "LauncherLocale.h"
#include "Platform.h"
#include "WebAddress.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
    // One HTTP answer as Get saw it. Status stays 0 and both byte arrays stay empty when no reply
    // finished in time or the reply carries no HTTP status.
    struct Answer
    {
        int Status = 0;
        QByteArray Body;
        QByteArray ContentType;
    };
}

/// The stand-alone demo service as scripts/run.sh starts it: its demo edition is whole and
/// consistent from the version file down to every file's MD5.
class FakeServiceTest : public QObject
{
    Q_OBJECT

    QProcess m_Service;
    QString m_Base;
    QList<QStringList> m_Accounts; ///< e-mail, password, authenticator code (empty: none)
    // Shared by every request. Requests only make progress while a spy's wait runs the event loop.
    QNetworkAccessManager m_Network;

    Answer Get(QString const& p_Url)
    {
        QNetworkReply* l_Reply = m_Network.get(QNetworkRequest(QUrl(p_Url)));
        l_Reply->setParent(this);
        // The spy is made after the request is sent, so a reply that had already finished would
        // never signal again. The isFinished check below covers that case.
        QSignalSpy l_Finished(l_Reply, &QNetworkReply::finished);
        Answer l_Answer;
        // Waits at most 20 seconds. On timeout the answer stays empty and the unfinished reply is
        // deleted.
        if (l_Reply->isFinished() || l_Finished.wait(20000))
        {
            // Taken from the reply attribute, so a failed connection gives 0 rather than an HTTP
            // code.
            l_Answer.Status = l_Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            l_Answer.Body = l_Reply->readAll();
            l_Answer.ContentType = l_Reply->rawHeader("Content-Type");
        }
        delete l_Reply;
        return l_Answer;
    }

    /// The "result" of one JSON-RPC call to the service's web API.
    QJsonObject Call(QString const& p_Method, QJsonArray const& p_Params)
    {
        QNetworkRequest l_Request(QUrl(m_Base + QStringLiteral("/api")));
        l_Request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // Every call sends id 1. Calls run one at a time, so answers cannot be mixed up.
        QJsonObject const l_Body{ { QStringLiteral("jsonrpc"), QStringLiteral("2.0") },
                                  { QStringLiteral("method"), p_Method },
                                  { QStringLiteral("params"), p_Params },
                                  { QStringLiteral("id"), 1 } };
        QNetworkReply* l_Reply = m_Network.post(l_Request, QJsonDocument(l_Body).toJson());
        l_Reply->setParent(this);
        QSignalSpy l_Finished(l_Reply, &QNetworkReply::finished);
        QJsonObject l_Result;
        if (l_Reply->isFinished() || l_Finished.wait(20000))
            l_Result = QJsonDocument::fromJson(l_Reply->readAll()).object().value(QStringLiteral("result")).toObject();
        delete l_Reply;
        return l_Result;
    }

    QJsonObject GetJson(QString const& p_Url)
    {
        Answer const l_Answer = Get(p_Url);
        // Any status but 200 gives an empty object, so a later value() lookup reads as an empty
        // string or array.
        return l_Answer.Status == 200 ? QJsonDocument::fromJson(l_Answer.Body).object() : QJsonObject();
    }

private slots:
    void initTestCase()
    {
        // Full speed: the paced content would make the edition's check slow.
        m_Service.start(QStringLiteral(KESTAVORN_FAKE_SERVICE),
                        { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--no-throttle") });
        QVERIFY(m_Service.waitForStarted());
        QRegularExpression const l_PortLine(QStringLiteral("^PORT (\\d+)$"), QRegularExpression::MultilineOption);
        // peek leaves the output unread, so the later readAll still holds the PORT and ACCOUNT
        // lines. The check retries for up to 20 seconds until a whole PORT line appears in the
        // first 256 bytes.
        QTRY_VERIFY_WITH_TIMEOUT(l_PortLine.match(QString::fromUtf8(m_Service.peek(256))).hasMatch(), 20000);
        QString const l_Output = QString::fromUtf8(m_Service.readAll());
        m_Base = QStringLiteral("http://127.0.0.1:") + l_PortLine.match(l_Output).captured(1);
        // Read as the run command reads them: the accounts are named in one place only.
        QRegularExpression const l_AccountLine(QStringLiteral("^ACCOUNT (\\S+) (\\S+)(?: authenticator code (\\S+))?$"),
                                               QRegularExpression::MultilineOption);
        // Each ACCOUNT line becomes one entry. Without the authenticator clause the third capture
        // is an empty string, which the sign-in test reads as "no code".
        for (auto l_Match = l_AccountLine.globalMatch(l_Output); l_Match.hasNext();)
        {
            QRegularExpressionMatch const l_Account = l_Match.next();
            m_Accounts << QStringList{ l_Account.captured(1), l_Account.captured(2), l_Account.captured(3) };
        }
    }

    // Row false uses the first printed account; row true uses the second.
    void DemoAccountsSignInAndTheirTokensCheck_data()
    {
        QTest::addColumn<bool>("withCode");
        QTest::newRow("password alone") << false;
        QTest::newRow("authenticator code") << true;
    }

    void DemoAccountsSignInAndTheirTokensCheck()
    {
        QFETCH(bool, withCode);
        // Exactly two accounts must have been printed. The first has no code and the second has
        // one, as the next comparison checks.
        QCOMPARE(m_Accounts.size(), 2);
        QStringList const l_Account = m_Accounts.value(withCode ? 1 : 0);
        QString const l_Email = l_Account.value(0);
        QString const l_Password = l_Account.value(1);
        QString const l_Code = l_Account.value(2);
        QCOMPARE(l_Code.isEmpty(), !withCode);
        auto l_ErrorId = [](QJsonObject const& p_Result) { return p_Result.value(QStringLiteral("ErrorID")).toInt(); };

        // A wrong password gives ErrorID 1 even when the right code is sent. The parameters are
        // e-mail, password, 0 and code.
        QCOMPARE(l_ErrorId(Call(QStringLiteral("Authentificate"), { l_Email, QStringLiteral("wrong"), 0, l_Code })), 1);
        // The right password with no code gives ErrorID 0 for the plain account and 3 for the one
        // with an authenticator.
        QJsonObject l_Answer = Call(QStringLiteral("Authentificate"), { l_Email, l_Password, 0, QString() });
        if (withCode)
        {
            QCOMPARE(l_ErrorId(l_Answer), 3);
            // A wrong code with the right password also gives 1. Only the printed code then yields
            // ErrorID 0 and a token.
            QCOMPARE(l_ErrorId(Call(QStringLiteral("Authentificate"), { l_Email, l_Password, 0, QStringLiteral("000000") })), 1);
            l_Answer = Call(QStringLiteral("Authentificate"), { l_Email, l_Password, 0, l_Code });
        }
        QCOMPARE(l_ErrorId(l_Answer), 0);
        QString const l_Token = l_Answer.value(QStringLiteral("Token")).toString();
        QVERIFY(!l_Token.isEmpty());

        QVERIFY(Call(QStringLiteral("GetTokenInfo"), { l_Token }).value(QStringLiteral("TimeLeft")).toInt() > 0);
        QJsonObject const l_Unknown = Call(QStringLiteral("GetTokenInfo"), { QStringLiteral("not-issued") });
        // The -1 default makes a missing TimeLeft fail, so an unknown token must answer an
        // explicit 0.
        QCOMPARE(l_Unknown.value(QStringLiteral("TimeLeft")).toInt(-1), 0);
    }

    void CreatedAccountSignsIn()
    {
        QJsonArray const l_New{ QStringLiteral("nouveau@kestavorn.test"), QStringLiteral("secret99"), QStringLiteral("Nouveau") };
        // The first creation answers an empty result, and a second with the same e-mail answers
        // ErrorID 2. Both run against the one shared service, so the e-mail must be new to that
        // process.
        QCOMPARE(Call(QStringLiteral("CreateAccountLauncher"), l_New), QJsonObject());
        QCOMPARE(Call(QStringLiteral("CreateAccountLauncher"), l_New).value(QStringLiteral("ErrorID")).toInt(), 2);
        QJsonObject const l_SignIn =
            Call(QStringLiteral("Authentificate"), { l_New.at(0), l_New.at(1), 0, QString() });
        // The new account signs in with its password alone.
        QVERIFY(!l_SignIn.value(QStringLiteral("Token")).toString().isEmpty());
    }

    void cleanupTestCase()
    {
        // Runs after every test despite its place here. kill ends the service without waiting for
        // it to stop by itself.
        m_Service.kill();
        m_Service.waitForFinished();
    }

    void OtherEditionsAreServed_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("realmList");

        // Each row gives an edition key under /update/ and the exact realm list file expected for
        // it. One row expects a portal line instead of a realmlist line.
        QTest::newRow("Wrath of the Lich King") << "wow_wtlk" << QByteArray("SET realmlist \"127.0.0.1\"\n");
        QTest::newRow("Cataclysm") << "wow_cata" << QByteArray("SET realmlist \"127.0.0.1\"\n");
        QTest::newRow("Mists of Pandaria") << "wow_mop" << QByteArray("SET realmlist \"127.0.0.1\"\n");
        QTest::newRow("Legion") << "wow_legion" << QByteArray("SET portal \"127.0.0.1\"\n");
        QTest::newRow("Burning Crusade") << "wow_bc" << QByteArray("SET realmlist \"127.0.0.1\"\n");
    }

    void OtherEditionsAreServed()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, realmList);

        QString const l_Update = m_Base + QStringLiteral("/update/") + key + QLatin1Char('/');
        // The chain runs from version.json for the build to builds/<build>/info.json for the
        // manifest. If either step fails, GetJson yields empty objects and the file list below is
        // empty, which the next check rejects.
        QString const l_Build = GetJson(l_Update + QStringLiteral("version.json")).value(QStringLiteral("build")).toString();
        QJsonObject const l_Manifest = GetJson(l_Update + QStringLiteral("builds/") + l_Build + QStringLiteral("/info.json"));
        QJsonArray const l_Base = l_Manifest.value(QStringLiteral("content")).toObject().value(QStringLiteral("base_mac")).toArray();
        QVERIFY(!l_Base.isEmpty());
        for (QJsonValue const& l_Value : l_Base)
        {
            QJsonObject const l_File = l_Value.toObject();
            // Content files are fetched at <base>/<key>/<location>, outside /update/, unlike the
            // version file and the manifest.
            Answer const l_Content = Get(m_Base + QLatin1Char('/') + key + QLatin1Char('/')
                                         + l_File.value(QStringLiteral("location")).toString());
            QCOMPARE(l_Content.Status, 200);
            // The manifest holds each MD5 as upper-case hex, so the digest is hex-encoded and
            // upper-cased before the comparison.
            QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(l_Content.Body, QCryptographicHash::Md5).toHex().toUpper()),
                     l_File.value(QStringLiteral("md5")).toString());
        }
        Answer const l_RealmList = Get(l_Update + QStringLiteral("realmlist.info"));
        QCOMPARE(l_RealmList.Status, 200);
        // Compared byte for byte, trailing newline included.
        QCOMPARE(l_RealmList.Body, realmList);
    }

    void DemoEditionIsConsistent()
    {
        QString const l_Update = m_Base + QStringLiteral("/update/");
        QString const l_Build = GetJson(l_Update + QStringLiteral("wow_wod/version.json")).value(QStringLiteral("build")).toString();
        QVERIFY(!l_Build.isEmpty());
        QJsonObject const l_Manifest =
            GetJson(l_Update + QStringLiteral("wow_wod/builds/") + l_Build + QStringLiteral("/info.json"));

        QStringList l_Tags;
        for (QJsonValue const& l_Locale : l_Manifest.value(QStringLiteral("available_locales")).toArray())
            l_Tags << l_Locale.toObject().value(QStringLiteral("tag")).toString();
        // Exactly these two locale tags, in this order.
        QCOMPARE(l_Tags, (QStringList{ "enUS", "frFR" }));

        Answer const l_Hosts = Get(l_Update + QStringLiteral("cdns.info"));
        QCOMPARE(l_Hosts.Status, 200);
        QCOMPARE(QStringLiteral("http://") + QString::fromUtf8(l_Hosts.Body), m_Base);

        // Base files and streamed files are checked alike, so the two lists are merged here.
        QJsonArray l_Files = l_Manifest.value(QStringLiteral("content")).toObject().value(QStringLiteral("base_mac")).toArray();
        int const l_BaseCount = l_Files.size();
        for (QJsonValue const& l_File : l_Manifest.value(QStringLiteral("streamed_content")).toArray())
            l_Files.append(l_File);
        // Requires at least five base files and at least one streamed file.
        QVERIFY(l_BaseCount >= 5 && l_Files.size() > l_BaseCount);

        QList<int> l_Flags;
        for (QJsonValue const& l_Value : l_Files)
        {
            QJsonObject const l_File = l_Value.toObject();
            int const l_FileFlags = l_File.value(QStringLiteral("flags")).toInt();
            l_Flags << l_FileFlags;
            // Flag 64: from the update host; otherwise from the content host the list names.
            QString const l_Host = (l_FileFlags & 64) ? l_Update : m_Base + QLatin1Char('/');
            Answer const l_Content = Get(l_Host + QStringLiteral("wow_wod/") + l_File.value(QStringLiteral("location")).toString());
            QCOMPARE(l_Content.Status, 200);
            QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(l_Content.Body, QCryptographicHash::Md5).toHex().toUpper()),
                     l_File.value(QStringLiteral("md5")).toString());
        }
        // Each value must appear as some file's whole flags value, because contains compares for
        // equality. So 2 | 4 needs a file whose flags are exactly 6.
        for (int l_Flag : { 1, 2 | 4, 32, 64, 128 })
            QVERIFY2(l_Flags.contains(l_Flag), qPrintable(QString::number(l_Flag)));
    }

    /// By default the launcher finds itself current: both info files are manifests without files.
    void LauncherInfoListsNoFileByDefault()
    {
        for (QString const& l_Name : { QStringLiteral("info_second.json"), QStringLiteral("info_dev.json") })
        {
            QJsonObject const l_Info = GetJson(m_Base + QStringLiteral("/update/launcher/") + l_Name);
            // GetJson turns a missing file into an empty object whose arrays are empty too.
            // Requiring "content" keeps a missing manifest from passing the empty-array checks.
            QVERIFY2(l_Info.contains(QStringLiteral("content")), qPrintable(l_Name));
            QJsonObject const l_Content = l_Info.value(QStringLiteral("content")).toObject();
            QVERIFY(l_Content.value(QStringLiteral("base_mac_sierra")).toArray().isEmpty());
            QVERIFY(l_Content.value(QStringLiteral("base_mac")).toArray().isEmpty());
        }
    }

    /// Given a folder, the info file lists its files, and each is served with its MD5.
    void LauncherInfoListsTheGivenFolder()
    {
        // The folder and its files are removed when the test returns.
        QTemporaryDir l_Folder;
        QVERIFY(QDir(l_Folder.path()).mkpath(QStringLiteral("Locales")));
        QFile l_Program(l_Folder.filePath(QStringLiteral("KestavornLauncher")));
        QVERIFY(l_Program.open(QIODevice::WriteOnly));
        l_Program.write("#!/bin/sh\n");
        l_Program.close();
        // The owner-executable bit is what the expected flags tell apart: this file should be
        // listed with flags 2 and the plain locale file with 0.
        QVERIFY(l_Program.setPermissions(l_Program.permissions() | QFileDevice::ExeOwner));
        QFile l_Locale(l_Folder.filePath(QStringLiteral("Locales/locale_enUS.qm")));
        QVERIFY(l_Locale.open(QIODevice::WriteOnly));
        l_Locale.write("translations");
        l_Locale.close();

        // A second service, separate from the shared one, serves the given folder. It is started
        // without --no-throttle.
        QProcess l_Service;
        l_Service.start(QStringLiteral(KESTAVORN_FAKE_SERVICE),
                        { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--launcher-files"), l_Folder.path() });
        QVERIFY(l_Service.waitForStarted());
        QRegularExpression const l_PortLine(QStringLiteral("^PORT (\\d+)$"), QRegularExpression::MultilineOption);
        QTRY_VERIFY_WITH_TIMEOUT(l_PortLine.match(QString::fromUtf8(l_Service.peek(256))).hasMatch(), 20000);
        QString const l_Base = QStringLiteral("http://127.0.0.1:")
                               + l_PortLine.match(QString::fromUtf8(l_Service.readAll())).captured(1)
                               + QStringLiteral("/update/launcher/");

        // Only base_mac_sierra is read here. Paths are relative to the folder with / as separator,
        // and locations are relative to /update/launcher/.
        QJsonArray const l_Files = GetJson(l_Base + QStringLiteral("info_second.json"))
                                       .value(QStringLiteral("content")).toObject()
                                       .value(QStringLiteral("base_mac_sierra")).toArray();
        QMap<QString, int> l_Flags;
        for (QJsonValue const& l_Value : l_Files)
        {
            QJsonObject const l_File = l_Value.toObject();
            l_Flags[l_File.value(QStringLiteral("path")).toString()] = l_File.value(QStringLiteral("flags")).toInt();
            Answer const l_Content = Get(l_Base + l_File.value(QStringLiteral("location")).toString());
            QCOMPARE(l_Content.Status, 200);
            QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(l_Content.Body, QCryptographicHash::Md5).toHex().toUpper()),
                     l_File.value(QStringLiteral("md5")).toString());
        }
        // Requires exactly these two entries, so an extra or missing file fails as well as a wrong
        // flag.
        QCOMPARE(l_Flags, (QMap<QString, int>{ { QStringLiteral("KestavornLauncher"), 2 },
                                                { QStringLiteral("Locales/locale_enUS.qm"), 0 } }));
        // Stops only this test's own service; the shared one keeps running.
        l_Service.kill();
        l_Service.waitForFinished();
    }

    /// Every slide and news item has its picture (a JPEG) at the picture host the run command
    /// names, and its link leads to a page of the service.
    void SlidesAndNewsHaveTheirPicturesAndPages()
    {
        QString const l_Pictures = m_Base + QStringLiteral("/pictures/assets/img/");
        QJsonArray const l_Slides = Call(QStringLiteral("GetSlides"), {}).value(QStringLiteral("Slides")).toArray();
        QJsonArray const l_News = Call(QStringLiteral("GetLauncherLastNews"), {}).value(QStringLiteral("News")).toArray();
        QVERIFY(l_Slides.size() >= 2);
        QVERIFY(l_News.size() >= 3);
        // GetLastNews must return the very same list as GetLauncherLastNews.
        QCOMPARE(Call(QStringLiteral("GetLastNews"), {}).value(QStringLiteral("News")).toArray(), l_News);

        QStringList l_Addresses;
        for (QJsonValue const& l_Slide : l_Slides)
        {
            // Slide pictures are named relative to slides/ under the picture root, while
            // AssociatedUrl is taken as a full address.
            l_Addresses << l_Pictures + QStringLiteral("slides/") + l_Slide.toObject().value(QStringLiteral("PictureURL")).toString();
            l_Addresses << l_Slide.toObject().value(QStringLiteral("AssociatedUrl")).toString();
        }
        for (QJsonValue const& l_Item : l_News)
        {
            QJsonObject const l_Object = l_Item.toObject();
            // Each title is read at Title, key "0", then Value, and must not be empty.
            QVERIFY(!l_Object.value(QStringLiteral("Title")).toObject().value(QStringLiteral("0")).toObject()
                         .value(QStringLiteral("Value")).toString().isEmpty());
            l_Addresses << l_Pictures + QStringLiteral("news/") + l_Object.value(QStringLiteral("Picture")).toString();
            // A news page is addressed by its numeric ID; for example, ID 1 gives
            // <base>/web/news/post/1.
            l_Addresses << m_Base + QStringLiteral("/web/news/post/") + QString::number(l_Object.value(QStringLiteral("ID")).toInt());
        }
        for (QString const& l_Address : l_Addresses)
        {
            // Any address outside this service fails here, before it is fetched.
            QVERIFY2(l_Address.startsWith(m_Base + QLatin1Char('/')), qPrintable(l_Address));
            Answer const l_Answer = Get(l_Address);
            QVERIFY2(l_Answer.Status == 200, qPrintable(l_Address));
            // Pictures are checked by their leading bytes and pages by their Content-Type.
            if (l_Address.startsWith(l_Pictures))
                QVERIFY2(l_Answer.Body.startsWith("\xFF\xD8\xFF"), qPrintable(l_Address));
            else
                QVERIFY2(l_Answer.ContentType.startsWith("text/html"), qPrintable(l_Address));
        }
    }

    /// With the addresses the run command sets, every page the launcher opens is a page of the
    /// service that a browser shows (not a download, not another host).
    void EveryPageTheLauncherOpensIsServed()
    {
        using namespace Kestavorn;
        using Launcher::WebAddress::AccountPage;
        // Set before any address below is built; the loop then requires each address to start with
        // m_Base. These variables stay set for the tests that run after this one.
        qputenv("KESTAVORN_WEB_URL", (m_Base + QStringLiteral("/web")).toUtf8());
        qputenv("KESTAVORN_FORUMS_URL", (m_Base + QStringLiteral("/forums")).toUtf8());
        qputenv("KESTAVORN_DOWNLOAD_URL", (m_Base + QStringLiteral("/download")).toUtf8());
        // The token holds /, ?, # and %, so the account pages must carry it in a form that still
        // reaches a 200 HTML page of the service.
        QString const l_Token = QStringLiteral("a/token?#%");
        QList<QUrl> l_Pages{
            AccountPage(l_Token, QStringLiteral("news"), QStringLiteral("dev")),
            AccountPage(l_Token, QStringLiteral("account")),
            AccountPage(l_Token, QStringLiteral("shop"), QStringLiteral("expansion")),
            AccountPage(l_Token, QStringLiteral("news"), QStringLiteral("index")),
            AccountPage(l_Token, QStringLiteral("vote"), QStringLiteral("index")),
            Launcher::WebAddress::ForumHome(),
            Launcher::WebAddress::Join(Platform::DownloadSite(), { QStringLiteral("download-623") }),
            QUrl(Platform::WebSite() + QStringLiteral("/rules")),
            QUrl(Platform::WebSite() + QStringLiteral("/news/post/1")),
            QUrl(Platform::WebSite() + QStringLiteral("/news/dev/7")),
        };
        // Adds one support page for each of three locales.
        for (int l_Locale : { Locales::English, Locales::French, Locales::Spanish })
            l_Pages << Launcher::WebAddress::SupportPage(l_Locale);
        for (QUrl const& l_Page : l_Pages)
        {
            QString const l_Address = l_Page.toString();
            QVERIFY2(l_Address.startsWith(m_Base + QLatin1Char('/')), qPrintable(l_Address));
            Answer const l_Answer = Get(l_Address);
            QVERIFY2(l_Answer.Status == 200, qPrintable(l_Address));
            // The Content-Type is added to the failure message so that a download or any other
            // type shows at once.
            QVERIFY2(l_Answer.ContentType.startsWith("text/html"), qPrintable(l_Address + QLatin1Char(' ') + l_Answer.ContentType));
        }
    }

    void TheEditionsModulesAreServed()
    {
        QFile l_List(QStringLiteral(KESTAVORN_WOD_MODULE_LIST));
        QVERIFY(l_List.open(QIODevice::ReadOnly));
        // The names come from the list file through the launcher's own parser; exactly 12 are
        // expected.
        QStringList const l_Names = Kestavorn::Launcher::AuthModules::NamesOf(l_List.readAll());
        QCOMPARE(l_Names.size(), 12);
        for (QString const& l_Name : l_Names)
        {
            // Each module must be served under /update/bnet/ with a non-empty body.
            Answer const l_Module = Get(m_Base + QStringLiteral("/update/bnet/") + l_Name);
            QCOMPARE(l_Module.Status, 200);
            QVERIFY(!l_Module.Body.isEmpty());
        }
    }
};

// A QCoreApplication suffices: the tests use networking and processes but no widgets.
QTEST_GUILESS_MAIN(FakeServiceTest)
#include "tst_fakeservice.moc"

#pragma once

#include "FakeHttpServer.h"
#include "ManifestFiles.h"
#include "TaskRunner.h"
#include "TestEdition.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

// A generated edition served by a fake update host and a fake content host, and the helpers
// that drive a test edition through it.
namespace Kestavorn::TestKit
{
    /// One file of a generated edition.
    struct EditionFile
    {
        QString Path;
        quint32 Flags = 0;
        QString Locale;
        bool Streamed = false;
        QByteArray Content;

        /// Where the hosts keep it, below the edition key: unlike the path, so that a URL
        /// built from the path would miss.
        QString Location() const { return QStringLiteral("files/") + Path; }
        QString Md5() const
        {
            return QString::fromLatin1(QCryptographicHash::hash(Content, QCryptographicHash::Md5).toHex().toUpper());
        }
        bool IsOtherLanguage() const { return !Locale.isEmpty() && Locale != QStringLiteral("enUS"); }
    };

    inline QByteArray GeneratedContent(QString const& p_Path, int p_Size)
    {
        QByteArray l_Content = p_Path.toUtf8() + '\n';
        for (int l_Index = l_Content.size(); l_Index < p_Size; ++l_Index)
            l_Content += static_cast<char>((l_Index * 31 + p_Path.size()) % 251);
        return l_Content;
    }

    /// Every flag the engine reads, two languages, base and streamed files. The game language
    /// is enUS; the two large files leave time to act while they download.
    inline std::vector<EditionFile> StandardEditionFiles()
    {
        constexpr int l_Large = 1024 * 1024;
        auto const l_File = [](QString p_Path, quint32 p_Flags, int p_Size, QString p_Locale = {},
                               bool p_Streamed = false) {
            return EditionFile{ p_Path, p_Flags, p_Locale, p_Streamed, GeneratedContent(p_Path, p_Size) };
        };
        return {
            l_File(QStringLiteral("Game/Wow.exe"), 4 | 2, 700),
            l_File(QStringLiteral("Game/Tool"), 2 | 1, 300),
            l_File(QStringLiteral("Data/readonly.dat"), 1, 400),
            l_File(QStringLiteral("Data/plain.dat"), 0, l_Large),
            l_File(QStringLiteral("Data/full.dat"), 32, l_Large),
            l_File(QStringLiteral("Data/update.dat"), 64, 500),
            l_File(QStringLiteral("Data/config.wtf"), 128, 200),
            l_File(QStringLiteral("Data/enUS/speech.dat"), 0, 600, QStringLiteral("enUS")),
            l_File(QStringLiteral("Data/frFR/speech.dat"), 0, 600, QStringLiteral("frFR")),
            l_File(QStringLiteral("Stream/a.dat"), 0, 800, QString(), true),
            l_File(QStringLiteral("Stream/frFR.dat"), 0, 800, QStringLiteral("frFR"), true),
        };
    }

    /// p_Base base files flagged 32 (so that a full verification lists them), named as the test
    /// kit's manifests of many files name them, and p_Streamed streamed files, of a few hundred
    /// bytes each.
    inline std::vector<EditionFile> SmallFiles(int p_Base, int p_Streamed)
    {
        std::vector<EditionFile> l_Files;
        for (int l_Index = 0; l_Index < p_Base + p_Streamed; ++l_Index)
        {
            bool const l_Streamed = l_Index >= p_Base;
            QString const l_Path = l_Streamed ? QStringLiteral("Stream/%1.dat").arg(l_Index) : ManyFilesPath(l_Index);
            l_Files.push_back(
                EditionFile{ l_Path, l_Streamed ? 0u : 32u, QString(), l_Streamed, GeneratedContent(l_Path, 300) });
        }
        return l_Files;
    }

    /// The update host (version files, build manifests, the host list, files flagged 64) and
    /// one content host (every other file), both on 127.0.0.1.
    class UpdateService
    {
    public:
        FakeHttpServer UpdateHost;
        FakeHttpServer ContentHost;

        bool Start()
        {
            if (!UpdateHost.Start() || !ContentHost.Start())
                return false;
            qputenv("KESTAVORN_UPDATE_URL", UpdateHost.BaseUrl().toString().toUtf8());
            SetContentHost(ContentHost.Port());
            return true;
        }

        /// The host list names this port of 127.0.0.1.
        void SetContentHost(quint16 p_Port)
        {
            UpdateHost.SetFile(QStringLiteral("/cdns.info"), "127.0.0.1:" + QByteArray::number(p_Port));
        }

        /// Serves the edition; answers its build manifest.
        QByteArray Serve(QString const& p_Key, std::vector<EditionFile> const& p_Files)
        {
            QJsonArray l_Base;
            QJsonArray l_Streamed;
            for (EditionFile const& l_File : p_Files)
            {
                QJsonObject l_Entry{ { QStringLiteral("path"), l_File.Path },
                                     { QStringLiteral("location"), l_File.Location() },
                                     { QStringLiteral("md5"), l_File.Md5() },
                                     { QStringLiteral("flags"), static_cast<int>(l_File.Flags) } };
                if (!l_File.Locale.isEmpty())
                    l_Entry.insert(QStringLiteral("locale"), l_File.Locale);
                (l_File.Streamed ? l_Streamed : l_Base).append(l_Entry);
                FakeHttpServer& l_Host = (l_File.Flags & 64) ? UpdateHost : ContentHost;
                l_Host.SetFile(FilePath(p_Key, l_File), l_File.Content);
            }
            QJsonArray const l_Locales{ QJsonObject{ { QStringLiteral("tag"), QStringLiteral("enUS") },
                                                     { QStringLiteral("name"), QStringLiteral("English") } },
                                        QJsonObject{ { QStringLiteral("tag"), QStringLiteral("frFR") },
                                                     { QStringLiteral("name"), QStringLiteral("Français") } } };
            QJsonObject const l_Manifest{ { QStringLiteral("build_str"), QStringLiteral("1.2.3") },
                                          { QStringLiteral("available_locales"), l_Locales },
                                          { QStringLiteral("content"),
                                            QJsonObject{ { QStringLiteral("base_mac"), l_Base } } },
                                          { QStringLiteral("streamed_content"), l_Streamed } };
            QByteArray const l_Json = QJsonDocument(l_Manifest).toJson();
            UpdateHost.SetFile(QLatin1Char('/') + p_Key + QStringLiteral("/version.json"), R"({"build":"b1"})");
            UpdateHost.SetFile(QLatin1Char('/') + p_Key + QStringLiteral("/builds/b1/info.json"), l_Json);
            return l_Json;
        }

        static QString FilePath(QString const& p_Key, EditionFile const& p_File)
        {
            return QLatin1Char('/') + p_Key + QLatin1Char('/') + p_File.Location();
        }

        /// The requests of both hosts for that server path (size probes included).
        QList<RecordedRequest> RequestsOf(QString const& p_Path) const
        {
            QList<RecordedRequest> l_Found;
            for (FakeHttpServer const* l_Host : { &UpdateHost, &ContentHost })
            {
                for (RecordedRequest const& l_Request : l_Host->Requests())
                {
                    if (l_Request.Path == p_Path)
                        l_Found << l_Request;
                }
            }
            return l_Found;
        }

        /// The paths of the files of p_Files that were asked for, in p_Files' order.
        QStringList RequestedFiles(QString const& p_Key, std::vector<EditionFile> const& p_Files) const
        {
            QStringList l_Requested;
            for (EditionFile const& l_File : p_Files)
            {
                if (!RequestsOf(FilePath(p_Key, l_File)).isEmpty())
                    l_Requested << l_File.Path;
            }
            return l_Requested;
        }
    };

    inline EditionFile const& FileOf(std::vector<EditionFile> const& p_Files, QString const& p_Path)
    {
        for (EditionFile const& l_File : p_Files)
        {
            if (l_File.Path == p_Path)
                return l_File;
        }
        qFatal("no edition file %s", qPrintable(p_Path));
    }

    /// Writes the files of the game language, as an install would leave them.
    inline bool WriteGame(QString const& p_Install, std::vector<EditionFile> const& p_Files)
    {
        for (EditionFile const& l_File : p_Files)
        {
            unsigned const l_Mode =
                (l_File.Flags & 2) ? ((l_File.Flags & 1) ? 0555 : 0755) : ((l_File.Flags & 1) ? 0444 : 0644);
            if (!l_File.IsOtherLanguage() && !WriteFile(p_Install + l_File.Path, l_File.Content, l_Mode))
                return false;
        }
        return true;
    }

    /// The settings of an edition installed in p_Install by an earlier run.
    inline void MarkInstalled(QString const& p_Key, QString const& p_Install)
    {
        FakeHost().Settings.insert(p_Key + QStringLiteral(".Installed"), true);
        FakeHost().Settings.insert(p_Key + QStringLiteral(".InstallFolder"), p_Install);
        FakeHost().Settings.insert(p_Key + QStringLiteral(".ManifestBuilt"), true);
    }

    /// Every ".part" file below the folder, relative to it.
    inline QStringList PartFiles(QString const& p_Folder)
    {
        QStringList l_Parts;
        QDirIterator l_Files(p_Folder, { QStringLiteral("*.part") }, QDir::Files | QDir::Hidden,
                             QDirIterator::Subdirectories);
        while (l_Files.hasNext())
            l_Parts << QDir(p_Folder).relativeFilePath(l_Files.next());
        return l_Parts;
    }

    inline qint64 SizeOf(QString const& p_File)
    {
        return QFileInfo(p_File).size();
    }

    inline bool IsBusy(Launcher::Application const& p_Edition)
    {
        return p_Edition.UISettingSnapshot().Status.IsBusy;
    }

    /// Runs the start-up chain until the first pass has begun.
    inline bool StartEdition(TestEdition& p_Edition, TaskRunner& p_Runner, int p_SizeProbeTimeoutMs = 3000)
    {
        // Short enough for a test, long enough for a loaded machine.
        p_Edition.SetWaitTimes(p_SizeProbeTimeoutMs, 20);
        p_Edition.Init();
        return p_Runner.RunUntil([&] { return p_Edition.ManifestPasses > 0; }, 30000);
    }

    /// Whether the edition has handed over p_HandOvers passes in all, or a pass ended as a
    /// failure (no longer busy, with a word for the player).
    inline bool PassEnded(TestEdition const& p_Edition, int p_HandOvers)
    {
        Launcher::ApplicationUISetting const l_Setting = p_Edition.UISettingSnapshot();
        return p_Edition.HandOvers >= p_HandOvers || (!l_Setting.Status.IsBusy && !l_Setting.Status.InfoText.isEmpty());
    }

    /// Runs until PassEnded.
    inline bool RunUntilPassEnds(TestEdition& p_Edition, TaskRunner& p_Runner, int p_HandOvers)
    {
        return p_Runner.RunUntil([&] { return PassEnded(p_Edition, p_HandOvers); }, 60000);
    }

    /// What every whole-pass test starts from: an empty install folder and a running service
    /// with the standard generated edition of p_Key. Derived from by the test classes.
    class UpdateFixture
    {
    protected:
        /// Fresh for each test function (call from init()); false when something could not
        /// be set up.
        bool SetUpFixture(QString const& p_Key)
        {
            FakeHost().Reset();
            m_Root = std::make_unique<QTemporaryDir>();
            m_Install = m_Root->path() + QStringLiteral("/inst/");
            if (!m_Root->isValid() || !QDir().mkpath(m_Install))
                return false;
            m_Files = StandardEditionFiles();
            m_Service = std::make_unique<UpdateService>();
            if (!m_Service->Start())
                return false;
            m_Service->Serve(p_Key, m_Files);
            return true;
        }

        void TearDownFixture()
        {
            m_Service.reset();
            m_Root.reset();
        }

        std::unique_ptr<UpdateService> m_Service;
        std::unique_ptr<QTemporaryDir> m_Root;
        QString m_Install;
        std::vector<EditionFile> m_Files;
    };
}

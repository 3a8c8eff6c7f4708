// The last step of a pass: in the editions built with the content storage engine, the check
// and repair of the client's local data archives.
#include "StandartApplication.h"

#ifdef KESTAVORN_WITH_CASC
#include "CASCApplication.h"
#include "CASCArchivesManager.h"
#include "CASCBaseVerifier.h"
#include "CASCIndexManager.h"
#include "CASCVersion.h"
#include "DownloadListFile.h"
#include "Platform.h"
#endif

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

namespace Kestavorn::Launcher
{
    // When the streamed content download ends, the request, the download list and its index are
    // cleared so that none of them carries into what follows. If the edition's local setting
    // enables the content storage engine, the pass goes on into StartStorageStep and returns
    // without ending. Otherwise, or in a build without the engine, EndPass closes the pass here.
    void StandartApplication::AfterProcessStreamedContentDownload()
    {
        m_CurrentRequest = nullptr;
        m_DownloadList.clear();
        m_DownloadIndex = 0;
#ifdef KESTAVORN_WITH_CASC
        if (GetLocalSettingFunction(SettingKey(EditionSetting::IsCASCEnabled), false).toBool())
        {
            StartStorageStep();
            return;
        }
#endif
        EndPass();
    }

    // Turns a done/total count into a whole percent. A zero total is divided as 1, and the ratio
    // is clamped to 0..100 before it is truncated. For example, 3 of 8 gives 37.5, returned as 37;
    // 5 of 0 gives 500, clamped to 100.
    int StandartApplication::ScanPercent(unsigned p_Done, unsigned p_Total)
    {
        float const l_Ratio = static_cast<float>(p_Done) / static_cast<float>(p_Total ? p_Total : 1u);
        return static_cast<int>(std::clamp(l_Ratio * 100.0f, 0.0f, 100.0f));
    }

#ifndef KESTAVORN_WITH_CASC
    // Without the content storage engine no storage step can exist, so stopping one does nothing.
    void StandartApplication::StopStorageStep() {}
#else
    namespace
    {
        // Translates in the same "StandartApplication" context that the QT_TRANSLATE_NOOP marks at
        // the call sites use, so the marked literal is found in the translations at run time.
        QString StorageText(char const* p_Text)
        {
            return QCoreApplication::translate("StandartApplication", p_Text);
        }
    }

    // Moves the engine out of m_CASCEngine under m_CASCEngineMutex, so StorageEngineOf returns
    // null from then on, and clears the raw pointer used on the GUI side. If no engine was held it
    // returns at once. Otherwise every stored connection is dropped first, so no late OnError or
    // InitComplete reaches this object, and then the archive manager is stopped and the base
    // verifier suspended. When the local reference goes, the deleter may run.
    void StandartApplication::StopStorageStep()
    {
        std::shared_ptr<CASC::CASCApplication> l_Engine;
        {
            QMutexLocker l_Lock(&m_CASCEngineMutex);
            l_Engine = std::move(m_CASCEngine);
        }
        m_CASCApplication = nullptr;
        if (!l_Engine)
            return;
        for (QMetaObject::Connection const& l_Connection : m_CASCConnections)
            QObject::disconnect(l_Connection);
        m_CASCConnections.clear();
        // Its running download ends now and its scan tasks soon; a worker task that still
        // holds the engine keeps it alive until it returns.
        l_Engine->GetAchivesManager()->Stop();
        l_Engine->GetBaseVerifier()->SuspendDownload();
    }

    // Any engine left from an earlier step is stopped first, so only one engine and one set of
    // connections exist at a time.
    void StandartApplication::StartStorageStep()
    {
        StopStorageStep();
        // The engine is deleted on its own thread once the last task holding it let it go, and
        // never from inside one of its own callbacks.
        std::shared_ptr<CASC::CASCApplication> l_Engine(
            new CASC::CASCApplication(CASC::Application::WoW, m_InstallPath, Platform::CascContentHost()),
            [](CASC::CASCApplication* p_Engine) { p_Engine->deleteLater(); });
        // The raw pointer serves GUI-thread code. The shared owner goes in under the mutex because
        // worker tasks take it from there through StorageEngineOf.
        m_CASCApplication = l_Engine.get();
        {
            QMutexLocker l_Lock(&m_CASCEngineMutex);
            m_CASCEngine = std::move(l_Engine);
        }

        EnqueueSync(m_Pass.Guard([this] {
            UpdateUISetting([](ApplicationUISetting& p_Setting) { p_Setting.Status.IsPlayDisabled = true; });
        }));

        // The token copied here binds both callbacks to this pass, so a signal that arrives after
        // the pass ended still carries the pass it belongs to.
        PassToken const l_Pass = m_Pass;
        m_CASCConnections.push_back(QObject::connect(
            m_CASCApplication, &CASC::CASCApplication::OnError,
            [this, l_Pass](CASC::Errors::Type p_Type, QString p_Message) { OnStorageError(l_Pass, p_Type, p_Message); }));
        m_CASCConnections.push_back(QObject::connect(m_CASCApplication, &CASC::CASCApplication::InitComplete,
                                                     [this, l_Pass] { OnStorageInitComplete(l_Pass); }));

        // While the engine fetches its configuration the status reads busy, 100 percent with a
        // zero total, in the FetchingInformation state.
        UpdateUISetting([](ApplicationUISetting& p_Setting) {
            p_Setting.Status.IsPlayDisabled = false;
            p_Setting.Status.Percent = 100;
            p_Setting.Status.IsBusy = true;
            p_Setting.Status.TotalBytes = 0;
            p_Setting.Status.State = FetchingInformation;
            p_Setting.Status.InfoText = StorageText(QT_TRANSLATE_NOOP("StandartApplication", "Getting CDN configuration..."));
        });
        // Both connections exist before Init runs, so an InitComplete or OnError signal that Init
        // emits is not lost.
        m_CASCApplication->Init(CASC::Region::EU);
    }

    // Ends the pass before the message box opens, then clears the busy and play-disabled flags.
    // For example, type 3 with message "x" shows "Error 3 x".
    void StandartApplication::OnStorageError(PassToken const& p_Pass, int p_Type, QString const& p_Message)
    {
        // An engine error ends the step: nothing it started goes on behind the message.
        EnqueueSync(p_Pass.Guard([this, p_Type, p_Message] {
            EndPass();
            UpdateUISetting([](ApplicationUISetting& p_Setting) {
                p_Setting.Status.IsPlayDisabled = false;
                p_Setting.Status.IsBusy = false;
            });
            ShowMessageBoxFunction(QStringLiteral("Error %1 %2").arg(p_Type).arg(p_Message), false);
        }));
    }

    // Builds a progress callback bound to one pass; its first two int arguments are ignored. Each
    // call queues a guarded UI update that copies done, total and percent and logs the rate. A
    // p_State that is set also replaces the state, and nullopt leaves it unchanged, so one builder
    // serves the size phase (Downloading), the download phase (state kept) and the done phase
    // (Analysing).
    CASC::ProgressCallback StandartApplication::StorageProgress(PassToken const& p_Pass, std::optional<quint32> p_State)
    {
        return [this, p_Pass, p_State](int, int, int p_Percent, quint64 p_Done, quint64 p_Total, quint64 p_BytesPerSecond) {
            EnqueueSync(p_Pass.Guard([=] {
                UpdateUISetting([=](ApplicationUISetting& p_Setting) {
                    p_Setting.Status.DownloadedBytes = p_Done;
                    p_Setting.Status.TotalBytes = p_Total;
                    p_Setting.Status.Percent = p_Percent;
                    p_Setting.Status.LogDownloadRate(p_BytesPerSecond);
                    if (p_State)
                        p_Setting.Status.State = *p_State;
                });
            }));
        };
    }

    // Ignored when the pass has ended or the engine was stopped meanwhile. Otherwise it logs the
    // build name and archive group, wires the verifier's callbacks, and only then queues Scan and
    // InstallMissingFiles, so every progress report from them has a receiver.
    void StandartApplication::OnStorageInitComplete(PassToken const& p_Pass)
    {
        if (!p_Pass.IsLive() || !m_CASCApplication)
            return;
        CASC::CASCVersion const* const l_Version = m_CASCApplication->GetVersion();
        qWarning().noquote() << QStringLiteral("Build name ") + l_Version->GetBuildConfiguration().BuildName;
        qWarning().noquote() << QStringLiteral("Archive group ") + l_Version->GetCDNConfiguration().ArchiveGroup;

        UpdateUISetting([](ApplicationUISetting& p_Setting) {
            p_Setting.Status.IsBusy = true;
            p_Setting.Status.Percent = 100;
            p_Setting.Status.DownloadedBytes = 0;
            p_Setting.Status.TotalBytes = 1;
            p_Setting.Status.State = Analysing;
            p_Setting.Status.InfoText = StorageText(QT_TRANSLATE_NOOP("StandartApplication", "Verifying basic informations..."));
        });

        CASC::CASCBaseVerifier* const l_Verifier = m_CASCApplication->GetBaseVerifier();
        l_Verifier->m_OnSizeProgress = StorageProgress(p_Pass, Downloading);
        l_Verifier->m_OnDownloadProgress = StorageProgress(p_Pass, std::nullopt);
        l_Verifier->m_OnDownloadDone = StorageProgress(p_Pass, Analysing);
        // The verifier's end hands over to the index task on the asynchronous queue, so the
        // blocking index load runs off the GUI thread.
        l_Verifier->m_OnFinished = [this, p_Pass] { EnqueueAsync(p_Pass.Guard([this, p_Pass] { RunStorageIndexTask(p_Pass); })); };
        EnqueueSync(p_Pass.Guard([this] {
            CASC::CASCBaseVerifier* const l_Running = m_CASCApplication->GetBaseVerifier();
            l_Running->Scan();
            l_Running->InstallMissingFiles();
        }));
    }

    // Runs on a worker after the verifier finishes. It shows the index-loading status, loads the
    // indexes while holding the engine, and stops if the load fails or the pass ended during it.
    // It then wires the archive manager's callbacks and last queues its Init with the CASC list
    // file in the install folder.
    void StandartApplication::RunStorageIndexTask(PassToken const& p_Pass)
    {
        // Worker thread: the engine is held here, so that a stop meanwhile cannot free it.
        std::shared_ptr<CASC::CASCApplication> const l_Engine = StorageEngineOf(p_Pass);
        if (!l_Engine)
            return;
        EnqueueSync(p_Pass.Guard([this] {
            UpdateUISetting([](ApplicationUISetting& p_Setting) {
                p_Setting.Status.State = Analysing;
                p_Setting.Status.DownloadedBytes = 1;
                p_Setting.Status.TotalBytes = 1;
                p_Setting.Status.Percent = 100;
                p_Setting.Status.InfoText = StorageText(QT_TRANSLATE_NOOP("StandartApplication", "Load CASC Indexes..."));
            });
        }));
        // A failed load has been reported; the error ends the step.
        if (!l_Engine->GetIndexManager()->Load() || !p_Pass.IsLive())
            return;

        CASC::CASCArchivesManager* const l_Archives = l_Engine->GetAchivesManager();
        l_Archives->m_OnSizeProgress = StorageProgress(p_Pass, Downloading);
        l_Archives->m_OnDownloadProgress = StorageProgress(p_Pass, std::nullopt);
        l_Archives->m_OnDownloadDone = StorageProgress(p_Pass, Analysing);
        // Scan progress shows the counts as bytes and derives the percent with ScanPercent; for
        // example, 50 of 200 archives gives 25.
        l_Archives->m_OnScanProgress = [this, p_Pass](unsigned p_Done, unsigned p_Total) {
            EnqueueSync(p_Pass.Guard([this, p_Done, p_Total] {
                UpdateUISetting([=](ApplicationUISetting& p_Setting) {
                    p_Setting.Status.State = Analysing;
                    p_Setting.Status.DownloadedBytes = p_Done;
                    p_Setting.Status.TotalBytes = p_Total;
                    p_Setting.Status.Percent = ScanPercent(p_Done, p_Total);
                });
            }));
        };
        l_Archives->m_OnEncodingParse = [this, p_Pass] {
            EnqueueSync(p_Pass.Guard([this] {
                UpdateUISetting([](ApplicationUISetting& p_Setting) {
                    p_Setting.Status.State = FetchingInformation;
                    p_Setting.Status.DownloadedBytes = 1;
                    p_Setting.Status.TotalBytes = 1;
                    p_Setting.Status.Percent = 100;
                });
            }));
        };
        l_Archives->m_OnInitComplete = [this, p_Pass] {
            // GUI thread: the pass's kind is read here, not on the worker.
            bool const l_FullVerify = m_FullVerify;
            EnqueueAsync(p_Pass.Guard([this, p_Pass, l_FullVerify] { RunStorageArchivesTask(p_Pass, l_FullVerify); }));
        };
        // The end of FixInstall finishes the step and with it the pass.
        l_Archives->m_OnFixComplete = [this, p_Pass] { EnqueueSync(p_Pass.Guard([this] { FinishStorageStep(); })); };

        EnqueueSync(p_Pass.Guard([this] {
            UpdateUISetting([](ApplicationUISetting& p_Setting) {
                p_Setting.Status.InfoText = StorageText(QT_TRANSLATE_NOOP("StandartApplication", "Load local CASC IDX files..."));
            });
            // The CASC list file name is appended directly to m_InstallPath, with no separator
            // added here.
            m_CASCApplication->GetAchivesManager()->Init(m_InstallPath + DownloadListFile::CASCListName);
        }));
    }

    // On a worker: a full verify scans the whole installation, while otherwise only the stored
    // missing-files list is loaded. Either way FixInstall is then queued on the GUI side with Play
    // enabled again, and its end reaches FinishStorageStep through m_OnFixComplete.
    void StandartApplication::RunStorageArchivesTask(PassToken const& p_Pass, bool p_FullVerify)
    {
        std::shared_ptr<CASC::CASCApplication> const l_Engine = StorageEngineOf(p_Pass);
        if (!l_Engine)
            return;
        CASC::CASCArchivesManager* const l_Archives = l_Engine->GetAchivesManager();
        SetStorageInfo(p_Pass, p_FullVerify
                                   ? QT_TRANSLATE_NOOP("StandartApplication", "Load local CASC IDX files and scan current installation...")
                                   : QT_TRANSLATE_NOOP("StandartApplication", "Loading download file list..."));
        if (p_FullVerify)
            l_Archives->ScanInstall();
        else
            l_Archives->LoadMissingFilesList();

        EnqueueSync(p_Pass.Guard([this] {
            UpdateUISetting([](ApplicationUISetting& p_Setting) {
                p_Setting.Status.InfoText = StorageText(QT_TRANSLATE_NOOP("StandartApplication", "Downloading streammed files..."));
                p_Setting.Status.IsPlayDisabled = false;
            });
            m_CASCApplication->GetAchivesManager()->FixInstall();
        }));
    }

    // p_Text is captured as a pointer and translated only when the update runs, so it must outlive
    // the call, as the QT_TRANSLATE_NOOP literals passed here do.
    void StandartApplication::SetStorageInfo(PassToken const& p_Pass, char const* p_Text)
    {
        EnqueueSync(p_Pass.Guard([this, p_Text] {
            UpdateUISetting([p_Text](ApplicationUISetting& p_Setting) { p_Setting.Status.InfoText = StorageText(p_Text); });
        }));
    }

    // The mutex keeps this read from racing the move in StopStorageStep. It returns null once the
    // pass has ended or the engine was taken out, which is how worker tasks learn to stop.
    std::shared_ptr<CASC::CASCApplication> StandartApplication::StorageEngineOf(PassToken const& p_Pass)
    {
        QMutexLocker l_Lock(&m_CASCEngineMutex);
        return p_Pass.IsLive() ? m_CASCEngine : nullptr;
    }

    // Ends the pass and returns the player to the main view with Play enabled, not busy, and the
    // info text emptied.
    void StandartApplication::FinishStorageStep()
    {
        EndPass();
        UpdateUISetting([](ApplicationUISetting& p_Setting) {
            p_Setting.View = Main;
            p_Setting.Status.IsPlayDisabled = false;
            p_Setting.Status.IsBusy = false;
            p_Setting.Status.InfoText = QStringLiteral("");
        });
    }
#endif
}

#include "MainGlobal.h"

#include "Global.h"
#include "LauncherSetting.h"
#include "SettingsWindow.h"
#include "ui_MainGlobal.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <functional>

namespace Kestavorn::Launcher::SettingsPanes
{
    namespace
    {
        /// The handler of a sign-in memory box: stores its state and, when unchecked, forgets
        /// what was remembered (the e-mail, the token) at once.
        std::function<void(bool)> StoreSignInMemory(QString const& p_Key, QString const& p_Remembered)
        {
            return [p_Key, p_Remembered](bool p_Checked) {
                Global::Config->setValue(p_Key, p_Checked);
                if (!p_Checked)
                    Global::Config->setValue(p_Remembered, QString());
                Global::Config->sync();
            };
        }
    }

    MainGlobal::MainGlobal(QWidget* p_Parent) : QWidget(p_Parent), m_Ui(new Ui_MainGlobal())
    {
        m_Ui->setupUi(this);
        for (QComboBox* l_Box : { m_Ui->LauncherLanguage, m_Ui->WhenCloseTriggered, m_Ui->WhenGameStarted })
        {
            // The delegate lets the style sheet size the list's items; deleted with the box.
            QStyledItemDelegate* l_Delegate = new QStyledItemDelegate(l_Box);
            l_Box->setItemDelegate(l_Delegate);
            l_Box->installEventFilter(new ComboBoxNoScrollEventFilter(this));
            l_Box->setFocusPolicy(Qt::StrongFocus);
        }

        FillLanguages();
        connect(m_Ui->LauncherLanguage, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &MainGlobal::OnLanguageChanged);
        for (QCheckBox* l_Box :
             { m_Ui->StartKestavornAtComputerStart, m_Ui->StartLauncherInTrayBar, m_Ui->AllowMultipleLauncherInstance })
            connect(l_Box, &QCheckBox::toggled, this, &MainGlobal::ShowNotAvailable);
        LoadAndConnectStoredControls();
    }

    MainGlobal::~MainGlobal()
    {
        delete m_Ui;
    }

    void MainGlobal::FillLanguages()
    {
        m_Ui->LauncherLanguage->clear();
        for (LauncherLocale const& l_Locale : g_Locales)
        {
            if (l_Locale.NativeName.isEmpty())
                continue;
            // The row's id travels with its entry, so the change never depends on the text.
            m_Ui->LauncherLanguage->addItem(l_Locale.NativeName, l_Locale.Id);
            if (l_Locale.Id == Global::Locale)
                m_Ui->LauncherLanguage->setCurrentIndex(m_Ui->LauncherLanguage->count() - 1);
        }
    }

    // Each control shows its stored value before its handler is connected: building the pane
    // writes nothing.
    void MainGlobal::LoadAndConnectStoredControls()
    {
        LockedSettings& l_Config = *Global::Config;

        m_Ui->WhenCloseTriggered->setCurrentIndex(l_Config.value(LauncherSetting::WhenCloseTriggered, 0).toInt());
        connect(m_Ui->WhenCloseTriggered, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [](int p_Index) { Global::Config->setValue(LauncherSetting::WhenCloseTriggered, p_Index); });

        m_Ui->WhenGameStarted->setCurrentIndex(l_Config.value(LauncherSetting::WhenGameStarted, 0).toInt());
        connect(m_Ui->WhenGameStarted, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [](int p_Index) { Global::Config->setValue(LauncherSetting::WhenGameStarted, p_Index); });

        // Absent means true, as the sign-in window reads it.
        m_Ui->RemindEmail->setChecked(l_Config.value(LauncherSetting::RemindEmail, true).toBool());
        connect(m_Ui->RemindEmail, &QCheckBox::toggled, this,
                StoreSignInMemory(LauncherSetting::RemindEmail, LauncherSetting::LastEmail));

        m_Ui->StayAuthed->setChecked(l_Config.value(LauncherSetting::RemindAuth, false).toBool());
        connect(m_Ui->StayAuthed, &QCheckBox::toggled, this,
                StoreSignInMemory(LauncherSetting::RemindAuth, LauncherSetting::LastToken));
    }

    void MainGlobal::OnLanguageChanged(int p_Index)
    {
        bool l_IsId = false;
        int const l_Id = m_Ui->LauncherLanguage->itemData(p_Index).toInt(&l_IsId);
        if (l_IsId)
        {
            for (LauncherLocale const& l_Locale : g_Locales)
            {
                if (l_Locale.Id != l_Id || l_Locale.NativeName.isEmpty())
                    continue;
                ApplyLauncherLocale(l_Locale);
                Retranslate();
                break;
            }
        }
        // On the settings window, not on the pane: the pane scrolls and would cut the box off.
        ShowSettingsNotice(
            window(),
            QCoreApplication::translate(
                "MainGlobal", "Vous devez relancer le launcher pour que le changement de langue soit effectif."));
    }

    void MainGlobal::Retranslate()
    {
        // The form refills the two action boxes: without this their handlers would store the
        // refill's indices instead of the player's choices.
        QSignalBlocker const l_CloseBlocker(m_Ui->WhenCloseTriggered);
        QSignalBlocker const l_StartBlocker(m_Ui->WhenGameStarted);
        int const l_CloseIndex = m_Ui->WhenCloseTriggered->currentIndex();
        int const l_StartIndex = m_Ui->WhenGameStarted->currentIndex();
        m_Ui->retranslateUi(this);
        m_Ui->WhenCloseTriggered->setCurrentIndex(l_CloseIndex);
        m_Ui->WhenGameStarted->setCurrentIndex(l_StartIndex);
    }

    void MainGlobal::ShowNotAvailable()
    {
        ShowSettingsNotice(window(), QCoreApplication::translate("AppMainView", "Non disponible pour le moment"));
    }
}

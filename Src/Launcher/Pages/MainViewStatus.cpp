/*
 * Maps a numeric application state to how the main view draws it, and builds the texts of the
 * progress line. LookOfState indexes one static table by the state's value, so the table's row
 * order is the state numbering. ProgressText picks a layout per state, using SpeedText for the
 * rate and a shift for mebibytes. VersionText fills the rich-text version line, and every function
 * reads only its arguments.
 */
#include "MainViewStatus.h"

#include <QCoreApplication>

#include <cmath>

namespace Kestavorn::Launcher
{
    namespace
    {
        char const s_Red[] = "QProgressBar::chunk:horizontal { background: #b01a1a; }";

        // Row i is the look of state i. Each row gives the status text, the chunk style, then the
        // progress-text, suspend/resume and options flags, with an icon only where the
        // suspend/resume button shows.
        StateLook const s_Looks[] = {
            { QT_TRANSLATE_NOOP("AppMainView", "En attente d'une autre mise à jour..."), s_Red, false, false, nullptr, false },
            { QT_TRANSLATE_NOOP("AppMainView", "Jeu en cours d'éxécution..."), s_Red, false, false, nullptr, false },
            { QT_TRANSLATE_NOOP("AppMainView", "Récuperation des informations..."),
              "QProgressBar::chunk:horizontal { background: #809eb3; }", false, false, nullptr, false },
            { QT_TRANSLATE_NOOP("AppMainView", "Téléchargement du jeu en cours..."),
              "QProgressBar::chunk:horizontal { background: rgb(56,112,223); }", true, true,
              ":/new/Pictos/Assets/pictos/pause_icon.png", true },
            { QT_TRANSLATE_NOOP("AppMainView", "Téléchargement du jeu en pause..."),
              "QProgressBar::chunk:horizontal { background: #384a58; }", true, true,
              ":/new/Pictos/Assets/pictos/resume_icon.png", true },
            { QT_TRANSLATE_NOOP("AppMainView", "Analyse du jeu en cours..."),
              "QProgressBar::chunk:horizontal { background: #fab726; }", true, false, nullptr, true },
            { QT_TRANSLATE_NOOP("AppMainView", "Réparation du jeu en cours..."),
              "QProgressBar::chunk:horizontal { background: #2ff800; }", true, false, nullptr, true },
        };

        // Shifting right by 20 divides by 1,048,576 and drops any remainder.
        constexpr int s_MebibyteShift = 20;
        // Single precision on purpose: the displayed value rounds as the player has always seen it.
        constexpr float s_OneKibiTh = 0.0009765625f;

        QString Decimal(quint64 p_Value)
        {
            return QString::number(p_Value);
        }
    }

    StateLook const* LookOfState(quint32 p_State)
    {
        // The bound comes from the table itself, which has seven rows, so state 7 or any higher
        // value gives null instead of reading past the end.
        if (p_State >= sizeof(s_Looks) / sizeof(s_Looks[0]))
            return nullptr;
        return &s_Looks[p_State];
    }

    QString SpeedText(quint64 p_BytesPerSecond)
    {
        float l_Value = static_cast<float>(p_BytesPerSecond);
        QString l_Unit = QStringLiteral("B/s");
        // The threshold is 1025, so exactly 1024 bytes stays "1024 B/s", while 2048 becomes 2
        // KB/s.
        if (p_BytesPerSecond >= 1025)
        {
            l_Unit = QStringLiteral("KB/s");
            l_Value *= s_OneKibiTh;
        }
        // Only a kibibyte figure can pass 1024 here. 2,621,440 bytes give 2560 KB, then 2560 /
        // 1024 rounded to hundredths gives "2.5 MB/s"; 1,048,576 bytes stay "1024 KB/s".
        if (l_Value > 1024.0f)
        {
            l_Unit = QStringLiteral("MB/s");
            l_Value = std::round(l_Value * s_OneKibiTh * 100.0f) / 100.0f;
        }
        else
        {
            l_Value = std::round(l_Value);
        }
        return QString::number(static_cast<double>(l_Value), 'g', 6) + QLatin1Char(' ') + l_Unit;
    }

    QString ProgressText(quint32 p_State, int p_Percent, quint64 p_DownloadedBytes, quint64 p_TotalBytes,
                         quint64 p_BytesPerSecond)
    {
        switch (p_State)
        {
            case Downloading:
                // At 2048 B/s, 40 per cent, and 157,286,400 of 393,216,000 bytes, this gives "2
                // KB/s 40% (150 Mo/375 Mo)"; the paused form writes "(150Mo/375Mo)".
                return SpeedText(p_BytesPerSecond) + QLatin1Char(' ') + QString::number(p_Percent) + QStringLiteral("% (")
                       + Decimal(p_DownloadedBytes >> s_MebibyteShift) + QStringLiteral(" Mo/")
                       + Decimal(p_TotalBytes >> s_MebibyteShift) + QStringLiteral(" Mo)");
            case DownloadPaused:
                return QCoreApplication::translate("AppMainView", "En pause...") + QStringLiteral(" (")
                       + Decimal(p_DownloadedBytes >> s_MebibyteShift) + QStringLiteral("Mo/")
                       + Decimal(p_TotalBytes >> s_MebibyteShift) + QStringLiteral("Mo)");
            // These two states show the counts as given, not shifted to mebibytes.
            case Analysing:
            case Repairing:
                return QString::number(p_Percent) + QStringLiteral("% (") + Decimal(p_DownloadedBytes) + QLatin1Char('/')
                       + Decimal(p_TotalBytes) + QLatin1Char(')');
            default:
                return QString();
        }
    }

    // Both placeholders are filled by one two-argument arg() call, which replaces them in a single
    // pass, so text inserted for %1 is never scanned again.
    QString VersionText(QString const& p_Version)
    {
        // The notes link is a placeholder that nothing opens.
        return QCoreApplication::translate("AppMainView",
                                           "<html><head/><body><p>Mis à jour en version %1. <a href=\"%2\"><span style=\" "
                                           "text-decoration: none; color:#3366cc;\">Consulter les notes de mise à jour</span></a>."
                                           "</p></body></html>")
            .arg(p_Version.toHtmlEscaped(), QStringLiteral("#"));
    }
}

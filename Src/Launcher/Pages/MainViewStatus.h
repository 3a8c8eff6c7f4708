#pragma once

#include "ApplicationUISetting.h"

#include <QString>

namespace Kestavorn::Launcher
{
    /// How the main view draws one ApplicationState while busy.
    struct StateLook
    {
        char const* StatusText;       ///< untranslated, context "AppMainView"
        char const* ChunkStyle;       ///< the progress bars' chunk rule
        bool ShowsProgressText;       ///< DownloadProgress
        bool ShowsSuspendResume;      ///< DownloadResumeSuspendButton
        char const* SuspendResumeIcon;///< null when the button is hidden
        bool ShowsDownloadOptions;    ///< DownloadOptionButton
    };

    /// The look of a state, or null for a state the launcher does not know (above 6).
    StateLook const* LookOfState(quint32 p_State);

    /// BytesPerSecond as the main view writes it: "0 B/s", "1 KB/s", "2.5 MB/s".
    QString SpeedText(quint64 p_BytesPerSecond);

    /// The text of DownloadProgress for the busy states that show it (3 to 6); empty otherwise.
    QString ProgressText(quint32 p_State, int p_Percent, quint64 p_DownloadedBytes, quint64 p_TotalBytes,
                         quint64 p_BytesPerSecond);

    /// The version line (rich text): the version comes from the update host, so it is escaped
    /// before it goes in, and a "%2" inside it stays as it is.
    QString VersionText(QString const& p_Version);
}

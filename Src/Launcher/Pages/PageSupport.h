#pragma once

#include <QString>

class QLabel;
class QPixmap;

namespace Kestavorn::Launcher
{
    /// Whether an address from the service may be opened in the player's browser: only a
    /// valid http or https address with a host, never a file, a program or another scheme.
    bool IsWebLink(QString const& p_Address);

    /// Opens p_Address in the default browser when it is a web link (IsWebLink); otherwise
    /// does nothing. Returns whether it was handed to the browser.
    bool OpenWebLink(QString const& p_Address);

    /// Sets a downloaded picture on a label that shows a placeholder: a null picture (the
    /// download failed or was no picture) leaves the placeholder in place.
    void ShowPictureOrKeepPlaceholder(QLabel* p_Label, QPixmap const* p_Picture);
}

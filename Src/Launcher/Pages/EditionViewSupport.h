#pragma once

class QComboBox;
class QWidget;

namespace Kestavorn::Launcher
{
    class Application;
    class MessageBox;

    /// Fills the edition switcher of one of p_Application's views with the editions of its list
    /// entry, in the entry's order, p_Application's own current. Picking another edition makes
    /// the entry show that one's view; the switcher then names p_Application's edition again, so
    /// it does when the player comes back. An entry of one edition gets no switcher: it is
    /// hidden. Returns the position of p_Application (0 when hidden). GUI thread only.
    int SetUpEditionSwitcher(QComboBox* p_Switcher, Application* p_Application);

    /// Queues the opening of the network-failure notice on the launcher's task pump, as every
    /// failed web API call of the edition views does; the notice shows one at a time.
    void ReportNetworkFailure();

    /// A new message box of the main window (a window of its own when there is none yet).
    MessageBox* NewMainWindowMessageBox();
}

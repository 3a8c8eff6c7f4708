#pragma once

#include "FramelessWindow.h"

#include <QPointer>

class Ui_BrokenNetwork;

namespace Kestavorn::Launcher
{
    /// The notice that the service cannot be reached: a picture, two texts and an OK button
    /// that closes it. Always a top-level window; it deletes itself once closed.
    /// GUI thread only.
    class BrokenNetwork : public FramelessWindow
    {
        Q_OBJECT

    public:
        explicit BrokenNetwork(QWidget* p_Parent = nullptr);
        ~BrokenNetwork() override;

        /// Shows the notice application-modal, centred over the main window when one exists.
        /// Returns at once. Closing it ends the launcher only when no main window exists
        /// (visible or hidden in the tray) and it was the last visible window.
        /// One notice at a time: while another is open this one is not shown and deletes
        /// itself later, so an offline start that fails many calls asks for one OK only.
        /// Once the player has closed the main window the notice is never shown.
        void Show();

        /// The notice on screen, or null.
        static BrokenNetwork* OpenNotice();

    private:
        void FollowQuitRule();

        static QPointer<BrokenNetwork> s_OpenNotice;

        Ui_BrokenNetwork* m_Ui;
    };
}

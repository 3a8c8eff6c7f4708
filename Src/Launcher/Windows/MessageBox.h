#pragma once

#include "FramelessWindow.h"

#include <functional>

class Ui_MessageBox;

namespace Kestavorn::Launcher
{
    /// The launcher's notice and yes/no question. Callers create one per message and call Show
    /// once. A box with a parent (or, when it has none, the main window) is a panel inside it.
    /// The box deletes itself once answered, after the answer function has returned.
    /// GUI thread only.
    class MessageBox : public FramelessWindow
    {
        Q_OBJECT

    public:
        explicit MessageBox(QWidget* p_Parent);
        ~MessageBox() override;

        /// Returns at once. The text is shown as plain text: markup shows literally, line breaks
        /// start new lines. p_OnAnswer runs on the GUI thread after the box has closed: true
        /// for "Ok" and for "Oui", false for "Non".
        void Show(QString p_Text, bool p_YesNo, std::function<void(bool)> p_OnAnswer = [](bool) {});

    private:
        void Answer(bool p_Answer);

        Ui_MessageBox* m_Ui;
        std::function<void(bool)> m_Callback;
        bool m_IsYesNo = false;
    };
}

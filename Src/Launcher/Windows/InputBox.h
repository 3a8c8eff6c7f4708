#pragma once

#include "FramelessWindow.h"

#include <functional>

class Ui_InputBox;

namespace Kestavorn::Launcher
{
    /// Asks for one line of text. Callers create one per question and call Show once; the only
    /// way out is the button (or Return). A box with a parent (or, when it has none, the main
    /// window) is a panel inside it. The box deletes itself once answered. GUI thread only.
    class InputBox : public FramelessWindow
    {
        Q_OBJECT

    public:
        explicit InputBox(QWidget* p_Parent);
        ~InputBox() override;

        /// Returns at once. The prompt is shown as plain text. p_OnText receives the line
        /// exactly as typed, on the GUI thread, after the box has closed; the line is emptied
        /// before, so a password does not stay in the widget.
        void Show(QString p_Prompt, std::function<void(QString)> p_OnText, bool p_Password);

    private:
        void Confirm();

        Ui_InputBox* m_Ui;
        std::function<void(QString)> m_Callback;
    };
}

#pragma once

#include <QMainWindow>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Kestavorn::Launcher
{
    /// Asks for one line of text. Callers create one per question and call Show once; the
    /// only way out is the button (or Return), closing only hides the box.
    class InputBox : public QMainWindow
    {
        Q_OBJECT

    public:
        explicit InputBox(QWidget* p_Parent);

        /// Returns at once. p_OnText receives the line exactly as typed, on the GUI thread,
        /// after the box has closed.
        void Show(QString p_Prompt, std::function<void(QString)> p_OnText, bool p_Password);

    private:
        void Confirm();

        QLabel* m_Prompt = nullptr;
        QLineEdit* m_Line = nullptr;
        QPushButton* m_Button = nullptr;
        std::function<void(QString)> m_Callback;
    };
}

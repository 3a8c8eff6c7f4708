#pragma once

#include <QMainWindow>

#include <functional>

class QLabel;
class QPushButton;

namespace Kestavorn::Launcher
{
    /// The launcher's notice and yes/no question. Callers create one per message and call
    /// Show once; closing only hides it, its parent (or the process) owns it.
    class MessageBox : public QMainWindow
    {
        Q_OBJECT

    public:
        explicit MessageBox(QWidget* p_Parent);

        /// Returns at once. p_OnAnswer runs on the GUI thread after the box has closed: true
        /// for "Ok" and for "Oui", false for "Non".
        void Show(QString p_Text, bool p_YesNo, std::function<void(bool)> p_OnAnswer = [](bool) {});

    private:
        void Answer(bool p_Answer);

        QLabel* m_Text = nullptr;
        QPushButton* m_FirstButton = nullptr;
        QPushButton* m_SecondButton = nullptr;
        std::function<void(bool)> m_Callback;
    };
}

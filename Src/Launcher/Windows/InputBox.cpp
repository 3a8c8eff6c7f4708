/*
 * Gives each question its own frameless box: Show fills in the prompt and answer function and
 * places the box in its owner, and Confirm closes it, takes the typed line, empties the field,
 * then hands the line to the answer function.
 */
#include "InputBox.h"

#include "ui_InputBox.h"

namespace Kestavorn::Launcher
{
    InputBox::InputBox(QWidget* p_Parent) : FramelessWindow(p_Parent), m_Ui(new Ui_InputBox())
    {
        m_Ui->setupUi(this);
        BuildFramelessBox(m_Ui->centralWidget);

        // Return in the line edit also ends here, per InputBox.h, since the button is the only
        // path to Confirm.
        connect(m_Ui->FirstButton, &QPushButton::clicked, this, &InputBox::Confirm, Qt::DirectConnection);
    }

    InputBox::~InputBox()
    {
        delete m_Ui;
    }

    void InputBox::Show(QString p_Prompt, std::function<void(QString)> p_OnText, bool p_Password)
    {
        m_Ui->ErrorMessage->setText(p_Prompt);
        m_Callback = std::move(p_OnText);
        // Never switched back to normal echo, which is enough because each box asks only one
        // question.
        if (p_Password)
            m_Ui->InputLine->setEchoMode(QLineEdit::Password);
        ShowInOwner();
        m_Ui->InputLine->setFocus(Qt::OtherFocusReason);
    }

    void InputBox::Confirm()
    {
        close();
        // The line is still readable after close(): the deletion that close() triggers is
        // deferred.
        QString const l_Text = m_Ui->InputLine->text();
        m_Ui->InputLine->clear();
        if (m_Callback)
            m_Callback(l_Text);
    }
}

#include "InputBox.h"

#include "BoxFrame.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Kestavorn::Launcher
{
    InputBox::InputBox(QWidget* p_Parent) : QMainWindow(p_Parent)
    {
        setObjectName(QStringLiteral("InputBox"));
        resize(685, 154);
        BoxFrame::MakeFrameless(this);

        QGridLayout* l_Content = BoxFrame::BuildBody(this);
        m_Prompt = BoxFrame::AddMessageLabel(l_Content, 0);
        m_Prompt->setMinimumHeight(40);

        m_Line = new QLineEdit();
        m_Line->setObjectName(QStringLiteral("InputLine"));
        m_Line->setStyleSheet(QStringLiteral("font-size:20px;color:white;"));
        m_Line->setAlignment(Qt::AlignCenter);
        l_Content->addWidget(m_Line, 1, 0);

        m_Button = BoxFrame::MakeButton(QStringLiteral("FirstButton"), QCoreApplication::translate("InputBox", "Ok"));
        BoxFrame::AddButtonRow(l_Content, 2, { m_Button });

        connect(m_Line, &QLineEdit::returnPressed, m_Button, &QPushButton::click);
        connect(m_Button, &QPushButton::clicked, this, &InputBox::Confirm, Qt::DirectConnection);
    }

    void InputBox::Show(QString p_Prompt, std::function<void(QString)> p_OnText, bool p_Password)
    {
        m_Prompt->setText(p_Prompt);
        m_Callback = std::move(p_OnText);
        BoxFrame::ShowOverOwner(this);
        if (p_Password)
            m_Line->setEchoMode(QLineEdit::Password);
        m_Line->setFocus(Qt::OtherFocusReason);
    }

    void InputBox::Confirm()
    {
        close();
        QString l_Text = m_Line->text();
        if (m_Callback)
            m_Callback(l_Text);
    }
}

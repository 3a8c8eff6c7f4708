#include "MessageBox.h"

#include "BoxFrame.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace Kestavorn::Launcher
{
    MessageBox::MessageBox(QWidget* p_Parent) : QMainWindow(p_Parent)
    {
        setObjectName(QStringLiteral("MessageBox"));
        resize(694, 146);
        BoxFrame::MakeFrameless(this);

        QGridLayout* l_Content = BoxFrame::BuildBody(this);
        m_Text = BoxFrame::AddMessageLabel(l_Content, 0);
        m_FirstButton = BoxFrame::MakeButton(QStringLiteral("FirstButton"),
                                             QCoreApplication::translate("MessageBox", "Ok"));
        m_SecondButton = BoxFrame::MakeButton(QStringLiteral("SecondButton"),
                                              QCoreApplication::translate("MessageBox", "Non"));
        BoxFrame::AddButtonRow(l_Content, 1, { m_FirstButton, m_SecondButton });

        connect(m_FirstButton, &QPushButton::clicked, this, [this] { Answer(true); }, Qt::DirectConnection);
        connect(m_SecondButton, &QPushButton::clicked, this, [this] { Answer(false); }, Qt::DirectConnection);
    }

    void MessageBox::Show(QString p_Text, bool p_YesNo, std::function<void(bool)> p_OnAnswer)
    {
        m_Text->setText(p_Text);
        m_Callback = std::move(p_OnAnswer);
        if (p_YesNo)
            m_FirstButton->setText(QCoreApplication::translate("MessageBox", "Oui"));
        else
            m_SecondButton->hide();
        BoxFrame::ShowOverOwner(this);
    }

    void MessageBox::Answer(bool p_Answer)
    {
        close();
        if (m_Callback)
            m_Callback(p_Answer);
    }
}

/*
 * Shows a notice or yes/no question in a self-deleting frameless box. Show sets the text, the
 * button layout and the answer function, then places the box in its owner. Either button leads to
 * Answer, which closes the box first and then runs the answer function with true for the first
 * button, false for the second.
 */
#include "MessageBox.h"

#include "ui_MessageBox.h"

#include <QCoreApplication>

namespace Kestavorn::Launcher
{
    MessageBox::MessageBox(QWidget* p_Parent) : FramelessWindow(p_Parent), m_Ui(new Ui_MessageBox())
    {
        m_Ui->setupUi(this);
        BuildFramelessBox(m_Ui->centralWidget);

        // The first button answers true, the second false.
        connect(m_Ui->FirstButton, &QPushButton::clicked, this, [this] { Answer(true); }, Qt::DirectConnection);
        connect(m_Ui->SecondButton, &QPushButton::clicked, this, [this] { Answer(false); }, Qt::DirectConnection);
    }

    MessageBox::~MessageBox()
    {
        delete m_Ui;
    }

    void MessageBox::Show(QString p_Text, bool p_YesNo, std::function<void(bool)> p_OnAnswer)
    {
        m_Ui->ErrorMessage->setText(p_Text);
        m_IsYesNo = p_YesNo;
        m_Callback = std::move(p_OnAnswer);
        // For a question, only the first button is relabelled "Oui" and the second keeps the
        // form's label. A notice hides the second button, leaving the first with the form's label.
        if (p_YesNo)
            m_Ui->FirstButton->setText(QCoreApplication::translate("MessageBox", "Oui"));
        else
            m_Ui->SecondButton->hide();
        ShowInOwner();
    }

    void MessageBox::Answer(bool p_Answer)
    {
        // close() only schedules the deletion, so the box outlives the answer function.
        close();
        // A caller may pass an empty function explicitly instead of relying on the default. Then
        // nothing runs.
        if (m_Callback)
            m_Callback(p_Answer);
    }
}

/*
 * Builds the standard message box on a QMainWindow. The usual order is MakeFrameless, then
 * BuildBody for the framed content grid, then rows filled by AddMessageLabel and AddButtonRow with
 * buttons from MakeButton, and last ShowOverOwner to attach, show and centre the box. The helpers
 * only create and place widgets. Widgets made without a parent get one when their layout is
 * installed on a widget.
 */
#include "BoxFrame.h"

#include "MainWindow.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVariant>

namespace Kestavorn::Launcher::BoxFrame
{
    void MakeFrameless(QMainWindow* p_Window)
    {
        // Replacing every flag drops the window type, which is what lets a box with a parent
        // live inside that parent instead of floating above it.
        p_Window->setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    }

    QGridLayout* BuildBody(QMainWindow* p_Window)
    {
        QWidget* l_Central = new QWidget(p_Window);
        l_Central->setObjectName(QStringLiteral("centralWidget"));
        QGridLayout* l_Outer = new QGridLayout(l_Central);
        l_Outer->setSpacing(0);
        // Zero spacing and a 5-pixel margin leave a thin strip of the central widget around the
        // frame.
        l_Outer->setContentsMargins(5, 5, 5, 5);

        QFrame* l_Frame = new QFrame(l_Central);
        l_Frame->setObjectName(QStringLiteral("frame"));
        l_Frame->setMinimumSize(360, 80);
        l_Frame->setFrameShape(QFrame::StyledPanel);
        l_Frame->setFrameShadow(QFrame::Raised);
        // A dynamic property, so style sheets can select this frame with a property selector.
        l_Frame->setProperty("class", QStringLiteral("BlueFrame"));
        l_Outer->addWidget(l_Frame, 0, 0);

        QGridLayout* l_Content = new QGridLayout(l_Frame);
        l_Content->setObjectName(QStringLiteral("gridLayout_3"));
        p_Window->setCentralWidget(l_Central);
        return l_Content;
    }

    QLabel* AddMessageLabel(QGridLayout* p_Content, int p_Row)
    {
        // Has no parent until p_Content is installed on a widget.
        QLabel* l_Label = new QLabel();
        l_Label->setObjectName(QStringLiteral("ErrorMessage"));
        l_Label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        l_Label->setStyleSheet(QStringLiteral("font-weight: bold;"));
        l_Label->setAlignment(Qt::AlignCenter);
        p_Content->addWidget(l_Label, p_Row, 0);
        return l_Label;
    }

    QGridLayout* AddButtonRow(QGridLayout* p_Content, int p_Row, std::initializer_list<QPushButton*> p_Buttons)
    {
        QGridLayout* l_Row = new QGridLayout();
        int l_Column = 0;
        // The two expanding spacers share the spare width, so the buttons stay centred; with two
        // buttons, the spacers take columns 0 and 3 and the buttons columns 1 and 2.
        l_Row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, l_Column++);
        for (QPushButton* l_Button : p_Buttons)
            l_Row->addWidget(l_Button, 0, l_Column++);
        l_Row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, l_Column);
        p_Content->addLayout(l_Row, p_Row, 0);
        return l_Row;
    }

    QPushButton* MakeButton(QString const& p_ObjectName, QString const& p_Text)
    {
        QPushButton* l_Button = new QPushButton(p_Text);
        l_Button->setObjectName(p_ObjectName);
        // A fixed 100x40 gives every button in a row the same size whatever its text.
        l_Button->setFixedSize(100, 40);
        return l_Button;
    }

    void ShowOverOwner(QMainWindow* p_Box)
    {
        // Only a box without a parent is attached to the main window; a box built with a parent
        // keeps it.
        if (!p_Box->parentWidget())
        {
            // When Instance holds null the box stays a window of its own; setParent hides a
            // widget, so it runs before show.
            if (MainWindow* l_Main = MainWindow::Instance.load())
                p_Box->setParent(l_Main);
        }
        p_Box->setWindowModality(Qt::ApplicationModal);
        p_Box->show();

        // Done after show so the box has its laid-out size; rect() is local, which matches a
        // child's parent coordinates. A parent of 800x600 (centre 399,299) and a box of 400x200
        // (centre 199,99) place the box at (200,200).
        if (QWidget* l_Parent = p_Box->parentWidget())
            p_Box->move(l_Parent->rect().center() - p_Box->rect().center());
    }
}

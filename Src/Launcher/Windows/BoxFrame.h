#pragma once

#include <QString>

#include <initializer_list>

class QGridLayout;
class QLabel;
class QMainWindow;
class QPushButton;

namespace Kestavorn::Launcher::BoxFrame
{
    /// Turns the window into a frameless one. With a parent it is then a panel drawn inside
    /// that parent; without one it stays a window of its own.
    void MakeFrameless(QMainWindow* p_Window);

    /// The box's body: a central widget with a 5-pixel margin around the rounded frame.
    /// Returns the frame's content grid, into which the box puts its rows.
    QGridLayout* BuildBody(QMainWindow* p_Window);

    /// The bold, centred text line at the top of a box.
    QLabel* AddMessageLabel(QGridLayout* p_Content, int p_Row);

    /// A row of buttons centred between two spacers.
    QGridLayout* AddButtonRow(QGridLayout* p_Content, int p_Row, std::initializer_list<QPushButton*> p_Buttons);
    QPushButton* MakeButton(QString const& p_ObjectName, QString const& p_Text);

    /// Shows the box in front of its owner: a box without parent joins the main window when
    /// there is one; a box with a parent is centred on it.
    void ShowOverOwner(QMainWindow* p_Box);
}

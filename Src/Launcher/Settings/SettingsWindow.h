#pragma once

#include "SettingsPane.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <vector>

class QSpacerItem;
class Ui_SettingsWindow;

namespace Kestavorn::Launcher
{
    /// One entry of the settings window's group column.
    struct SettingsGroup
    {
        QString Title;
        /// A resource path; the icon is drawn at 15 x 15.
        QString IconPath;
        /// Builds a new pane each time the group is selected. First argument: the parent the
        /// pane must take; second: the settings window, the parent of the pane's dialogs and
        /// message boxes.
        std::function<QWidget*(QWidget*, QMainWindow*)> CreatePane;
    };

    /// Swallows the wheel over a combo box that does not have the keyboard focus, so that
    /// scrolling the page never changes a setting by accident.
    class ComboBoxNoScrollEventFilter : public QObject
    {
        Q_OBJECT

    public:
        using QObject::QObject;

        bool eventFilter(QObject* p_Watched, QEvent* p_Event) override;
    };

    /// An "Ok"-only notice shown inside p_Parent (the main window when null); returns at once.
    void ShowSettingsNotice(QWidget* p_Parent, QString const& p_Text);

    /// The settings window: the groups on the left, the selected group's pane on the right.
    /// Every selection of a group builds its pane anew, so a pane always shows the stored
    /// settings. Closing stores the window's geometry under "SettingsGeometry"; a window shown
    /// by Open is deleted then. GUI thread only.
    class SettingsWindow : public QMainWindow
    {
        Q_OBJECT

    public:
        /// The one entry point of the launcher: shows a new window with p_Groups, centred on
        /// the main window, or, while a settings window is open, raises that one (with its own
        /// groups). Returns the window shown.
        static SettingsWindow* Open(std::vector<SettingsGroup> p_Groups);

        explicit SettingsWindow(QWidget* p_Parent = nullptr);
        ~SettingsWindow() override;

        /// Fills the group column, shows the first group's pane and opens the window. Once per
        /// window.
        void Show(std::vector<SettingsGroup> p_Groups);

    protected:
        void closeEvent(QCloseEvent* p_Event) override;

    private:
        void SwitchToPane(SettingsGroup const& p_Group);
        void RestoreGeometryCentred();

        Ui_SettingsWindow* m_Ui;
        QWidget* m_CurrentPane = nullptr;
        QSpacerItem* m_PaneSpacer;
    };
}

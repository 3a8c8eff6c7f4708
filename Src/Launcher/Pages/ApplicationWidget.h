#pragma once

#include <QWidget>

#include <vector>

class QFrame;
class QLabel;
class QProgressBar;
class QToolButton;

namespace Kestavorn::Launcher
{
    class APNGWidget;
    class Application;
    class MainWindow;

    /// One entry of the edition list: one application, or several sharing a group name, of
    /// which one is active. A 120 x 110 tile with the icon, the wrapped name and a thin
    /// progress bar that the application's main view drives. A click anywhere on the tile
    /// applies the active application's background and emits Clicked(). GUI thread only.
    class ApplicationWidget : public QWidget
    {
        Q_OBJECT

    public:
        ApplicationWidget(Application* p_Application, MainWindow* p_MainWindow, QWidget* p_Parent);

        Application* GetApplication() const { return m_Applications.at(m_ActiveApplication); }
        int GetActiveApplicationIndex() const { return m_ActiveApplication; }
        std::vector<Application*> GetApplications() const { return m_Applications; }
        void AddApplication(Application* p_Application);

        /// Makes p_Index the active application (-1 keeps it), then acts as a click.
        void Trigger(int p_Index);
        /// Applies the active application's background without emitting Clicked().
        void UpdateBackground();

        /// The name, wrapped at spaces into lines of at most 13 characters; a longer word
        /// stands alone on its line.
        void SetTitle(QString const& p_Title);
        /// The icon, and the one shown while the entry is selected.
        void SetIcon(QString const& p_NormalIconPath, QString const& p_ActiveIconPath);
        /// Shown with the state's chunk colour, or hidden. The bar's sheet is its theme plus
        /// that one rule, however often the state changes.
        void SetProgressBar(bool p_Visible, int p_Percent, QString const& p_ChunkStyle);
        /// The value alone; the visibility stays.
        void SetProgressBar(int p_Percent);

        /// Drawn selected or not.
        void SetToggled(bool p_On);
        bool IsToggled() const;

    signals:
        void Clicked();
        /// The main window's page background for the active application: its picture, CSS
        /// position and colour.
        void BackgroundRequested(QString const& p_Image, QString const& p_Position, QString const& p_Colour);

    public slots:
        void OnClicked();

    private:
        void BuildForm();

        std::vector<Application*> m_Applications;
        int m_ActiveApplication = 0;
        MainWindow* m_MainWindow;
        APNGWidget* m_IconAnimation = nullptr;
        QFrame* m_Frame = nullptr;
        QToolButton* m_Button = nullptr;
        QLabel* m_Name = nullptr;
        QProgressBar* m_ProgressBar = nullptr;
        QToolButton* m_ClickHandler = nullptr;
    };
}

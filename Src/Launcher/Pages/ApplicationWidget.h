#pragma once

#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;

namespace Kestavorn::Launcher
{
    class Application;
    class MainWindow;

    /// One entry of the edition list: one application, or several sharing a group name, of
    /// which one is active. A click anywhere on the tile emits Clicked().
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
        /// Drawn selected or not.
        void SetToggled(bool p_On);
        bool IsToggled() const;

    signals:
        void Clicked();

    public slots:
        void OnClicked();

    private:
        std::vector<Application*> m_Applications;
        int m_ActiveApplication = 0;
        MainWindow* m_MainWindow;
        QLabel* m_Name = nullptr;
        QToolButton* m_ClickHandler = nullptr;
    };
}

#pragma once

#include "Frame.h"
#include "FrameNewsCategory.h"

#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class QComboBox;
class QGridLayout;
class QJsonObject;
class QSpacerItem;
class QVBoxLayout;

namespace Kestavorn::Launcher
{
    class APNGWidget;

    /// A grid of the news forms: spacing 0, and no margins when asked.
    QGridLayout* NewsGrid(QString const& p_Name, bool p_NoMargins);

    /// The news page: a filter (all games, or one edition's category) over the list of the
    /// service's latest news for it, one row per news item; on the right a dimmed pane through
    /// which the main window's background shows. Choosing a filter asks the service, paints
    /// the filter's background on the page's main window (when it has one) and rebuilds the
    /// list. Only the answer of the latest request fills the list; an earlier one arriving
    /// late is dropped with its rows. Rows that leave the list are freed. GUI thread, but for
    /// AddCategory.
    class FrameNewsWidget : public Frame
    {
        Q_OBJECT

    public:
        /// Asks at once for the news of all games.
        FrameNewsWidget(MainWindow* p_MainWindow, QWidget* p_Parent);
        ~FrameNewsWidget() override;

        /// Adds a filter entry after those added before. Any thread: the combo item follows on
        /// a task of the GUI pump.
        void AddCategory(FrameNewsCategory p_Category);
        /// Frees every widget of the list; with p_ShowLoading, shows the loading animation in
        /// it.
        void ClearLeftMenu(bool p_ShowLoading);

        /// The widgets now in the list, top to bottom: news rows, or the loading animation.
        std::vector<QWidget*> const& GetRows() const { return m_Rows; }
        /// The loading animation while it is in the list, else null.
        APNGWidget* GetLoadingAnimation() const { return m_LoadingAnimation; }
        /// The list's trailing spacer (in the list once the rows of an answer are all in).
        QSpacerItem* GetSpacer() const { return m_Spacer; }

        /// Shows a news notice as a panel of p_Page (of the main window when it is null),
        /// unless another news notice is still open: the page's rows all ask the service, and
        /// a failing service would otherwise stack one box per row.
        static void ShowNewsMessage(QWidget* p_Page, QString const& p_Text);
        /// Registers the news page's own pictures; later calls do nothing.
        static void LoadNewsResources();

    public slots:
        /// 0: all games; k: the category added k-th.
        void OnFilterChanged(int p_Index);

    private:
        struct Form;

        void BuildForm();
        void ApplyBackground(QString const& p_Image, QString const& p_Position, QString const& p_Colour);
        void OnNewsArrived(quint64 p_Request, QJsonObject const& p_Answer);
        void AddRow(QJsonObject const& p_News, QString const& p_Placeholder);
        void PutSpacerLast();
        bool IsCurrent(quint64 p_Request) const { return p_Request == m_Request; }

        std::unique_ptr<Form> m_Ui;
        QSpacerItem* m_Spacer;
        std::vector<QWidget*> m_Rows;
        APNGWidget* m_LoadingAnimation = nullptr;
        std::vector<FrameNewsCategory> m_Categories;
        QMutex m_CategoriesMutex;
        int m_CurrentCategory = -1;
        quint64 m_Request = 0; ///< the request whose answer the list waits for or shows
    };
}

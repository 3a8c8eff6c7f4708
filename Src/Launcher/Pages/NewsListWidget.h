#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <memory>

class QPixmap;

namespace Kestavorn::Launcher
{
    /// One row of the news page's list: a small picture, the news category's name and the
    /// news item's age over its title. Built from one item of the service's "News" array; its
    /// picture and its category name arrive later. The row may be freed before either has
    /// come: late answers then reach nobody. GUI thread only.
    class NewsListWidget : public QWidget
    {
        Q_OBJECT

    public:
        /// p_Parent is the news page that lists the row: the page on which its notices are
        /// shown. p_Placeholder is the picture of the page's current category (empty under
        /// all games), asked for when the item has no picture of its own.
        NewsListWidget(QJsonObject const& p_News, QWidget* p_Parent, QString const& p_Placeholder);
        ~NewsListWidget() override;

        /// The address of the row's picture: the item's picture on the picture host, else the
        /// edition's placeholder on the web site by "SubCategoryID", else p_Placeholder.
        static QString PictureAddress(QJsonObject const& p_News, QString const& p_Placeholder);
        /// The item's "Date", seconds since 1970 in 64 bits; 0 when absent or not a whole
        /// number a double holds exactly.
        static qint64 NewsDate(QJsonObject const& p_News);
        /// "<number><unit>." for an age under seven days (any negative age in seconds),
        /// otherwise the day and abbreviated month of p_Date in local time, in the launcher's
        /// language.
        static QString AgeText(qint64 p_Date, qint64 p_Now);

    private:
        struct Form;

        void BuildForm();
        void AskCategoryName(int p_CategoryId);
        void OnPictureArrived(QPixmap const* p_Picture);

        std::unique_ptr<Form> m_Ui;
        QPointer<QWidget> m_Page;
    };
}

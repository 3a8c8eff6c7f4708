#pragma once

#include <QJsonObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace Kestavorn::Launcher
{
    /// One news tile of an edition's main view: a 224 x 282 card with the news picture on top
    /// and its title below; a click anywhere opens the article on the web site. Built in one
    /// go from one element of the service's "News" array; only its picture arrives later.
    /// GUI thread only.
    class MiniNews : public QWidget
    {
        Q_OBJECT

    public:
        /// p_PlaceholderPicture: full address of the picture of a news without one of its own.
        MiniNews(QJsonObject const& p_News, QWidget* p_Parent, QString const& p_PlaceholderPicture);
        ~MiniNews() override;

        /// The article's address on the web site.
        QString const& NewsUrl() const { return m_NewsUrl; }

        /// The address of the picture the tile asks for (news picture or placeholder).
        static QString PictureAddress(QJsonObject const& p_News, QString const& p_PlaceholderPicture);
        /// The article's address: "/news/post/" for categories 1 and 3, "/news/dev/" otherwise.
        static QString ArticleAddress(QJsonObject const& p_News);
        /// The picture cut to the label's proportions when they differ by more than five per
        /// cent, centred; otherwise unchanged, for the label to stretch.
        static QPixmap FitPicture(QPixmap const& p_Picture, QSize p_Label);

    private:
        void BuildForm();
        void OnPictureArrived(QPixmap const* p_Picture);

        QLabel* m_NewsImage = nullptr;
        QLabel* m_NewsContent = nullptr;
        QToolButton* m_ClickButton = nullptr;
        QString m_NewsUrl;
    };
}

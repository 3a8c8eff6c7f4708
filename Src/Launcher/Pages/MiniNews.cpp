/*
 * Builds one clickable news card from a service news object: a placeholder picture over a
 * localised, escaped title, under a transparent button that covers the card. The constructor
 * builds the form, sets the title and article address, and wires the button. It asks the shared
 * remote-pixmap loader for the picture last, since its callback writes into the label the form
 * made. On arrival, FitPicture crops the picture to the label's proportions before it replaces the
 * placeholder.
 */
#include "MiniNews.h"

#include "Api.h"
#include "Global.h"
#include "Helper/RemotePixmap.h"
#include "PageResources.h"
#include "PageSupport.h"
#include "Platform.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

#include <cmath>

namespace Kestavorn::Launcher
{
    namespace
    {
        // Shown from construction until a usable picture arrives, and left in place when none
        // does.
        QString const s_PlaceholderResource = QStringLiteral(":/new/assets/Assets/Placeholder_mininews.png");

        QString const s_StyleSheet = QStringLiteral(
            "#MiniNewsContainer { border-radius: 3px; background-color: #283641; border: 1px solid #354551; }");

        /// The title in white capitals over an empty light-blue line.
        QString NewsContentText(QString const& p_Title)
        {
            // The title is the service's text: shown as text, never read as markup.
            return QStringLiteral("<span style=\"text-transform:uppercase;color:white;\">%1</span><br/>"
                                  "<span style=\"color:rgb(149,174,225);\">%2</span>")
                .arg(p_Title.toHtmlEscaped(), QString());
        }
    }

    MiniNews::MiniNews(QJsonObject const& p_News, QWidget* p_Parent, QString const& p_PlaceholderPicture)
        : QWidget(p_Parent)
    {
        LoadPageResources();
        BuildForm();
        // The locale is read once here; the title is not refreshed if the locale changes later.
        QString const l_Title = Api::ExtractLocale(p_News.value(QStringLiteral("Title")).toObject(),
                                                   static_cast<Locales::Type>(Global::Locale.load()));
        m_NewsContent->setText(NewsContentText(l_Title));
        m_NewsUrl = ArticleAddress(p_News);
        // With the tile as context object, Qt drops this connection when the tile is destroyed;
        // the address is read at click time.
        connect(m_ClickButton, &QToolButton::clicked, this, [this] { OpenWebLink(m_NewsUrl); });
        Helper::RemotePixmap::GetSingleton()->GetPixmap(PictureAddress(p_News, p_PlaceholderPicture), this,
                                                         [this](QPixmap* p_Picture) { OnPictureArrived(p_Picture); });
    }

    MiniNews::~MiniNews() = default;

    void MiniNews::BuildForm()
    {
        setObjectName(QStringLiteral("MiniNews"));
        setWindowTitle(QStringLiteral("MiniNews"));
        setMinimumSize(224, 282);
        resize(224, 282);
        setStyleSheet(s_StyleSheet);

        QWidget* l_Container = new QWidget(this);
        l_Container->setObjectName(QStringLiteral("MiniNewsContainer"));
        l_Container->setGeometry(1, 1, 224, 282);
        l_Container->setFixedSize(224, 282);
        // A plain QWidget paints its style-sheet background and border only with this attribute,
        // so the container's rule would not show without it.
        l_Container->setAttribute(Qt::WA_StyledBackground);
        QGridLayout* l_Grid = new QGridLayout(l_Container);
        l_Grid->setSpacing(0);
        l_Grid->setContentsMargins(0, 0, 0, 0);

        QFrame* l_PictureFrame = new QFrame(l_Container);
        l_PictureFrame->setObjectName(QStringLiteral("frame"));
        l_PictureFrame->setFixedSize(224, 149);
        m_NewsImage = new QLabel(l_PictureFrame);
        m_NewsImage->setObjectName(QStringLiteral("NewsImage"));
        m_NewsImage->setGeometry(1, 0, 220, 149);
        m_NewsImage->setMinimumSize(220, 149);
        // The label stretches whatever it holds to its own size; FitPicture first cuts pictures
        // whose proportions differ enough, so the stretch distorts them only a little.
        m_NewsImage->setScaledContents(true);
        m_NewsImage->setPixmap(QPixmap(s_PlaceholderResource));
        l_Grid->addWidget(l_PictureFrame, 0, 0);

        QGridLayout* l_TextGrid = new QGridLayout();
        l_TextGrid->setObjectName(QStringLiteral("gridLayout_5"));
        l_TextGrid->setSizeConstraint(QLayout::SetMaximumSize);
        l_TextGrid->setContentsMargins(20, 15, 20, 20);
        m_NewsContent = new QLabel(l_Container);
        m_NewsContent->setObjectName(QStringLiteral("NewsContent"));
        m_NewsContent->setTextFormat(Qt::RichText);
        m_NewsContent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_NewsContent->setWordWrap(true);
        l_TextGrid->addWidget(m_NewsContent, 0, 0);
        l_Grid->addLayout(l_TextGrid, 1, 0);

        // This button is a child of the card, not of the container, and is raised last. It sits
        // above picture and title and catches every click, while its transparent style keeps them
        // visible.
        m_ClickButton = new QToolButton(this);
        m_ClickButton->setObjectName(QStringLiteral("ClickButton"));
        m_ClickButton->setGeometry(0, 0, 221, 281);
        m_ClickButton->setCursor(Qt::PointingHandCursor);
        m_ClickButton->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 50%); border: none; background: rgba(0,0,0, 0);"));
        m_ClickButton->raise();
    }

    QString MiniNews::PictureAddress(QJsonObject const& p_News, QString const& p_PlaceholderPicture)
    {
        QString const l_Folder = Platform::PictureHost() + QStringLiteral("/assets/img/news/");
        // "PictureLauncher" wins over "Picture". A missing key or non-string value reads as empty
        // and falls through, so a news with neither gets the placeholder address unchanged.
        for (QString const& l_Key : { QStringLiteral("PictureLauncher"), QStringLiteral("Picture") })
        {
            QString const l_Name = p_News.value(l_Key).toString();
            if (!l_Name.isEmpty())
                return l_Folder + l_Name;
        }
        return p_PlaceholderPicture;
    }

    QString MiniNews::ArticleAddress(QJsonObject const& p_News)
    {
        int const l_Category = p_News.value(QStringLiteral("CategoryID")).toInt();
        int const l_Id = p_News.value(QStringLiteral("ID")).toInt();
        // A missing or non-numeric CategoryID reads as 0 and gives the dev path. Category 3 with
        // ID 42 gives the web site followed by "/news/post/42".
        QString const l_Kind = (l_Category == 1 || l_Category == 3) ? QStringLiteral("/news/post/") : QStringLiteral("/news/dev/");
        return Platform::WebSite() + l_Kind + QString::number(l_Id);
    }

    QPixmap MiniNews::FitPicture(QPixmap const& p_Picture, QSize p_Label)
    {
        float const l_W = static_cast<float>(p_Label.width());
        float const l_H = static_cast<float>(p_Label.height());
        float const l_PictureRatio = static_cast<float>(p_Picture.width()) / static_cast<float>(p_Picture.height());
        float const l_LabelRatio = l_W / l_H;
        // Also false for a 0 x 0 picture, whose ratio is not a number.
        if (!(std::fabs(l_PictureRatio - l_LabelRatio) > l_LabelRatio / 100.0f * 5.0f))
            return p_Picture;

        // Take a 220 x 149 label (ratio about 1.477, threshold about 0.074) and a 1600 x 900
        // picture (ratio about 1.778). The picture is scaled to the label's height, about 265 x
        // 149, and x = int(132.4 - 110) = 22 centres a 220-wide cut.
        if (p_Picture.width() > p_Picture.height())
        {
            int const l_Width = static_cast<int>(l_PictureRatio * l_H);
            QPixmap const l_Scaled = p_Picture.scaled(l_Width, static_cast<int>(l_H), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            int const l_X = static_cast<int>(l_PictureRatio * l_H * 0.5f - static_cast<float>(p_Label.width() / 2));
            return l_Scaled.copy(l_X, 0, p_Label.width(), static_cast<int>(l_H));
        }
        // Pictures no wider than tall keep the label's width instead and are cut vertically around
        // their middle.
        int const l_Height = static_cast<int>(l_W / l_PictureRatio);
        QPixmap const l_Scaled = p_Picture.scaled(static_cast<int>(l_W), l_Height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        int const l_Y = static_cast<int>(l_W / l_PictureRatio * 0.5f - static_cast<float>(p_Label.height() / 2));
        return l_Scaled.copy(0, l_Y, static_cast<int>(l_W), p_Label.height());
    }

    void MiniNews::OnPictureArrived(QPixmap const* p_Picture)
    {
        // A failed or empty picture leaves the placeholder in place.
        if (!p_Picture || p_Picture->isNull())
            return;
        QPixmap const l_Fitted = FitPicture(*p_Picture, m_NewsImage->size());
        ShowPictureOrKeepPlaceholder(m_NewsImage, &l_Fitted);
    }
}

/*
 * Builds one 320 x 100 news row: a small picture, then the category name and the news age side by
 * side, over the title. The constructor builds the form and sets the localised title. It asks the
 * remote-pixmap loader for the address PictureAddress chooses, starts an asynchronous
 * category-name call, and writes the age from NewsDate and AgeText. Category answers return
 * through queued tasks that first check the row still exists, and errors go to the parent page.
 * The widgets belong to their Qt parents, and Form only points at them.
 */
#include "NewsListWidget.h"

#include "Api.h"
#include "FrameNewsWidget.h"
#include "Global.h"
#include "Helper/RemotePixmap.h"
#include "MiniNews.h"
#include "PageResources.h"
#include "PageSupport.h"
#include "Platform.h"
#include "TaskPump.h"
#include "Windows/BrokenNetwork.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPixmap>

#include <cmath>

namespace Kestavorn::Launcher
{
    namespace
    {
        // The row's own picture, kept when no address is asked for or the answer is unusable.
        QString const s_PlaceholderResource = QStringLiteral(":/new/assets/Assets/Placeholder_mininews.png");

        // Hover, or a "checked" property equal to "1", draws the highlight background. BuildForm
        // sets the property to an empty string, so a new row starts without the highlight.
        QString const s_FrameStyleSheet = QStringLiteral(
            "#Frame { border: none; }"
            "#Frame:hover, #Frame[checked=\"1\"] { background-image: url(:/new/assets/Assets/newsview/hover_background.png); outline: none; }"
            "#NewsDate { color: #435a6a; font-size: 10px; }"
            "#NewsCategory { color: #95aee1; font-size: 10px; }"
            "#NewsTitle { color: #c9d5de; font-size: 12px; }");

        /// The largest whole number of seconds a JSON number carries exactly; it also keeps the
        /// age's subtraction far from overflowing.
        constexpr double s_ExactSeconds = 9007199254740992.0; // 2^53

        // Thresholds in seconds for AgeText's units.
        constexpr qint64 s_Minute = 60;
        constexpr qint64 s_Hour = 3600;
        constexpr qint64 s_Day = 86400;
        constexpr qint64 s_Week = 604800;

        // An empty label of fixed 18-pixel width, used as horizontal spacing in the row.
        QLabel* Gap(QWidget* p_Parent, QString const& p_Name)
        {
            QLabel* l_Gap = new QLabel(p_Parent);
            l_Gap->setObjectName(p_Name);
            l_Gap->setFixedWidth(18);
            return l_Gap;
        }
    }

    // Pointers into the widget tree: destroying m_Ui frees only this struct, and the widgets go
    // with their Qt parents.
    struct NewsListWidget::Form
    {
        QFrame* Frame = nullptr;
        QLabel* NewsImage = nullptr;
        QLabel* NewsCategory = nullptr;
        QLabel* NewsDate = nullptr;
        QLabel* NewsTitle = nullptr;
    };

    // p_Parent is also kept as m_Page, the widget that receives the category error message.
    NewsListWidget::NewsListWidget(QJsonObject const& p_News, QWidget* p_Parent, QString const& p_Placeholder)
        : QWidget(p_Parent), m_Ui(std::make_unique<Form>()), m_Page(p_Parent)
    {
        LoadPageResources();
        FrameNewsWidget::LoadNewsResources();
        BuildForm();

        Locales::Type const l_Language = static_cast<Locales::Type>(Global::Locale.load());
        // The title uses the locale at construction; the label's plain-text format keeps any
        // markup in it literal.
        m_Ui->NewsTitle->setText(Api::ExtractLocale(p_News.value(QStringLiteral("Title")).toObject(), l_Language));

        QString const l_Picture = PictureAddress(p_News, p_Placeholder);
        // Nothing to ask for: the row keeps its own placeholder.
        if (!l_Picture.isEmpty())
            Helper::RemotePixmap::GetSingleton()->GetPixmap(l_Picture, this, [this](QPixmap* p_Picture) { OnPictureArrived(p_Picture); });

        // Until the answer arrives, the category label shows its translated default text.
        AskCategoryName(p_News.value(QStringLiteral("CategoryID")).toInt());
        // A missing or unusable date reads as 0, an age far over a week, so the label shows the
        // epoch's day in local time.
        m_Ui->NewsDate->setText(AgeText(NewsDate(p_News), QDateTime::currentSecsSinceEpoch()));
    }

    NewsListWidget::~NewsListWidget() = default;

    void NewsListWidget::BuildForm()
    {
        setObjectName(QStringLiteral("NewsListWidget"));
        setFixedSize(320, 100);

        QGridLayout* l_Outer = NewsGrid(QStringLiteral("gridLayout_2"), true);
        setLayout(l_Outer);
        QGridLayout* l_Inner = NewsGrid(QStringLiteral("gridLayout"), false);
        l_Outer->addLayout(l_Inner, 0, 0);

        Form& l_Ui = *m_Ui;
        l_Ui.Frame = new QFrame(this);
        l_Ui.Frame->setObjectName(QStringLiteral("Frame"));
        l_Ui.Frame->setFrameShape(QFrame::StyledPanel);
        l_Ui.Frame->setFrameShadow(QFrame::Raised);
        // An empty value does not match the [checked="1"] rule.
        l_Ui.Frame->setProperty("checked", QString());
        l_Ui.Frame->setStyleSheet(s_FrameStyleSheet);
        l_Inner->addWidget(l_Ui.Frame, 0, 0);

        QGridLayout* l_FrameGrid = NewsGrid(QStringLiteral("gridLayout_4"), true);
        l_Ui.Frame->setLayout(l_FrameGrid);
        QGridLayout* l_Line = NewsGrid(QStringLiteral("gridLayout_3"), false);
        l_FrameGrid->addLayout(l_Line, 0, 0);

        l_Line->addWidget(Gap(l_Ui.Frame, QStringLiteral("label_4")), 0, 0);
        l_Ui.NewsImage = new QLabel(l_Ui.Frame);
        l_Ui.NewsImage->setObjectName(QStringLiteral("NewsImage"));
        l_Ui.NewsImage->setFixedSize(93, 63);
        l_Ui.NewsImage->setStyleSheet(QStringLiteral("#NewsImage { border: 1px solid #354551; }"));
        l_Ui.NewsImage->setPixmap(QPixmap(s_PlaceholderResource));
        l_Ui.NewsImage->setScaledContents(true);
        l_Line->addWidget(l_Ui.NewsImage, 0, 1);
        l_Line->addWidget(Gap(l_Ui.Frame, QStringLiteral("label_5")), 0, 2);

        QGridLayout* l_Texts = NewsGrid(QStringLiteral("gridLayout_5"), false);
        l_Line->addLayout(l_Texts, 0, 3);
        QGridLayout* l_Heading = NewsGrid(QStringLiteral("gridLayout_6"), false);
        l_Texts->addLayout(l_Heading, 0, 0);

        // The service's names and titles are data: shown as text, never read as markup.
        l_Ui.NewsCategory = new QLabel(QCoreApplication::translate("NewsListWidget", "KESTAVORN GLOBAL"), l_Ui.Frame);
        l_Ui.NewsCategory->setObjectName(QStringLiteral("NewsCategory"));
        l_Ui.NewsCategory->setTextFormat(Qt::PlainText);
        l_Ui.NewsCategory->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        l_Ui.NewsCategory->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Only the font is set to capitals, so the label's text keeps its own case while it
        // displays in upper case.
        QFont l_Capitals = l_Ui.NewsCategory->font();
        l_Capitals.setCapitalization(QFont::AllUppercase);
        l_Ui.NewsCategory->setFont(l_Capitals);
        l_Heading->addWidget(l_Ui.NewsCategory, 0, 0);

        l_Ui.NewsDate = new QLabel(l_Ui.Frame);
        l_Ui.NewsDate->setObjectName(QStringLiteral("NewsDate"));
        l_Ui.NewsDate->setTextFormat(Qt::PlainText);
        l_Ui.NewsDate->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        l_Ui.NewsDate->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l_Heading->addWidget(l_Ui.NewsDate, 0, 1);

        l_Ui.NewsTitle = new QLabel(l_Ui.Frame);
        l_Ui.NewsTitle->setObjectName(QStringLiteral("NewsTitle"));
        l_Ui.NewsTitle->setTextFormat(Qt::PlainText);
        l_Ui.NewsTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l_Ui.NewsTitle->setWordWrap(true);
        l_Texts->addWidget(l_Ui.NewsTitle, 1, 0);
    }

    QString NewsListWidget::PictureAddress(QJsonObject const& p_News, QString const& p_Placeholder)
    {
        QString const l_Picture = p_News.value(QStringLiteral("Picture")).toString();
        if (!l_Picture.isEmpty())
            return Platform::PictureHost() + QStringLiteral("/assets/img/news/") + l_Picture;

        QString l_Edition;
        // Without a Picture, the edition picture comes from the web site, not the picture host.
        // SubCategoryID 4 gives the web site followed by
        // "/assets/img/placeholders/news_dev_mop.png"; a missing ID reads as 0 and takes the
        // default.
        switch (p_News.value(QStringLiteral("SubCategoryID")).toInt())
        {
            case 2: l_Edition = QStringLiteral("tlk"); break;
            case 3: l_Edition = QStringLiteral("cata"); break;
            case 4: l_Edition = QStringLiteral("mop"); break;
            case 5: l_Edition = QStringLiteral("wod"); break;
            default:
                // Not an edition's news: the picture of the category the page shows, if any.
                return p_Placeholder;
        }
        return Platform::WebSite() + QStringLiteral("/assets/img/placeholders/news_dev_") + l_Edition + QStringLiteral(".png");
    }

    qint64 NewsListWidget::NewsDate(QJsonObject const& p_News)
    {
        // Read as a double: 32-bit readings lose every date after January 2038.
        QJsonValue const l_Date = p_News.value(QStringLiteral("Date"));
        // A missing, string or other non-number date gives 0.
        if (!l_Date.isDouble())
            return 0;
        double const l_Seconds = l_Date.toDouble();
        // NaN fails the <= test and also gives 0. Likewise 90.5 gives 0 while 90 gives 90, and any
        // value larger in size than 2^53 gives 0.
        if (!(std::fabs(l_Seconds) <= s_ExactSeconds) || std::trunc(l_Seconds) != l_Seconds)
            return 0;
        return static_cast<qint64>(l_Seconds);
    }

    QString NewsListWidget::AgeText(qint64 p_Date, qint64 p_Now)
    {
        // A date in the future gives a negative age, which is under a minute and prints as
        // negative seconds.
        qint64 const l_Age = p_Now - p_Date;
        auto l_Text = [](qint64 p_Number, QString const& p_Unit) { return QStringLiteral("%1%2.").arg(p_Number).arg(p_Unit); };
        if (l_Age < s_Minute)
            return l_Text(l_Age, QCoreApplication::translate("NewsListWidget", "s"));
        if (l_Age < s_Hour)
            return l_Text(l_Age / s_Minute, QCoreApplication::translate("NewsListWidget", "m"));
        // 7200 seconds fails the minute and hour tests and gives 7200 / 3600 = 2, written as 2,
        // then the translated "H", then a dot.
        if (l_Age < s_Day)
            return l_Text(l_Age / s_Hour, QCoreApplication::translate("NewsListWidget", "H"));
        if (l_Age < s_Week)
            return l_Text(l_Age / s_Day, QCoreApplication::translate("NewsListWidget", "d"));
        // An age of a week or more shows the news's day and short month in local time, in the
        // launcher's current locale.
        return Locales::RowOf(Global::Locale.load()).Locale.toString(QDateTime::fromSecsSinceEpoch(p_Date).toLocalTime(), QStringLiteral("d MMM"));
    }

    void NewsListWidget::AskCategoryName(int p_CategoryId)
    {
        // The row may be freed before the answer: the handlers hold it only through a guard,
        // and an answer for a row that is gone is no longer wanted.
        QPointer<NewsListWidget> l_Row(this);
        // The answer is copied into the queued task; only that task touches the row, and it reads
        // the locale when it runs.
        auto l_OnResult = [l_Row](QJsonObject p_Answer) {
            MoveToMainThreadClass::GetInstance()->Enqueue([l_Row, p_Answer] {
                if (!l_Row)
                    return;
                l_Row->m_Ui->NewsCategory->setText(Api::ExtractLocale(p_Answer.value(QStringLiteral("CategoryNames")).toObject(),
                                                                      static_cast<Locales::Type>(Global::Locale.load())));
            });
        };
        // The error code and message are dropped, and the row shows one fixed translated text.
        auto l_OnError = [l_Row](unsigned int, QString) {
            MoveToMainThreadClass::GetInstance()->Enqueue([l_Row] {
                if (!l_Row)
                    return;
                // On the page, once: every row of a list asks, and a box inside a 100 px row
                // would cover it.
                FrameNewsWidget::ShowNewsMessage(
                    l_Row->m_Page, QCoreApplication::translate("AppMainView", "Impossible de récupérer le nom de la categorie de la news"));
            });
        };
        auto l_OnFailure = [l_Row] {
            MoveToMainThreadClass::GetInstance()->Enqueue([l_Row] {
                // BrokenNetwork shows one notice at a time: a list of failing rows asks for one OK.
                if (l_Row)
                    (new BrokenNetwork())->Show();
            });
        };
        // Each row makes its own call, even when another row already asked for the same category.
        Api::GetSingleton()->CallAsync(QStringLiteral("GetNewsCategory"), CallSettings(Global::Token, p_CategoryId),
                                       l_OnResult, l_OnError, l_OnFailure);
    }

    void NewsListWidget::OnPictureArrived(QPixmap const* p_Picture)
    {
        // A failed or empty picture keeps whatever the label already shows.
        if (!p_Picture || p_Picture->isNull())
            return;
        // The same five-per-cent fitting as the news tile, applied to this 93 x 63 label, whose
        // proportions are close to the tile's.
        QPixmap const l_Fitted = MiniNews::FitPicture(*p_Picture, m_Ui->NewsImage->size());
        ShowPictureOrKeepPlaceholder(m_Ui->NewsImage, &l_Fitted);
    }
}

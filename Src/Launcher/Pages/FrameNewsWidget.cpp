/*
 * Builds the news page and keeps its left-hand list in step with the newest request. Choosing a
 * filter clears the list, shows a loading animation, paints that filter's background and sends one
 * asynchronous call that carries a request number. Each answer is checked against m_Request, so
 * only the latest request's rows arrive, one per pump task, followed by the trailing spacer.
 * Categories may be added from any thread under m_CategoriesMutex, and their combo items follow
 * through the GUI pump. A single file-wide notice pointer keeps the page and its rows from opening
 * more than one news message box at a time.
 */
#include "FrameNewsWidget.h"

#include "APNGWidget.h"
#include "Api.h"
#include "Global.h"
#include "MainWindow.h"
#include "NewsListWidget.h"
#include "PageResources.h"
#include "TaskPump.h"
#include "Windows/BrokenNetwork.h"
#include "Windows/MessageBox.h"
#include "Windows/WindowResources.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsBlurEffect>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPointer>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

// Q_INIT_RESOURCE must be used outside any namespace. The page carries the main window's form
// sheet, which lives in the main window's resources.
static void InitNewsResources()
{
    Q_INIT_RESOURCE(NewsArt);
    Q_INIT_RESOURCE(MainWindowArt);
}

namespace Kestavorn::Launcher
{
    namespace
    {
        // The number of news items asked for in each request, for all games and for a category
        // alike.
        constexpr int s_NewsPerRequest = 25;

        // The background of the "all games" filter, used for index 0 and for any index with no
        // stored category.
        QString const s_AllGamesBackground = QStringLiteral(":/new/assets/Assets/newsview/background.jpg");
        QString const s_AllGamesPosition = QStringLiteral("top right");
        QString const s_AllGamesColour = QStringLiteral("#0A121D");

        // The selectors match the object names that BuildForm gives its widgets. Because this
        // sheet comes after the main window's sheet, its rules win where both set the same
        // property.
        QString const s_PageStyleSheet = QStringLiteral(
            "#NewsLeftSide { background: black; }"
            "#NewsFilterComboBox { background: #060B0F; border-radius: 0px; font-size: 14px; padding-left: 20px; }"
            "#NavigationButton { background: #060B0F; border: none; border-left: 1px solid #202328; }"
            "#ScrollArea { border: none; border-top: 1px solid #202328; margin: 0px; padding: 0px; }"
            "#ScrollAreaContent { background: #070A0F; margin: 0px; padding: 0px; }"
            "#NewsRightFirstLayer { background: rgba(0, 0, 0, 50%); border: none; }"
            "#NewsRightSecondLayer { border: none; }");

        /// The open news notice, shared by the page and its rows so they never stack boxes.
        QPointer<MessageBox> s_OpenNewsMessage;

        // A raised, styled frame named for the style sheet, used for both layers of the right-hand
        // pane.
        QFrame* Panel(QWidget* p_Parent, QString const& p_Name)
        {
            QFrame* l_Panel = new QFrame(p_Parent);
            l_Panel->setObjectName(p_Name);
            l_Panel->setFrameShape(QFrame::StyledPanel);
            l_Panel->setFrameShadow(QFrame::Raised);
            return l_Panel;
        }
    }

    QGridLayout* NewsGrid(QString const& p_Name, bool p_NoMargins)
    {
        QGridLayout* l_Grid = new QGridLayout();
        l_Grid->setObjectName(p_Name);
        l_Grid->setSpacing(0);
        if (p_NoMargins)
            l_Grid->setContentsMargins(0, 0, 0, 0);
        return l_Grid;
    }

    // Holds only pointers. The widgets belong to the page's Qt parent tree, so freeing m_Ui frees
    // this struct and no widget.
    struct FrameNewsWidget::Form
    {
        QComboBox* NewsFilterComboBox = nullptr;
        QToolButton* NavigationButton = nullptr;
        QScrollArea* ScrollArea = nullptr;
        QVBoxLayout* ScrollAreaContentLayout = nullptr;
        QFrame* NewsRightFirstLayer = nullptr;
        QFrame* NewsRightSecondLayer = nullptr;
    };

    // The expanding spacer is owned by the page, not the layout. ClearLeftMenu and PutSpacerLast
    // take it out and put it back, and it stays below the rows to push them to the top.
    FrameNewsWidget::FrameNewsWidget(MainWindow* p_MainWindow, QWidget* p_Parent)
        : Frame(p_MainWindow, p_Parent), m_Ui(std::make_unique<Form>()),
          m_Spacer(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding))
    {
        LoadPageResources();
        LoadNewsResources();
        BuildForm();
        // This is connected only after BuildForm. The first addItem into the empty combo makes
        // index 0 current and emits the signal, so an earlier connection would start a second
        // request besides the explicit call below.
        connect(m_Ui->NewsFilterComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &FrameNewsWidget::OnFilterChanged);
        m_Ui->NewsFilterComboBox->setItemDelegate(new QStyledItemDelegate(m_Ui->NewsFilterComboBox));
        // setGraphicsEffect gives the second layer ownership of the blur. The blurred second layer
        // sits inside the half-transparent first layer.
        QGraphicsBlurEffect* l_Blur = new QGraphicsBlurEffect(m_Ui->NewsRightFirstLayer);
        l_Blur->setBlurRadius(50);
        m_Ui->NewsRightSecondLayer->setGraphicsEffect(l_Blur);
        // Starts the "all games" request at once, so the list shows its loading animation from the
        // start.
        OnFilterChanged(0);
    }

    FrameNewsWidget::~FrameNewsWidget()
    {
        // The spacer belongs to the list only while it is in it.
        m_Ui->ScrollAreaContentLayout->removeItem(m_Spacer);
        delete m_Spacer;
    }

    // LoadWindowResources runs on every call. The function-local static runs InitNewsResources
    // exactly once, even when the first calls come from several threads.
    void FrameNewsWidget::LoadNewsResources()
    {
        LoadWindowResources();
        static bool const s_Loaded = (InitNewsResources(), true);
        (void)s_Loaded;
    }

    void FrameNewsWidget::BuildForm()
    {
        setObjectName(QStringLiteral("FrameNewsWidget"));
        resize(1212, 677);
        // The sheets are concatenated in order: window theme, main window form, this page, then
        // the platform font rule. Later rules override earlier ones of equal weight.
        setStyleSheet(WindowThemeStyleSheet() + ResourceText(QStringLiteral(":/kestavorn/mainwindow/MainWindow.qss")) + s_PageStyleSheet + Global::OSXFontCSS);

        QGridLayout* l_Page = NewsGrid(QStringLiteral("gridLayout_2"), true);
        setLayout(l_Page);
        QGridLayout* l_Sides = NewsGrid(QStringLiteral("gridLayout"), false);
        l_Page->addLayout(l_Sides, 0, 0);

        QFrame* l_Left = new QFrame(this);
        l_Left->setObjectName(QStringLiteral("NewsLeftSide"));
        l_Left->setFixedWidth(330);
        l_Left->setFrameShape(QFrame::NoFrame);
        l_Left->setLineWidth(0);
        l_Sides->addWidget(l_Left, 0, 0);
        QGridLayout* l_LeftGrid = NewsGrid(QStringLiteral("gridLayout_4"), true);
        l_Left->setLayout(l_LeftGrid);
        QGridLayout* l_HeaderArea = new QGridLayout();
        l_HeaderArea->setObjectName(QStringLiteral("gridLayout_3"));
        l_LeftGrid->addLayout(l_HeaderArea, 0, 0);
        QGridLayout* l_HeaderBox = NewsGrid(QStringLiteral("gridLayout_5"), false);
        l_HeaderArea->addLayout(l_HeaderBox, 1, 0);
        QGridLayout* l_Header = NewsGrid(QStringLiteral("gridLayout_6"), false);
        l_HeaderBox->addLayout(l_Header, 0, 0);

        Form& l_Ui = *m_Ui;
        l_Ui.NewsFilterComboBox = new QComboBox(l_Left);
        l_Ui.NewsFilterComboBox->setObjectName(QStringLiteral("NewsFilterComboBox"));
        l_Ui.NewsFilterComboBox->setFixedHeight(50);
        l_Ui.NewsFilterComboBox->addItem(QCoreApplication::translate("FrameNewsWidget", "Tous les jeux Kestavorn"));
        l_Header->addWidget(l_Ui.NewsFilterComboBox, 0, 0);

        l_Ui.NavigationButton = new QToolButton(l_Left);
        l_Ui.NavigationButton->setObjectName(QStringLiteral("NavigationButton"));
        l_Ui.NavigationButton->setFixedSize(50, 50);
        l_Ui.NavigationButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        l_Ui.NavigationButton->setIcon(QIcon(QStringLiteral(":/new/assets/Assets/newsview/Forme 31.png")));
        l_Ui.NavigationButton->setIconSize(QSize(22, 20));
        l_Header->addWidget(l_Ui.NavigationButton, 0, 1);

        l_Ui.ScrollArea = new QScrollArea(l_Left);
        l_Ui.ScrollArea->setObjectName(QStringLiteral("ScrollArea"));
        l_Ui.ScrollArea->setMinimumWidth(331);
        l_Ui.ScrollArea->setFrameShape(QFrame::NoFrame);
        l_Ui.ScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        l_Ui.ScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l_Ui.ScrollArea->setWidgetResizable(true);
        l_LeftGrid->addWidget(l_Ui.ScrollArea, 1, 0);
        // The content widget is created without a parent. setWidget below hands it to the scroll
        // area, which then owns it.
        QWidget* l_Content = new QWidget();
        l_Content->setObjectName(QStringLiteral("ScrollAreaContent"));
        l_Content->setGeometry(0, 0, 326, 618);
        QGridLayout* l_ContentGrid = NewsGrid(QStringLiteral("gridLayout_7"), true);
        l_Content->setLayout(l_ContentGrid);
        l_Ui.ScrollAreaContentLayout = new QVBoxLayout();
        l_Ui.ScrollAreaContentLayout->setObjectName(QStringLiteral("ScrollAreaContentLayout"));
        l_Ui.ScrollAreaContentLayout->setSpacing(0);
        // This fixed, one-pixel-high spacer stays first in the list for good. It holds the list at
        // least 323 pixels wide even when no row is shown.
        l_Ui.ScrollAreaContentLayout->addItem(new QSpacerItem(323, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));
        l_ContentGrid->addLayout(l_Ui.ScrollAreaContentLayout, 7, 0);
        l_Ui.ScrollArea->setWidget(l_Content);

        l_Ui.NewsRightFirstLayer = Panel(this, QStringLiteral("NewsRightFirstLayer"));
        l_Sides->addWidget(l_Ui.NewsRightFirstLayer, 0, 1);
        QGridLayout* l_RightGrid = NewsGrid(QStringLiteral("gridLayout_8"), true);
        l_Ui.NewsRightFirstLayer->setLayout(l_RightGrid);
        l_Ui.NewsRightSecondLayer = Panel(l_Ui.NewsRightFirstLayer, QStringLiteral("NewsRightSecondLayer"));
        l_RightGrid->addWidget(l_Ui.NewsRightSecondLayer, 0, 0);
    }

    void FrameNewsWidget::AddCategory(FrameNewsCategory p_Category)
    {
        // The guard lets the combo task skip its work when the page has been destroyed before the
        // pump runs it.
        QPointer<FrameNewsWidget> l_Page(this);
        MoveToMainThreadClass::GetInstance()->Enqueue([l_Page, l_Name = p_Category.Name] {
            if (l_Page)
                l_Page->m_Ui->NewsFilterComboBox->addItem(l_Name);
        });
        // The category is stored right away, while the combo item follows later. Combo index k
        // maps to m_Categories[k-1], and OnFilterChanged checks that range before using it.
        QMutexLocker l_Lock(&m_CategoriesMutex);
        m_Categories.push_back(std::move(p_Category));
    }

    void FrameNewsWidget::ClearLeftMenu(bool p_ShowLoading)
    {
        // Nothing of a row runs here, and its late answers hold it through guards: it can go
        // at once.
        for (QWidget* l_Row : m_Rows)
            delete l_Row;
        // The spacer is taken out here so that it is not left between old and new rows.
        // PutSpacerLast adds it back at the end.
        m_Rows.clear();
        m_LoadingAnimation = nullptr;
        m_Ui->ScrollAreaContentLayout->removeItem(m_Spacer);
        if (!p_ShowLoading)
            return;

        // The animation is added to m_Rows so that the next clear frees it like a row.
        m_LoadingAnimation = new APNGWidget(LoadingFramePaths(), LoadingFramesPerSecond, nullptr);
        m_LoadingAnimation->setObjectName(QStringLiteral("NewsLoadingAnimation"));
        m_LoadingAnimation->setMinimumWidth(331);
        m_Ui->ScrollAreaContentLayout->addWidget(m_LoadingAnimation);
        m_Rows.push_back(m_LoadingAnimation);
    }

    void FrameNewsWidget::OnFilterChanged(int p_Index)
    {
        ClearLeftMenu(true);
        // Any answer still on its way is for an earlier filter from now on.
        quint64 const l_Request = ++m_Request;

        // Example: index 2 selects m_Categories[1] and calls GetLauncherLastNews with that
        // category's ids, such as "4,10,15". Index 0, a negative index, or one beyond the stored
        // categories all keep GetLastNews and the "all games" background.
        QString l_Method = QStringLiteral("GetLastNews");
        CallSettings l_Params(Global::Token, s_NewsPerRequest, -1, Global::Locale.load(), 0, 0);
        QString l_Image = s_AllGamesBackground;
        QString l_Position = s_AllGamesPosition;
        QString l_Colour = s_AllGamesColour;
        {
            QMutexLocker l_Lock(&m_CategoriesMutex);
            m_CurrentCategory = -1;
            // For p_Index 0 the unsigned cast wraps to a huge value. The p_Index >= 1 test rejects
            // that case before the value is used.
            std::size_t const l_Category = static_cast<std::size_t>(p_Index - 1);
            if (p_Index >= 1 && l_Category < m_Categories.size())
            {
                FrameNewsCategory const& l_Chosen = m_Categories[l_Category];
                m_CurrentCategory = p_Index - 1;
                l_Method = QStringLiteral("GetLauncherLastNews");
                l_Params = CallSettings(Global::Token, s_NewsPerRequest, Global::Locale.load(), l_Chosen.NewsCategoryIds);
                l_Image = l_Chosen.BackgroundImage;
                l_Position = l_Chosen.BackgroundPosition;
                l_Colour = l_Chosen.BackgroundColor;
            }
        }
        ApplyBackground(l_Image, l_Position, l_Colour);

        QPointer<FrameNewsWidget> l_Page(this);
        // Each callback captures its own request number. Example: filter 1 sends request 5 and
        // filter 2 sends request 6; a late answer for 5 then fails IsCurrent and is dropped.
        auto l_OnResult = [l_Page, l_Request](QJsonObject p_Answer) {
            if (l_Page)
                l_Page->OnNewsArrived(l_Request, p_Answer);
        };
        // The error code and text from the service are ignored, and the user sees one fixed,
        // translated message. ShowNewsMessage keeps repeated errors from stacking boxes.
        auto l_OnError = [l_Page, l_Request](unsigned int, QString) {
            MoveToMainThreadClass::GetInstance()->Enqueue([l_Page, l_Request] {
                if (l_Page && l_Page->IsCurrent(l_Request))
                    ShowNewsMessage(l_Page, QCoreApplication::translate("AppMainView", "Impossible de récupérer les news"));
            });
        };
        // A failure to reach the service shows the broken-network window, but only if this request
        // is still the current one when the pump runs the task.
        auto l_OnFailure = [l_Page, l_Request] {
            MoveToMainThreadClass::GetInstance()->Enqueue([l_Page, l_Request] {
                if (l_Page && l_Page->IsCurrent(l_Request))
                    (new BrokenNetwork())->Show();
            });
        };
        Api::GetSingleton()->CallAsync(l_Method, l_Params, l_OnResult, l_OnError, l_OnFailure);
    }

    void FrameNewsWidget::ApplyBackground(QString const& p_Image, QString const& p_Position, QString const& p_Colour)
    {
        // The window this page belongs to, not the process's: a page may be built without one.
        if (MainWindow* l_Window = GetMainWindow())
            l_Window->SetBackgroundForApplication(p_Image, p_Position, p_Colour);
    }

    void FrameNewsWidget::OnNewsArrived(quint64 p_Request, QJsonObject const& p_Answer)
    {
        if (!IsCurrent(p_Request))
            return;
        // When the answer has no "News" array, the list ends up empty and only the spacer is put
        // back.
        QJsonArray const l_News = p_Answer.value(QStringLiteral("News")).toArray();
        ClearLeftMenu(false);
        QString l_Placeholder;
        {
            // The placeholder is copied under the lock, so row tasks never read m_Categories while
            // AddCategory may be appending.
            QMutexLocker l_Lock(&m_CategoriesMutex);
            if (m_CurrentCategory >= 0 && static_cast<std::size_t>(m_CurrentCategory) < m_Categories.size())
                l_Placeholder = m_Categories[static_cast<std::size_t>(m_CurrentCategory)].NewsPlaceholderPicture;
        }

        // One row per pump tick; a filter chosen meanwhile drops the rest.
        QPointer<FrameNewsWidget> l_Page(this);
        MoveToMainThreadClass* l_Pump = MoveToMainThreadClass::GetInstance();
        for (QJsonValue const& l_Item : l_News)
        {
            l_Pump->Enqueue([l_Page, p_Request, l_Item = l_Item.toObject(), l_Placeholder] {
                if (l_Page && l_Page->IsCurrent(p_Request))
                    l_Page->AddRow(l_Item, l_Placeholder);
            });
        }
        // This task is enqueued after every row task of the answer, so the spacer is placed below
        // the last row. It is skipped when a newer filter has started.
        l_Pump->Enqueue([l_Page, p_Request] {
            if (l_Page && l_Page->IsCurrent(p_Request))
                l_Page->PutSpacerLast();
        });
    }

    void FrameNewsWidget::AddRow(QJsonObject const& p_News, QString const& p_Placeholder)
    {
        // addWidget reparents the row into the list. Keeping it in m_Rows lets ClearLeftMenu
        // delete it.
        NewsListWidget* l_Row = new NewsListWidget(p_News, this, p_Placeholder);
        m_Ui->ScrollAreaContentLayout->addWidget(l_Row);
        m_Rows.push_back(l_Row);
    }

    void FrameNewsWidget::PutSpacerLast()
    {
        // The spacer is removed first because adding an item that is already in the layout would
        // put it in twice. Removing and re-adding moves it to the end.
        m_Ui->ScrollAreaContentLayout->removeItem(m_Spacer);
        m_Ui->ScrollAreaContentLayout->addItem(m_Spacer);
    }

    void FrameNewsWidget::ShowNewsMessage(QWidget* p_Page, QString const& p_Text)
    {
        // Hidden, not invisible: a box on a page out of sight is still open.
        if (s_OpenNewsMessage && !s_OpenNewsMessage->isHidden())
            return;
        s_OpenNewsMessage = new MessageBox(p_Page);
        s_OpenNewsMessage->Show(p_Text, false);
    }
}

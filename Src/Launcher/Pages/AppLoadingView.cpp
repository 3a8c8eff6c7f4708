#include "AppLoadingView.h"

#include "APNGWidget.h"
#include "PageResources.h"

#include <QGridLayout>
#include <QSpacerItem>

namespace Kestavorn::Launcher
{
    namespace
    {
        constexpr int s_LoadingFrameCount = 25;
        constexpr int s_LoadingFramesPerSecond = 50; // one turn in 500 ms

        std::vector<QString> LoadingFramePaths()
        {
            std::vector<QString> l_Paths;
            for (int l_Frame = 0; l_Frame < s_LoadingFrameCount; ++l_Frame)
            {
                l_Paths.push_back(QStringLiteral(":/new/LoadingAnimation/Assets/LoadingAnimation/Composition 1_%1.png")
                                      .arg(l_Frame, 5, 10, QLatin1Char('0')));
            }
            return l_Paths;
        }
    }

    AppLoadingView::AppLoadingView(QWidget* p_Parent) : ApplicationStateView(nullptr, Loading, p_Parent)
    {
        LoadPageResources();
        resize(610, 369);

        QGridLayout* l_Outer = new QGridLayout(this);
        l_Outer->setObjectName(QStringLiteral("gridLayout_2"));
        l_Outer->setSpacing(0);
        l_Outer->setContentsMargins(0, 0, 0, 0);
        QGridLayout* l_Centring = new QGridLayout();
        l_Centring->setObjectName(QStringLiteral("gridLayout"));
        l_Centring->setSpacing(0);
        l_Outer->addLayout(l_Centring, 0, 0);
        l_Centring->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
        l_Centring->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
        l_Centring->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
        l_Centring->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
        QGridLayout* l_Content = new QGridLayout();
        l_Content->setObjectName(QStringLiteral("Content"));
        l_Centring->addLayout(l_Content, 1, 1);

        m_Animation = new APNGWidget(LoadingFramePaths(), s_LoadingFramesPerSecond, this);
        m_Animation->setObjectName(QStringLiteral("LoadingAnimation"));
        l_Content->addWidget(m_Animation);
    }
}

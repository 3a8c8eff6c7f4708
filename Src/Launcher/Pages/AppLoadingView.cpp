#include "AppLoadingView.h"

#include "APNGWidget.h"
#include "PageResources.h"

#include <QGridLayout>
#include <QSpacerItem>

namespace Kestavorn::Launcher
{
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

        m_Animation = new APNGWidget(LoadingFramePaths(), LoadingFramesPerSecond, this);
        m_Animation->setObjectName(QStringLiteral("LoadingAnimation"));
        l_Content->addWidget(m_Animation);
    }
}

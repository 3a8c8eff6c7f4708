/*
 * Builds the edition column of the games page and fills it from the edition plug-ins. Each loaded
 * application either gets its own ApplicationWidget tile, stacked above a trailing spacer, or
 * joins the tile whose first application carries its group name. Once loading is done, every tile
 * is handed to the owning page so it can build that tile's views, and the first tile is triggered
 * as if clicked. A tile's Clicked signal comes back to OnApplicationClicked, which draws only that
 * tile selected and tells the owner to show that tile's view.
 */
#include "ApplicationListWidget.h"

#include "Application.h"
#include "ApplicationWidget.h"
#include "FrameApplicationWidget.h"
#include "HostWindowServices.h"
#include "PluginHost.h"

#include <QGridLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Kestavorn::Launcher
{
    // The fixed width of 120 matches the 120-pixel tiles, so the column is exactly one tile wide.
    ApplicationListWidget::ApplicationListWidget(FrameApplicationWidget* p_Owner) : QWidget(p_Owner), m_Owner(p_Owner)
    {
        setObjectName(QStringLiteral("ApplicationListWidget"));
        setMinimumSize(120, 100);
        setMaximumWidth(120);
        setStyleSheet(QStringLiteral(
            "#ApplicationListWidgetBackground {\n\tbackground-color: rgba(1,7,14,0.9);\n\t\n\tborder-bottom-left-radius: 5px;\n}"));

        QGridLayout* l_Outer = new QGridLayout(this);
        l_Outer->setSpacing(0);
        l_Outer->setContentsMargins(0, 0, 0, 0);
        // The styled background is a child found by object name, so the rule in this widget's
        // sheet reaches it; the tiles live in its layout rather than in this widget's own grid.
        QWidget* l_Background = new QWidget(this);
        l_Background->setObjectName(QStringLiteral("ApplicationListWidgetBackground"));
        l_Outer->addWidget(l_Background, 0, 0);
        m_Applications = new QVBoxLayout(l_Background);
        m_Applications->setObjectName(QStringLiteral("Applications"));
        m_Applications->setSpacing(0);
        m_Applications->setContentsMargins(0, 0, 0, 0);
        // Stays the last item so that the entries stack at the top.
        m_Spacer = new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding);
        m_Applications->addItem(m_Spacer);
    }

    void ApplicationListWidget::LoadApplications()
    {
        // Tiles are registered only after every plug-in has been taken, so group members that
        // joined later are already inside their tile when the owner builds one view per
        // application. The owner must also know the first tile before the Trigger below reaches
        // it.
        LoadEditionPlugins(LauncherWindowServices(), [this](Application* p_Application) { AddAplication(p_Application); });
        for (ApplicationWidget* l_Entry : m_ApplicationWidgets)
            m_Owner->RegisterApplication(l_Entry);
        // -1 keeps the tile's active application at index 0; the trigger applies its background
        // and, through Clicked, selects it. With no plug-ins nothing is selected.
        if (!m_ApplicationWidgets.empty())
            m_ApplicationWidgets.front()->Trigger(-1);
    }

    void ApplicationListWidget::AddAplication(Application* p_Application)
    {
        QString l_GroupName = p_Application->GetRessource(ApplicationRessource::GroupName);
        // Only a null group name gives an application a tile of its own. A group member joins a
        // tile made earlier in the load order; if no tile matches, it stays without a tile and
        // without m_ApplicationWidget.
        if (l_GroupName.isNull())
            AddEntry(p_Application);
        else
            JoinGroup(p_Application, l_GroupName);
        // Listed also without an entry of its own: the main window's settings groups need it.
        emit ApplicationAdded(p_Application);
    }

    void ApplicationListWidget::AddEntry(Application* p_Application)
    {
        ApplicationWidget* l_Entry = new ApplicationWidget(p_Application, m_Owner->GetMainWindow(), this);
        connect(l_Entry, &ApplicationWidget::Clicked, this, &ApplicationListWidget::OnApplicationClicked);
        connect(l_Entry, &ApplicationWidget::BackgroundRequested, this, &ApplicationListWidget::BackgroundRequested);
        p_Application->m_ApplicationWidget = l_Entry;

        // The spacer is taken out and put back so it stays the last item: with two tiles the
        // layout reads tile, tile, spacer, not tile, spacer, tile.
        m_Applications->removeItem(m_Spacer);
        m_Applications->addWidget(l_Entry);
        m_Applications->addItem(m_Spacer);
        m_ApplicationWidgets.push_back(l_Entry);
        emit NewsCategoryAdded(FrameNewsCategory::FromApplication(p_Application));
    }

    void ApplicationListWidget::JoinGroup(Application* p_Application, QString const& p_GroupName)
    {
        for (ApplicationWidget* l_Entry : m_ApplicationWidgets)
        {
            // Matches on the name of the tile's first application, the one the tile was created
            // for. Every matching tile takes the application, and m_ApplicationWidget ends at the
            // last of them.
            if (l_Entry->GetApplications().front()->m_Name != p_GroupName)
                continue;
            l_Entry->AddApplication(p_Application);
            p_Application->m_ApplicationWidget = l_Entry;
        }
    }

    // SlideCategory is parsed as decimal; toUInt yields 0 when the text is null or not a number,
    // so "42" gives 42 and "abc" gives 0.
    FrameNewsCategory FrameNewsCategory::FromApplication(Application* p_Application)
    {
        FrameNewsCategory l_Category;
        l_Category.Name = p_Application->m_Name;
        l_Category.NewsCategoryIds = p_Application->GetRessource(ApplicationRessource::NewsCategoryIds);
        l_Category.NewsPlaceholderPicture = p_Application->GetRessource(ApplicationRessource::NewsPlaceholder);
        l_Category.SlideCategoryId = p_Application->GetRessource(ApplicationRessource::SlideCategory).toUInt(nullptr, 10);
        l_Category.BackgroundImage = p_Application->GetRessource(ApplicationRessource::BackgroundImage);
        l_Category.BackgroundColor = p_Application->GetRessource(ApplicationRessource::BackgroundColor);
        l_Category.BackgroundPosition = p_Application->GetRessource(ApplicationRessource::BackgroundPosition);
        return l_Category;
    }

    void ApplicationListWidget::OnApplicationClicked()
    {
        // sender() is null when the slot is called directly, and the cast fails for a sender that
        // is not a tile; both cases are ignored.
        ApplicationWidget* l_Clicked = qobject_cast<ApplicationWidget*>(sender());
        if (!l_Clicked)
            return;
        // Exactly one tile ends checked, since each is compared with the clicked one; then the
        // owner switches the content to that tile.
        for (ApplicationWidget* l_Entry : m_ApplicationWidgets)
            l_Entry->SetToggled(l_Entry == l_Clicked);
        m_Owner->OnApplicationToggled(l_Clicked);
    }
}

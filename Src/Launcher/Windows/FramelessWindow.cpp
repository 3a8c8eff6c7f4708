/*
 * Base for the launcher's frameless windows and boxes. A subclass calls BuildFrameless once, after
 * its UI is set up. That call sets the shared resize bands, creates a FrameLessHelper and hidden
 * checkboxes whose toggled signals drive the helper, then picks a translucent or opaque backdrop
 * and adds an optional drop shadow. Checking the frameless switch is what hands the window to the
 * helper. UpdateBackdrop must run again whenever the window changes between top-level and child,
 * as ShowInOwner does after reparenting.
 */
#include "FramelessWindow.h"

#include "Backdrop.h"
#include "FrameLessHelper.h"
#include "Global.h"
#include "MainWindow.h"
#include "WindowResources.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QMdiArea>
#include <QVBoxLayout>

namespace Kestavorn::Launcher
{
    FramelessWindow::FramelessWindow(QWidget* p_Parent) : QMainWindow(p_Parent, Qt::WindowFlags())
    {
        LoadWindowResources();
    }

    FramelessWindow::~FramelessWindow()
    {
        // Released before the helper is deleted, so the helper's destructor does not restore this
        // dying window's flags.
        if (m_FrameLessHelper)
            m_FrameLessHelper->ReleaseDying(this);
        delete m_FrameLessHelper;
        // None of these widgets has a parent, so the window deletes them itself.
        delete m_OptionWindow;
        delete m_FramelessCheckBox;
        delete m_MovableCheckBox;
        delete m_ResizableCheckBox;
        delete m_RubberBandOnMoveCheckBox;
        delete m_RubberBandOnResizeCheckBox;
    }

    void FramelessWindow::BuildFramelessBox(QWidget* p_ShadowTarget)
    {
        FramelessLook l_Look;
        l_Look.ShadowTarget = p_ShadowTarget;
        // Boxes stay put: move and resize are switched off; a closed box deletes itself.
        l_Look.MovableAndResizable = false;
        BuildFrameless(l_Look);
        setAttribute(Qt::WA_DeleteOnClose);
    }

    void FramelessWindow::BuildFrameless(FramelessLook const& p_Look)
    {
        Q_ASSERT_X(!m_FrameLessHelper, "FramelessWindow::BuildFrameless", "called twice");
        // The left contents margin of the central widget itself, not of its layout; with no
        // central widget yet, the bands are not shifted.
        Helper::FrameLess_CursorPosCalculator::m_BorderMargin = centralWidget() ? centralWidget()->contentsMargins().left() : 0;
        Helper::FrameLess_CursorPosCalculator::m_BorderWidth = 10;
        m_FrameLessHelper = new Helper::FrameLessHelper(nullptr);
        // The switches are connected here, so the setChecked calls below fire toggled and apply
        // each option.
        CreateOptionSwitches();

        // Fires OnFramelessToggled, which hands this window and the option window to the helper.
        m_FramelessCheckBox->setChecked(true);
        if (!p_Look.MovableAndResizable)
        {
            m_MovableCheckBox->setChecked(false);
            m_ResizableCheckBox->setChecked(false);
        }

        m_OpaqueBackground = p_Look.OpaqueBackground;
        // The theme comes first so the window's own sheet, set before this call, can override it.
        m_BaseStyleSheet = (p_Look.Theme.isEmpty() ? WindowThemeStyleSheet() : p_Look.Theme) + styleSheet();
        UpdateBackdrop();

        if (p_Look.ShadowTarget)
        {
            // Created without a parent; setGraphicsEffect makes the target its owner.
            QGraphicsDropShadowEffect* l_Shadow = new QGraphicsDropShadowEffect(nullptr);
            l_Shadow->setBlurRadius(10.0);
            // Zero offsets spread the shadow evenly on every side.
            l_Shadow->setXOffset(0);
            l_Shadow->setYOffset(0);
            l_Shadow->setColor(p_Look.ShadowColour);
            p_Look.ShadowTarget->setGraphicsEffect(l_Shadow);
        }
    }

    void FramelessWindow::CreateOptionSwitches()
    {
        // Never shown: the switches through which the options are set, mirroring the helper.
        m_FramelessCheckBox = new QCheckBox(QStringLiteral("Use Frameless Window"));
        m_MovableCheckBox = new QCheckBox(QStringLiteral("Enable Move"));
        m_ResizableCheckBox = new QCheckBox(QStringLiteral("Enable Resize"));
        m_RubberBandOnMoveCheckBox = new QCheckBox(QStringLiteral("Use RubberBand on Move"));
        m_RubberBandOnResizeCheckBox = new QCheckBox(QStringLiteral("Use RubberBand on Resize"));

        m_OptionWindow = new QWidget(nullptr);
        QVBoxLayout* l_Layout = new QVBoxLayout(m_OptionWindow);
        QMainWindow* l_Inner = new QMainWindow(nullptr);
        l_Inner->setCentralWidget(new QMdiArea(l_Inner));
        l_Layout->addWidget(l_Inner);

        connect(m_FramelessCheckBox, &QCheckBox::toggled, this, &FramelessWindow::OnFramelessToggled);
        connect(m_MovableCheckBox, &QCheckBox::toggled, this, &FramelessWindow::OnWidgetMovableToggled);
        connect(m_ResizableCheckBox, &QCheckBox::toggled, this, &FramelessWindow::OnWidgetResizableToggled);
        connect(m_RubberBandOnMoveCheckBox, &QCheckBox::toggled, this, &FramelessWindow::OnUseRubberBandOnMoveToggled);
        connect(m_RubberBandOnResizeCheckBox, &QCheckBox::toggled, this, &FramelessWindow::OnUseRubberBandOnResizeToggled);
    }

    void FramelessWindow::OnFramelessToggled(bool p_On)
    {
        // The other switches mean nothing while frameless is off.
        for (QCheckBox* l_Box : { m_MovableCheckBox, m_ResizableCheckBox, m_RubberBandOnMoveCheckBox, m_RubberBandOnResizeCheckBox })
            l_Box->setEnabled(p_On);
        if (p_On)
        {
            m_FrameLessHelper->activateOn(this);
            m_FrameLessHelper->activateOn(m_OptionWindow);
        }
        else
        {
            m_FrameLessHelper->removeFrom(this);
            m_FrameLessHelper->removeFrom(m_OptionWindow);
        }
        // Re-reads the helper so each switch shows the option in force; setChecked emits toggled
        // only when the state changes.
        m_MovableCheckBox->setChecked(m_FrameLessHelper->IsWidgetMovable());
        m_ResizableCheckBox->setChecked(m_FrameLessHelper->IsWidgetResizable());
        m_RubberBandOnMoveCheckBox->setChecked(m_FrameLessHelper->IsUsingRubberBandOnMove());
        m_RubberBandOnResizeCheckBox->setChecked(m_FrameLessHelper->IsUsingRubberBandOnResize());
    }

    void FramelessWindow::OnWidgetMovableToggled(bool p_On)
    {
        m_FrameLessHelper->SetWidgetMovable(p_On);
    }

    void FramelessWindow::OnWidgetResizableToggled(bool p_On)
    {
        m_FrameLessHelper->SetWidgetResizable(p_On);
    }

    void FramelessWindow::OnUseRubberBandOnMoveToggled(bool p_On)
    {
        m_FrameLessHelper->useRubberBandOnMove(p_On);
    }

    void FramelessWindow::OnUseRubberBandOnResizeToggled(bool p_On)
    {
        m_FrameLessHelper->useRubberBandOnResize(p_On);
    }

    void FramelessWindow::UpdateBackdrop()
    {
        // Opaque only for a top-level window on a platform that does not compose.
        m_OpaqueBackdrop = isWindow() && !Backdrop::TopLevelCanBeTranslucent();
        setAttribute(Qt::WA_TranslucentBackground, !m_OpaqueBackdrop);
        if (m_OpaqueBackdrop)
            setAttribute(Qt::WA_NoSystemBackground, false);
        ApplyStyleSheet();
    }

    void FramelessWindow::ApplyStyleSheet()
    {
        QString l_Sheet = m_BaseStyleSheet;
        if (m_OpaqueBackdrop)
            l_Sheet += QStringLiteral("\nQMainWindow#") + objectName() + QStringLiteral(" { background-color: ")
                       + m_OpaqueBackground.name() + QStringLiteral("; }\n");
        setStyleSheet(l_Sheet + Global::OSXFontCSS);
    }

    void FramelessWindow::ShowInOwner()
    {
        if (!parentWidget())
        {
            if (MainWindow* l_Main = MainWindow::Instance.load())
            {
                // setParent hides the widget and resets its flags, making it a child; the backdrop
                // is reworked because it is no longer top-level.
                setParent(l_Main);
                UpdateBackdrop();
            }
        }
        setWindowModality(Qt::ApplicationModal);
        show();
        // Centred in parent coordinates after show, once the window has its laid-out size.
        if (QWidget* l_Parent = parentWidget())
            move(l_Parent->rect().center() - rect().center());
    }
}

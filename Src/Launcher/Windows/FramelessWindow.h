#pragma once

#include <QColor>
#include <QMainWindow>
#include <QString>

class QCheckBox;

namespace Kestavorn::Launcher
{
    namespace Helper
    {
        class FrameLessHelper;
    }

    /// The frameless window family's shared construction: the loading, message,
    /// network-failure and input windows derive from it, and so can any other small frameless
    /// window (the sign-in window) with a Designer form of its own.
    ///
    /// How a window joins the family:
    ///     MyWindow::MyWindow(QWidget* p_Parent) : FramelessWindow(p_Parent), m_Ui(new Ui_MyWindow())
    ///     {
    ///         m_Ui->setupUi(this);
    ///         FramelessLook l_Look;
    ///         l_Look.ShadowTarget = centralWidget();
    ///         BuildFrameless(l_Look);      // once, right after setupUi
    ///         ... the window's own wiring ...
    ///     }
    /// BuildFrameless sets the resize band (10 pixels, shifted by the central widget's contents
    /// margin; both values are process-wide, the window built last decides), makes the window
    /// frameless through a Helper::FrameLessHelper driven by five option switches, gives it a
    /// drop shadow, a see-through margin (or an opaque one where nothing composes top-level
    /// windows, see Backdrop.h) and the style sheet: the look's theme, then the form's own
    /// window sheet, then Global::OSXFontCSS.
    ///
    /// A family window built with a parent, or given one later (setParent), is a frameless
    /// panel drawn inside that parent. Everything here runs on the GUI thread.
    class FramelessWindow : public QMainWindow
    {
        Q_OBJECT

    public:
        ~FramelessWindow() override;

        bool IsOpaqueBackdrop() const { return m_OpaqueBackdrop; }

    public slots:
        void OnFramelessToggled(bool p_On);
        void OnWidgetMovableToggled(bool p_On);
        void OnWidgetResizableToggled(bool p_On);
        void OnUseRubberBandOnMoveToggled(bool p_On);
        void OnUseRubberBandOnResizeToggled(bool p_On);

    protected:
        struct FramelessLook
        {
            /// The widget that carries the drop shadow (the central widget, or a bar that glows).
            QWidget* ShadowTarget = nullptr;
            QColor ShadowColour = QColor(0, 0, 0, 255);
            /// False for boxes that must stay where they were put.
            bool MovableAndResizable = true;
            /// The theme; the sign-in window passes its own variant.
            QString Theme;
            /// The colour behind the frame where the window cannot be see-through.
            QColor OpaqueBackground = QColor(29, 39, 46);
        };

        explicit FramelessWindow(QWidget* p_Parent);

        /// Call once, right after the form's setupUi(this). An empty Theme means the family's.
        void BuildFrameless(FramelessLook const& p_Look);

        /// The boxes' construction (message and input boxes): fixed in place, shadow on
        /// p_ShadowTarget, and freed once closed, so that no box is left behind per question.
        void BuildFramelessBox(QWidget* p_ShadowTarget);

        /// A top-level window paints the opaque background where nothing composes it; a panel
        /// is always see-through. Call again after reparenting the window.
        void UpdateBackdrop();

        /// For boxes: a box without parent joins the main window when there is one; the box is
        /// then made application-modal (no effect on a panel), shown, and centred on its
        /// parent if it has one.
        void ShowInOwner();

        Helper::FrameLessHelper* m_FrameLessHelper = nullptr;
        QWidget* m_OptionWindow = nullptr;
        QCheckBox* m_FramelessCheckBox = nullptr;
        QCheckBox* m_MovableCheckBox = nullptr;
        QCheckBox* m_ResizableCheckBox = nullptr;
        QCheckBox* m_RubberBandOnMoveCheckBox = nullptr;
        QCheckBox* m_RubberBandOnResizeCheckBox = nullptr;

    private:
        void CreateOptionSwitches();
        void ApplyStyleSheet();

        QString m_BaseStyleSheet;
        QColor m_OpaqueBackground;
        bool m_OpaqueBackdrop = false;
    };
}

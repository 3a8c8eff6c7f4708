/*
 * Saves a widget's geometry as text ("x y width height" in decimal) and restores it from that
 * text. Restoring does nothing if the text is malformed. A rectangle that no screen shows any more
 * is moved to the primary screen's top-left corner and keeps its size.
 */
#include "WindowGeometry.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace Kestavorn::Launcher
{
    namespace
    {
        std::optional<QRect> ParseGeometry(QString const& p_Text)
        {
            // Exactly one space between values. "100 50 800 600" gives QRect(100, 50, 800, 600),
            // while "100  50 800 600" splits into five parts and is rejected.
            QStringList const l_Parts = p_Text.split(QLatin1Char(' '));
            if (l_Parts.size() != 4)
                return std::nullopt;
            int l_Values[4] = {};
            for (int l_Index = 0; l_Index < 4; ++l_Index)
            {
                bool l_Ok = false;
                l_Values[l_Index] = l_Parts[l_Index].toInt(&l_Ok, 10);
                // Any part that is not a decimal integer, such as "80a", rejects the whole text.
                if (!l_Ok)
                    return std::nullopt;
            }
            return QRect(l_Values[0], l_Values[1], l_Values[2], l_Values[3]);
        }

        /// The rectangle itself when some screen still shows a part of it; otherwise the same
        /// size placed at the primary screen's top-left corner.
        QRect OnAVisibleScreen(QRect const& p_Rect)
        {
            // A rectangle touching any screen's available area even partly is kept as it is.
            for (QScreen* l_Screen : QGuiApplication::screens())
                if (l_Screen->availableGeometry().intersects(p_Rect))
                    return p_Rect;
            QScreen* l_Primary = QGuiApplication::primaryScreen();
            // Without a primary screen there is nowhere to move it, so the rectangle is kept
            // unchanged.
            if (!l_Primary)
                return p_Rect;
            return QRect(l_Primary->availableGeometry().topLeft(), p_Rect.size());
        }
    }

    QString GeometryToString(QWidget* p_Widget)
    {
        QRect const l_Rect = p_Widget->geometry();
        return QStringLiteral("%1 %2 %3 %4").arg(l_Rect.x()).arg(l_Rect.y()).arg(l_Rect.width()).arg(l_Rect.height());
    }

    void ApplyGeometryString(QString const& p_Text, QWidget* p_Widget)
    {
        // Unparsable text leaves the widget's current geometry untouched.
        if (std::optional<QRect> l_Rect = ParseGeometry(p_Text))
            p_Widget->setGeometry(OnAVisibleScreen(*l_Rect));
    }
}

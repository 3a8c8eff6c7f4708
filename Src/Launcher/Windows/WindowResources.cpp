/*
 * Loads the windows' embedded resources once per process: it registers the compiled resource file,
 * adds three embedded Open Sans faces as application fonts and maps two font families onto them.
 * ResourceText reads a file as UTF-8 text, and WindowThemeStyleSheet keeps the theme sheet it
 * reads for later calls.
 */
#include "WindowResources.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QThread>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitWindowResources()
{
    Q_INIT_RESOURCE(WindowResources);
}

namespace Kestavorn::Launcher
{
    namespace
    {
        QStringList AddEmbeddedFonts()
        {
            QStringList l_Families;
            for (char const* l_Face : { "Light", "Regular", "Bold" })
            {
                QString const l_Path = QStringLiteral(":/kestavorn/windows/fonts/OpenSans-") + QLatin1String(l_Face)
                                       + QStringLiteral(".ttf");
                int const l_Id = QFontDatabase::addApplicationFont(l_Path);
                // A face that fails is only reported; its negative id yields no families, so the
                // loop adds nothing for it.
                if (l_Id < 0)
                    qWarning() << "LoadWindowResources cannot load the font" << l_Path;
                for (QString const& l_Family : QFontDatabase::applicationFontFamilies(l_Id))
                {
                    // A family reported by several faces is kept once, in the order first met.
                    if (!l_Families.contains(l_Family))
                        l_Families << l_Family;
                }
            }
            return l_Families;
        }
    }

    void LoadWindowResources()
    {
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        static bool s_Loaded = false;
        if (s_Loaded)
            return;
        // The flag is set before the work, so a failed font load is never retried by a later call.
        s_Loaded = true;

        InitWindowResources();
        QStringList const l_Families = AddEmbeddedFonts();
        if (l_Families.isEmpty())
            return;
        QFont::insertSubstitutions(QStringLiteral("Ubuntu"), l_Families);
        QFont::insertSubstitutions(QStringLiteral("Ubuntu Light"), l_Families);
    }

    QString ResourceText(QString const& p_Path)
    {
        QFile l_File(p_Path);
        return l_File.open(QIODevice::ReadOnly) ? QString::fromUtf8(l_File.readAll()) : QString();
    }

    QString WindowThemeStyleSheet()
    {
        // Every frameless window and page view starts from it: read once, not once per
        // window. A failed read is not kept, so a later call tries again.
        static QString s_Sheet;
        if (s_Sheet.isNull())
            s_Sheet = ResourceText(QStringLiteral(":/kestavorn/windows/Theme.qss"));
        return s_Sheet;
    }
}

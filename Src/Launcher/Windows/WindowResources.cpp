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
                if (l_Id < 0)
                    qWarning() << "LoadWindowResources cannot load the font" << l_Path;
                for (QString const& l_Family : QFontDatabase::applicationFontFamilies(l_Id))
                {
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
        s_Loaded = true;

        InitWindowResources();
        QStringList const l_Families = AddEmbeddedFonts();
        if (l_Families.isEmpty())
            return;
        QFont::insertSubstitutions(QStringLiteral("Ubuntu"), l_Families);
        QFont::insertSubstitutions(QStringLiteral("Ubuntu Light"), l_Families);
    }

    QString WindowThemeStyleSheet()
    {
        QFile l_File(QStringLiteral(":/kestavorn/windows/Theme.qss"));
        if (!l_File.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(l_File.readAll());
    }
}

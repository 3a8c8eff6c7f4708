#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// The launcher's resource files, compiled into its static widget library: the linker keeps
// them only when they are named.
static void InitLauncherResources()
{
    Q_INIT_RESOURCE(WindowResources);
    Q_INIT_RESOURCE(LogonArt);
    Q_INIT_RESOURCE(MainWindowArt);
    Q_INIT_RESOURCE(PageArt);
    Q_INIT_RESOURCE(NewsArt);
}

namespace
{
    QString const s_PictosPrefix = QStringLiteral(":/new/Pictos/Assets/pictos/");

    /// Whether the resources hold the picture; a "%1" in it stands for any text.
    bool IsInResources(QString const& p_Path)
    {
        if (!p_Path.contains(QLatin1Char('%')))
            return QFile::exists(p_Path);
        int const l_Slash = p_Path.lastIndexOf(QLatin1Char('/'));
        // Escaped, the placeholder reads "\%1".
        QString l_Pattern = QRegularExpression::escape(p_Path.mid(l_Slash + 1));
        l_Pattern.replace(QRegularExpression(QStringLiteral("\\\\%\\d")), QStringLiteral(".+"));
        QRegularExpression const l_Name(QRegularExpression::anchoredPattern(l_Pattern));
        for (QDirIterator l_It(p_Path.left(l_Slash), QDir::Files); l_It.hasNext();)
        {
            if (l_Name.match(QFileInfo(l_It.next()).fileName()).hasMatch())
                return true;
        }
        return false;
    }

    /// Every picture a source text names: resource paths in full (in strings and url()), and
    /// bare names in a file that puts them after the pictograms' folder.
    QStringList PicturesNamedIn(QString const& p_Text)
    {
        static QRegularExpression const s_FullPath(QStringLiteral(":/[^\"()\\n]+?\\.(?:png|jpg)"));
        static QRegularExpression const s_BareName(QStringLiteral("\"([A-Za-z0-9_ -]+\\.(?:png|jpg))\""));
        QStringList l_Paths;
        for (auto l_Match = s_FullPath.globalMatch(p_Text); l_Match.hasNext();)
            l_Paths << l_Match.next().captured(0);
        if (p_Text.contains(QLatin1Char('"') + s_PictosPrefix + QLatin1Char('"')))
        {
            for (auto l_Match = s_BareName.globalMatch(p_Text); l_Match.hasNext();)
                l_Paths << s_PictosPrefix + l_Match.next().captured(1);
        }
        return l_Paths;
    }
}

/// Every picture that the launcher's sources name is drawn and compiled in: a missing one
/// shows as an empty icon or background, which no other test sees.
class PictureResourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InitLauncherResources();
    }

    void EveryPictureTheSourcesNameExists()
    {
        QStringList l_Missing;
        int l_Named = 0;
        QStringList const l_Kinds{ QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qss"), QStringLiteral("*.ui") };
        for (QDirIterator l_It(QStringLiteral(KESTAVORN_LAUNCHER_SOURCES), l_Kinds, QDir::Files, QDirIterator::Subdirectories);
             l_It.hasNext();)
        {
            QString const l_Source = l_It.next();
            if (l_Source.contains(QLatin1String("/tools/")))
                continue; // the generators name what they draw, not what the launcher loads
            QFile l_File(l_Source);
            QVERIFY(l_File.open(QIODevice::ReadOnly));
            for (QString const& l_Path : PicturesNamedIn(QString::fromUtf8(l_File.readAll())))
            {
                ++l_Named;
                if (!IsInResources(l_Path))
                    l_Missing << l_Path + QStringLiteral(" (") + QFileInfo(l_Source).fileName() + QLatin1Char(')');
            }
        }
        QVERIFY(l_Named > 40);
        l_Missing.removeDuplicates();
        QVERIFY2(l_Missing.isEmpty(), qPrintable(l_Missing.join(QStringLiteral("\n"))));
    }
};

QTEST_GUILESS_MAIN(PictureResourcesTest)
#include "tst_pictureresources.moc"

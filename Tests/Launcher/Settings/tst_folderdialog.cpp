#include "Settings/FolderActions.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <QtTest>

using namespace Kestavorn::Launcher::SettingsPanes;

/// The real folder dialog, opened over a window styled as the launcher's windows are.
class FolderDialogTest : public QObject
{
    Q_OBJECT

private slots:
    /// The launcher's sheets paint labels white for its dark windows; on the dialog's light
    /// ground that made "Look in", "Directory" and "Files of type" unreadable.
    void DialogKeepsItsOwnColours()
    {
        QWidget l_Window;
        l_Window.setStyleSheet(QStringLiteral("QLabel { color: white; } QWidget { background: #233543; }"));
        l_Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l_Window));

        QStringList l_Colours;
        bool l_Seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* l_Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!l_Dialog)
                return;
            l_Seen = true;
            for (QLabel* l_Label : l_Dialog->findChildren<QLabel*>())
            {
                if (l_Label->isVisible() && !l_Label->text().isEmpty())
                    l_Colours << l_Label->palette().color(l_Label->foregroundRole()).name();
            }
            l_Dialog->reject();
        });
        QCOMPARE(ChooseFolder(&l_Window, QStringLiteral("Open Directory")), QString());
        QVERIFY(l_Seen);
        QVERIFY(!l_Colours.isEmpty());
        QVERIFY2(!l_Colours.contains(QStringLiteral("#ffffff")), qPrintable(l_Colours.join(QLatin1Char(' '))));
    }
};

QTEST_MAIN(FolderDialogTest)
#include "tst_folderdialog.moc"

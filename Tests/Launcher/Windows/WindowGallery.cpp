// Shows one window of the frameless family on its own, to look at it (screenshots under Xvfb).
// Usage: kestavorn_window_gallery loading|notice|question|input|network|main [LOCALE_FILE]
// "main" shows the main window with the plug-ins of the current folder's "Apps/", its settings in
// a throw-away file.

#include "Global.h"
#include "MainWindow.h"
#include "Windows/BrokenNetwork.h"
#include "Windows/InputBox.h"
#include "Windows/LoadingWindow.h"
#include "Windows/MessageBox.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTranslator>

using namespace Kestavorn::Launcher;

// Builds the one window named by the first argument, then hands control to the event loop and
// returns exec's result; a missing or unknown name prints the usage and returns 2 before any
// window exists.
int main(int argc, char* argv[])
{
    QApplication l_App(argc, argv);
    QStringList const l_Arguments = QCoreApplication::arguments();
    QString const l_Which = l_Arguments.value(1);
    QTranslator l_Translator;
    // The translator is installed only when a second argument is given and loads; otherwise the
    // windows show their source texts. It lives in main's frame, so it stays valid for the whole
    // event loop.
    if (l_Arguments.size() > 2 && l_Translator.load(l_Arguments.at(2)))
        QCoreApplication::installTranslator(&l_Translator);

    if (l_Which == QLatin1String("loading"))
    {
        LoadingWindow* l_Window = new LoadingWindow();
        l_Window->SetProgress(45);
        // The job passed to Show does nothing, so the window keeps the progress set just above.
        l_Window->Show([] {});
        l_Window->move(80, 80);
    }
    else if (l_Which == QLatin1String("notice") || l_Which == QLatin1String("question"))
    {
        MessageBox* l_Box = new MessageBox(nullptr);
        // Passing true for "question" shows the Oui and Non buttons; "notice" shows a single
        // button.
        l_Box->Show(QStringLiteral("Le dossier choisi n'est pas vide.\nVoulez-vous installer le jeu dans <b>ce dossier</b> ?"),
                    l_Which == QLatin1String("question"));
        l_Box->move(80, 80);
    }
    else if (l_Which == QLatin1String("input"))
    {
        InputBox* l_Box = new InputBox(nullptr);
        // The answer callback discards the text; the final true selects the password echo mode.
        l_Box->Show(QStringLiteral("Entrez le code de votre authentificateur"), [](QString) {}, true);
        l_Box->move(80, 80);
    }
    else if (l_Which == QLatin1String("network"))
    {
        BrokenNetwork* l_Window = new BrokenNetwork();
        l_Window->Show();
        l_Window->move(80, 80);
    }
    else if (l_Which == QLatin1String("main"))
    {
        // Static, so the temporary folder outlives the main window and is removed only at program
        // exit. Global::Config is replaced before MainWindow is built, so its settings, including
        // "NoUpdate", go to this throw-away file.
        static QTemporaryDir s_Settings;
        Global::Config = new LockedSettings(s_Settings.filePath(QStringLiteral("Launcher.ini")));
        Global::Config->setValue(QStringLiteral("NoUpdate"), true);
        MainWindow* l_Window = new MainWindow();
        l_Window->show();
        l_Window->move(0, 0);
    }
    else
    {
        QTextStream(stderr) << "Usage: kestavorn_window_gallery loading|notice|question|input|network|main [LOCALE_FILE]\n";
        return 2;
    }
    return l_App.exec();
}

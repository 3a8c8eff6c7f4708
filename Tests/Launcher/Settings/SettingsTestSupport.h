#pragma once

#include "Global.h"
#include "LauncherHome.h"
#include "Settings/SettingsWindow.h"
#include "Windows/MessageBox.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace Kestavorn::HostTests
{
    /// A value as "Launcher.ini" holds it on disk, not as the settings object caches it.
    inline QVariant StoredInFile(LauncherHome const& p_Home, QString const& p_Key)
    {
        return QSettings(p_Home.FilePath(QStringLiteral("Launcher.ini")), QSettings::IniFormat).value(p_Key);
    }

    inline QStringList KeysInFile(LauncherHome const& p_Home)
    {
        return QSettings(p_Home.FilePath(QStringLiteral("Launcher.ini")), QSettings::IniFormat).allKeys();
    }

    /// The message boxes now shown inside p_Owner.
    inline QList<Launcher::MessageBox*> OpenBoxes(QWidget* p_Owner)
    {
        QList<Launcher::MessageBox*> l_Open;
        for (Launcher::MessageBox* l_Box : p_Owner->findChildren<Launcher::MessageBox*>())
        {
            if (l_Box->isVisible())
                l_Open << l_Box;
        }
        return l_Open;
    }

    inline QString BoxText(Launcher::MessageBox* p_Box)
    {
        return p_Box->findChild<QLabel*>(QStringLiteral("ErrorMessage"))->text();
    }

    /// Answers the one box open in p_Owner: "Oui"/"Ok" or "Non".
    inline bool AnswerOpenBox(QWidget* p_Owner, bool p_Yes)
    {
        QList<Launcher::MessageBox*> const l_Open = OpenBoxes(p_Owner);
        if (l_Open.size() != 1)
            return false;
        QTest::mouseClick(l_Open.front()->findChild<QPushButton*>(p_Yes ? QStringLiteral("FirstButton")
                                                                        : QStringLiteral("SecondButton")),
                          Qt::LeftButton);
        return true;
    }

    /// The settings window's current pane: the first widget of its pane container.
    inline QWidget* CurrentPane(Launcher::SettingsWindow* p_Window)
    {
        QLayout* l_Container = p_Window->findChild<QLayout*>(QStringLiteral("ScrollAreaContentContainer"));
        return l_Container->count() > 0 ? l_Container->itemAt(0)->widget() : nullptr;
    }

    /// Deletes what deleteLater scheduled, as the event loop would after the current event.
    inline void RunDeferredDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

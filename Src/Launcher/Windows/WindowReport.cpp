/*
 * Prints, for outside timing, the class name of each widget-backed window the first time it is
 * exposed, and quits the application once standard input reaches its end. The object exists only
 * when the environment variable is set. It filters every application event and reads standard
 * input through a socket notifier.
 */
#include "WindowReport.h"

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace Kestavorn::Launcher
{
    void WindowReport::StartWhenAsked()
    {
        if (qEnvironmentVariableIsSet("KESTAVORN_BENCH_WINDOWS"))
            new WindowReport();
    }

    WindowReport::WindowReport() : QObject(qApp), m_Input(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
    {
        qApp->installEventFilter(this);
        connect(m_Input, &QSocketNotifier::activated, this, &WindowReport::ReadInput);
    }

    bool WindowReport::eventFilter(QObject* p_Watched, QEvent* p_Event)
    {
        if (p_Event->type() != QEvent::Expose || !p_Watched->isWindowType())
            return false;
        auto const* l_Window = static_cast<QWindow const*>(p_Watched);
        QWidget const* l_Widget = QWidget::find(l_Window->winId());
        if (!l_Window->isExposed() || !l_Widget)
            return false;
        QString const l_Class = QString::fromLatin1(l_Widget->metaObject()->className());
        // Keyed by class name, so a second window of the same class prints nothing.
        if (m_Shown.contains(l_Class))
            return false;
        m_Shown.insert(l_Class);
        std::printf("window shown: %s\n", qPrintable(l_Class));
        std::fflush(stdout);
        return false;
    }

    void WindowReport::ReadInput()
    {
        char l_Bytes[256];
        ssize_t const l_Read = ::read(STDIN_FILENO, l_Bytes, sizeof l_Bytes);
        // Input is discarded, and an interrupted read waits for the next activation. Only end of
        // file or another error leads to quitting.
        if (l_Read > 0 || (l_Read < 0 && errno == EINTR))
            return;
        m_Input->setEnabled(false);
        QCoreApplication::quit();
    }
}

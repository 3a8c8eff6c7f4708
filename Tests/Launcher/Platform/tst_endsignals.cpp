#include "EndSignals.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

using Kestavorn::Platform::EndSignals;

namespace
{
    void (*HandlerOf(int p_Signal))(int)
    {
        struct sigaction l_Action = {};
        ::sigaction(p_Signal, nullptr, &l_Action);
        return l_Action.sa_handler;
    }
}

/// The system's end signals handed to the program's event loop. That a second signal ends the
/// process at once is seen on the real launcher (tst_shutdown).
class EndSignalsTest : public QObject
{
    Q_OBJECT

private slots:
    void EachIsHandedOverAsOneQtSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void EachIsHandedOverAsOneQtSignal()
    {
        QFETCH(int, signal);
        void (*const l_Before)(int) = HandlerOf(signal);
        {
            EndSignals l_Signals;
            QVERIFY(l_Signals.IsCatching());
            QVERIFY2(!EndSignals().IsCatching(), "one catches at a time");
            QSignalSpy l_Asked(&l_Signals, &EndSignals::EndAsked);
            QCOMPARE(::raise(signal), 0);
            QCOMPARE(l_Asked.count(), 0); // handed over by the event loop, not by the handler
            QVERIFY(l_Asked.wait());
            QCOMPARE(l_Asked.takeFirst().at(0).toInt(), signal);
        }
        QVERIFY(HandlerOf(signal) == l_Before);
    }

    /// nohup's SIGHUP, or SIGINT of a job a shell started in the background, stay ignored.
    void WhatTheProgramWasStartedIgnoringStaysIgnored()
    {
        void (*const l_Before)(int) = ::signal(SIGHUP, SIG_IGN);
        {
            EndSignals l_Signals;
            QVERIFY(HandlerOf(SIGHUP) == SIG_IGN);
            QVERIFY(HandlerOf(SIGTERM) != SIG_IGN && HandlerOf(SIGTERM) != SIG_DFL);
        }
        QVERIFY(HandlerOf(SIGHUP) == SIG_IGN);
        ::signal(SIGHUP, l_Before);
    }
};

QTEST_GUILESS_MAIN(EndSignalsTest)
#include "tst_endsignals.moc"

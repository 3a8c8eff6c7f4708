// One end per operation and stale passes: every ordering of the events that can end an
// operation leaves exactly one outcome, and nothing of an ended pass runs afterwards.
#include "Completion.h"

#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <vector>

using namespace Kestavorn::Launcher;

namespace
{
    // Each ordering tested holds all five events once, so every run contains both an Abort and a
    // NewPass.
    enum class Event
    {
        Complete,
        Fail,
        Abort,
        TimeOut,
        NewPass
    };

    char const* NameOf(Event p_Event)
    {
        switch (p_Event)
        {
            case Event::Complete: return "complete";
            case Event::Fail:     return "fail";
            case Event::Abort:    return "abort";
            case Event::TimeOut:  return "time-out";
            case Event::NewPass:  return "new pass";
        }
        return "?";
    }

    /// One operation of a pass, wired the way the engine wires its requests: its own replies
    /// finish it only while its pass lives; an abort or a new pass ends the pass, then it.
    struct Operation
    {
        // The constructor begins the operation's own pass, so Token stays live until an Abort or
        // NewPass ends that pass. Done's handler records each outcome it receives, so
        // Outcomes.size() counts how often the handler ran.
        explicit Operation(PassGeneration& p_Passes)
            : Passes(p_Passes), Token(p_Passes.Begin()),
              Done([this](Event p_Outcome) { Outcomes.push_back(p_Outcome); })
        {
        }

        // Replies (Complete, Fail, TimeOut) reach Done only through a live token, so they are
        // dropped once the pass has ended. Abort and NewPass end the pass before finishing, so any
        // reply after them finds its token stale.
        void Apply(Event p_Event)
        {
            switch (p_Event)
            {
                case Event::Complete:
                case Event::Fail:
                case Event::TimeOut:
                    if (Token.IsLive())
                        Done.Finish(p_Event);
                    break;
                case Event::Abort:
                    Passes.End();
                    Done.Finish(p_Event);
                    break;
                case Event::NewPass:
                    // Beginning a new pass makes the operation's token stale, just as End does.
                    Passes.Begin();
                    Done.Finish(p_Event);
                    break;
            }
        }

        PassGeneration& Passes;
        PassToken Token;
        std::vector<Event> Outcomes;
        // Declared after Outcomes, so Outcomes is already constructed when Done, whose handler
        // pushes into it, is initialised.
        Completion<Event> Done;
    };
}

Q_DECLARE_METATYPE(std::vector<Event>)

class TestCompletion : public QObject
{
    Q_OBJECT

private slots:
    void EveryOrderingEndsOnce_data()
    {
        QTest::addColumn<std::vector<Event>>("order");
        // Starting in ascending enum order lets next_permutation walk all 5! = 120 orderings
        // before it returns false.
        std::vector<Event> l_Order{ Event::Complete, Event::Fail, Event::Abort, Event::TimeOut, Event::NewPass };
        do
        {
            QByteArray l_Name;
            for (Event l_Event : l_Order)
                l_Name += QByteArray(l_Name.isEmpty() ? "" : ", ") + NameOf(l_Event);
            QTest::newRow(l_Name.constData()) << l_Order;
        } while (std::next_permutation(l_Order.begin(), l_Order.end()));
    }

    void EveryOrderingEndsOnce()
    {
        QFETCH(std::vector<Event>, order);
        PassGeneration l_Passes;
        Operation l_Operation(l_Passes);
        bool l_LateTaskRan = false;
        // The task is guarded while the pass is live but runs only after every event. Each
        // ordering holds Abort and NewPass, so by then the pass has always ended.
        std::function<void()> const l_LateTask = l_Operation.Token.Guard([&] { l_LateTaskRan = true; });

        for (Event l_Event : order)
            l_Operation.Apply(l_Event);
        l_LateTask();

        QCOMPARE(l_Operation.Outcomes.size(), std::size_t(1));
        // The first event always finds a live token, so it wins. For example, "time-out, abort, …"
        // ends with time-out.
        QCOMPARE(int(l_Operation.Outcomes.front()), int(order.front()));
        QVERIFY(l_Operation.Done.IsFinished());
        // Once the operation is finished, a further Finish reports false and records nothing.
        QVERIFY(!l_Operation.Done.Finish(Event::Complete));
        QVERIFY2(!l_LateTaskRan, "a task of an ended pass ran");
    }

    void RacingFinishersEndOnce()
    {
        std::atomic<int> l_Calls{ 0 };
        std::atomic<int> l_Winners{ 0 };
        // Eight threads race on Finish. The handler must run once, and only one call may report
        // that it won.
        Completion<int> l_Done([&](int) { ++l_Calls; });
        std::vector<QThread*> l_Threads;
        for (int l_Index = 0; l_Index < 8; ++l_Index)
            l_Threads.push_back(QThread::create([&, l_Index] {
                if (l_Done.Finish(l_Index))
                    ++l_Winners;
            }));
        for (QThread* l_Thread : l_Threads)
            l_Thread->start();
        for (QThread* l_Thread : l_Threads)
        {
            l_Thread->wait();
            delete l_Thread;
        }
        QCOMPARE(l_Calls.load(), 1);
        QCOMPARE(l_Winners.load(), 1);
    }

    void TokensOfEndedPassesAreStale()
    {
        PassToken l_First;
        PassToken l_Second;
        {
            PassGeneration l_Passes;
            l_First = l_Passes.Begin();
            QVERIFY(l_First.IsLive());
            l_Second = l_Passes.Begin();
            QVERIFY(!l_First.IsLive());
            QVERIFY(l_Second.IsLive());
            // Two passes of one generation must give unequal tokens.
            QVERIFY(l_First != l_Second);
        }
        // The owner is gone: its last pass ended with it.
        QVERIFY(!l_Second.IsLive());
        // A default-constructed token belongs to no pass and is never live.
        QVERIFY(!PassToken().IsLive());
    }

    void HandlerIsReleasedWhenItRuns()
    {
        auto l_Captured = std::make_shared<int>(1);
        std::weak_ptr<int> l_Watch = l_Captured;
        // The handler holds the only remaining copy of l_Captured, so its expiry after Finish
        // shows the handler was released once it ran.
        Completion<int> l_Done([l_Captured](int) {});
        l_Captured.reset();
        QVERIFY(!l_Watch.expired());
        l_Done.Finish(0);
        QVERIFY(l_Watch.expired());
    }
};

QTEST_GUILESS_MAIN(TestCompletion)
#include "tst_completion.moc"

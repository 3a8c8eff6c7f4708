#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Kestavorn::HostTests
{
    /// Records every message logged while it lives, passing each on to the handler it replaced
    /// (the test's own). One at a time, on the test's thread; messages of other threads are
    /// recorded as they come.
    class MessageRecorder
    {
    public:
        MessageRecorder()
        {
            Lines().clear();
            Previous() = qInstallMessageHandler(&Record);
        }

        ~MessageRecorder() { qInstallMessageHandler(Previous()); }

        MessageRecorder(MessageRecorder const&) = delete;
        MessageRecorder& operator=(MessageRecorder const&) = delete;

        /// The messages recorded so far.
        static QStringList& Lines()
        {
            static QStringList s_Lines;
            return s_Lines;
        }

    private:
        static QtMessageHandler& Previous()
        {
            static QtMessageHandler s_Previous = nullptr;
            return s_Previous;
        }

        static void Record(QtMsgType p_Type, QMessageLogContext const& p_Context, QString const& p_Message)
        {
            Lines() << p_Message;
            Previous()(p_Type, p_Context, p_Message);
        }
    };
}

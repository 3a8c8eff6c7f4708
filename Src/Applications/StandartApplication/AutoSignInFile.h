#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

namespace Kestavorn::Launcher
{
    /// The game client's automatic sign-in file: a copy of a template of the client in which
    /// placeholders are replaced by the account's name and password. The file holds a secret,
    /// so it is owner-only, written atomically, and lives no longer than it serves: it is
    /// removed once the game that was started with it has ended, at the next Discard (the
    /// next start of the game) and, through Discard from the edition's Init, at the
    /// launcher's next start-up when the launcher ended first.
    /// GUI thread only: the watch runs on a timer of the object's thread.
    class AutoSignInFile : public QObject
    {
        Q_OBJECT

    public:
        /// How a value is written so that it stays one value of the file's syntax, whatever
        /// it holds.
        enum class Escaping
        {
            Xml, ///< an XML attribute or text: & < > " ' become entities
            /// An XML file whose element texts are scripts (a login screen): a value between
            /// tags sits in a Lua string there, so it is escaped for a Lua string first and
            /// then for XML; a value inside a tag (an attribute) only for XML.
            XmlWithScripts
        };

        struct Placeholder
        {
            QString Token;
            QString Value;
        };

        static constexpr int DefaultPollIntervalMs = 2000;
        /// How many polls may pass before the game is first seen running; a game that never
        /// shows up (it failed, or ended between two polls) ends the watch then.
        static constexpr int DefaultPollsUntilSeen = 30;
        /// Larger templates are refused rather than read into memory.
        static constexpr qint64 MaxTemplateSize = 4 * 1024 * 1024;

        /// p_IsGameRunning answers whether the game runs; the watch asks it on every poll.
        explicit AutoSignInFile(std::function<bool()> p_IsGameRunning, int p_PollIntervalMs = DefaultPollIntervalMs,
                                int p_PollsUntilSeen = DefaultPollsUntilSeen);
        ~AutoSignInFile() override;

        /// Writes p_Output from the UTF-8 template p_Template, every occurrence of each token
        /// replaced by its escaped value in one pass (a value that looks like a token stays as
        /// it is), with mode 0600. Answers false, writing nothing, when the template cannot be
        /// read or is too large, or when p_Output cannot be written.
        bool Write(QString const& p_Template, QString const& p_Output, std::vector<Placeholder> const& p_Placeholders,
                   Escaping p_Escaping);

        /// Watches the game started after the last Write: the file is removed once the game
        /// has been seen running and then seen ended, or when it was never seen running within
        /// the polls allowed.
        void WatchGame();

        /// Stops the watch and removes p_Output and the file written last, when they exist.
        void Discard(QString const& p_Output);

        /// The template with each token replaced, in one pass, by its value escaped for the file.
        static QString Filled(QString const& p_Template, std::vector<Placeholder> const& p_Placeholders,
                              Escaping p_Escaping);
        /// p_Value escaped for a place of a file; XmlWithScripts escapes as for a script.
        static QString Escaped(QString const& p_Value, Escaping p_Escaping);

    private:
        void Poll();
        void RemoveWritten();

        std::function<bool()> m_IsGameRunning;
        int m_PollsUntilSeen;
        QTimer m_Poll;
        QString m_Written;
        int m_PollsLeft = 0;
        bool m_SeenRunning = false;
    };
}

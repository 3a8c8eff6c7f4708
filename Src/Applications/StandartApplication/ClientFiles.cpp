/*
 * Checks and builds the text of the client's configuration files: the SET lines of the realm list,
 * the language tags that name its folders, and the notice shown on first start. RealmListText
 * accepts a server answer only when it is strict UTF-8 and every line holding the key has the SET
 * form that IsSetLine checks.
 */
#include "ClientFiles.h"

#include "LauncherLocale.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>

namespace Kestavorn::Launcher::ClientFiles
{
    namespace
    {
        bool IsSetLine(QString const& p_Line)
        {
            // Matches a whole line: SET, a name of letters, digits and underscores, then a
            // double-quoted value with no quote or control character. Letter case is ignored
            // throughout, so set realmlist "x" also matches.
            static QRegularExpression const s_Form(QStringLiteral("\\ASET [A-Za-z0-9_]+ \"[^\"\\x00-\\x1f\\x7f]*\"\\z"),
                                                   QRegularExpression::CaseInsensitiveOption);
            return s_Form.match(p_Line).hasMatch();
        }

        std::optional<QString> StrictUtf8(QByteArray const& p_Bytes)
        {
            QTextCodec::ConverterState l_State;
            QString const l_Text = QTextCodec::codecForName("UTF-8")->toUnicode(p_Bytes.constData(), p_Bytes.size(),
                                                                                &l_State);
            // Any invalid byte sequence, or an incomplete one at the end, rejects the whole answer
            // rather than letting replacement characters through.
            if (l_State.invalidChars > 0 || l_State.remainingChars > 0)
                return std::nullopt;
            return l_Text;
        }
    }

    bool IsLanguageTag(QString const& p_Tag)
    {
        static QRegularExpression const s_Form(QStringLiteral("\\A[A-Za-z]{4}\\z"));
        return s_Form.match(p_Tag).hasMatch();
    }

    QString SetLine(QString const& p_Variable, QString const& p_Value)
    {
        return QStringLiteral("SET ") + p_Variable + QStringLiteral(" \"") + p_Value + QLatin1Char('"');
    }

    std::optional<QString> RealmListText(QByteArray const* p_Body, QString const& p_Key)
    {
        // A null body from a failed request, or one over the limit, is refused before decoding.
        if (!p_Body || p_Body->size() > MaxRealmListBytes)
            return std::nullopt;
        std::optional<QString> const l_Text = StrictUtf8(*p_Body);
        if (!l_Text)
            return std::nullopt;

        QStringList l_Lines;
        for (QString const& l_Raw : l_Text->split(QLatin1Char('\n')))
        {
            // Trimming drops the \r of a \r\n line end as well as surrounding spaces.
            QString const l_Line = l_Raw.trimmed();
            if (!l_Line.contains(p_Key, Qt::CaseInsensitive))
                continue;
            // One line holding the key that is not a SET line rejects the whole answer, so an
            // error page that mentions the key writes nothing.
            if (!IsSetLine(l_Line))
                return std::nullopt;
            l_Lines << l_Line;
        }
        if (l_Lines.isEmpty())
            return std::nullopt;
        return l_Lines.join(QLatin1Char('\n'));
    }

    QStringList RealmListFilesByLanguage(std::vector<ApplicationManifestLocale> const& p_Languages)
    {
        QStringList l_Files;
        for (ApplicationManifestLocale const& l_Language : p_Languages)
        {
            // Example: tags enUS and frFR give Data/enUS/realmlist.wtf, then
            // Data/frFR/realmlist.wtf, then WTF/Config.wtf, which is added last whatever the tags.
            if (IsLanguageTag(l_Language.tag))
                l_Files << QStringLiteral("Data/") + l_Language.tag + QStringLiteral("/realmlist.wtf");
        }
        l_Files << QStringLiteral("WTF/Config.wtf");
        return l_Files;
    }

    QString FirstStartNotice(int p_LocaleId)
    {
        switch (p_LocaleId)
        {
            case Locales::French:
                return QString::fromUtf8("Téléchargement des données initiales du jeu,\n votre expérience de jeu "
                                         "peut être dégradée jusqu'au téléchargement complet du jeu.");
            case Locales::Spanish:
                return QString::fromUtf8("Descargando el contenido inicial del juego.\n Tu experiencia de juego "
                                         "puede verse afectada hasta que finalice la descarga completa del juego");
            // Any other locale id, English included, gets the English notice.
            default:
                return QStringLiteral("Downloading game initial content,\n you might experience lags until the "
                                      "complete download of the game.");
        }
    }
}

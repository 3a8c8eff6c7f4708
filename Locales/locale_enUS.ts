<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
    <context>
        <name>ApplicationAsyncHttpDownloader</name>
        <message>
            <source>Http Error </source>
            <translation>Http Error </translation>
        </message>
    </context>
    <context>
        <name>BrokenNetwork</name>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Réseau&lt;br/&gt;inaccessible&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Network&lt;br/&gt;unreachable&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Veuillez vérifier l&apos;état de votre&lt;br/&gt;connexion à internet et réessayez.</source>
            <translation>Please check your&lt;br/&gt;internet connection and try again.</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>InputBox</name>
        <message>
            <source>Ok</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>LoadingWindow</name>
        <message>
            <source>Kestavorn</source>
            <translation>Kestavorn</translation>
        </message>
        <message>
            <source>Démarrage de Kestavorn...</source>
            <translation>Starting Kestavorn...</translation>
        </message>
    </context>
    <context>
        <name>MainWindow</name>
        <message>
            <source>Kestavorn</source>
            <translation>Kestavorn</translation>
        </message>
    </context>
    <context>
        <name>MessageBox</name>
        <message>
            <source>Ok</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>Non</source>
            <translation>No</translation>
        </message>
        <message>
            <source>Oui</source>
            <translation>Yes</translation>
        </message>
    </context>
    <context>
        <name>StandartApplication</name>
        <message>
            <source>Failed to get %1 remote build infos.</source>
            <translation>Failed to get %1 remote build infos.</translation>
        </message>
        <message>
            <source>Failed to get %1 remote configuration.</source>
            <translation>Failed to get %1 remote configuration.</translation>
        </message>
        <message>
            <source>Downloading base files...</source>
            <translation>Downloading base files...</translation>
        </message>
        <message>
            <source>Downloading streammed files...</source>
            <translation>Downloading streamed files...</translation>
        </message>
        <message>
            <source>Requesting files size...</source>
            <translation>Requesting file sizes...</translation>
        </message>
        <message>
            <source>Le fichier %1 n&apos;a pas pu être téléchargé.</source>
            <translation>The file %1 could not be downloaded.</translation>
        </message>
        <message>
            <source>%1 : le fichier %2 n&apos;a pas pu être téléchargé. Réessayez plus tard ou réparez le jeu.</source>
            <translation>%1: the file %2 could not be downloaded. Try again later or repair the game.</translation>
        </message>
        <message>
            <source>File %1 error : %2</source>
            <translation>File %1 error: %2</translation>
        </message>
    </context>
</TS>

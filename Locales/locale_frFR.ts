<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="fr_FR">
    <context>
        <name>ApplicationAsyncHttpDownloader</name>
        <message>
            <source>Http Error </source>
            <translation>Erreur HTTP </translation>
        </message>
    </context>
    <context>
        <name>BrokenNetwork</name>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Réseau&lt;br/&gt;inaccessible&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Réseau&lt;br/&gt;inaccessible&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Veuillez vérifier l&apos;état de votre&lt;br/&gt;connexion à internet et réessayez.</source>
            <translation>Veuillez vérifier l&apos;état de votre&lt;br/&gt;connexion à internet et réessayez.</translation>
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
            <translation>Ok</translation>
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
            <translation>Démarrage de Kestavorn...</translation>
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
            <translation>Ok</translation>
        </message>
        <message>
            <source>Non</source>
            <translation>Non</translation>
        </message>
        <message>
            <source>Oui</source>
            <translation>Oui</translation>
        </message>
    </context>
    <context>
        <name>StandartApplication</name>
        <message>
            <source>Failed to get %1 remote build infos.</source>
            <translation>Impossible d'obtenir les informations de build distantes de %1.</translation>
        </message>
        <message>
            <source>Failed to get %1 remote configuration.</source>
            <translation>Impossible d'obtenir la configuration distante de %1.</translation>
        </message>
        <message>
            <source>Downloading base files...</source>
            <translation>Téléchargement des fichiers de base...</translation>
        </message>
        <message>
            <source>Downloading streammed files...</source>
            <translation>Téléchargement des fichiers en streaming...</translation>
        </message>
        <message>
            <source>Requesting files size...</source>
            <translation>Récupération de la taille des fichiers...</translation>
        </message>
        <message>
            <source>Le fichier %1 n&apos;a pas pu être téléchargé.</source>
            <translation>Le fichier %1 n&apos;a pas pu être téléchargé.</translation>
        </message>
        <message>
            <source>%1 : le fichier %2 n&apos;a pas pu être téléchargé. Réessayez plus tard ou réparez le jeu.</source>
            <translation>%1 : le fichier %2 n&apos;a pas pu être téléchargé. Réessayez plus tard ou réparez le jeu.</translation>
        </message>
        <message>
            <source>File %1 error : %2</source>
            <translation>Erreur du fichier %1 : %2</translation>
        </message>
    </context>
</TS>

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
        <name>InputBox</name>
        <message>
            <source>Ok</source>
            <translation>Ok</translation>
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
    <context>
        <name>Updater</name>
        <message>
            <source>Recherche d&apos;une mise à jour en cours...</source>
            <translation>Recherche d&apos;une mise à jour en cours...</translation>
        </message>
        <message>
            <source>Déjà la derniere version.</source>
            <translation>Déjà la dernière version.</translation>
        </message>
        <message>
            <source>Preparation du téléchargement de la mise à jour.</source>
            <translation>Préparation du téléchargement de la mise à jour.</translation>
        </message>
        <message>
            <source>Téléchargement de la mise à jour.</source>
            <translation>Téléchargement de la mise à jour.</translation>
        </message>
    </context>
    <context>
        <name>UpdaterHandOver</name>
        <message>
            <source>La mise à jour du launcher n&apos;a pas pu être installée. Le launcher actuel va démarrer.</source>
            <translation>La mise à jour du launcher n&apos;a pas pu être installée. Le launcher actuel va démarrer.</translation>
        </message>
    </context>
</TS>

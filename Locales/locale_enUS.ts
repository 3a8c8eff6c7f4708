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
        <name>InputBox</name>
        <message>
            <source>Ok</source>
            <translation>OK</translation>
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
    <context>
        <name>Updater</name>
        <message>
            <source>Recherche d&apos;une mise à jour en cours...</source>
            <translation>Checking for an update...</translation>
        </message>
        <message>
            <source>Déjà la derniere version.</source>
            <translation>Already the latest version.</translation>
        </message>
        <message>
            <source>Preparation du téléchargement de la mise à jour.</source>
            <translation>Preparing to download the update.</translation>
        </message>
        <message>
            <source>Téléchargement de la mise à jour.</source>
            <translation>Downloading the update.</translation>
        </message>
    </context>
    <context>
        <name>UpdaterHandOver</name>
        <message>
            <source>La mise à jour du launcher n&apos;a pas pu être installée. Le launcher actuel va démarrer.</source>
            <translation>The launcher update could not be installed. The current launcher will start.</translation>
        </message>
    </context>
</TS>

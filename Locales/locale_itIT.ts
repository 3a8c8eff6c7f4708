<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="fr_FR">
    <context>
        <name>ApplicationAsyncHttpDownloader</name>
        <message>
            <source>Http Error </source>
            <translation>Errore HTTP </translation>
        </message>
    </context>
    <context>
        <name>BrokenNetwork</name>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Réseau&lt;br/&gt;inaccessible&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Rete&lt;br/&gt;irraggiungibile&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Veuillez vérifier l&apos;état de votre&lt;br/&gt;connexion à internet et réessayez.</source>
            <translation>Verifica lo stato della tua&lt;br/&gt;connessione a internet e riprova.</translation>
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
            <translation>Avvio di Kestavorn...</translation>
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
            <translation>Sì</translation>
        </message>
    </context>
    <context>
        <name>StandartApplication</name>
        <message>
            <source>Failed to get %1 remote build infos.</source>
            <translation>Impossibile ottenere le informazioni remote sulla build di %1.</translation>
        </message>
        <message>
            <source>Failed to get %1 remote configuration.</source>
            <translation>Impossibile ottenere la configurazione remota di %1.</translation>
        </message>
        <message>
            <source>Downloading base files...</source>
            <translation>Download dei file di base...</translation>
        </message>
        <message>
            <source>Downloading streammed files...</source>
            <translation>Download dei file in streaming...</translation>
        </message>
        <message>
            <source>Requesting files size...</source>
            <translation>Recupero della dimensione dei file...</translation>
        </message>
        <message>
            <source>Le fichier %1 n&apos;a pas pu être téléchargé.</source>
            <translation>Impossibile scaricare il file %1.</translation>
        </message>
        <message>
            <source>%1 : le fichier %2 n&apos;a pas pu être téléchargé. Réessayez plus tard ou réparez le jeu.</source>
            <translation>%1: impossibile scaricare il file %2. Riprova più tardi o ripara il gioco.</translation>
        </message>
        <message>
            <source>File %1 error : %2</source>
            <translation>Errore del file %1: %2</translation>
        </message>
    </context>
</TS>

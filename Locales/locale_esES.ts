<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="fr_FR">
    <context>
        <name>ApplicationAsyncHttpDownloader</name>
        <message>
            <source>Http Error </source>
            <translation>Error HTTP </translation>
        </message>
    </context>
    <context>
        <name>BrokenNetwork</name>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Réseau&lt;br/&gt;inaccessible&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Red&lt;br/&gt;inaccesible&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Veuillez vérifier l&apos;état de votre&lt;br/&gt;connexion à internet et réessayez.</source>
            <translation>Comprueba tu conexión&lt;br/&gt;a internet y vuelve a intentarlo.</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>Aceptar</translation>
        </message>
    </context>
    <context>
        <name>InputBox</name>
        <message>
            <source>Ok</source>
            <translation>Aceptar</translation>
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
            <translation>Iniciando Kestavorn...</translation>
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
            <translation>Aceptar</translation>
        </message>
        <message>
            <source>Non</source>
            <translation>No</translation>
        </message>
        <message>
            <source>Oui</source>
            <translation>Sí</translation>
        </message>
    </context>
    <context>
        <name>StandartApplication</name>
        <message>
            <source>Failed to get %1 remote build infos.</source>
            <translation>No se pudo obtener la información de compilación remota de %1.</translation>
        </message>
        <message>
            <source>Failed to get %1 remote configuration.</source>
            <translation>No se pudo obtener la configuración remota de %1.</translation>
        </message>
        <message>
            <source>Downloading base files...</source>
            <translation>Descargando los archivos base...</translation>
        </message>
        <message>
            <source>Downloading streammed files...</source>
            <translation>Descargando los archivos en streaming...</translation>
        </message>
        <message>
            <source>Requesting files size...</source>
            <translation>Obteniendo el tamaño de los archivos...</translation>
        </message>
        <message>
            <source>Le fichier %1 n&apos;a pas pu être téléchargé.</source>
            <translation>No se pudo descargar el archivo %1.</translation>
        </message>
        <message>
            <source>%1 : le fichier %2 n&apos;a pas pu être téléchargé. Réessayez plus tard ou réparez le jeu.</source>
            <translation>%1: no se pudo descargar el archivo %2. Inténtalo más tarde o repara el juego.</translation>
        </message>
        <message>
            <source>File %1 error : %2</source>
            <translation>Error del archivo %1: %2</translation>
        </message>
    </context>
</TS>

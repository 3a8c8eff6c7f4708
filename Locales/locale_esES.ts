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
        <name>InputBox</name>
        <message>
            <source>Ok</source>
            <translation>Aceptar</translation>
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
    </context>
</TS>

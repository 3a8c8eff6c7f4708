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
    </context>
</TS>

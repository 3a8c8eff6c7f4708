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
    </context>
</TS>

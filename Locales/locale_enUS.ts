<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>MainWindow</name>
    <message>
        <source>Kestavorn</source>
        <translation>Kestavorn</translation>
    </message>
</context>
</TS>

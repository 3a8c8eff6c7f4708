<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>AppInstallOrLocateView</name>
    <message>
        <source>En savoir plus</source>
        <translation>Learn more</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Jouez à Kestavorn&lt;br/&gt;gratuitement !&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Play Kestavorn&lt;br/&gt;for free!&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;La Horde et Alliance ont besoin de vous,&lt;br/&gt;rejoignez nos &lt;span style=&quot; color:#3366cc;&quot;&gt;%1 joueurs&lt;/span&gt; dès maintenant !&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;The Horde and the Alliance need you,&lt;br/&gt;join our &lt;span style=&quot; color:#3366cc;&quot;&gt;%1 players&lt;/span&gt; right now!&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Télécharger</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Déjà installé ?</source>
        <translation>Already installed?</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Consulter le &lt;a href=&quot;%1&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;règlement du jeu&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Read the &lt;a href=&quot;%1&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;game rules&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Open Directory</translation>
    </message>
    <message>
        <source>Le dossier sélectionné n&apos;est pas valide car il est déjà utilisé par une autre extension.
Merci d&apos;en choisir un autre.</source>
        <translation>The selected folder is not valid because another expansion already uses it.
Please choose another one.</translation>
    </message>
    <message>
        <source>Le dossier sélectionné contient-t&apos;il un jeu complet ?</source>
        <translation>Does the selected folder hold a complete game?</translation>
    </message>
    <message>
        <source>Voulez-vous télécharger complétement le jeu ?</source>
        <translation>Do you want to download the whole game?</translation>
    </message>
</context>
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
    <name>LogonWindow</name>
    <message>
        <source>Kestavorn</source>
        <translation>Kestavorn</translation>
    </message>
    <message>
        <source>Saisissez votre adresse email</source>
        <translation>Enter your e-mail address</translation>
    </message>
    <message>
        <source>Saisissez votre nom d&apos;utilisateur</source>
        <translation>Enter your user name</translation>
    </message>
    <message>
        <source>Saisissez votre mot de passe</source>
        <translation>Enter your password</translation>
    </message>
    <message>
        <source>Rester connecté</source>
        <translation>Stay signed in</translation>
    </message>
    <message>
        <source>Se connecter</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>Aide</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Vous n&apos;avez pas de compte Kestavorn ?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;No Kestavorn account yet?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Créer un compte gratuit</source>
        <translation>Create a free account</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Vous avez un compte Kestavorn ?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Already have a Kestavorn account?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Identifiants invalides...</source>
        <translation>Invalid credentials...</translation>
    </message>
    <message>
        <source>Impossible de joindre le service Kestavorn. Vérifiez votre connexion puis réessayez.</source>
        <translation>The Kestavorn service could not be reached. Check your connection and try again.</translation>
    </message>
    <message>
        <source>Adresse email invalide...</source>
        <translation>Invalid e-mail address...</translation>
    </message>
    <message>
        <source>Adresse email déja utilisé...</source>
        <translation>E-mail address already in use...</translation>
    </message>
    <message>
        <source>Le mot de passe utilise un format invalide...</source>
        <translation>The password has an invalid format...</translation>
    </message>
    <message>
        <source>Le nom d&apos;utitilisateur est déja utilisé...</source>
        <translation>The user name is already in use...</translation>
    </message>
    <message>
        <source>Le nom d&apos;utilisateur utilise un format invalide...</source>
        <translation>The user name has an invalid format...</translation>
    </message>
    <message>
        <source>Erreur inconnue...</source>
        <translation>Unknown error...</translation>
    </message>
    <message>
        <source>Saisissez le code numérique généré par l&apos;Authenticator</source>
        <translation>Enter the numeric code generated by the Authenticator</translation>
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
    <message>
        <source>Connexion en cours...</source>
        <translation>Connecting...</translation>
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

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>AppInstallOrLocateView</name>
    <message>
        <source>Le dossier sélectionné contient-t&apos;il un jeu complet ?</source>
        <translation>Does the selected folder contain a complete game?</translation>
    </message>
    <message>
        <source>Voulez-vous télécharger complétement le jeu ?</source>
        <translation>Do you want to download the whole game?</translation>
    </message>
    <message>
        <source>Êtes-vous sûr ? Cette procédure va télécharger le jeu dans son intégralité,
et pourrait supprimer tout ou partie de vos données.</source>
        <translation>Are you sure? This will download the whole game,
and may delete some or all of your data.</translation>
    </message>
    <message>
        <source>Le dossier sélectionné n&apos;est pas valide car il est déjà utilisé par une autre extension.
Merci d&apos;en choisir un autre.</source>
        <translation>The selected folder is not valid because another expansion already uses it.
Please choose another one.</translation>
    </message>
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
</context>
<context>
    <name>AppMainView</name>
    <message>
        <source>Une opération est déjà en cours exécution pour ce jeu.</source>
        <translation>An operation is already running for this game.</translation>
    </message>
    <message>
        <source>Jeu en cours d&apos;éxécution...</source>
        <translation>Game running...</translation>
    </message>
    <message>
        <source>Le jeu est actuellement en cours d&apos;exécution. Veuillez quitter le jeu puis réessayer.</source>
        <translation>The game is currently running. Please quit the game and try again.</translation>
    </message>
    <message>
        <source>Non disponible pour le moment</source>
        <translation>Not available at the moment</translation>
    </message>
    <message>
        <source>Gestion du compte</source>
        <translation>Account management</translation>
    </message>
    <message>
        <source>Asssitance</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>En attente d&apos;une autre mise à jour...</source>
        <translation>Waiting for another update...</translation>
    </message>
    <message>
        <source>Récuperation des informations...</source>
        <translation>Fetching information...</translation>
    </message>
    <message>
        <source>Téléchargement du jeu en cours...</source>
        <translation>Downloading the game...</translation>
    </message>
    <message>
        <source>Téléchargement du jeu en pause...</source>
        <translation>Game download paused...</translation>
    </message>
    <message>
        <source>Analyse du jeu en cours...</source>
        <translation>Checking the game...</translation>
    </message>
    <message>
        <source>Réparation du jeu en cours...</source>
        <translation>Repairing the game...</translation>
    </message>
    <message>
        <source>En pause...</source>
        <translation>Paused...</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Mis à jour en version %1. &lt;a href=&quot;%2&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;Consulter les notes de mise à jour&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Updated to version %1. &lt;a href=&quot;%2&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;Read the patch notes&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>JOUER</source>
        <translation>PLAY</translation>
    </message>
    <message>
        <source>Téléchargement du jeux en cours...</source>
        <translation>Downloading the game...</translation>
    </message>
    <message>
        <source>Non disponible sur le compte.
Accès sur invitation seulement.</source>
        <translation>Not available on this account.
Access by invitation only.</translation>
    </message>
    <message>
        <source>Impossible de récupérer les news</source>
        <translation>Unable to retrieve the news</translation>
    </message>
    <message>
        <source>Impossible de récupérer le nom de la categorie de la news</source>
        <translation>Unable to retrieve the news category name</translation>
    </message>
    <message>
        <source>Notes de mise à jour</source>
        <translation>Patch notes</translation>
    </message>
    <message>
        <source>Guide du jeu</source>
        <translation>Game guide</translation>
    </message>
    <message>
        <source>Assistance</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>Paramètres du jeu</source>
        <translation>Game settings</translation>
    </message>
    <message>
        <source>Créer un raccourci</source>
        <translation>Create a shortcut</translation>
    </message>
    <message>
        <source>Vérifier et réparer</source>
        <translation>Verify and repair</translation>
    </message>
    <message>
        <source>Télécharger completement le jeu</source>
        <translation>Download the whole game</translation>
    </message>
    <message>
        <source>Annuler la verification du jeu</source>
        <translation>Cancel the game verification</translation>
    </message>
    <message>
        <source>Désinstaller le jeu</source>
        <translation>Uninstall the game</translation>
    </message>
    <message>
        <source>Souhaitez-vous lancer une analyse complète du jeu ?</source>
        <translation>Do you want to run a full scan of the game?</translation>
    </message>
    <message>
        <source>Êtes-vous sûr ? Cette procédure va télécharger le jeu dans son intégralité,
et pourrait supprimer tout ou partie de vos données.</source>
        <translation>Are you sure? This will download the whole game,
and may delete some or all of your data.</translation>
    </message>
    <message>
        <source>Êtes-vous certain de vouloir annuler la réparation du jeu ?</source>
        <translation>Are you sure you want to cancel the game repair?</translation>
    </message>
    <message>
        <source>Voulez-vous également supprimer toutes les données du jeu ?</source>
        <translation>Do you also want to delete all the game data?</translation>
    </message>
    <message>
        <source>Impossible de récupérer le slider</source>
        <translation>Unable to load the slideshow</translation>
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
    <name>FrameNewsWidget</name>
    <message>
        <source>Tous les jeux Kestavorn</source>
        <translation>All Kestavorn games</translation>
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
    <name>MainGame</name>
    <message>
        <source>Général</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Répertoire d&apos;installation du jeu</source>
        <translation>Game installation folder</translation>
    </message>
    <message>
        <source>Ouvrir</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Changer le dossier d&apos;installation</source>
        <translation>Change the installation folder</translation>
    </message>
    <message>
        <source>Langue du jeu</source>
        <translation>Game language</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Open Directory</translation>
    </message>
</context>
<context>
    <name>MainGlobal</name>
    <message>
        <source>Général</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Langue du launcher</source>
        <translation>Launcher language</translation>
    </message>
    <message>
        <source>Lancer le launcher Kestavorn au démarrage de votre ordinateur</source>
        <translation>Start the Kestavorn launcher when your computer starts</translation>
    </message>
    <message>
        <source>Lancer le launcher Kestavorn et le rèduire dans la barre d&apos;état système</source>
        <translation>Start the Kestavorn launcher minimised to the system tray</translation>
    </message>
    <message>
        <source>Autoriser plusieurs instances du launcher Kestavorn</source>
        <translation>Allow several instances of the Kestavorn launcher</translation>
    </message>
    <message>
        <source>Quand je clique sur &quot;X&quot; en haut de la fenêtre</source>
        <translation>When I click &quot;X&quot; at the top of the window</translation>
    </message>
    <message>
        <source>Quitter le launcher Kestavorn</source>
        <translation>Quit the Kestavorn launcher</translation>
    </message>
    <message>
        <source>Réduire le launcher Kestavorn dans la barre d&apos;état système</source>
        <translation>Minimise the Kestavorn launcher to the system tray</translation>
    </message>
    <message>
        <source>Quand je lance un jeu</source>
        <translation>When I start a game</translation>
    </message>
    <message>
        <source>Réduire la fenêtre du launcher Kestavorn</source>
        <translation>Minimise the Kestavorn launcher window</translation>
    </message>
    <message>
        <source>Réduire la fenêtre du launcher Kestavorn dans la barre d&apos;état système</source>
        <translation>Minimise the Kestavorn launcher window to the system tray</translation>
    </message>
    <message>
        <source>Laisser la fenêtre du launcher Kestavorn ouverte</source>
        <translation>Leave the Kestavorn launcher window open</translation>
    </message>
    <message>
        <source>Quitter le launcher Kestavorn complètement</source>
        <translation>Quit the Kestavorn launcher completely</translation>
    </message>
    <message>
        <source>Paramètres de sécurité</source>
        <translation>Security settings</translation>
    </message>
    <message>
        <source>Mémoriser l&apos;adresse e-mail</source>
        <translation>Remember the e-mail address</translation>
    </message>
    <message>
        <source>Rester connecté</source>
        <translation>Stay signed in</translation>
    </message>
    <message>
        <source>Vous devez relancer le launcher pour que le changement de langue soit effectif.</source>
        <translation>You must restart the launcher for the language change to take effect.</translation>
    </message>
</context>
<context>
    <name>MainNetwork</name>
    <message>
        <source>Général</source>
        <translation>General</translation>
    </message>
    <message>
        <source>(BETA) Autoriser le téléchargement complet du client Warlords of Draenor</source>
        <translation>(BETA) Allow the complete download of the Warlords of Draenor client</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Kestavorn</source>
        <translation>Kestavorn</translation>
    </message>
    <message>
        <source>Bug tracker</source>
        <translation>Bug tracker</translation>
    </message>
    <message>
        <source>BOUTIQUE</source>
        <translation>SHOP</translation>
    </message>
    <message>
        <source>Actualités</source>
        <translation>News</translation>
    </message>
    <message>
        <source>JEUX</source>
        <translation>GAMES</translation>
    </message>
    <message>
        <source>VOTER</source>
        <translation>VOTE</translation>
    </message>
    <message>
        <source>FORUM</source>
        <translation>FORUM</translation>
    </message>
    <message>
        <source>DEV LAUNCHER</source>
        <translation>DEV LAUNCHER</translation>
    </message>
    <message>
        <source>Paramètres</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Déconnexion</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Afficher</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>Le launcher Kestavorn est toujours en cours d&apos;exécution</source>
        <translation>The Kestavorn launcher is still running</translation>
    </message>
    <message>
        <source>Une mise à jour est disponible pour le launcher !</source>
        <translation>An update is available for the launcher!</translation>
    </message>
    <message>
        <source>Une mise à jour est disponible voulez-vous l&apos;installer maintenant ?</source>
        <translation>An update is available. Do you want to install it now?</translation>
    </message>
    <message>
        <source>Le launcher n&apos;a pas pu redémarrer. Veuillez le relancer vous-même.</source>
        <translation>The launcher could not restart. Please start it again yourself.</translation>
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
    <name>NewsListWidget</name>
    <message>
        <source>KESTAVORN GLOBAL</source>
        <translation>KESTAVORN GLOBAL</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>H</source>
        <translation>h</translation>
    </message>
    <message>
        <source>d</source>
        <translation>d</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Général</source>
        <translation>General</translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <source>Kestavorn</source>
        <translation>Kestavorn</translation>
    </message>
    <message>
        <source>Paramètres</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Rétablir les paramètres pas defaut</source>
        <translation>Restore the default settings</translation>
    </message>
    <message>
        <source>Terminé</source>
        <translation>Done</translation>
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
        <source>Le fichier %1 n&apos;a pas pu être installé : %2.</source>
        <translation>The file %1 could not be installed: %2.</translation>
    </message>
    <message>
        <source>%1 : le fichier %2 n&apos;a pas pu être installé : %3.</source>
        <translation>%1: the file %2 could not be installed: %3.</translation>
    </message>
    <message>
        <source>le dossier du jeu n&apos;accepte aucune écriture</source>
        <translation>the game folder cannot be written to</translation>
    </message>
    <message>
        <source>le disque est plein</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>un dossier porte déjà son nom</source>
        <translation>a folder already has its name</translation>
    </message>
    <message>
        <source>un dossier porte le nom de son fichier temporaire %1</source>
        <translation>a folder has the name of its temporary file %1</translation>
    </message>
    <message>
        <source>un dossier de son chemin est introuvable ou ne peut être créé</source>
        <translation>a folder of its path cannot be found or created</translation>
    </message>
    <message>
        <source>un fichier se trouve à la place d&apos;un dossier de son chemin</source>
        <translation>a file stands where a folder of its path should be</translation>
    </message>
    <message>
        <source>son chemin est refusé</source>
        <translation>its path is refused</translation>
    </message>
    <message>
        <source>File %1 error : %2</source>
        <translation>File %1 error: %2</translation>
    </message>
    <message>
        <source>Getting CDN configuration...</source>
        <translation>Getting the content network configuration...</translation>
    </message>
    <message>
        <source>Verifying basic informations...</source>
        <translation>Verifying basic information...</translation>
    </message>
    <message>
        <source>Load CASC Indexes...</source>
        <translation>Loading the storage indices...</translation>
    </message>
    <message>
        <source>Load local CASC IDX files...</source>
        <translation>Loading the local index files...</translation>
    </message>
    <message>
        <source>Load local CASC IDX files and scan current installation...</source>
        <translation>Loading the local index files and scanning the installation...</translation>
    </message>
    <message>
        <source>Loading download file list...</source>
        <translation>Loading the list of files to download...</translation>
    </message>
    <message>
        <source>Le jeu %1 n&apos;a pas pu être lancé.</source>
        <translation>The game %1 could not be started.</translation>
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

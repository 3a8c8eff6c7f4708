<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="fr_FR">
<context>
    <name>AppInstallOrLocateView</name>
    <message>
        <source>Le dossier sélectionné contient-t&apos;il un jeu complet ?</source>
        <translation>Le dossier sélectionné contient-t&apos;il un jeu complet ?</translation>
    </message>
    <message>
        <source>Voulez-vous télécharger complétement le jeu ?</source>
        <translation>Voulez-vous télécharger complétement le jeu ?</translation>
    </message>
    <message>
        <source>Êtes-vous sûr ? Cette procédure va télécharger le jeu dans son intégralité,
et pourrait supprimer tout ou partie de vos données.</source>
        <translation>Êtes-vous sûr ? Cette procédure va télécharger le jeu dans son intégralité,
et pourrait supprimer tout ou partie de vos données.</translation>
    </message>
    <message>
        <source>Le dossier sélectionné n&apos;est pas valide car il est déjà utilisé par une autre extension.
Merci d&apos;en choisir un autre.</source>
        <translation>Le dossier sélectionné n&apos;est pas valide car il est déjà utilisé par une autre extension.
Merci d&apos;en choisir un autre.</translation>
    </message>
    <message>
        <source>En savoir plus</source>
        <translation>En savoir plus</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Jouez à Kestavorn&lt;br/&gt;gratuitement !&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Jouez à Kestavorn&lt;br/&gt;gratuitement !&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;La Horde et Alliance ont besoin de vous,&lt;br/&gt;rejoignez nos &lt;span style=&quot; color:#3366cc;&quot;&gt;%1 joueurs&lt;/span&gt; dès maintenant !&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;La Horde et Alliance ont besoin de vous,&lt;br/&gt;rejoignez nos &lt;span style=&quot; color:#3366cc;&quot;&gt;%1 joueurs&lt;/span&gt; dès maintenant !&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Télécharger</source>
        <translation>Télécharger</translation>
    </message>
    <message>
        <source>Déjà installé ?</source>
        <translation>Déjà installé ?</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Consulter le &lt;a href=&quot;%1&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;règlement du jeu&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Consulter le &lt;a href=&quot;%1&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;règlement du jeu&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
        <translation>Une opération est déjà en cours exécution pour ce jeu.</translation>
    </message>
    <message>
        <source>Jeu en cours d&apos;éxécution...</source>
        <translation>Jeu en cours d&apos;éxécution...</translation>
    </message>
    <message>
        <source>Le jeu est actuellement en cours d&apos;exécution. Veuillez quitter le jeu puis réessayer.</source>
        <translation>Le jeu est actuellement en cours d&apos;exécution. Veuillez quitter le jeu puis réessayer.</translation>
    </message>
    <message>
        <source>Non disponible pour le moment</source>
        <translation>Non disponible pour le moment</translation>
    </message>
    <message>
        <source>Gestion du compte</source>
        <translation>Gestion du compte</translation>
    </message>
    <message>
        <source>Asssitance</source>
        <translation>Asssitance</translation>
    </message>
    <message>
        <source>En attente d&apos;une autre mise à jour...</source>
        <translation>En attente d&apos;une autre mise à jour...</translation>
    </message>
    <message>
        <source>Récuperation des informations...</source>
        <translation>Récuperation des informations...</translation>
    </message>
    <message>
        <source>Téléchargement du jeu en cours...</source>
        <translation>Téléchargement du jeu en cours...</translation>
    </message>
    <message>
        <source>Téléchargement du jeu en pause...</source>
        <translation>Téléchargement du jeu en pause...</translation>
    </message>
    <message>
        <source>Analyse du jeu en cours...</source>
        <translation>Analyse du jeu en cours...</translation>
    </message>
    <message>
        <source>Réparation du jeu en cours...</source>
        <translation>Réparation du jeu en cours...</translation>
    </message>
    <message>
        <source>En pause...</source>
        <translation>En pause...</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Mis à jour en version %1. &lt;a href=&quot;%2&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;Consulter les notes de mise à jour&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Mis à jour en version %1. &lt;a href=&quot;%2&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;Consulter les notes de mise à jour&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>JOUER</source>
        <translation>JOUER</translation>
    </message>
    <message>
        <source>Téléchargement du jeux en cours...</source>
        <translation>Téléchargement du jeux en cours...</translation>
    </message>
    <message>
        <source>Non disponible sur le compte.
Accès sur invitation seulement.</source>
        <translation>Non disponible sur le compte.
Accès sur invitation seulement.</translation>
    </message>
    <message>
        <source>Impossible de récupérer les news</source>
        <translation>Impossible de récupérer les news</translation>
    </message>
    <message>
        <source>Impossible de récupérer le nom de la categorie de la news</source>
        <translation>Impossible de récupérer le nom de la categorie de la news</translation>
    </message>
    <message>
        <source>Notes de mise à jour</source>
        <translation>Notes de mise à jour</translation>
    </message>
    <message>
        <source>Guide du jeu</source>
        <translation>Guide du jeu</translation>
    </message>
    <message>
        <source>Assistance</source>
        <translation>Assistance</translation>
    </message>
    <message>
        <source>Paramètres du jeu</source>
        <translation>Paramètres du jeu</translation>
    </message>
    <message>
        <source>Créer un raccourci</source>
        <translation>Créer un raccourci</translation>
    </message>
    <message>
        <source>Vérifier et réparer</source>
        <translation>Vérifier et réparer</translation>
    </message>
    <message>
        <source>Télécharger completement le jeu</source>
        <translation>Télécharger completement le jeu</translation>
    </message>
    <message>
        <source>Annuler la verification du jeu</source>
        <translation>Annuler la verification du jeu</translation>
    </message>
    <message>
        <source>Désinstaller le jeu</source>
        <translation>Désinstaller le jeu</translation>
    </message>
    <message>
        <source>Souhaitez-vous lancer une analyse complète du jeu ?</source>
        <translation>Souhaitez-vous lancer une analyse complète du jeu ?</translation>
    </message>
    <message>
        <source>Êtes-vous sûr ? Cette procédure va télécharger le jeu dans son intégralité,
et pourrait supprimer tout ou partie de vos données.</source>
        <translation>Êtes-vous sûr ? Cette procédure va télécharger le jeu dans son intégralité,
et pourrait supprimer tout ou partie de vos données.</translation>
    </message>
    <message>
        <source>Êtes-vous certain de vouloir annuler la réparation du jeu ?</source>
        <translation>Êtes-vous certain de vouloir annuler la réparation du jeu ?</translation>
    </message>
    <message>
        <source>Voulez-vous également supprimer toutes les données du jeu ?</source>
        <translation>Voulez-vous également supprimer toutes les données du jeu ?</translation>
    </message>
    <message>
        <source>Impossible de récupérer le slider</source>
        <translation>Impossible de récupérer le slider</translation>
    </message>
</context>
<context>
    <name>ApplicationAsyncHttpDownloader</name>
    <message>
        <source>Http Error </source>
        <translation>Erreur HTTP </translation>
    </message>
</context>
<context>
    <name>BrokenNetwork</name>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Réseau&lt;br/&gt;inaccessible&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Réseau&lt;br/&gt;inaccessible&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Veuillez vérifier l&apos;état de votre&lt;br/&gt;connexion à internet et réessayez.</source>
        <translation>Veuillez vérifier l&apos;état de votre&lt;br/&gt;connexion à internet et réessayez.</translation>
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
        <translation>Tous les jeux Kestavorn</translation>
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
    <name>LoadingWindow</name>
    <message>
        <source>Kestavorn</source>
        <translation>Kestavorn</translation>
    </message>
    <message>
        <source>Démarrage de Kestavorn...</source>
        <translation>Démarrage de Kestavorn...</translation>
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
        <translation>Saisissez votre adresse email</translation>
    </message>
    <message>
        <source>Saisissez votre nom d&apos;utilisateur</source>
        <translation>Saisissez votre nom d&apos;utilisateur</translation>
    </message>
    <message>
        <source>Saisissez votre mot de passe</source>
        <translation>Saisissez votre mot de passe</translation>
    </message>
    <message>
        <source>Rester connecté</source>
        <translation>Rester connecté</translation>
    </message>
    <message>
        <source>Se connecter</source>
        <translation>Se connecter</translation>
    </message>
    <message>
        <source>Aide</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Vous n&apos;avez pas de compte Kestavorn ?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Vous n&apos;avez pas de compte Kestavorn ?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Créer un compte gratuit</source>
        <translation>Créer un compte gratuit</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Vous avez un compte Kestavorn ?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Vous avez un compte Kestavorn ?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Identifiants invalides...</source>
        <translation>Identifiants invalides...</translation>
    </message>
    <message>
        <source>Impossible de joindre le service Kestavorn. Vérifiez votre connexion puis réessayez.</source>
        <translation>Impossible de joindre le service Kestavorn. Vérifiez votre connexion puis réessayez.</translation>
    </message>
    <message>
        <source>Adresse email invalide...</source>
        <translation>Adresse email invalide...</translation>
    </message>
    <message>
        <source>Adresse email déja utilisé...</source>
        <translation>Adresse email déjà utilisée...</translation>
    </message>
    <message>
        <source>Le mot de passe utilise un format invalide...</source>
        <translation>Le mot de passe utilise un format invalide...</translation>
    </message>
    <message>
        <source>Le nom d&apos;utitilisateur est déja utilisé...</source>
        <translation>Le nom d&apos;utilisateur est déjà utilisé...</translation>
    </message>
    <message>
        <source>Le nom d&apos;utilisateur utilise un format invalide...</source>
        <translation>Le nom d&apos;utilisateur utilise un format invalide...</translation>
    </message>
    <message>
        <source>Erreur inconnue...</source>
        <translation>Erreur inconnue...</translation>
    </message>
    <message>
        <source>Saisissez le code numérique généré par l&apos;Authenticator</source>
        <translation>Saisissez le code numérique généré par l&apos;Authenticator</translation>
    </message>
</context>
<context>
    <name>MainGame</name>
    <message>
        <source>Général</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Répertoire d&apos;installation du jeu</source>
        <translation>Répertoire d&apos;installation du jeu</translation>
    </message>
    <message>
        <source>Ouvrir</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Changer le dossier d&apos;installation</source>
        <translation>Changer le dossier d&apos;installation</translation>
    </message>
    <message>
        <source>Langue du jeu</source>
        <translation>Langue du jeu</translation>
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
        <translation>Général</translation>
    </message>
    <message>
        <source>Langue du launcher</source>
        <translation>Langue du launcher</translation>
    </message>
    <message>
        <source>Lancer le launcher Kestavorn au démarrage de votre ordinateur</source>
        <translation>Lancer le launcher Kestavorn au démarrage de votre ordinateur</translation>
    </message>
    <message>
        <source>Lancer le launcher Kestavorn et le rèduire dans la barre d&apos;état système</source>
        <translation>Lancer le launcher Kestavorn et le rèduire dans la barre d&apos;état système</translation>
    </message>
    <message>
        <source>Autoriser plusieurs instances du launcher Kestavorn</source>
        <translation>Autoriser plusieurs instances du launcher Kestavorn</translation>
    </message>
    <message>
        <source>Quand je clique sur &quot;X&quot; en haut de la fenêtre</source>
        <translation>Quand je clique sur &quot;X&quot; en haut de la fenêtre</translation>
    </message>
    <message>
        <source>Quitter le launcher Kestavorn</source>
        <translation>Quitter le launcher Kestavorn</translation>
    </message>
    <message>
        <source>Réduire le launcher Kestavorn dans la barre d&apos;état système</source>
        <translation>Réduire le launcher Kestavorn dans la barre d&apos;état système</translation>
    </message>
    <message>
        <source>Quand je lance un jeu</source>
        <translation>Quand je lance un jeu</translation>
    </message>
    <message>
        <source>Réduire la fenêtre du launcher Kestavorn</source>
        <translation>Réduire la fenêtre du launcher Kestavorn</translation>
    </message>
    <message>
        <source>Réduire la fenêtre du launcher Kestavorn dans la barre d&apos;état système</source>
        <translation>Réduire la fenêtre du launcher Kestavorn dans la barre d&apos;état système</translation>
    </message>
    <message>
        <source>Laisser la fenêtre du launcher Kestavorn ouverte</source>
        <translation>Laisser la fenêtre du launcher Kestavorn ouverte</translation>
    </message>
    <message>
        <source>Quitter le launcher Kestavorn complètement</source>
        <translation>Quitter le launcher Kestavorn complètement</translation>
    </message>
    <message>
        <source>Paramètres de sécurité</source>
        <translation>Paramètres de sécurité</translation>
    </message>
    <message>
        <source>Mémoriser l&apos;adresse e-mail</source>
        <translation>Mémoriser l&apos;adresse e-mail</translation>
    </message>
    <message>
        <source>Rester connecté</source>
        <translation>Rester connecté</translation>
    </message>
    <message>
        <source>Vous devez relancer le launcher pour que le changement de langue soit effectif.</source>
        <translation>Vous devez relancer le launcher pour que le changement de langue soit effectif.</translation>
    </message>
</context>
<context>
    <name>MainNetwork</name>
    <message>
        <source>Général</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>(BETA) Autoriser le téléchargement complet du client Warlords of Draenor</source>
        <translation>(BETA) Autoriser le téléchargement complet du client Warlords of Draenor</translation>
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
        <translation>BOUTIQUE</translation>
    </message>
    <message>
        <source>Actualités</source>
        <translation>Actualités</translation>
    </message>
    <message>
        <source>JEUX</source>
        <translation>JEUX</translation>
    </message>
    <message>
        <source>VOTER</source>
        <translation>VOTER</translation>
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
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Déconnexion</source>
        <translation>Déconnexion</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Afficher</source>
        <translation>Afficher</translation>
    </message>
    <message>
        <source>Le launcher Kestavorn est toujours en cours d&apos;exécution</source>
        <translation>Le launcher Kestavorn est toujours en cours d&apos;exécution</translation>
    </message>
    <message>
        <source>Une mise à jour est disponible pour le launcher !</source>
        <translation>Une mise à jour est disponible pour le launcher !</translation>
    </message>
    <message>
        <source>Une mise à jour est disponible voulez-vous l&apos;installer maintenant ?</source>
        <translation>Une mise à jour est disponible voulez-vous l&apos;installer maintenant ?</translation>
    </message>
    <message>
        <source>Le launcher n&apos;a pas pu redémarrer. Veuillez le relancer vous-même.</source>
        <translation>Le launcher n&apos;a pas pu redémarrer. Veuillez le relancer vous-même.</translation>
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
        <translation>H</translation>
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
        <translation>Général</translation>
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
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Rétablir les paramètres pas defaut</source>
        <translation>Rétablir les paramètres pas defaut</translation>
    </message>
    <message>
        <source>Terminé</source>
        <translation>Terminé</translation>
    </message>
</context>
<context>
    <name>StandartApplication</name>
    <message>
        <source>Failed to get %1 remote build infos.</source>
        <translation>Impossible d&apos;obtenir les informations de build distantes de %1.</translation>
    </message>
    <message>
        <source>Failed to get %1 remote configuration.</source>
        <translation>Impossible d&apos;obtenir la configuration distante de %1.</translation>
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
        <source>Le fichier %1 n&apos;a pas pu être installé : %2.</source>
        <translation>Le fichier %1 n&apos;a pas pu être installé : %2.</translation>
    </message>
    <message>
        <source>%1 : le fichier %2 n&apos;a pas pu être installé : %3.</source>
        <translation>%1 : le fichier %2 n&apos;a pas pu être installé : %3.</translation>
    </message>
    <message>
        <source>le dossier du jeu n&apos;accepte aucune écriture</source>
        <translation>le dossier du jeu n&apos;accepte aucune écriture</translation>
    </message>
    <message>
        <source>le disque est plein</source>
        <translation>le disque est plein</translation>
    </message>
    <message>
        <source>un dossier porte déjà son nom</source>
        <translation>un dossier porte déjà son nom</translation>
    </message>
    <message>
        <source>un dossier porte le nom de son fichier temporaire %1</source>
        <translation>un dossier porte le nom de son fichier temporaire %1</translation>
    </message>
    <message>
        <source>un dossier de son chemin est introuvable ou ne peut être créé</source>
        <translation>un dossier de son chemin est introuvable ou ne peut être créé</translation>
    </message>
    <message>
        <source>un fichier se trouve à la place d&apos;un dossier de son chemin</source>
        <translation>un fichier se trouve à la place d&apos;un dossier de son chemin</translation>
    </message>
    <message>
        <source>son chemin est refusé</source>
        <translation>son chemin est refusé</translation>
    </message>
    <message>
        <source>File %1 error : %2</source>
        <translation>Erreur du fichier %1 : %2</translation>
    </message>
    <message>
        <source>Getting CDN configuration...</source>
        <translation>Récupération de la configuration du réseau de contenu...</translation>
    </message>
    <message>
        <source>Verifying basic informations...</source>
        <translation>Vérification des informations de base...</translation>
    </message>
    <message>
        <source>Load CASC Indexes...</source>
        <translation>Chargement des index du stockage...</translation>
    </message>
    <message>
        <source>Load local CASC IDX files...</source>
        <translation>Chargement des fichiers d&apos;index locaux...</translation>
    </message>
    <message>
        <source>Load local CASC IDX files and scan current installation...</source>
        <translation>Chargement des fichiers d&apos;index locaux et analyse de l&apos;installation...</translation>
    </message>
    <message>
        <source>Loading download file list...</source>
        <translation>Chargement de la liste des fichiers à télécharger...</translation>
    </message>
    <message>
        <source>Le jeu %1 n&apos;a pas pu être lancé.</source>
        <translation>Le jeu %1 n&apos;a pas pu être lancé.</translation>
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
    <message>
        <source>Connexion en cours...</source>
        <translation>Connexion en cours...</translation>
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

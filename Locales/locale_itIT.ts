<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="fr_FR">
<context>
    <name>AppInstallOrLocateView</name>
    <message>
        <source>Le dossier sélectionné contient-t&apos;il un jeu complet ?</source>
        <translation>La cartella selezionata contiene un gioco completo?</translation>
    </message>
    <message>
        <source>Voulez-vous télécharger complétement le jeu ?</source>
        <translation>Vuoi scaricare il gioco completo?</translation>
    </message>
    <message>
        <source>Êtes-vous sûr ? Cette procédure va télécharger le jeu dans son intégralité,
et pourrait supprimer tout ou partie de vos données.</source>
        <translation>Sei sicuro? Questa procedura scaricherà il gioco per intero,
e potrebbe cancellare in parte o del tutto i tuoi dati.</translation>
    </message>
    <message>
        <source>Le dossier sélectionné n&apos;est pas valide car il est déjà utilisé par une autre extension.
Merci d&apos;en choisir un autre.</source>
        <translation>La cartella selezionata non è valida perché è già usata da un&apos;altra espansione.
Sceglierne un&apos;altra.</translation>
    </message>
    <message>
        <source>En savoir plus</source>
        <translation>Scopri di più</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Jouez à Kestavorn&lt;br/&gt;gratuitement !&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Gioca a Kestavorn&lt;br/&gt;gratuitamente!&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;La Horde et Alliance ont besoin de vous,&lt;br/&gt;rejoignez nos &lt;span style=&quot; color:#3366cc;&quot;&gt;%1 joueurs&lt;/span&gt; dès maintenant !&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;L&apos;Orda e l&apos;Alleanza hanno bisogno di te,&lt;br/&gt;unisciti subito ai nostri &lt;span style=&quot; color:#3366cc;&quot;&gt;%1 giocatori&lt;/span&gt;!&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Télécharger</source>
        <translation>Scarica</translation>
    </message>
    <message>
        <source>Déjà installé ?</source>
        <translation>Già installato?</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Consulter le &lt;a href=&quot;%1&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;règlement du jeu&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Consulta il &lt;a href=&quot;%1&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;regolamento del gioco&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Apri cartella</translation>
    </message>
</context>
<context>
    <name>AppMainView</name>
    <message>
        <source>Une opération est déjà en cours exécution pour ce jeu.</source>
        <translation>Un&apos;operazione è già in corso per questo gioco.</translation>
    </message>
    <message>
        <source>Jeu en cours d&apos;éxécution...</source>
        <translation>Gioco in esecuzione...</translation>
    </message>
    <message>
        <source>Le jeu est actuellement en cours d&apos;exécution. Veuillez quitter le jeu puis réessayer.</source>
        <translation>Il gioco è in esecuzione. Chiudi il gioco e riprova.</translation>
    </message>
    <message>
        <source>Non disponible pour le moment</source>
        <translation>Non disponibile al momento</translation>
    </message>
    <message>
        <source>Gestion du compte</source>
        <translation>Gestione dell&apos;account</translation>
    </message>
    <message>
        <source>Asssitance</source>
        <translation>Assistenza</translation>
    </message>
    <message>
        <source>En attente d&apos;une autre mise à jour...</source>
        <translation>In attesa di un altro aggiornamento...</translation>
    </message>
    <message>
        <source>Récuperation des informations...</source>
        <translation>Recupero delle informazioni...</translation>
    </message>
    <message>
        <source>Téléchargement du jeu en cours...</source>
        <translation>Download del gioco in corso...</translation>
    </message>
    <message>
        <source>Téléchargement du jeu en pause...</source>
        <translation>Download del gioco in pausa...</translation>
    </message>
    <message>
        <source>Analyse du jeu en cours...</source>
        <translation>Analisi del gioco in corso...</translation>
    </message>
    <message>
        <source>Réparation du jeu en cours...</source>
        <translation>Riparazione del gioco in corso...</translation>
    </message>
    <message>
        <source>En pause...</source>
        <translation>In pausa...</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Mis à jour en version %1. &lt;a href=&quot;%2&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;Consulter les notes de mise à jour&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Aggiornato alla versione %1. &lt;a href=&quot;%2&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;Leggi le note di aggiornamento&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opzioni</translation>
    </message>
    <message>
        <source>JOUER</source>
        <translation>GIOCA</translation>
    </message>
    <message>
        <source>Téléchargement du jeux en cours...</source>
        <translation>Download del gioco in corso...</translation>
    </message>
    <message>
        <source>Non disponible sur le compte.
Accès sur invitation seulement.</source>
        <translation>Non disponibile su questo account.
Accesso solo su invito.</translation>
    </message>
    <message>
        <source>Impossible de récupérer les news</source>
        <translation>Impossibile recuperare le notizie</translation>
    </message>
    <message>
        <source>Impossible de récupérer le nom de la categorie de la news</source>
        <translation>Impossibile recuperare il nome della categoria della notizia</translation>
    </message>
    <message>
        <source>Notes de mise à jour</source>
        <translation>Note di aggiornamento</translation>
    </message>
    <message>
        <source>Guide du jeu</source>
        <translation>Guida del gioco</translation>
    </message>
    <message>
        <source>Assistance</source>
        <translation>Assistenza</translation>
    </message>
    <message>
        <source>Paramètres du jeu</source>
        <translation>Impostazioni del gioco</translation>
    </message>
    <message>
        <source>Créer un raccourci</source>
        <translation>Crea un collegamento</translation>
    </message>
    <message>
        <source>Vérifier et réparer</source>
        <translation>Verifica e ripara</translation>
    </message>
    <message>
        <source>Télécharger completement le jeu</source>
        <translation>Scarica il gioco completo</translation>
    </message>
    <message>
        <source>Annuler la verification du jeu</source>
        <translation>Annulla la verifica del gioco</translation>
    </message>
    <message>
        <source>Désinstaller le jeu</source>
        <translation>Disinstalla il gioco</translation>
    </message>
    <message>
        <source>Souhaitez-vous lancer une analyse complète du jeu ?</source>
        <translation>Vuoi avviare un&apos;analisi completa del gioco?</translation>
    </message>
    <message>
        <source>Êtes-vous sûr ? Cette procédure va télécharger le jeu dans son intégralité,
et pourrait supprimer tout ou partie de vos données.</source>
        <translation>Sei sicuro? Questa procedura scaricherà il gioco per intero,
e potrebbe eliminare tutti o parte dei tuoi dati.</translation>
    </message>
    <message>
        <source>Êtes-vous certain de vouloir annuler la réparation du jeu ?</source>
        <translation>Sei sicuro di voler annullare la riparazione del gioco?</translation>
    </message>
    <message>
        <source>Voulez-vous également supprimer toutes les données du jeu ?</source>
        <translation>Vuoi eliminare anche tutti i dati del gioco?</translation>
    </message>
    <message>
        <source>Impossible de récupérer le slider</source>
        <translation>Impossibile caricare la presentazione</translation>
    </message>
</context>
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
    <name>FrameNewsWidget</name>
    <message>
        <source>Tous les jeux Kestavorn</source>
        <translation>Tutti i giochi Kestavorn</translation>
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
    <name>LogonWindow</name>
    <message>
        <source>Kestavorn</source>
        <translation>Kestavorn</translation>
    </message>
    <message>
        <source>Saisissez votre adresse email</source>
        <translation>Inserisci il tuo indirizzo e-mail</translation>
    </message>
    <message>
        <source>Saisissez votre nom d&apos;utilisateur</source>
        <translation>Inserisci il tuo nome utente</translation>
    </message>
    <message>
        <source>Saisissez votre mot de passe</source>
        <translation>Inserisci la tua password</translation>
    </message>
    <message>
        <source>Rester connecté</source>
        <translation>Resta connesso</translation>
    </message>
    <message>
        <source>Se connecter</source>
        <translation>Accedi</translation>
    </message>
    <message>
        <source>Aide</source>
        <translation>Aiuto</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Vous n&apos;avez pas de compte Kestavorn ?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Non hai un account Kestavorn?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Créer un compte gratuit</source>
        <translation>Crea un account gratuito</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Vous avez un compte Kestavorn ?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Hai già un account Kestavorn?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Identifiants invalides...</source>
        <translation>Credenziali non valide...</translation>
    </message>
    <message>
        <source>Impossible de joindre le service Kestavorn. Vérifiez votre connexion puis réessayez.</source>
        <translation>Impossibile raggiungere il servizio Kestavorn. Controlla la connessione e riprova.</translation>
    </message>
    <message>
        <source>Adresse email invalide...</source>
        <translation>Indirizzo e-mail non valido...</translation>
    </message>
    <message>
        <source>Adresse email déja utilisé...</source>
        <translation>Indirizzo e-mail già in uso...</translation>
    </message>
    <message>
        <source>Le mot de passe utilise un format invalide...</source>
        <translation>La password ha un formato non valido...</translation>
    </message>
    <message>
        <source>Le nom d&apos;utitilisateur est déja utilisé...</source>
        <translation>Il nome utente è già in uso...</translation>
    </message>
    <message>
        <source>Le nom d&apos;utilisateur utilise un format invalide...</source>
        <translation>Il nome utente ha un formato non valido...</translation>
    </message>
    <message>
        <source>Erreur inconnue...</source>
        <translation>Errore sconosciuto...</translation>
    </message>
    <message>
        <source>Saisissez le code numérique généré par l&apos;Authenticator</source>
        <translation>Inserisci il codice numerico generato dall&apos;Authenticator</translation>
    </message>
</context>
<context>
    <name>MainGame</name>
    <message>
        <source>Général</source>
        <translation>Generale</translation>
    </message>
    <message>
        <source>Répertoire d&apos;installation du jeu</source>
        <translation>Cartella di installazione del gioco</translation>
    </message>
    <message>
        <source>Ouvrir</source>
        <translation>Apri</translation>
    </message>
    <message>
        <source>Changer le dossier d&apos;installation</source>
        <translation>Cambia la cartella di installazione</translation>
    </message>
    <message>
        <source>Langue du jeu</source>
        <translation>Lingua del gioco</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Apri cartella</translation>
    </message>
</context>
<context>
    <name>MainGlobal</name>
    <message>
        <source>Général</source>
        <translation>Generale</translation>
    </message>
    <message>
        <source>Langue du launcher</source>
        <translation>Lingua del launcher</translation>
    </message>
    <message>
        <source>Lancer le launcher Kestavorn au démarrage de votre ordinateur</source>
        <translation>Avvia il launcher Kestavorn all&apos;avvio del computer</translation>
    </message>
    <message>
        <source>Lancer le launcher Kestavorn et le rèduire dans la barre d&apos;état système</source>
        <translation>Avvia il launcher Kestavorn ridotto nell&apos;area di notifica</translation>
    </message>
    <message>
        <source>Autoriser plusieurs instances du launcher Kestavorn</source>
        <translation>Consenti più istanze del launcher Kestavorn</translation>
    </message>
    <message>
        <source>Quand je clique sur &quot;X&quot; en haut de la fenêtre</source>
        <translation>Quando clicco su &quot;X&quot; in cima alla finestra</translation>
    </message>
    <message>
        <source>Quitter le launcher Kestavorn</source>
        <translation>Esci dal launcher Kestavorn</translation>
    </message>
    <message>
        <source>Réduire le launcher Kestavorn dans la barre d&apos;état système</source>
        <translation>Riduci il launcher Kestavorn nell&apos;area di notifica</translation>
    </message>
    <message>
        <source>Quand je lance un jeu</source>
        <translation>Quando avvio un gioco</translation>
    </message>
    <message>
        <source>Réduire la fenêtre du launcher Kestavorn</source>
        <translation>Riduci a icona la finestra del launcher Kestavorn</translation>
    </message>
    <message>
        <source>Réduire la fenêtre du launcher Kestavorn dans la barre d&apos;état système</source>
        <translation>Riduci la finestra del launcher Kestavorn nell&apos;area di notifica</translation>
    </message>
    <message>
        <source>Laisser la fenêtre du launcher Kestavorn ouverte</source>
        <translation>Lascia aperta la finestra del launcher Kestavorn</translation>
    </message>
    <message>
        <source>Quitter le launcher Kestavorn complètement</source>
        <translation>Esci completamente dal launcher Kestavorn</translation>
    </message>
    <message>
        <source>Paramètres de sécurité</source>
        <translation>Impostazioni di sicurezza</translation>
    </message>
    <message>
        <source>Mémoriser l&apos;adresse e-mail</source>
        <translation>Ricorda l&apos;indirizzo e-mail</translation>
    </message>
    <message>
        <source>Rester connecté</source>
        <translation>Resta connesso</translation>
    </message>
    <message>
        <source>Vous devez relancer le launcher pour que le changement de langue soit effectif.</source>
        <translation>Devi riavviare il launcher perché il cambio di lingua abbia effetto.</translation>
    </message>
</context>
<context>
    <name>MainNetwork</name>
    <message>
        <source>Général</source>
        <translation>Generale</translation>
    </message>
    <message>
        <source>(BETA) Autoriser le téléchargement complet du client Warlords of Draenor</source>
        <translation>(BETA) Consenti il download completo del client di Warlords of Draenor</translation>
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
        <translation>Segnalazione bug</translation>
    </message>
    <message>
        <source>BOUTIQUE</source>
        <translation>NEGOZIO</translation>
    </message>
    <message>
        <source>Actualités</source>
        <translation>Notizie</translation>
    </message>
    <message>
        <source>JEUX</source>
        <translation>GIOCHI</translation>
    </message>
    <message>
        <source>VOTER</source>
        <translation>VOTA</translation>
    </message>
    <message>
        <source>FORUM</source>
        <translation>FORUM</translation>
    </message>
    <message>
        <source>DEV LAUNCHER</source>
        <translation>LAUNCHER DI SVILUPPO</translation>
    </message>
    <message>
        <source>Paramètres</source>
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>Déconnexion</source>
        <translation>Disconnetti</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Afficher</source>
        <translation>Mostra</translation>
    </message>
    <message>
        <source>Le launcher Kestavorn est toujours en cours d&apos;exécution</source>
        <translation>Il launcher Kestavorn è ancora in esecuzione</translation>
    </message>
    <message>
        <source>Une mise à jour est disponible pour le launcher !</source>
        <translation>È disponibile un aggiornamento per il launcher!</translation>
    </message>
    <message>
        <source>Une mise à jour est disponible voulez-vous l&apos;installer maintenant ?</source>
        <translation>È disponibile un aggiornamento. Vuoi installarlo ora?</translation>
    </message>
    <message>
        <source>Le launcher n&apos;a pas pu redémarrer. Veuillez le relancer vous-même.</source>
        <translation>Il launcher non è riuscito a riavviarsi. Riavvialo tu stesso.</translation>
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
        <translation>g</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Général</source>
        <translation>Generale</translation>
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
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>Rétablir les paramètres pas defaut</source>
        <translation>Ripristina le impostazioni predefinite</translation>
    </message>
    <message>
        <source>Terminé</source>
        <translation>Fatto</translation>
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
        <source>Le fichier %1 n&apos;a pas pu être installé : %2.</source>
        <translation>Non è stato possibile installare il file %1: %2.</translation>
    </message>
    <message>
        <source>%1 : le fichier %2 n&apos;a pas pu être installé : %3.</source>
        <translation>%1: non è stato possibile installare il file %2: %3.</translation>
    </message>
    <message>
        <source>le dossier du jeu n&apos;accepte aucune écriture</source>
        <translation>la cartella del gioco non accetta scritture</translation>
    </message>
    <message>
        <source>le disque est plein</source>
        <translation>il disco è pieno</translation>
    </message>
    <message>
        <source>un dossier porte déjà son nom</source>
        <translation>una cartella ha già il suo nome</translation>
    </message>
    <message>
        <source>un dossier porte le nom de son fichier temporaire %1</source>
        <translation>una cartella ha il nome del suo file temporaneo %1</translation>
    </message>
    <message>
        <source>un dossier de son chemin est introuvable ou ne peut être créé</source>
        <translation>una cartella del suo percorso non si trova o non può essere creata</translation>
    </message>
    <message>
        <source>un fichier se trouve à la place d&apos;un dossier de son chemin</source>
        <translation>un file si trova al posto di una cartella del suo percorso</translation>
    </message>
    <message>
        <source>son chemin est refusé</source>
        <translation>il suo percorso non è ammesso</translation>
    </message>
    <message>
        <source>File %1 error : %2</source>
        <translation>Errore del file %1: %2</translation>
    </message>
    <message>
        <source>Getting CDN configuration...</source>
        <translation>Recupero della configurazione della rete di contenuti...</translation>
    </message>
    <message>
        <source>Verifying basic informations...</source>
        <translation>Verifica delle informazioni di base...</translation>
    </message>
    <message>
        <source>Load CASC Indexes...</source>
        <translation>Caricamento degli indici dell&apos;archivio...</translation>
    </message>
    <message>
        <source>Load local CASC IDX files...</source>
        <translation>Caricamento dei file di indice locali...</translation>
    </message>
    <message>
        <source>Load local CASC IDX files and scan current installation...</source>
        <translation>Caricamento dei file di indice locali e analisi dell&apos;installazione...</translation>
    </message>
    <message>
        <source>Loading download file list...</source>
        <translation>Caricamento dell&apos;elenco dei file da scaricare...</translation>
    </message>
    <message>
        <source>Le jeu %1 n&apos;a pas pu être lancé.</source>
        <translation>Impossibile avviare il gioco %1.</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Recherche d&apos;une mise à jour en cours...</source>
        <translation>Ricerca di un aggiornamento in corso...</translation>
    </message>
    <message>
        <source>Déjà la derniere version.</source>
        <translation>Già all&apos;ultima versione.</translation>
    </message>
    <message>
        <source>Preparation du téléchargement de la mise à jour.</source>
        <translation>Preparazione del download dell&apos;aggiornamento.</translation>
    </message>
    <message>
        <source>Téléchargement de la mise à jour.</source>
        <translation>Download dell&apos;aggiornamento.</translation>
    </message>
    <message>
        <source>Connexion en cours...</source>
        <translation>Connessione in corso...</translation>
    </message>
</context>
<context>
    <name>UpdaterHandOver</name>
    <message>
        <source>La mise à jour du launcher n&apos;a pas pu être installée. Le launcher actuel va démarrer.</source>
        <translation>Impossibile installare l&apos;aggiornamento del launcher. Verrà avviato il launcher attuale.</translation>
    </message>
</context>
</TS>

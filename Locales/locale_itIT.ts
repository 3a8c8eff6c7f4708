<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="fr_FR">
<context>
    <name>AppInstallOrLocateView</name>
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
    <message>
        <source>Le dossier sélectionné n&apos;est pas valide car il est déjà utilisé par une autre extension.
Merci d&apos;en choisir un autre.</source>
        <translation>La cartella selezionata non è valida perché è già usata da un&apos;altra espansione.
Scegline un&apos;altra.</translation>
    </message>
    <message>
        <source>Le dossier sélectionné contient-t&apos;il un jeu complet ?</source>
        <translation>La cartella selezionata contiene un gioco completo?</translation>
    </message>
    <message>
        <source>Voulez-vous télécharger complétement le jeu ?</source>
        <translation>Vuoi scaricare il gioco completo?</translation>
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

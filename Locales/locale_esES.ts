<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="fr_FR">
<context>
    <name>AppInstallOrLocateView</name>
    <message>
        <source>Le dossier sélectionné contient-t&apos;il un jeu complet ?</source>
        <translation>¿La carpeta seleccionada contiene un juego completo?</translation>
    </message>
    <message>
        <source>Voulez-vous télécharger complétement le jeu ?</source>
        <translation>¿Quiere descargar el juego completo?</translation>
    </message>
    <message>
        <source>Êtes-vous sûr ? Cette procédure va télécharger le jeu dans son intégralité,
et pourrait supprimer tout ou partie de vos données.</source>
        <translation>¿Está seguro? Este procedimiento descargará el juego completo,
y podría borrar una parte o la totalidad de sus datos.</translation>
    </message>
    <message>
        <source>Le dossier sélectionné n&apos;est pas valide car il est déjà utilisé par une autre extension.
Merci d&apos;en choisir un autre.</source>
        <translation>La carpeta seleccionada no es válida porque ya la usa otra expansión.
Por favor, elija otra.</translation>
    </message>
    <message>
        <source>En savoir plus</source>
        <translation>Más información</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Jouez à Kestavorn&lt;br/&gt;gratuitement !&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;¡Juega a Kestavorn&lt;br/&gt;gratis!&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;La Horde et Alliance ont besoin de vous,&lt;br/&gt;rejoignez nos &lt;span style=&quot; color:#3366cc;&quot;&gt;%1 joueurs&lt;/span&gt; dès maintenant !&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;La Horda y la Alianza te necesitan,&lt;br/&gt;¡únete ya a nuestros &lt;span style=&quot; color:#3366cc;&quot;&gt;%1 jugadores&lt;/span&gt;!&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Télécharger</source>
        <translation>Descargar</translation>
    </message>
    <message>
        <source>Déjà installé ?</source>
        <translation>¿Ya instalado?</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Consulter le &lt;a href=&quot;%1&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;règlement du jeu&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Consulta el &lt;a href=&quot;%1&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;reglamento del juego&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Abrir carpeta</translation>
    </message>
</context>
<context>
    <name>AppMainView</name>
    <message>
        <source>Une opération est déjà en cours exécution pour ce jeu.</source>
        <translation>Ya hay una operación en curso para este juego.</translation>
    </message>
    <message>
        <source>Jeu en cours d&apos;éxécution...</source>
        <translation>Juego en ejecución...</translation>
    </message>
    <message>
        <source>Le jeu est actuellement en cours d&apos;exécution. Veuillez quitter le jeu puis réessayer.</source>
        <translation>El juego se está ejecutando. Cierre el juego y vuelva a intentarlo.</translation>
    </message>
    <message>
        <source>Non disponible pour le moment</source>
        <translation>No disponible por el momento</translation>
    </message>
    <message>
        <source>Gestion du compte</source>
        <translation>Gestión de la cuenta</translation>
    </message>
    <message>
        <source>Asssitance</source>
        <translation>Asistencia</translation>
    </message>
    <message>
        <source>En attente d&apos;une autre mise à jour...</source>
        <translation>Esperando otra actualización...</translation>
    </message>
    <message>
        <source>Récuperation des informations...</source>
        <translation>Obteniendo la información...</translation>
    </message>
    <message>
        <source>Téléchargement du jeu en cours...</source>
        <translation>Descargando el juego...</translation>
    </message>
    <message>
        <source>Téléchargement du jeu en pause...</source>
        <translation>Descarga del juego en pausa...</translation>
    </message>
    <message>
        <source>Analyse du jeu en cours...</source>
        <translation>Analizando el juego...</translation>
    </message>
    <message>
        <source>Réparation du jeu en cours...</source>
        <translation>Reparando el juego...</translation>
    </message>
    <message>
        <source>En pause...</source>
        <translation>En pausa...</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Mis à jour en version %1. &lt;a href=&quot;%2&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;Consulter les notes de mise à jour&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Actualizado a la versión %1. &lt;a href=&quot;%2&quot;&gt;&lt;span style=&quot; text-decoration: none; color:#3366cc;&quot;&gt;Consultar las notas de la actualización&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
    </message>
    <message>
        <source>JOUER</source>
        <translation>JUGAR</translation>
    </message>
    <message>
        <source>Téléchargement du jeux en cours...</source>
        <translation>Descargando el juego...</translation>
    </message>
    <message>
        <source>Non disponible sur le compte.
Accès sur invitation seulement.</source>
        <translation>No disponible en esta cuenta.
Acceso solo por invitación.</translation>
    </message>
    <message>
        <source>Impossible de récupérer les news</source>
        <translation>No se pueden obtener las noticias</translation>
    </message>
    <message>
        <source>Impossible de récupérer le nom de la categorie de la news</source>
        <translation>No se puede obtener el nombre de la categoría de la noticia</translation>
    </message>
    <message>
        <source>Notes de mise à jour</source>
        <translation>Notas del parche</translation>
    </message>
    <message>
        <source>Guide du jeu</source>
        <translation>Guía del juego</translation>
    </message>
    <message>
        <source>Assistance</source>
        <translation>Soporte</translation>
    </message>
    <message>
        <source>Paramètres du jeu</source>
        <translation>Ajustes del juego</translation>
    </message>
    <message>
        <source>Créer un raccourci</source>
        <translation>Crear un acceso directo</translation>
    </message>
    <message>
        <source>Vérifier et réparer</source>
        <translation>Verificar y reparar</translation>
    </message>
    <message>
        <source>Télécharger completement le jeu</source>
        <translation>Descargar el juego completo</translation>
    </message>
    <message>
        <source>Annuler la verification du jeu</source>
        <translation>Cancelar la verificación del juego</translation>
    </message>
    <message>
        <source>Désinstaller le jeu</source>
        <translation>Desinstalar el juego</translation>
    </message>
    <message>
        <source>Souhaitez-vous lancer une analyse complète du jeu ?</source>
        <translation>¿Quieres realizar un análisis completo del juego?</translation>
    </message>
    <message>
        <source>Êtes-vous sûr ? Cette procédure va télécharger le jeu dans son intégralité,
et pourrait supprimer tout ou partie de vos données.</source>
        <translation>¿Estás seguro? Este proceso descargará el juego completo,
y podría eliminar todos o parte de tus datos.</translation>
    </message>
    <message>
        <source>Êtes-vous certain de vouloir annuler la réparation du jeu ?</source>
        <translation>¿Seguro que quieres cancelar la reparación del juego?</translation>
    </message>
    <message>
        <source>Voulez-vous également supprimer toutes les données du jeu ?</source>
        <translation>¿Quieres eliminar también todos los datos del juego?</translation>
    </message>
    <message>
        <source>Impossible de récupérer le slider</source>
        <translation>No se pudo cargar la presentación</translation>
    </message>
</context>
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
    <name>FrameNewsWidget</name>
    <message>
        <source>Tous les jeux Kestavorn</source>
        <translation>Todos los juegos de Kestavorn</translation>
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
    <name>LogonWindow</name>
    <message>
        <source>Kestavorn</source>
        <translation>Kestavorn</translation>
    </message>
    <message>
        <source>Saisissez votre adresse email</source>
        <translation>Introduce tu dirección de correo electrónico</translation>
    </message>
    <message>
        <source>Saisissez votre nom d&apos;utilisateur</source>
        <translation>Introduce tu nombre de usuario</translation>
    </message>
    <message>
        <source>Saisissez votre mot de passe</source>
        <translation>Introduce tu contraseña</translation>
    </message>
    <message>
        <source>Rester connecté</source>
        <translation>Mantener la sesión iniciada</translation>
    </message>
    <message>
        <source>Se connecter</source>
        <translation>Iniciar sesión</translation>
    </message>
    <message>
        <source>Aide</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Vous n&apos;avez pas de compte Kestavorn ?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;¿No tienes una cuenta Kestavorn?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Créer un compte gratuit</source>
        <translation>Crear una cuenta gratuita</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Vous avez un compte Kestavorn ?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;¿Ya tienes una cuenta Kestavorn?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Identifiants invalides...</source>
        <translation>Credenciales no válidas...</translation>
    </message>
    <message>
        <source>Impossible de joindre le service Kestavorn. Vérifiez votre connexion puis réessayez.</source>
        <translation>No se ha podido contactar con el servicio Kestavorn. Comprueba tu conexión e inténtalo de nuevo.</translation>
    </message>
    <message>
        <source>Adresse email invalide...</source>
        <translation>Dirección de correo electrónico no válida...</translation>
    </message>
    <message>
        <source>Adresse email déja utilisé...</source>
        <translation>La dirección de correo electrónico ya está en uso...</translation>
    </message>
    <message>
        <source>Le mot de passe utilise un format invalide...</source>
        <translation>La contraseña tiene un formato no válido...</translation>
    </message>
    <message>
        <source>Le nom d&apos;utitilisateur est déja utilisé...</source>
        <translation>El nombre de usuario ya está en uso...</translation>
    </message>
    <message>
        <source>Le nom d&apos;utilisateur utilise un format invalide...</source>
        <translation>El nombre de usuario tiene un formato no válido...</translation>
    </message>
    <message>
        <source>Erreur inconnue...</source>
        <translation>Error desconocido...</translation>
    </message>
    <message>
        <source>Saisissez le code numérique généré par l&apos;Authenticator</source>
        <translation>Introduce el código numérico generado por el Authenticator</translation>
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
        <translation>Carpeta de instalación del juego</translation>
    </message>
    <message>
        <source>Ouvrir</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>Changer le dossier d&apos;installation</source>
        <translation>Cambiar la carpeta de instalación</translation>
    </message>
    <message>
        <source>Langue du jeu</source>
        <translation>Idioma del juego</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Abrir carpeta</translation>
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
        <translation>Idioma del launcher</translation>
    </message>
    <message>
        <source>Lancer le launcher Kestavorn au démarrage de votre ordinateur</source>
        <translation>Iniciar el launcher de Kestavorn al arrancar el ordenador</translation>
    </message>
    <message>
        <source>Lancer le launcher Kestavorn et le rèduire dans la barre d&apos;état système</source>
        <translation>Iniciar el launcher de Kestavorn minimizado en la bandeja del sistema</translation>
    </message>
    <message>
        <source>Autoriser plusieurs instances du launcher Kestavorn</source>
        <translation>Permitir varias instancias del launcher de Kestavorn</translation>
    </message>
    <message>
        <source>Quand je clique sur &quot;X&quot; en haut de la fenêtre</source>
        <translation>Cuando hago clic en &quot;X&quot; en la parte superior de la ventana</translation>
    </message>
    <message>
        <source>Quitter le launcher Kestavorn</source>
        <translation>Salir del launcher de Kestavorn</translation>
    </message>
    <message>
        <source>Réduire le launcher Kestavorn dans la barre d&apos;état système</source>
        <translation>Minimizar el launcher de Kestavorn en la bandeja del sistema</translation>
    </message>
    <message>
        <source>Quand je lance un jeu</source>
        <translation>Cuando inicio un juego</translation>
    </message>
    <message>
        <source>Réduire la fenêtre du launcher Kestavorn</source>
        <translation>Minimizar la ventana del launcher de Kestavorn</translation>
    </message>
    <message>
        <source>Réduire la fenêtre du launcher Kestavorn dans la barre d&apos;état système</source>
        <translation>Minimizar la ventana del launcher de Kestavorn en la bandeja del sistema</translation>
    </message>
    <message>
        <source>Laisser la fenêtre du launcher Kestavorn ouverte</source>
        <translation>Dejar abierta la ventana del launcher de Kestavorn</translation>
    </message>
    <message>
        <source>Quitter le launcher Kestavorn complètement</source>
        <translation>Salir completamente del launcher de Kestavorn</translation>
    </message>
    <message>
        <source>Paramètres de sécurité</source>
        <translation>Ajustes de seguridad</translation>
    </message>
    <message>
        <source>Mémoriser l&apos;adresse e-mail</source>
        <translation>Recordar la dirección de correo electrónico</translation>
    </message>
    <message>
        <source>Rester connecté</source>
        <translation>Mantener la sesión iniciada</translation>
    </message>
    <message>
        <source>Vous devez relancer le launcher pour que le changement de langue soit effectif.</source>
        <translation>Debe reiniciar el launcher para que el cambio de idioma surta efecto.</translation>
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
        <translation>(BETA) Permitir la descarga completa del cliente de Warlords of Draenor</translation>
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
        <translation>Seguimiento de errores</translation>
    </message>
    <message>
        <source>BOUTIQUE</source>
        <translation>TIENDA</translation>
    </message>
    <message>
        <source>Actualités</source>
        <translation>Noticias</translation>
    </message>
    <message>
        <source>JEUX</source>
        <translation>JUEGOS</translation>
    </message>
    <message>
        <source>VOTER</source>
        <translation>VOTAR</translation>
    </message>
    <message>
        <source>FORUM</source>
        <translation>FORO</translation>
    </message>
    <message>
        <source>DEV LAUNCHER</source>
        <translation>LAUNCHER DE DESARROLLO</translation>
    </message>
    <message>
        <source>Paramètres</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Déconnexion</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Afficher</source>
        <translation>Mostrar</translation>
    </message>
    <message>
        <source>Le launcher Kestavorn est toujours en cours d&apos;exécution</source>
        <translation>El launcher de Kestavorn sigue en ejecución</translation>
    </message>
    <message>
        <source>Une mise à jour est disponible pour le launcher !</source>
        <translation>¡Hay una actualización disponible para el launcher!</translation>
    </message>
    <message>
        <source>Une mise à jour est disponible voulez-vous l&apos;installer maintenant ?</source>
        <translation>Hay una actualización disponible. ¿Quieres instalarla ahora?</translation>
    </message>
    <message>
        <source>Le launcher n&apos;a pas pu redémarrer. Veuillez le relancer vous-même.</source>
        <translation>El launcher no ha podido reiniciarse. Vuelve a abrirlo tú mismo.</translation>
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
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Rétablir les paramètres pas defaut</source>
        <translation>Restablecer los ajustes por defecto</translation>
    </message>
    <message>
        <source>Terminé</source>
        <translation>Listo</translation>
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
        <source>Le fichier %1 n&apos;a pas pu être installé : %2.</source>
        <translation>No se ha podido instalar el archivo %1: %2.</translation>
    </message>
    <message>
        <source>%1 : le fichier %2 n&apos;a pas pu être installé : %3.</source>
        <translation>%1: no se ha podido instalar el archivo %2: %3.</translation>
    </message>
    <message>
        <source>le dossier du jeu n&apos;accepte aucune écriture</source>
        <translation>no se puede escribir en la carpeta del juego</translation>
    </message>
    <message>
        <source>le disque est plein</source>
        <translation>el disco está lleno</translation>
    </message>
    <message>
        <source>un dossier porte déjà son nom</source>
        <translation>una carpeta ya tiene su nombre</translation>
    </message>
    <message>
        <source>un dossier porte le nom de son fichier temporaire %1</source>
        <translation>una carpeta tiene el nombre de su archivo temporal %1</translation>
    </message>
    <message>
        <source>un dossier de son chemin est introuvable ou ne peut être créé</source>
        <translation>una carpeta de su ruta no se encuentra o no se puede crear</translation>
    </message>
    <message>
        <source>un fichier se trouve à la place d&apos;un dossier de son chemin</source>
        <translation>hay un archivo en lugar de una carpeta de su ruta</translation>
    </message>
    <message>
        <source>son chemin est refusé</source>
        <translation>su ruta no se admite</translation>
    </message>
    <message>
        <source>File %1 error : %2</source>
        <translation>Error del archivo %1: %2</translation>
    </message>
    <message>
        <source>Getting CDN configuration...</source>
        <translation>Obteniendo la configuración de la red de contenidos...</translation>
    </message>
    <message>
        <source>Verifying basic informations...</source>
        <translation>Verificando la información básica...</translation>
    </message>
    <message>
        <source>Load CASC Indexes...</source>
        <translation>Cargando los índices del almacenamiento...</translation>
    </message>
    <message>
        <source>Load local CASC IDX files...</source>
        <translation>Cargando los archivos de índice locales...</translation>
    </message>
    <message>
        <source>Load local CASC IDX files and scan current installation...</source>
        <translation>Cargando los archivos de índice locales y analizando la instalación...</translation>
    </message>
    <message>
        <source>Loading download file list...</source>
        <translation>Cargando la lista de archivos que descargar...</translation>
    </message>
    <message>
        <source>Le jeu %1 n&apos;a pas pu être lancé.</source>
        <translation>No se pudo iniciar el juego %1.</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Recherche d&apos;une mise à jour en cours...</source>
        <translation>Buscando una actualización...</translation>
    </message>
    <message>
        <source>Déjà la derniere version.</source>
        <translation>Ya es la última versión.</translation>
    </message>
    <message>
        <source>Preparation du téléchargement de la mise à jour.</source>
        <translation>Preparando la descarga de la actualización.</translation>
    </message>
    <message>
        <source>Téléchargement de la mise à jour.</source>
        <translation>Descargando la actualización.</translation>
    </message>
    <message>
        <source>Connexion en cours...</source>
        <translation>Conectando...</translation>
    </message>
</context>
<context>
    <name>UpdaterHandOver</name>
    <message>
        <source>La mise à jour du launcher n&apos;a pas pu être installée. Le launcher actuel va démarrer.</source>
        <translation>No se pudo instalar la actualización del launcher. Se iniciará el launcher actual.</translation>
    </message>
</context>
</TS>

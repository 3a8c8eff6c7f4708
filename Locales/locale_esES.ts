<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="fr_FR">
<context>
    <name>AppInstallOrLocateView</name>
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
    <message>
        <source>Le dossier sélectionné n&apos;est pas valide car il est déjà utilisé par une autre extension.
Merci d&apos;en choisir un autre.</source>
        <translation>La carpeta seleccionada no es válida porque ya la usa otra expansión.
Elige otra, por favor.</translation>
    </message>
    <message>
        <source>Le dossier sélectionné contient-t&apos;il un jeu complet ?</source>
        <translation>¿La carpeta seleccionada contiene un juego completo?</translation>
    </message>
    <message>
        <source>Voulez-vous télécharger complétement le jeu ?</source>
        <translation>¿Quieres descargar el juego completo?</translation>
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
        <source>File %1 error : %2</source>
        <translation>Error del archivo %1: %2</translation>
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

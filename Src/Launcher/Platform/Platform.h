#pragma once

#include <QString>

namespace Kestavorn::Platform
{
    /// Folder that holds the launcher program, "Apps/", "Locales/" and "Launcher.ini".
    /// KESTAVORN_HOME overrides it (tests, local runs); otherwise the program's own folder.
    QString WorkingFolder();

    /// The KESTAVORN_HOME value when it is set but names no existing folder; empty otherwise.
    /// Such a home is a mistake to report, never a folder to create.
    QString MissingHomeOverride();

    /// File of an edition plug-in in the platform's own form, relative to the working folder
    /// ("Apps/libPlay_WoD.so" for "Play_WoD").
    QString PluginFileName(QString const& p_BaseName);

    /// Key of the single-instance guard: one per user of the machine, a name followed by the
    /// user's id. KESTAVORN_INSTANCE_KEY overrides the name so that tests never collide with a
    /// launcher the player is running.
    QString InstanceKey();

    /// The service's hosts. Each is a full URL with its scheme; compile-time defaults,
    /// overridable from the environment so that tests and the local service use 127.0.0.1.
    QString ApiEndpoint();      ///< KESTAVORN_API_URL
    QString UpdateHostBase();   ///< KESTAVORN_UPDATE_URL; always ends with "/"
    QString WebSite();          ///< KESTAVORN_WEB_URL; no trailing "/"
    QString ForumsUrl();        ///< KESTAVORN_FORUMS_URL
    /// The web site's picture host (its "launcher." sub-domain); KESTAVORN_PICTURE_URL; no
    /// trailing "/".
    QString PictureHost();
    QString DownloadSite();     ///< KESTAVORN_DOWNLOAD_URL; no trailing "/"
    QString OrganisationDomain();
    /// Base URL of the content storage service's lists; KESTAVORN_CASC_URL; always ends with "/".
    QString CascContentHost();

    /// The module cache of the game maker's client, into which an edition installs the game's
    /// authentication modules; ends with "/". A folder among this user's own data, never one
    /// that other users of the machine may write to; KESTAVORN_MODULE_CACHE overrides it
    /// (tests, local runs). Empty when the system names no data folder for this user.
    QString ModuleCacheFolder();

    /// Whether a plain-HTTP URL may be used: only towards the loopback test service.
    /// Everything else must speak HTTPS so the account's credentials never travel in clear.
    bool IsAllowedServiceUrl(QString const& p_Url);

    /// The operating system's version check that picks the "base_mac_sierra" file list.
    /// This platform behaves as a current system.
    bool UsesSierraFileList();

    /// The main window's check of an operating system too old for the next
    /// launcher (the one-time notice "MacVersionAlert"). This platform never is.
    bool IsSystemTooOld();

    /// Size and free space, in bytes, of the file system that holds p_Path (free: what an
    /// unprivileged user may still write). False, both left unchanged, when p_Path or its file
    /// system cannot be queried.
    bool FileSystemSpace(QString const& p_Path, quint64& p_Total, quint64& p_Free);
}

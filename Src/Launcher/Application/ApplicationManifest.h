/*
 * Holds a parsed build manifest and builds it from a JSON body. ParseApplicationManifest reads the
 * build fields, then the locale table, then the base and streamed file lists. ReadFiles consults
 * the locale table that ReadLocales fills, so locales must be read first. Only the file entries
 * whose locale is empty or listed are kept.
 */
#pragma once

#include "JsonText.h"
#include "Platform.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace Kestavorn::Launcher
{
    struct ApplicationManifestLocale
    {
        QString tag;
        QString name;
    };

    namespace ManifestFlags
    {
        enum : quint32
        {
            ReadOnly       = 1,
            Executable     = 2,
            GameExecutable = 4,
            FullVerifyOnly = 32,
            FromUpdateHost = 64,
            ExistenceOnly  = 128
        };
    }

    struct ApplicationManifestFileEntry
    {
        quint32 flags = 0;
        QString location = QStringLiteral("");
        QString path = QStringLiteral("");
        QString md5 = QStringLiteral("");
        QString locale = QStringLiteral("");
    };

    struct ApplicationManifest
    {
        QString build_id;
        QString build_str;
        quint16 build_number = 0;
        // Keyed by tag. A repeated tag keeps the last entry read.
        std::map<QString, ApplicationManifestLocale> available_locales;
        std::vector<ApplicationManifestFileEntry> base_content;
        std::vector<ApplicationManifestFileEntry> streamed_content;
    };

    /// The largest build manifest an edition reads into memory: some 300,000 files at the
    /// usual 210 bytes or so a file. Any other body fetched whole keeps its own, smaller bound.
    constexpr qint64 MaxBuildManifestBytes = 64 * 1024 * 1024;

    namespace ManifestParsing
    {
        inline void ReadLocales(QJsonObject const& p_Root, ApplicationManifest& p_Manifest)
        {
            for (QJsonValue const& l_Value : p_Root.value(QStringLiteral("available_locales")).toArray())
            {
                QJsonObject l_Object = l_Value.toObject();
                ApplicationManifestLocale l_Locale{ l_Object.value(QStringLiteral("tag")).toString(),
                                                    l_Object.value(QStringLiteral("name")).toString() };
                // Assigning by key means that a later duplicate tag overwrites an earlier one
                // rather than adding a second entry.
                p_Manifest.available_locales[l_Locale.tag] = l_Locale;
            }
        }

        inline void ReadFiles(QJsonArray const& p_List, ApplicationManifest const& p_Manifest,
                              std::vector<ApplicationManifestFileEntry>& p_Entries)
        {
            for (QJsonValue const& l_Value : p_List)
            {
                QJsonObject l_Object = l_Value.toObject();
                ApplicationManifestFileEntry l_Entry;
                l_Entry.location = l_Object.value(QStringLiteral("location")).toString();
                l_Entry.path = l_Object.value(QStringLiteral("path")).toString();
                l_Entry.md5 = l_Object.value(QStringLiteral("md5")).toString();
                // Without the key, flags stay 0. A value that is not a number also reads as 0
                // through toInt.
                if (l_Object.contains(QStringLiteral("flags")))
                    l_Entry.flags = static_cast<quint32>(l_Object.value(QStringLiteral("flags")).toInt());

                QString l_Locale = l_Object.value(QStringLiteral("locale")).toString();
                // An entry tagged with a locale that the manifest does not list is dropped. This
                // check depends on ReadLocales having run first. An untagged entry is always kept.
                if (!l_Locale.isEmpty() && p_Manifest.available_locales.count(l_Locale) == 0)
                    continue;
                l_Entry.locale = l_Locale.isEmpty() ? QStringLiteral("") : l_Locale;
                p_Entries.push_back(l_Entry);
            }
        }
    }

    /// Reads a build manifest. `p_Ok` tells whether the body was a JSON object; missing or
    /// mistyped keys never fail the parse, they read as empty values.
    inline ApplicationManifest ParseApplicationManifest(QByteArray& p_Json, bool& p_Ok, bool p_UseSierraList)
    {
        // When the body is not an object, the caller gets a default manifest with p_Ok false, and
        // the other fields are never read.
        std::optional<QJsonObject> const l_Parsed = JsonText::ObjectOf(p_Json);
        if (!l_Parsed)
        {
            p_Ok = false;
            return ApplicationManifest();
        }

        QJsonObject const& l_Root = *l_Parsed;
        ApplicationManifest l_Manifest;
        l_Manifest.build_id = l_Root.value(QStringLiteral("build_id")).toString();
        l_Manifest.build_str = l_Root.value(QStringLiteral("build_str")).toString();
        // The cast keeps only the low 16 bits. For example, 70000 becomes 4464.
        l_Manifest.build_number = static_cast<quint16>(l_Root.value(QStringLiteral("build_number")).toInt());
        ManifestParsing::ReadLocales(l_Root, l_Manifest);

#ifdef KESTAVORN_EARLIER_FRAMEWORK
        // The earlier framework revision, built into the Burning Crusade plug-in, knows only
        // the one list.
        Q_UNUSED(p_UseSierraList);
        QString l_BaseKey = QStringLiteral("base_mac");
#else
        // The sierra list is read only when the caller asks for it and the platform also reports
        // it. Otherwise "base_mac" is read.
        QString l_BaseKey = p_UseSierraList && Platform::UsesSierraFileList() ? QStringLiteral("base_mac_sierra")
                                                                              : QStringLiteral("base_mac");
#endif
        // A missing "content" object or key yields an empty array, so base_content stays empty
        // without failing the parse.
        QJsonArray l_Base = l_Root.value(QStringLiteral("content")).toObject().value(l_BaseKey).toArray();
        ManifestParsing::ReadFiles(l_Base, l_Manifest, l_Manifest.base_content);
        // Unlike the base list, the streamed list sits at the top level rather than under
        // "content".
        ManifestParsing::ReadFiles(l_Root.value(QStringLiteral("streamed_content")).toArray(), l_Manifest,
                                   l_Manifest.streamed_content);

        p_Ok = true;
        return l_Manifest;
    }
}

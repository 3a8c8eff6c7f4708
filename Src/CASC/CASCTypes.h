#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

// What every class of the content storage engine shares: the enumerations, the two key types,
// the records of the lists, configurations and indices, the download record and the callback
// forms.
namespace Kestavorn::CASC
{
    namespace Region
    {
        enum Type : int
        {
            US = 0,
            XX = 1,
            EU = 2,
            KR = 3,
            CN = 5
        };

        /// The region of a list's code, compared lower-cased; none for an unknown code.
        std::optional<Type> FromCode(QString const& p_Code);
    }

    namespace Errors
    {
        enum Type : int
        {
            NoCDN = 0,
            FileSystem = 1,
            Network = 2,
            CorruptedData = 3
        };
    }

    namespace Application
    {
        enum Type : int
        {
            WoW = 0
        };
    }

#pragma pack(push, 1)
    /// The first nine bytes of a 16-byte key.
    struct CASCFast72Key
    {
        quint8 Bytes[9] = {};

        CASCFast72Key() = default;
        explicit CASCFast72Key(quint8 const* p_Bytes) { std::memcpy(Bytes, p_Bytes, sizeof(Bytes)); }

        bool operator==(CASCFast72Key const& p_Other) const { return std::memcmp(Bytes, p_Other.Bytes, sizeof(Bytes)) == 0; }
        bool operator!=(CASCFast72Key const& p_Other) const { return !(*this == p_Other); }
        /// Bytes 0 to 7 as one little-endian 64-bit number, then byte 8: not the text order.
        bool operator<(CASCFast72Key const& p_Other) const;

        /// 18 lower-case hexadecimal digits.
        QString ToHexStr() const;
    };

    /// A whole 16-byte key.
    struct CASCFast128Key
    {
        quint8 Bytes[16] = {};

        CASCFast128Key() = default;
        explicit CASCFast128Key(quint8 const* p_Bytes) { std::memcpy(Bytes, p_Bytes, sizeof(Bytes)); }

        bool operator==(CASCFast128Key const& p_Other) const { return std::memcmp(Bytes, p_Other.Bytes, sizeof(Bytes)) == 0; }
        bool operator!=(CASCFast128Key const& p_Other) const { return !(*this == p_Other); }
    };

    /// Where one storage key lies in the CDN archives. The archive number is 16 bits wide so
    /// that a configuration with more than 256 archives still addresses the right one.
    struct CASCIndexEntry
    {
        CASCFast72Key Key;
        quint16 Archive;
        quint32 Offset;
        quint32 Size : 31;
        quint32 IsPatch : 1;
    };

    /// One entry of the game's local indices. The archive number takes the full 10 bits of the
    /// index's location field (0 to 1023): archives above 255 keep their own number.
    struct CASCArchiveFileEntry
    {
        CASCIndexEntry const* CDNEntry;
        quint16 Archive;
        quint32 Offset;
        quint32 Size;
    };

    /// Value of the encoding map.
    struct CASCEncodingEntry
    {
        quint32 Size;
        CASCFast128Key ContentKey;
    };
#pragma pack(pop)

    struct CDNsEntry
    {
        Region::Type Region;
        QString Path;
        QString Host;
    };

    struct VersionsEntry
    {
        Region::Type Region;
        QString BuildConfig;
        QString CDNConfig;
        quint32 BuildId;
        QString VersionsName;
    };

    struct CDNConfiguration
    {
        std::vector<QString> Archives;
        QString ArchiveGroup;
        std::vector<QString> PatchArchives;
        QString PatchArchiveGroup;
        std::vector<QString> Builds;
    };

    struct BuildConfiguration
    {
        QString Root;
        QString Download;
        QString Install;
        std::vector<QString> Encoding;
        std::vector<quint64> EncodingSize;
        QString BuildName;
        QString BuildPlaybuildInstaller;
        QString BuildProduct;
        QString BuildUid;
        QString Patch;
        qint64 PatchSize = 0;
        QString PatchConfig;
    };

    struct CASCIndexArchive
    {
        QString Hash;
    };

    struct CASCBaseVerifierMissingFile
    {
        QString LocalPath;
        QString Url;
    };

    /// The one download that a verifier or an archives manager runs at a time.
    struct HTTP_DownloadFileRequest
    {
        QString Url;
        QString LocalPath;
        QNetworkReply* Reply = nullptr;
        quint64 ReceivedBytes = 0;
        bool Aborted = false;
        quint64 RangeStart = 0;
        qint64 RangeEnd = -1;
        std::function<void()> OnDone;

        /// Aborts the reply once; the caller makes sure that Reply is set.
        void Abort();
    };

    using CompletionCallback = std::function<void()>;
    using ProgressCallback = std::function<void(int p_Index, int p_Count, int p_Percent, quint64 p_Done,
                                                quint64 p_Total, quint64 p_BytesPerSecond)>;
    using ScanProgressCallback = std::function<void(unsigned p_Done, unsigned p_Total)>;

    /// Names that the content servers give (configurations, archives, the encoding key) turn
    /// into local paths and URLs: only exactly 32 hexadecimal digits are taken.
    bool IsHashName(QString const& p_Name);

    /// "ab/cd/abcd..." of a hash name.
    QString HashFolderForm(QString const& p_Name);
}

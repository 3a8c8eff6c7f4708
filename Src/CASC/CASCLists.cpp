/*
 * Turns the content service's text files into the engine's records. The two lists are
 * pipe-separated tables with a header line. RowsOf cuts them into rows of a fixed column count,
 * and the list readers map each row's region code, dropping unknown ones. The two configurations
 * are "key = value" lines: ReadKeys hands each recognised line's value to a per-key setter lambda
 * that writes into the caller's record, so a key that is absent leaves its field as it was.
 */
#include "CASCLists.h"

#include <QStringList>

#include <functional>
#include <utility>

namespace Kestavorn::CASC::CASCLists
{
    namespace
    {
        /// The rows of a list: lines after the header, split at "|", with exactly p_Columns
        /// non-empty columns.
        std::vector<QStringList> RowsOf(QString const& p_Text, int p_Columns)
        {
            // Empty lines are dropped before indexing, so the header is the first non-empty line,
            // which the loop skips by starting at 1.
            QStringList const l_Lines = p_Text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            std::vector<QStringList> l_Rows;
            for (int l_Index = 1; l_Index < l_Lines.size(); ++l_Index)
            {
                // Empty columns are dropped too, so a row with an empty field has too few columns
                // and is left out. For example, "eu||h1" gives 2 columns and fails a 3-column
                // read.
                QStringList l_Columns = l_Lines.at(l_Index).split(QLatin1Char('|'), Qt::SkipEmptyParts);
                if (l_Columns.size() == p_Columns)
                    l_Rows.push_back(std::move(l_Columns));
            }
            return l_Rows;
        }

        std::vector<QString> ListOf(QString const& p_Value)
        {
            // A run of spaces counts as one separator, so "a  b" gives two items.
            QStringList const l_Items = p_Value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            return std::vector<QString>(l_Items.begin(), l_Items.end());
        }

        using Setter = std::function<void(QString const&)>;

        /// Hands each used line's value to the setter of its key.
        void ReadKeys(QString const& p_Text, std::vector<std::pair<QString, Setter>> const& p_Keys)
        {
            QString const l_Separator = QStringLiteral(" = ");
            for (QString const& l_Line : p_Text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                for (auto const& [l_Key, l_Set] : p_Keys)
                    if (l_Line.startsWith(l_Key + l_Separator))
                    {
                        // When nothing follows " = ", the split yields the key alone and value(1)
                        // gives an empty string. A later line with the same key overwrites the
                        // earlier value.
                        l_Set(l_Line.split(l_Separator, Qt::SkipEmptyParts).value(1));
                        break;
                    }
        }
    }

    QString TextOf(QByteArray const& p_Body)
    {
        // Bytes from the first zero onward are ignored, so a body padded with zeros decodes to its
        // text alone.
        int const l_Zero = p_Body.indexOf('\0');
        return QString::fromUtf8(l_Zero < 0 ? p_Body : p_Body.left(l_Zero));
    }

    void ReadCDNsList(QString const& p_Text, std::map<Region::Type, std::vector<CDNsEntry>>& p_CDNs)
    {
        for (QStringList const& l_Row : RowsOf(p_Text, 3))
        {
            // Region::FromCode lower-cases the code, so "EU" and "eu" both map to EU.
            std::optional<Region::Type> const l_Region = Region::FromCode(l_Row.at(0));
            if (!l_Region)
                continue;
            QString l_Hosts = l_Row.at(2);
            // The hosts are the last column, so a line ending in "\r\n" leaves a '\r' on them; it
            // is removed before splitting.
            l_Hosts.remove(QLatin1Char('\r'));
            // Each host becomes its own entry sharing the row's region and path. For example,
            // "eu|p|h1 h2" appends two EU entries with path "p".
            for (QString const& l_Host : l_Hosts.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                p_CDNs[*l_Region].push_back({ *l_Region, l_Row.at(1), l_Host });
        }
    }

    void ReadVersionsList(QString const& p_Text, std::map<Region::Type, VersionsEntry>& p_Versions)
    {
        for (QStringList const& l_Row : RowsOf(p_Text, 5))
        {
            std::optional<Region::Type> const l_Region = Region::FromCode(l_Row.at(0));
            if (l_Region)
                p_Versions[*l_Region] = { *l_Region, l_Row.at(1), l_Row.at(2), l_Row.at(3).toUInt(), l_Row.at(4) };
        }
    }

    void ReadCDNConfiguration(QString const& p_Text, CDNConfiguration& p_Configuration)
    {
        CDNConfiguration& c = p_Configuration;
        ReadKeys(p_Text, { { QStringLiteral("archives"), [&c](QString const& v) { c.Archives = ListOf(v); } },
                           { QStringLiteral("archive-group"), [&c](QString const& v) { c.ArchiveGroup = v; } },
                           { QStringLiteral("patch-archives"), [&c](QString const& v) { c.PatchArchives = ListOf(v); } },
                           { QStringLiteral("patch-archive-group"), [&c](QString const& v) { c.PatchArchiveGroup = v; } },
                           { QStringLiteral("builds"), [&c](QString const& v) { c.Builds = ListOf(v); } } });
    }

    void ReadBuildConfiguration(QString const& p_Text, BuildConfiguration& p_Configuration)
    {
        BuildConfiguration& c = p_Configuration;
        // The list is cleared first so that a repeated encoding-size line replaces the earlier
        // sizes rather than adding to them. Items that are not numbers become 0.
        auto const l_Sizes = [&c](QString const& v) {
            c.EncodingSize.clear();
            for (QString const& l_Item : ListOf(v))
                c.EncodingSize.push_back(l_Item.toULongLong());
        };
        ReadKeys(p_Text, { { QStringLiteral("root"), [&c](QString const& v) { c.Root = v; } },
                           { QStringLiteral("download"), [&c](QString const& v) { c.Download = v; } },
                           { QStringLiteral("install"), [&c](QString const& v) { c.Install = v; } },
                           { QStringLiteral("encoding"), [&c](QString const& v) { c.Encoding = ListOf(v); } },
                           { QStringLiteral("encoding-size"), l_Sizes },
                           { QStringLiteral("build-name"), [&c](QString const& v) { c.BuildName = v; } },
                           { QStringLiteral("build-playbuild-installer"), [&c](QString const& v) { c.BuildPlaybuildInstaller = v; } },
                           { QStringLiteral("build-product"), [&c](QString const& v) { c.BuildProduct = v; } },
                           { QStringLiteral("build-uid"), [&c](QString const& v) { c.BuildUid = v; } },
                           { QStringLiteral("patch"), [&c](QString const& v) { c.Patch = v; } },
                           { QStringLiteral("patch-size"), [&c](QString const& v) { c.PatchSize = v.toLongLong(); } },
                           { QStringLiteral("patch-config"), [&c](QString const& v) { c.PatchConfig = v; } } });
    }
}

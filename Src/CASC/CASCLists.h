#pragma once

#include "CASCTypes.h"

#include <QByteArray>

#include <map>
#include <vector>

// Readers of the content service's text files: the "cdns" and "versions" lists and the two
// configurations. Rows of an unknown region are dropped.
namespace Kestavorn::CASC::CASCLists
{
    /// The body as UTF-8 text up to its first zero byte.
    QString TextOf(QByteArray const& p_Body);

    /// Appends every host of every row to its region's list.
    void ReadCDNsList(QString const& p_Text, std::map<Region::Type, std::vector<CDNsEntry>>& p_CDNs);
    /// A later row of a region replaces an earlier one.
    void ReadVersionsList(QString const& p_Text, std::map<Region::Type, VersionsEntry>& p_Versions);

    /// A key followed by " = " and nothing else sets an empty text or an empty list.
    void ReadCDNConfiguration(QString const& p_Text, CDNConfiguration& p_Configuration);
    void ReadBuildConfiguration(QString const& p_Text, BuildConfiguration& p_Configuration);
}

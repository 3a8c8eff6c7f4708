#pragma once

#include "CASCTypes.h"

#include <QObject>

#include <map>
#include <vector>

namespace Kestavorn::CASC
{
    class CASCApplication;

    /// The CDN archive indices of the build: where every storage key lies in the archives.
    /// `Load` runs once, on one thread, while nothing else uses the manager; afterwards the
    /// map is read-only and its entries' addresses stay valid for the manager's life.
    class CASCIndexManager : public QObject
    {
        Q_OBJECT

    public:
        explicit CASCIndexManager(CASCApplication* p_Application);
        ~CASCIndexManager() override;

        /// Loads the index of every archive and patch archive of the CDN configuration. False
        /// at the first failure, which has been reported through the application: the caller
        /// stops. An index file found damaged is deleted, so that the next check fetches it.
        bool Load();

        CASCIndexArchive const* GetIndex(quint16 number) const;
        CASCIndexEntry const* GetEntry(CASCFast72Key key) const;
        /// The key as hexadecimal text, at least 18 digits (only the first 18 count); null
        /// for shorter or non-hexadecimal text.
        CASCIndexEntry const* GetEntryByStrHash(QString hex) const;

    private:
        bool LoadIndexFile(QString name, bool isPatch);
        bool RefuseDamaged(QString const& p_Name, QString const& p_Path, QString const& p_Message);

        CASCApplication* m_Application;
        std::vector<CASCIndexArchive> m_Archives;
        std::map<CASCFast72Key, CASCIndexEntry> m_Entries;
    };
}

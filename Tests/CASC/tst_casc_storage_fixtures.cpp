// The kit's encoding file and local storage, read back with small readers of their layouts, and
// the damage done to them.
#include "BLTEHandler.h"
#include "CascFixtures.h"

#include <QBuffer>
#include <QtEndian>
#include <QtTest>

#include <tuple>

using namespace Kestavorn::CASC;
using namespace Kestavorn::CascKit;

// Lets std::vector<int> be a column type, so each LocalStorageLayout_data row can carry one
// archive number per entry and QFETCH can read it back.
Q_DECLARE_METATYPE(std::vector<int>)

namespace
{
    // Reads four bytes at p_Offset as an unsigned big-endian number, so p_Offset + 4 must not pass
    // the end of p_Bytes.
    quint32 BigEndian32At(QByteArray const& p_Bytes, int p_Offset)
    {
        return qFromBigEndian<quint32>(p_Bytes.constData() + p_Offset);
    }

    // Same as BigEndian32At but little-endian, the order used here for every size read from idx
    // files and archive headers.
    quint32 LittleEndian32At(QByteArray const& p_Bytes, int p_Offset)
    {
        return qFromLittleEndian<quint32>(p_Bytes.constData() + p_Offset);
    }

    // Result stays -1 unless ExtractData runs; the tests take 0 as success. HeaderSize is the
    // count of leading blob bytes that ExtractData reports through its out-pointer, and
    // EncodingFileLayout hashes exactly that many bytes to get the file's key.
    struct Decoded
    {
        int Result = -1;
        QByteArray Output;
        quint32 HeaderSize = 0;
    };

    /// Decodes the blob of p_Size bytes at p_Offset of p_Bytes, as a reader of an archive does.
    Decoded DecodeAt(QByteArray const& p_Bytes, int p_Offset, quint64 p_Size, QByteArray const& p_Key)
    {
        // The buffer works on p_Bytes, and seeking to p_Offset makes the stream start at the blob,
        // so ExtractData reads the p_Size bytes from there.
        QBuffer l_Buffer;
        l_Buffer.setData(p_Bytes);
        l_Buffer.open(QIODevice::ReadOnly);
        l_Buffer.seek(p_Offset);
        QDataStream l_Stream(&l_Buffer);
        Decoded l_Decoded;
        // The key goes in as a raw byte pointer into p_Key, which stays alive for the whole call.
        l_Decoded.Result = BLTEHandler::ExtractData(l_Stream, p_Size, reinterpret_cast<quint8 const*>(p_Key.constData()),
                                                    l_Decoded.Output, &l_Decoded.HeaderSize);
        return l_Decoded;
    }

    Decoded Decode(BlteBlob const& p_Blob)
    {
        // The whole blob, from its first byte to its last.
        return DecodeAt(p_Blob.Bytes, 0, static_cast<quint64>(p_Blob.Bytes.size()), p_Blob.Key);
    }

    using Triple = std::tuple<QByteArray, QByteArray, quint32>;

    // Keeps only the content key, encoding key and size of each spec, in order, so two lists
    // compare with == field by field and a reordered or missing record fails.
    std::vector<Triple> Triples(std::vector<EncodingEntrySpec> const& p_Specs)
    {
        std::vector<Triple> l_Triples;
        for (EncodingEntrySpec const& l_Spec : p_Specs)
            l_Triples.emplace_back(l_Spec.ContentKey, l_Spec.EncodingKey, l_Spec.Size);
        return l_Triples;
    }

    /// Offsets where two byte arrays of one size differ.
    std::vector<int> Differences(QByteArray const& p_Left, QByteArray const& p_Right)
    {
        // Walks p_Left's length, so p_Right must be at least that long; offsets come out
        // ascending, and the list is empty when the arrays match.
        std::vector<int> l_Offsets;
        for (int l_Offset = 0; l_Offset < p_Left.size(); ++l_Offset)
            if (p_Left.at(l_Offset) != p_Right.at(l_Offset))
                l_Offsets.push_back(l_Offset);
        return l_Offsets;
    }
}

class TestCascStorageFixtures : public QObject
{
    Q_OBJECT

private slots:
    // Each record takes 22 bytes plus 16 per encoding key: 54 bytes with two keys, 38 with one.
    // Five records, two of them with two keys, fill 2*54 + 3*38 = 222 bytes. 4096 is reached
    // exactly by, for instance, 9*54 + 95*38, and 4094 by 16*54 + 85*38, which leaves just the two
    // bytes of a zero key count. 108 one-key records would need 4104, so a page holds 107.
    void EncodingFileLayout_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("twoKeyRecords");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("firstPageUsed");
        QTest::newRow("one partial page") << 5 << 2 << 1 << 2 * 54 + 3 * 38;
        QTest::newRow("page filled to its very end") << 110 << 9 << 2 << 4096;
        QTest::newRow("records end 2 bytes before the boundary") << 110 << 16 << 2 << 4094;
        QTest::newRow("three pages") << 300 << 0 << 3 << 107 * 38;
    }

    void EncodingFileLayout()
    {
        QFETCH(int, records);
        QFETCH(int, twoKeyRecords);
        QFETCH(int, pages);
        QFETCH(int, firstPageUsed);
        // l_Entries is the list the page reader below must reproduce, record for record and in
        // order.
        std::vector<EncodingEntrySpec> const l_Entries = EncodingEntries(7, records, twoKeyRecords);
        EncodingFile const l_File = BuildEncodingFile(7, l_Entries);

        // The file comes as a BLTE blob. It must decode without error to the kit's plain bytes,
        // and its key is the hex MD5 of the blob's leading HeaderSize bytes, not of the whole
        // blob.
        Decoded const l_Unwrapped = Decode(l_File.Blob);
        QCOMPARE(l_Unwrapped.Result, 0);
        QVERIFY(l_Unwrapped.HeaderSize > 0);
        QCOMPARE(l_Unwrapped.Output, l_File.Decoded);
        QCOMPARE(l_File.Key, QString::fromLatin1(Md5(l_File.Blob.Bytes.left(static_cast<int>(l_Unwrapped.HeaderSize))).toHex()));

        QByteArray const& l_Bytes = l_File.Decoded;
        // Header: "EN" at the start, bytes 3 and 4 both 16, the first table's page count
        // big-endian at 9, a second page count at 13, and at 18 the length of a block that begins
        // at 22 and is followed by 32 index bytes per page.
        QCOMPARE(l_Bytes.left(2), QByteArray("EN"));
        QCOMPARE(int(l_Bytes.at(3)), 16);
        QCOMPARE(int(l_Bytes.at(4)), 16);
        QCOMPARE(int(BigEndian32At(l_Bytes, 9)), pages);
        int const l_SecondPages = static_cast<int>(BigEndian32At(l_Bytes, 13));
        int const l_IndexStart = 22 + static_cast<int>(BigEndian32At(l_Bytes, 18));
        QCOMPARE(l_File.PagesStart, l_IndexStart + pages * 32);
        // Second-table pages are not read here; they only count toward the size, at 32 index bytes
        // plus 4096 page bytes each. With two first-table pages and a second count of 0, the file
        // ends at PagesStart + 8192.
        QCOMPARE(l_Bytes.size(), l_File.PagesStart + pages * 4096 + l_SecondPages * (32 + 4096));

        std::vector<EncodingEntrySpec> l_Read;
        std::vector<int> l_Used;
        for (int l_Page = 0; l_Page < pages; ++l_Page)
        {
            QByteArray const l_PageBytes = l_Bytes.mid(l_File.PagesStart + l_Page * 4096, 4096);
            // Each index slot holds the page's first content key, found 6 bytes into the page,
            // followed by the MD5 of all 4096 page bytes.
            QCOMPARE(l_Bytes.mid(l_IndexStart + l_Page * 32, 16), l_PageBytes.mid(6, 16));
            QCOMPARE(l_Bytes.mid(l_IndexStart + l_Page * 32 + 16, 16), Md5(l_PageBytes));
            // Record layout: key count as 16-bit little-endian, size as 32-bit big-endian at +2,
            // content key at +6, then one 16-byte encoding key per count from +22.
            int l_Position = 0;
            // A zero key count ends the page, and so does having fewer than two bytes left. On a
            // completely full page l_Position reaches 4096, and the loop stops without reading
            // past it.
            while (l_Position + 2 <= 4096 && qFromLittleEndian<quint16>(l_PageBytes.constData() + l_Position) != 0)
            {
                int const l_Keys = qFromLittleEndian<quint16>(l_PageBytes.constData() + l_Position);
                for (int l_Key = 0; l_Key < l_Keys; ++l_Key)
                    l_Read.push_back({ l_PageBytes.mid(l_Position + 6, 16), l_PageBytes.mid(l_Position + 22 + 16 * l_Key, 16),
                                       BigEndian32At(l_PageBytes, l_Position + 2) });
                l_Position += 22 + 16 * l_Keys;
            }
            // Everything after the last record must be zero. l_Position is the page's used byte
            // count, checked against the row for the first page and against the kit's Used list
            // for every page.
            QCOMPARE(l_PageBytes.mid(l_Position), QByteArray(4096 - l_Position, '\0'));
            l_Used.push_back(l_Position);
        }
        QCOMPARE(l_Used.front(), firstPageUsed);
        QVERIFY(l_Used == l_File.Used);
        QVERIFY(Triples(l_Read) == Triples(l_Entries));
    }

    // archiveOf gives the archive number of each entry in order; archiveNames lists each distinct
    // archive once, ascending by number. The last row needs more than eight bits: 1023 is the
    // largest number an idx record can carry, as 255 * 4 + 3.
    void LocalStorageLayout_data()
    {
        QTest::addColumn<std::vector<int>>("archiveOf");
        QTest::addColumn<QStringList>("archiveNames");
        QTest::newRow("one archive") << std::vector<int>{ 0, 0, 0 } << QStringList{ "data.000" };
        QTest::newRow("two archives, interleaved") << std::vector<int>{ 0, 1, 0, 1 } << QStringList{ "data.000", "data.001" };
        QTest::newRow("archives above 255") << std::vector<int>{ 3, 300, 1023, 300 }
                                            << QStringList{ "data.003", "data.300", "data.1023" };
    }

    void LocalStorageLayout()
    {
        QFETCH(std::vector<int>, archiveOf);
        QFETCH(QStringList, archiveNames);
        LocalStorage const l_Storage = BuildLocalStorage(3, archiveOf);
        QStringList l_Names;
        // Archives is iterated by number, so the names come out ascending and each archive appears
        // once, however many entries share it.
        for (auto const& l_Archive : l_Storage.Archives)
            l_Names << LocalStorage::ArchiveName(l_Archive.first);
        QCOMPARE(l_Names, archiveNames);
        QCOMPARE(l_Storage.Entries.size(), archiveOf.size());

        int l_Records = 0;
        for (auto const& [l_Name, l_Idx] : l_Storage.IdxFiles)
        {
            // One idx file per bucket: a 0, one hex digit naming the bucket, then 00000001.idx.
            // The bucket is the low nibble of the key's first byte, which is checked per entry
            // below.
            QVERIFY(QRegularExpression("^0[0-9a-f]00000001\\.idx$").match(l_Name).hasMatch());
            int const l_HeaderSize = static_cast<int>(LittleEndian32At(l_Idx, 0));
            // Rounds HeaderSize + 8 up to a multiple of 16. Any header size from 9 to 24 gives 32;
            // for example, 16 + 23 = 39, masked to 32.
            int const l_EntryBlock = (l_HeaderSize + 23) & ~15;
            QCOMPARE(l_EntryBlock, 32);
            // The block opens with the byte length of its records as 32-bit little-endian; the
            // 18-byte records begin 8 bytes further on and run to the end of the file.
            int const l_EntriesSize = static_cast<int>(LittleEndian32At(l_Idx, l_EntryBlock));
            QCOMPARE(l_EntriesSize % 18, 0);
            QCOMPARE(l_Idx.size(), l_EntryBlock + 8 + l_EntriesSize);
            // The 9-byte key prefixes must rise strictly in byte-wise order, so no two records in
            // one file share a prefix.
            for (int l_Record = 1; l_Record < l_EntriesSize / 18; ++l_Record)
                QVERIFY(l_Idx.mid(l_EntryBlock + 8 + (l_Record - 1) * 18, 9) < l_Idx.mid(l_EntryBlock + 8 + l_Record * 18, 9));
            l_Records += l_EntriesSize / 18;
        }
        // Summed over all files, there is exactly one record per entry.
        QCOMPARE(l_Records, int(archiveOf.size()));

        std::map<int, int> l_ArchiveBytes;
        for (std::size_t l_Index = 0; l_Index < archiveOf.size(); ++l_Index)
        {
            LocalEntry const& l_Entry = l_Storage.Entries[l_Index];
            QByteArray const l_Key = l_Entry.Blob.Key;
            // Each entry takes a 30-byte header plus its blob in its archive. The per-archive sums
            // must equal the archive sizes after the loop, so archives hold nothing else.
            quint32 const l_Size = 30 + static_cast<quint32>(l_Entry.Blob.Bytes.size());
            l_ArchiveBytes[archiveOf[l_Index]] += static_cast<int>(l_Size);

            QByteArray const& l_Idx = l_Storage.IdxFiles.at(l_Entry.IdxName);
            QCOMPARE(l_Entry.IdxName.left(2).toInt(nullptr, 16), static_cast<quint8>(l_Key.at(0)) & 0x0F);
            int const l_Record = l_Entry.IdxRecord;
            // Records start at 32 + 8 = 40, so every record offset is 40 plus a multiple of 18.
            QCOMPARE((l_Record - 40) % 18, 0);
            QCOMPARE(l_Idx.mid(l_Record, 9), l_Key.left(9));
            // Byte 9 and the top two bits of the big-endian word at +10 hold the archive number,
            // and the low 30 bits hold the offset. For example, 300 is 75 * 4 + 0 and 1023 is 255
            // * 4 + 3.
            quint32 const l_Low = BigEndian32At(l_Idx, l_Record + 10);
            QCOMPARE(int(static_cast<quint8>(l_Idx.at(l_Record + 9))) * 4 + int(l_Low >> 30), archiveOf[l_Index]);
            quint32 const l_Offset = l_Low & 0x3FFFFFFF;
            QCOMPARE(l_Offset, l_Entry.Offset);
            // The size at +14 is little-endian and includes the 30-byte header.
            QCOMPARE(LittleEndian32At(l_Idx, l_Record + 14), l_Size);

            QByteArray const& l_Archive = l_Storage.Archives.at(archiveOf[l_Index]);
            int const l_At = static_cast<int>(l_Offset);
            // The archive header stores the 16-byte key reversed, then the same size little-endian
            // at +16, then ten zero bytes up to +30, where the blob begins.
            QByteArray l_HeaderKey = l_Archive.mid(l_At, 16);
            std::reverse(l_HeaderKey.begin(), l_HeaderKey.end());
            QCOMPARE(l_HeaderKey, l_Key);
            QCOMPARE(LittleEndian32At(l_Archive, l_At + 16), l_Size);
            QCOMPARE(l_Archive.mid(l_At + 20, 10), QByteArray(10, '\0'));
            // The blob is decoded in place inside the archive, bounded by the size minus its
            // header.
            Decoded const l_Decoded = DecodeAt(l_Archive, l_At + 30, l_Size - 30, l_Key);
            QCOMPARE(l_Decoded.Result, 0);
            QVERIFY(l_Decoded.HeaderSize > 0);
            QCOMPARE(l_Decoded.Output, l_Entry.Blob.Decoded);
        }
        // Archives carry no gaps or padding: each one is exactly its entries' bytes.
        for (auto const& [l_Number, l_Archive] : l_Storage.Archives)
            QCOMPARE(l_Archive.size(), l_ArchiveBytes[l_Number]);
        // Encoding() follows the order of Entries: the i-th content key is the MD5 of the i-th
        // entry's decoded content.
        std::vector<EncodingEntrySpec> const l_Encoding = l_Storage.Encoding();
        for (std::size_t l_Index = 0; l_Index < l_Encoding.size(); ++l_Index)
            QCOMPARE(l_Encoding[l_Index].ContentKey, Md5(l_Storage.Entries[l_Index].Blob.Decoded));
    }

    // target is an entry index, or an encoding page for page rows. value is a byte offset from the
    // entry's start for flip and truncate, the new size for idx size, and the number of page bytes
    // kept for page. Offsets 3 and 12 fall inside the 30-byte archive header; 70 and 100 fall past
    // it, in the blob.
    void Damage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("target"); ///< entry, or page of the encoding file
        QTest::addColumn<int>("value");
        QTest::newRow("byte flipped in a header") << "flip" << 1 << 3;
        QTest::newRow("byte flipped in a blob") << "flip" << 2 << 70;
        QTest::newRow("entry truncated in its blob") << "truncate" << 2 << 100;
        QTest::newRow("entry truncated in its header") << "truncate" << 1 << 12;
        QTest::newRow("wrong size in an index record") << "idx size" << 0 << 12345;
        QTest::newRow("first page cut short") << "page" << 0 << 4000;
        QTest::newRow("last page cut inside its records") << "page" << 1 << 50;
    }

    void Damage()
    {
        QFETCH(QString, kind);
        QFETCH(int, target);
        QFETCH(int, value);
        if (kind == QLatin1String("page"))
        {
            EncodingFile const l_File = BuildEncodingFile(9, EncodingEntries(9, 110, 9));
            // A cut keeps the first value bytes of the target page and drops the rest of its 4096,
            // so the pages after it move up. The result is still a blob that decodes, and its key
            // is the hex of its blob key.
            EncodingFile const l_Cut = WithPageCut(l_File, target, value);
            int const l_PageStart = l_File.PagesStart + target * 4096;
            QCOMPARE(l_Cut.Decoded, l_File.Decoded.left(l_PageStart + value) + l_File.Decoded.mid(l_PageStart + 4096));
            Decoded const l_Unwrapped = Decode(l_Cut.Blob);
            QCOMPARE(l_Unwrapped.Result, 0);
            QCOMPARE(l_Unwrapped.Output, l_Cut.Decoded);
            QCOMPARE(l_Cut.Key, QString::fromLatin1(l_Cut.Blob.Key.toHex()));
            return;
        }
        // Entry 0 sits alone in archive 0, while entries 1 and 2 share archive 1, so a cut there
        // also drops whatever follows the damaged byte.
        LocalStorage const l_Storage = BuildLocalStorage(5, { 0, 1, 1 });
        LocalEntry const& l_Entry = l_Storage.Entries[static_cast<std::size_t>(target)];
        // Each With call returns a damaged copy: l_Storage stays as built, and l_Entry keeps
        // referring into it.
        LocalStorage const l_Damaged = kind == QLatin1String("flip")       ? WithEntryByteFlipped(l_Storage, target, value)
                                       : kind == QLatin1String("truncate") ? WithEntryTruncated(l_Storage, target, value)
                                                                           : WithIdxSize(l_Storage, target, static_cast<quint32>(value));
        // The damaged byte's offset within the archive, for example Offset + 70 for the blob flip;
        // idx size rows do not use it.
        int const l_At = static_cast<int>(l_Entry.Offset) + value;
        for (auto const& [l_Number, l_Archive] : l_Storage.Archives)
        {
            QByteArray const& l_After = l_Damaged.Archives.at(l_Number);
            // Archives other than the entry's, and every archive for idx size, must come back byte
            // for byte. A flip turns exactly one byte into its complement, and a truncation keeps
            // only the bytes before l_At.
            if (l_Number != l_Entry.Archive || kind == QLatin1String("idx size"))
                QCOMPARE(l_After, l_Archive);
            else if (kind == QLatin1String("flip"))
            {
                QVERIFY(Differences(l_Archive, l_After) == std::vector<int>{ l_At });
                QCOMPARE(l_After.at(l_At), char(~l_Archive.at(l_At)));
            }
            else
                QCOMPARE(l_After, l_Archive.left(l_At));
        }
        for (auto const& [l_Name, l_Idx] : l_Storage.IdxFiles)
        {
            QByteArray const& l_After = l_Damaged.IdxFiles.at(l_Name);
            // Only the damaged entry's idx file changes, and only for idx size: every changed byte
            // lies in bytes 14 to 17 of its record, which then read back value as little-endian.
            if (l_Name != l_Entry.IdxName || kind != QLatin1String("idx size"))
                QCOMPARE(l_After, l_Idx);
            else
            {
                QVERIFY(Differences(l_Idx, l_After).size() > 0);
                for (int l_Offset : Differences(l_Idx, l_After))
                    QVERIFY(l_Offset >= l_Entry.IdxRecord + 14 && l_Offset < l_Entry.IdxRecord + 18);
                QCOMPARE(LittleEndian32At(l_After, l_Entry.IdxRecord + 14), quint32(value));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestCascStorageFixtures)
#include "tst_casc_storage_fixtures.moc"

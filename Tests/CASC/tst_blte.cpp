// BLTE decoding of the kit's blobs: every mode and form, every header lie, and damage.
#include "BLTEHandler.h"
#include "CascFixtures.h"

#include <QBuffer>
#include <QtTest>

using namespace Kestavorn::CASC;
using namespace Kestavorn::CascKit;

namespace
{
    // Fields of one ExtractData call. HeaderSize starts at 0xFFFFFFFF, so comparing it with 0 or a
    // real header size fails unless the call writes it.
    struct Decoded
    {
        int Result = -1;
        QByteArray Output;
        quint32 HeaderSize = 0xFFFFFFFF;
    };

    /// Decodes p_Bytes as a blob of p_Size bytes, the stream holding p_Bytes whole.
    Decoded Decode(QByteArray const& p_Bytes, quint64 p_Size, QByteArray const& p_Key, quint64 p_Ceiling = 0,
                   QByteArray p_Output = QByteArray())
    {
        // The buffer holds p_Bytes whole, while p_Size may claim more or fewer bytes than that, so
        // tests can make the stream run short of what the header claims.
        QBuffer l_Buffer;
        l_Buffer.setData(p_Bytes);
        l_Buffer.open(QIODevice::ReadOnly);
        QDataStream l_Stream(&l_Buffer);
        Decoded l_Decoded;
        // The caller's output is moved in so a test can check what a failing call leaves behind,
        // as WrongKeyComesFirstAndLeavesOutputAlone does with "kept".
        l_Decoded.Output = std::move(p_Output);
        // ExtractData gets only a pointer, so the key is padded with zeros or cut to exactly 16
        // bytes.
        QByteArray const l_Key = p_Key.leftJustified(16, '\0', true);
        l_Decoded.Result = BLTEHandler::ExtractData(l_Stream, p_Size, reinterpret_cast<quint8 const*>(l_Key.constData()),
                                                    l_Decoded.Output, &l_Decoded.HeaderSize, p_Ceiling);
        return l_Decoded;
    }

    Decoded Decode(BlteBlob const& p_Blob)
    {
        // The blob as built: the size is its whole byte count and the key is its own, so any
        // failure lies in the decoder.
        return Decode(p_Blob.Bytes, static_cast<quint64>(p_Blob.Bytes.size()), p_Blob.Key);
    }

    /// Rebuilt key over the blob as damaged, so that the damage meets the later checks.
    QByteArray KeyOf(QByteArray const& p_Bytes, quint32 p_HeaderSize)
    {
        // A header size of 0 means the single form, whose key covers the whole blob. For the
        // chunked form the key covers only the header. Two chunks give 12 + 24 × 2 = 60 bytes.
        return Md5(p_HeaderSize > 0 ? p_Bytes.left(static_cast<int>(p_HeaderSize)) : p_Bytes);
    }

    BlteBlob TwoPlainChunks()
    {
        // Two 'N' chunks give a 60-byte header. The tests below rely on that number.
        return BuildBlte({ { 'N', "first chunk" }, { 'N', "second" } }, true);
    }
}

class TestBlte : public QObject
{
    Q_OBJECT

private slots:
    // A row of 0 bytes per chunk checks that an empty single blob decodes. 200000 bytes of text
    // make 'Z' really compress.
    void RoundTrip_data()
    {
        QTest::addColumn<QVector<char>>("modes");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("bytesPerChunk");
        QTest::newRow("single N") << QVector<char>{ 'N' } << false << 777;
        QTest::newRow("single N empty") << QVector<char>{ 'N' } << false << 0;
        QTest::newRow("single Z compressing") << QVector<char>{ 'Z' } << false << 200000;
        QTest::newRow("chunked N N") << QVector<char>{ 'N', 'N' } << true << 300;
        QTest::newRow("chunked Z Z Z") << QVector<char>{ 'Z', 'Z', 'Z' } << true << 65536;
        QTest::newRow("chunked mixed") << QVector<char>{ 'Z', 'N', 'Z' } << true << 5000;
    }

    void RoundTrip()
    {
        QFETCH(QVector<char>, modes);
        QFETCH(bool, chunked);
        QFETCH(int, bytesPerChunk);
        std::vector<BlteChunkSpec> l_Chunks;
        for (int l_Index = 0; l_Index < modes.size(); ++l_Index)
            l_Chunks.push_back({ modes[l_Index], TextBytes(static_cast<quint32>(l_Index + 1), bytesPerChunk) });
        BlteBlob const l_Blob = BuildBlte(l_Chunks, chunked);
        Decoded const l_Decoded = Decode(l_Blob);
        QCOMPARE(l_Decoded.Result, 0);
        QCOMPARE(l_Decoded.Output, l_Blob.Decoded);
        // The chunked form reports 12 + 24 per chunk, so three chunks give 84. The single form
        // reports 0.
        QCOMPARE(l_Decoded.HeaderSize, chunked ? quint32(12 + 24 * modes.size()) : 0u);
    }

    void KeyCoversHeaderOrWholeBlob()
    {
        BlteBlob const l_Chunked = TwoPlainChunks();
        BlteBlob const l_Single = BuildBlte({ { 'N', "abc" } }, false);
        for (BlteBlob const& l_Blob : { l_Chunked, l_Single })
        {
            QBuffer l_Buffer;
            l_Buffer.setData(l_Blob.Bytes);
            l_Buffer.open(QIODevice::ReadOnly);
            QDataStream l_Stream(&l_Buffer);
            // 99 is neither 0 nor 60, so the check below proves the call writes the field.
            quint32 l_HeaderSize = 99;
            QCOMPARE(BLTEHandler::ExtractEntryMD5(l_Stream, static_cast<quint64>(l_Blob.Bytes.size()), &l_HeaderSize),
                     l_Blob.Key);
            // Only the single blob carries l_Single.Key, so the key picks the expected header
            // size.
            QCOMPARE(l_HeaderSize, l_Blob.Key == l_Single.Key ? 0u : 60u);
            // ExtractEntryMD5 must leave the stream little-endian.
            QCOMPARE(l_Stream.byteOrder(), QDataStream::LittleEndian);
        }
        QCOMPARE(l_Chunked.Key, Md5(l_Chunked.Bytes.left(60)));
    }

    void EntryKeyOfWrongMagicIsEmpty()
    {
        QBuffer l_Buffer;
        // Nine bytes: the wrong magic "BLTX", a zero header-size field and mode 'N'. The result
        // must be empty, and the header size untouched.
        l_Buffer.setData("BLTX\0\0\0\0N", 9);
        l_Buffer.open(QIODevice::ReadOnly);
        QDataStream l_Stream(&l_Buffer);
        quint32 l_HeaderSize = 99;
        QVERIFY(BLTEHandler::ExtractEntryMD5(l_Stream, 9, &l_HeaderSize).isEmpty());
        QCOMPARE(l_HeaderSize, 99u);
    }

    void UnsupportedModes_data()
    {
        QTest::addColumn<char>("mode");
        QTest::addColumn<QString>("warning");
        QTest::newRow("E") << 'E' << QStringLiteral("BLTEHandler::ExtractData() BLTE_CHUNK_DATA_ENCRYPED not implemented");
        QTest::newRow("F") << 'F' << QStringLiteral("BLTEHandler::ExtractData() BLTE_CHUNK_DATA_FRAME_RECURSIVE not implemented");
        QTest::newRow("X") << 'X' << QStringLiteral("BLTEHandler::ExtractData() 0x58 not implemented");
        // Unknown modes are printed in hex without a leading zero, so 0x0A prints as "0xA".
        QTest::newRow("0x80") << char(0x80) << QStringLiteral("BLTEHandler::ExtractData() 0x80 not implemented");
        QTest::newRow("0x0A") << char(0x0A) << QStringLiteral("BLTEHandler::ExtractData() 0xA not implemented");
    }

    void UnsupportedModes()
    {
        QFETCH(char, mode);
        QFETCH(QString, warning);
        // Each mode is tried in both forms, and each must give result 11 with its warning.
        for (bool const l_Chunked : { false, true })
        {
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
            QCOMPARE(Decode(BuildBlte({ { mode, "payload" } }, l_Chunked)).Result, 11);
        }
    }

    // Header lies with a key that matches them, so that each meets its own check.
    void HeaderLies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expected");
        // Override fields run HeaderSize, TableFlags, ChunkCount, FirstDecodedSize,
        // FirstCompressedSize. A size of 0 means the row's own byte count (see HeaderLies).
        BlteBlob const l_Two = TwoPlainChunks();
        BlteBlob const l_One = BuildBlte({ { 'N', "only" } }, true);
        auto const l_Row = [](char const* p_Name, QByteArray const& p_Bytes, int p_Size, int p_Expected) {
            QTest::newRow(p_Name) << p_Bytes << p_Size << p_Expected;
        };
        QByteArray const l_BadMagic = FlipByte(l_Two.Bytes, 0);
        l_Row("magic", l_BadMagic, l_BadMagic.size(), 1);
        l_Row("table flags 0x10", BuildBlte({ { 'N', "a" } }, true, { {}, quint8(0x10), {}, {}, {} }).Bytes, 0, 4);
        l_Row("chunk count 0", BuildBlte({ { 'N', "a" } }, true, { {}, {}, 0u, {}, {} }).Bytes, 0, 5);
        // One chunk needs a header of 12 + 24 = 36 bytes, not the 40 claimed.
        l_Row("header size 40 for one chunk", BuildBlte({ { 'N', "aaaaaaaaaaaaaaaaaaaaa" } }, true, { 40u, {}, {}, {}, {} }).Bytes, 58, 6);
        // l_One has a 36-byte header, so a stream of 30 bytes ends inside it.
        l_Row("size between 12 and 35", l_One.Bytes, 30, 7);
        l_Row("header size below 12", BuildBlte({ { 'N', "a" } }, true, { 8u, {}, {}, {}, {} }).Bytes, 8, 3);
        l_Row("single below 9 bytes", QByteArray("BLTE\0\0\0\0", 8), 8, 3);
        l_Row("chunk larger than the blob", BuildBlte({ { 'N', "abc" } }, true, { {}, {}, {}, {}, 1000u }).Bytes, 40, 8);
        l_Row("chunk of 0 bytes", BuildBlte({ { 'N', "abc" } }, true, { {}, {}, {}, {}, 0u }).Bytes, 40, 8);
        l_Row("claims more than the stream", l_Two.Bytes, l_Two.Bytes.size() + 100, 7);
        l_Row("single claims more than the stream", BuildBlte({ { 'N', "abc" } }, false).Bytes, 4000, 7);
        l_Row("huge header size", BuildBlte({ { 'N', "a" } }, true, { 0xFFFFFFF0u, {}, {}, {}, {} }).Bytes, 41, 7);
        // The code-10 rows pass the header checks and fail only when the chunk data is decoded or
        // compared with the table.
        l_Row("decoded size beyond ceiling", BuildBlte({ { 'Z', "abc" } }, true, { {}, {}, {}, 0xFFFFFFFFu, {} }).Bytes, 0, 10);
        l_Row("inflates to fewer than the table", BuildBlte({ { 'Z', "abc" } }, true, { {}, {}, {}, 10u, {} }).Bytes, 0, 10);
        l_Row("inflates to more than the table", BuildBlte({ { 'Z', "abcdef" } }, true, { {}, {}, {}, 2u, {} }).Bytes, 0, 10);
        l_Row("plain chunk unlike the table", BuildBlte({ { 'N', "abc" } }, true, { {}, {}, {}, 4u, {} }).Bytes, 0, 10);
        // The byte at offset 8 is the single form's mode byte, right after the magic and the
        // header-size field. Setting it to 'Z' makes the broken zlib bytes get inflated.
        l_Row("zlib stream damaged", BuildBlte({ { 'N', QByteArray("\x78\x9c\xff\xff\xff", 5) } }, false).Bytes.replace(8, 1, "Z"), 0, 10);
    }

    void HeaderLies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, size);
        QFETCH(int, expected);
        quint64 const l_Size = size > 0 ? quint64(size) : quint64(bytes.size());
        // The key matches each lie, so the key check (result 2) never fires first. Of the first
        // l_Size bytes that exist, it covers as many as the big-endian header-size field at offset
        // 4 claims, but no more than the bytes hold. A zero field means the whole. For example,
        // the "header size 40" row gets its key over 40 bytes.
        QByteArray const l_Key = Md5(bytes.mid(0, static_cast<int>(qMin<quint64>(l_Size, bytes.size()))).left(
            bytes.size() >= 8 && qFromBigEndian<quint32>(bytes.constData() + 4) > 0
                ? int(qMin<quint32>(qFromBigEndian<quint32>(bytes.constData() + 4), quint32(bytes.size())))
                : bytes.size()));
        // Each row must print a warning with this prefix: QtTest fails a row whose ignored message
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^BLTEHandler::ExtractData\\(\\) ")));
        QCOMPARE(Decode(bytes, l_Size, l_Key).Result, expected);
    }

    void WrongKeyComesFirstAndLeavesOutputAlone()
    {
        // Bad table flags and zero chunks would each fail later. Result 2 shows that the key is
        // checked before them.
        BlteBlob const l_Blob = BuildBlte({ { 'N', "a" } }, true, { {}, quint8(0x10), 0u, {}, {} });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Data corrupted computed hash : [0-9a-f]{32} gived : [0-9a-f]{32}$")));
        Decoded const l_Decoded = Decode(l_Blob.Bytes, static_cast<quint64>(l_Blob.Bytes.size()), Md5("other"), 0, "kept");
        QCOMPARE(l_Decoded.Result, 2);
        QCOMPARE(l_Decoded.Output, QByteArray("kept"));
    }

    void DamagedChunk_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("expected");
        // The byte flipped lies in the payload. The chunked key covers the header only, so the
        // chunk hash catches it (9). The single key covers everything, so it fails at once (2).
        QTest::newRow("chunked: chunk hash") << true << 9;
        QTest::newRow("single: key") << false << 2;
    }

    void DamagedChunk()
    {
        QFETCH(bool, chunked);
        QFETCH(int, expected);
        BlteBlob const l_Blob = BuildBlte({ { 'N', "payload bytes" } }, chunked);
        QByteArray const l_Damaged = FlipByte(l_Blob.Bytes, l_Blob.Bytes.size() - 2);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^BLTEHandler::ExtractData\\(\\) ")));
        QCOMPARE(Decode(l_Damaged, static_cast<quint64>(l_Damaged.size()), l_Blob.Key).Result, expected);
    }

    void FailingChunkLeavesEarlierOnes()
    {
        BlteBlob const l_Blob = BuildBlte({ { 'N', "one" }, { 'Z', "two" }, { 'N', "three" } }, true);
        // The header is 12 + 24 × 3 = 84 bytes. Chunk one is its mode byte plus "one", 4 bytes,
        // and chunk three is 6 bytes. The sum is size − 6, so the last byte of the 'Z' chunk is
        // flipped.
        int const l_SecondChunkEnd = 84 + 4 + (l_Blob.Bytes.size() - 84 - 4 - 6);
        QByteArray const l_Damaged = FlipByte(l_Blob.Bytes, l_SecondChunkEnd - 1);
        QTest::ignoreMessage(QtWarningMsg, "BLTEHandler::ExtractData() Chunk hash differ");
        Decoded const l_Decoded = Decode(l_Damaged, static_cast<quint64>(l_Damaged.size()), l_Blob.Key);
        QCOMPARE(l_Decoded.Result, 9);
        // The first chunk has already been appended when the second fails, and it stays in the
        // output.
        QCOMPARE(l_Decoded.Output, QByteArray("one"));
    }

    void SingleZlibBeyondCallersCeiling_data()
    {
        QTest::addColumn<quint64>("ceiling");
        QTest::addColumn<int>("expected");
        // A ceiling equal to the 100000 decoded bytes passes. One byte less must fail with code
        // 10.
        QTest::newRow("expected size") << quint64(100000) << 0;
        QTest::newRow("below") << quint64(99999) << 10;
    }

    void SingleZlibBeyondCallersCeiling()
    {
        QFETCH(quint64, ceiling);
        QFETCH(int, expected);
        BlteBlob const l_Blob = BuildBlte({ { 'Z', TextBytes(7, 100000) } }, false);
        if (expected != 0)
            QTest::ignoreMessage(QtWarningMsg, "BLTEHandler::ExtractData() uncompress error");
        Decoded const l_Decoded = Decode(l_Blob.Bytes, static_cast<quint64>(l_Blob.Bytes.size()), l_Blob.Key, ceiling);
        QCOMPARE(l_Decoded.Result, expected);
        if (expected == 0)
            QCOMPARE(l_Decoded.Output, l_Blob.Decoded);
    }

    // Every truncation and every flipped byte of a real blob ends in a result, never a crash.
    void EveryDamageEndsInAResult()
    {
        BlteBlob const l_Blob = BuildBlte({ { 'Z', TextBytes(3, 3000) }, { 'N', "tail" } }, true);
        // Thousands of damaged decodes each warn, so every message is swallowed until the handler
        // is restored at the end.
        QtMessageHandler const l_Previous = qInstallMessageHandler([](QtMsgType, QMessageLogContext const&, QString const&) {});
        for (int l_Cut = 0; l_Cut < l_Blob.Bytes.size(); ++l_Cut)
        {
            QByteArray const l_Short = Truncated(l_Blob.Bytes, l_Cut);
            // Each cut is tried two ways: claiming the full size, so the stream runs short, and
            // claiming only the cut, with the key rebuilt over up to 60 bytes so that later checks
            // meet the cut.
            QVERIFY(Decode(l_Short, static_cast<quint64>(l_Blob.Bytes.size()), l_Blob.Key).Result != 0);
            QVERIFY(Decode(l_Short, static_cast<quint64>(l_Cut), KeyOf(l_Short, qMin(60, l_Cut))).Result != 0);
        }
        for (int l_Offset = 0; l_Offset < l_Blob.Bytes.size(); ++l_Offset)
        {
            QByteArray const l_Flipped = FlipByte(l_Blob.Bytes, l_Offset);
            // The key is rebuilt over the flipped header, so a flip there reaches the header
            // checks instead of stopping at the key.
            QVERIFY(Decode(l_Flipped, static_cast<quint64>(l_Flipped.size()), KeyOf(l_Flipped, 60)).Result != 0);
        }
        qInstallMessageHandler(l_Previous);
    }
};

QTEST_GUILESS_MAIN(TestBlte)
#include "tst_blte.moc"

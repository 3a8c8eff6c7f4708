// The engine's key types, packed records and hash-name gate.
#include "CASCTypes.h"

#include <QtTest>

using namespace Kestavorn::CASC;

namespace
{
    // Nine zero bytes with one set at p_Index, which must be 0 to 8; the key is built from that
    // array.
    CASCFast72Key KeyWithByte(int p_Index, quint8 p_Value)
    {
        quint8 l_Bytes[9] = {};
        l_Bytes[p_Index] = p_Value;
        return CASCFast72Key(l_Bytes);
    }
}

class TestCascTypes : public QObject
{
    Q_OBJECT

private slots:
    void HexTextIsLowerCaseInByteOrder()
    {
        quint8 l_Bytes[16];
        std::fill(std::begin(l_Bytes), std::end(l_Bytes), quint8(0xAB));
        // The source holds sixteen 0xAB bytes, yet the text is eighteen digits: only the first
        // nine bytes show, each as two lower-case digits.
        QCOMPARE(CASCFast72Key(l_Bytes).ToHexStr(), QStringLiteral("abababababababababab").left(18));
    }

    // Bytes 0 to 7 weigh as a little-endian number, and byte 8 only breaks ties. Byte 7 set to 1
    // is 2^56 and beats byte 8 at 255, and 0x80 beats 1 because bytes compare unsigned.
    void OrderReadsFirstEightBytesLittleEndian_data()
    {
        QTest::addColumn<int>("lowerIndex");
        QTest::addColumn<quint8>("lowerValue");
        QTest::addColumn<int>("higherIndex");
        QTest::addColumn<quint8>("higherValue");
        QTest::newRow("byte 0 below byte 7") << 0 << quint8(1) << 7 << quint8(1);
        QTest::newRow("byte 8 breaks ties") << 8 << quint8(1) << 8 << quint8(2);
        QTest::newRow("byte 7 outweighs byte 8") << 8 << quint8(255) << 7 << quint8(1);
        QTest::newRow("bytes compare unsigned") << 3 << quint8(1) << 3 << quint8(0x80);
    }

    void OrderReadsFirstEightBytesLittleEndian()
    {
        QFETCH(int, lowerIndex);
        QFETCH(quint8, lowerValue);
        QFETCH(int, higherIndex);
        QFETCH(quint8, higherValue);
        CASCFast72Key const l_Lower = KeyWithByte(lowerIndex, lowerValue);
        CASCFast72Key const l_Higher = KeyWithByte(higherIndex, higherValue);
        // Both directions are checked, so equal keys or a reversed order both fail.
        QVERIFY(l_Lower < l_Higher);
        QVERIFY(!(l_Higher < l_Lower));
        QVERIFY(l_Lower != l_Higher);
    }

    void SizeKeepsThirtyOneBitsBesidePatchFlag()
    {
        CASCIndexEntry l_Entry{};
        quint32 const l_Raw = 0x80000005u;
        // Masking off the top bit leaves 5 in Size, while IsPatch holds the flag on its own. The
        // struct is 19 bytes with no padding between fields.
        l_Entry.Size = l_Raw & 0x7FFFFFFFu;
        l_Entry.IsPatch = 1;
        QCOMPARE(quint32(l_Entry.Size), 5u);
        QCOMPARE(quint32(l_Entry.IsPatch), 1u);
        QCOMPARE(sizeof(CASCIndexEntry), std::size_t(9 + 2 + 4 + 4));
    }

    void ArchiveNumberAboveEightBits()
    {
        CASCIndexEntry l_Entry{};
        // 300 needs more than eight bits and must survive the round trip.
        l_Entry.Archive = 300;
        QCOMPARE(int(l_Entry.Archive), 300);
    }

    // IsHashName takes exactly 32 hex digits of either case. The traversal row is also 32
    // characters long, so only its non-hex characters reject it.
    void HashNamesAreThirtyTwoHexDigits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("lower") << QStringLiteral("0123456789abcdef0123456789abcdef") << true;
        QTest::newRow("upper") << QStringLiteral("0123456789ABCDEF0123456789ABCDEF") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("short") << QStringLiteral("0123456789abcdef") << false;
        QTest::newRow("traversal") << QStringLiteral("../../../../../../etc/passwd0000") << false;
        QTest::newRow("slash") << QStringLiteral("0123456789abcdef/123456789abcdef") << false;
        QTest::newRow("long") << QStringLiteral("0123456789abcdef0123456789abcdef0") << false;
    }

    void HashNamesAreThirtyTwoHexDigits()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(IsHashName(name), accepted);
    }

    void HashFolderForm()
    {
        // The first two digit pairs become two folder levels ahead of the full name.
        QCOMPARE(Kestavorn::CASC::HashFolderForm(QStringLiteral("0123456789abcdef0123456789abcdef")),
                 QStringLiteral("01/23/0123456789abcdef0123456789abcdef"));
    }
};

QTEST_GUILESS_MAIN(TestCascTypes)
#include "tst_casc_types.moc"

#include "Windows/InputBox.h"
#include "Windows/MessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace Kestavorn::Launcher;

namespace
{
    template <typename Child>
    Child* Find(QWidget* p_Box, char const* p_Name)
    {
        return p_Box->findChild<Child*>(QString::fromLatin1(p_Name));
    }
}

class BoxesTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_Owner = std::make_unique<QWidget>();
        m_Owner->resize(1000, 600);
        m_Owner->show();
    }

    void cleanup() { m_Owner.reset(); }

    void MessageBoxAnswers_data()
    {
        QTest::addColumn<bool>("yesNo");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<bool>("secondShown");
        QTest::addColumn<bool>("answer");
        QTest::newRow("notice, Ok") << false << "FirstButton" << "Ok" << false << true;
        QTest::newRow("question, Oui") << true << "FirstButton" << "Oui" << true << true;
        QTest::newRow("question, Non") << true << "SecondButton" << "Oui" << true << false;
    }

    void MessageBoxAnswers()
    {
        QFETCH(bool, yesNo);
        QFETCH(QString, clicked);
        QFETCH(QString, firstText);
        QFETCH(bool, secondShown);
        QFETCH(bool, answer);

        MessageBox* l_Box = new MessageBox(m_Owner.get());
        int l_Answers = 0;
        bool l_Answer = !answer;
        bool l_HiddenWhenAnswered = false;
        l_Box->Show(QStringLiteral("Voulez-vous continuer ?"), yesNo, [&](bool p_Answer) {
            ++l_Answers;
            l_Answer = p_Answer;
            l_HiddenWhenAnswered = !l_Box->isVisible();
        });

        QVERIFY(l_Box->isVisible());
        QVERIFY(!l_Box->isWindow());
        QCOMPARE(l_Box->pos(), QPoint(153, 227)); // centred: (999/2 - 693/2, 599/2 - 145/2)
        QCOMPARE(Find<QLabel>(l_Box, "ErrorMessage")->text(), QStringLiteral("Voulez-vous continuer ?"));
        QCOMPARE(Find<QPushButton>(l_Box, "FirstButton")->text(), firstText);
        QCOMPARE(Find<QPushButton>(l_Box, "SecondButton")->isVisible(), secondShown);

        QTest::mouseClick(l_Box->findChild<QPushButton*>(clicked), Qt::LeftButton);
        QCOMPARE(l_Answers, 1);
        QCOMPARE(l_Answer, answer);
        QVERIFY(l_HiddenWhenAnswered);
    }

    void InputBoxHandsOverTheLineAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("byReturn");
        QTest::newRow("button, visible text") << "  Joueur 1 " << false << false;
        QTest::newRow("return, password") << "s3cret" << true << true;
        QTest::newRow("empty line") << "" << false << true;
    }

    void InputBoxHandsOverTheLineAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, password);
        QFETCH(bool, byReturn);

        InputBox* l_Box = new InputBox(m_Owner.get());
        QStringList l_Received;
        bool l_HiddenWhenAnswered = false;
        l_Box->Show(QStringLiteral("Code d'authentification"), [&](QString p_Text) {
            l_Received << p_Text;
            l_HiddenWhenAnswered = !l_Box->isVisible();
        }, password);

        QLineEdit* l_Line = Find<QLineEdit>(l_Box, "InputLine");
        QCOMPARE(l_Line->echoMode(), password ? QLineEdit::Password : QLineEdit::Normal);
        QCOMPARE(l_Box->pos(), QPoint(157, 223));
        QTest::keyClicks(l_Line, typed);
        if (byReturn)
            QTest::keyClick(l_Line, Qt::Key_Return);
        else
            QTest::mouseClick(Find<QPushButton>(l_Box, "FirstButton"), Qt::LeftButton);

        QCOMPARE(l_Received, QStringList{ typed });
        QVERIFY(l_HiddenWhenAnswered);
    }

private:
    std::unique_ptr<QWidget> m_Owner;
};

QTEST_MAIN(BoxesTest)
#include "tst_boxes.moc"

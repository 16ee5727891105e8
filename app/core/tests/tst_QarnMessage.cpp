/*
 * Checks the numbered message boxes by calling ShowMessage and reading back what a fake prompt
 * recorded. Table rows give a number with the title, text and style its box must have; the first
 * table adds a scripted answer and the expected return code, and also compares QarnMessageFor,
 * which builds the same three values without a box. The catalogue table covers the numbers that
 * have a text of their own, while the first table probes the edges of each thousand and the
 * fallback texts. A last table checks the two number suffixes alone. The fake prompt has to exist
 * before ShowMessage is called, since nothing is passed to it.
 */
#include "QarnMessage.h"

#include "FakePrompt.h"

#include <QtTest>

namespace {

const int information = 64;
// 33 and 273 both offer OK and Cancel but differ in what Enter does: the row for number 1 (33)
// expects 1, the row for number 23 (273 = 256 + 16 + 1) expects 2.
const int question = 33;
const int stopCancelFirst = 273;
const int critical = 16;

// No scripted answer: the box takes its default button, as Enter would.
const int enter = 0;

// Title of every tested number below 1000, negative ones included, whether or not the number has a
// text.
const QString confirm = QStringLiteral("確認");
// Tested at both ends of its range, 1000 and 1999; the other thousands are probed the same way.
const QString operation = QStringLiteral("操作エラー");
const QString database = QStringLiteral("データベースエラー");
const QString compact = QStringLiteral("データ圧縮エラー");
const QString file = QStringLiteral("入出力エラー");
const QString other = QStringLiteral("その他のエラー");
// Covers what no other title claims: 5000 to 8999, and 10000 upwards.
const QString undefined = QStringLiteral("不明のエラー");

} // namespace

// QtTest finds the private slots by name: it runs each *_data slot first and then calls the slot
// without that ending once per row, so a renamed pair must keep matching names.
class tst_QarnMessage : public QObject
{
    Q_OBJECT

private slots:
    void showMessage_data();
    void showMessage();
    void catalogue_data();
    void catalogue();
    void suffixes_data();
    void suffixes();
};

// Answers, return codes and the odd corners of each range.
void tst_QarnMessage::showMessage_data()
{
    // Columns are filled in this order by the << chains, and their types must match both the
    // streamed values and the later QFETCH calls. The number is therefore an int here and is
    // narrowed to qint16 only when used.
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");

    // Numbers 9000 to 9999 share one text, and the number in the suffix is all that tells them
    // apart.
    QTest::newRow("9000 other, OK") << 9000 << other << QStringLiteral("不明なエラーが発生しました. [No.9000]")
                                    << information << 1 << 1;
    // The returned code is the button itself: answer 2 comes back as 2 and answer 1 as 1.
    QTest::newRow("1 Cancel") << 1 << confirm << QStringLiteral("終了します.\rよろしいですか.") << question << 2 << 2;
    QTest::newRow("1 OK") << 1 << confirm << QStringLiteral("終了します.\rよろしいですか.") << question << 1 << 1;
    // The one box here where Enter must not confirm: leaving without a backup can lose data, so
    // the default button returns 2.
    QTest::newRow("23 Enter gives Cancel")
        << 23 << confirm
        << QStringLiteral("バックアップを実行しないと、データが消える恐れがあります。\r\r"
                          "バックアップを実行せずに、終了してもよろしいですか。")
        << stopCancelFirst << enter << 2;
    QTest::newRow("1 Enter gives OK") << 1 << confirm << QStringLiteral("終了します.\rよろしいですか.") << question
                                      << enter << 1;
    // In the 1000s the suffix stands on a line of its own, begun by \r and worded "Message No.";
    // the other ranges append " [No.n]" to the last line.
    QTest::newRow("1201 three lines")
        << 1201 << operation
        << QStringLiteral("すでに登録済みの患者番号です.\r患者番号を変更してください.\r [Message No.1201]")
        << information << enter << 1;
    // A number in the 1000s without a text of its own gets the common operation text plus its
    // number. The next rows try this at the start, on both sides of the block 1201 to 1208, and at
    // the end.
    QTest::newRow("1500 fallback") << 1500 << operation << QStringLiteral("操作が正しくありません.\r [Message No.1500]")
                                   << information << enter << 1;
    QTest::newRow("1000 fallback") << 1000 << operation << QStringLiteral("操作が正しくありません.\r [Message No.1000]")
                                   << information << enter << 1;
    QTest::newRow("1200 fallback") << 1200 << operation << QStringLiteral("操作が正しくありません.\r [Message No.1200]")
                                   << information << enter << 1;
    QTest::newRow("1209 fallback") << 1209 << operation << QStringLiteral("操作が正しくありません.\r [Message No.1209]")
                                   << information << enter << 1;
    QTest::newRow("1999 fallback") << 1999 << operation << QStringLiteral("操作が正しくありません.\r [Message No.1999]")
                                   << information << enter << 1;
    QTest::newRow("2104 one line") << 2104 << database << QStringLiteral("データの書込みに失敗しました. [No.2104]")
                                   << critical << enter << 1;
    // Same idea for the 2000s, whose fallback keeps the critical style of the database errors.
    QTest::newRow("2500 fallback") << 2500 << database
                                   << QStringLiteral("データベースのアクセスに失敗しました. [No.2500]") << critical
                                   << enter << 1;
    QTest::newRow("2000 fallback") << 2000 << database
                                   << QStringLiteral("データベースのアクセスに失敗しました. [No.2000]") << critical
                                   << enter << 1;
    QTest::newRow("2999 fallback") << 2999 << database
                                   << QStringLiteral("データベースのアクセスに失敗しました. [No.2999]") << critical
                                   << enter << 1;
    // Below 1000 there is no fallback text. The box shows only the suffix, leading blank included,
    // and a negative number keeps its sign.
    QTest::newRow("-1 suffix only") << -1 << confirm << QStringLiteral(" [No.-1]") << information << enter << 1;
    QTest::newRow("500 suffix only") << 500 << confirm << QStringLiteral(" [No.500]") << information << enter << 1;
    // First number after the last text of its own, 23; 999 below is the last one before the 1000s
    // begin.
    QTest::newRow("24 suffix only") << 24 << confirm << QStringLiteral(" [No.24]") << information << enter << 1;
    QTest::newRow("999 suffix only") << 999 << confirm << QStringLiteral(" [No.999]") << information << enter << 1;
    // Smallest value a qint16 holds, so the conversion to text must cope with a number whose
    // positive counterpart does not fit the type.
    QTest::newRow("-32768 suffix only") << -32768 << confirm << QStringLiteral(" [No.-32768]") << information << enter
                                        << 1;
    QTest::newRow("3000") << 3000 << compact << QStringLiteral("データの圧縮処理に失敗しました. [No.3000]")
                          << information << enter << 1;
    QTest::newRow("3001") << 3001 << compact << QStringLiteral("データの圧縮処理に失敗しました. [No.3001]")
                          << information << enter << 1;
    QTest::newRow("3999") << 3999 << compact << QStringLiteral("データの圧縮処理に失敗しました. [No.3999]")
                          << information << enter << 1;
    QTest::newRow("4000") << 4000 << file << QStringLiteral("ファイル入出力に失敗しました. [No.4000]") << information
                          << enter << 1;
    QTest::newRow("4001") << 4001 << file << QStringLiteral("ファイル入出力に失敗しました. [No.4001]") << information
                          << enter << 1;
    QTest::newRow("4999") << 4999 << file << QStringLiteral("ファイル入出力に失敗しました. [No.4999]") << information
                          << enter << 1;
    // 5000 to 8999 lies between the file errors and the 9000s and counts as undefined, as does
    // everything from 10000 to the qint16 maximum, 32767.
    QTest::newRow("5000") << 5000 << undefined << QStringLiteral("定義されていないエラーが発生しました. [No.5000]")
                          << information << enter << 1;
    QTest::newRow("8999") << 8999 << undefined << QStringLiteral("定義されていないエラーが発生しました. [No.8999]")
                          << information << enter << 1;
    QTest::newRow("9001") << 9001 << other << QStringLiteral("不明なエラーが発生しました. [No.9001]") << information
                          << enter << 1;
    QTest::newRow("9999") << 9999 << other << QStringLiteral("不明なエラーが発生しました. [No.9999]") << information
                          << enter << 1;
    QTest::newRow("10000") << 10000 << undefined << QStringLiteral("定義されていないエラーが発生しました. [No.10000]")
                           << information << enter << 1;
    QTest::newRow("32767") << 32767 << undefined << QStringLiteral("定義されていないエラーが発生しました. [No.32767]")
                           << information << enter << 1;
}

void tst_QarnMessage::showMessage()
{
    QFETCH(int, number);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, style);
    QFETCH(int, answer);
    QFETCH(int, result);

    platform::FakePrompt prompt;
    // Enter is expressed by leaving the queue empty. Queuing the 0 would script an answer instead
    // of letting the default button decide.
    if (answer != enter)
        prompt.answers.enqueue(answer);
    const qint16 asked = qint16(number);

    // QCOMPARE needs both sides to have the same type, hence the cast of the expected code.
    QCOMPARE(ShowMessage(asked), qint16(result));
    QCOMPARE(asked, qint16(number));
    // Exactly one box per call. This check also has to come before last(), which needs at least
    // one recorded box.
    QCOMPARE(prompt.shown.size(), 1);
    QCOMPARE(prompt.last().title, title);
    QCOMPARE(prompt.last().text, text);
    QCOMPARE(prompt.last().style, style);

    // The text builder must agree with what the box showed, so a change made in only one of the
    // two paths fails here.
    const QarnMessageText built = QarnMessageFor(asked);
    QCOMPARE(built.title, title);
    QCOMPARE(built.text, text);
    QCOMPARE(built.style, style);
}

// Every text of its own, once, exactly as the boxes show it.
void tst_QarnMessage::catalogue_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("style");

    // Names each row after its number, so a failure report points straight at the message. The
    // texts arrive as plain char literals and are decoded as UTF-8, which the full-width
    // characters depend on.
    const auto row = [](int number, const QString &title, const char *text, int style) {
        QTest::addRow("%d", number) << number << title << QString::fromUtf8(text) << style;
    };
    // Numbers 0 to 23 show their text without any number suffix, unlike the ranges further down.
    row(0, confirm, "エラーはありません.", information);
    row(1, confirm, "終了します.\rよろしいですか.", question);
    row(2, confirm, "この患者のデータを全て削除します.\rよろしいですか.", question);
    row(3, confirm, "データは正常に更新されました.", information);
    row(4, confirm, "データは正常に追加されました.", information);
    row(5, confirm, "データは正常に削除されました.", information);
    row(6, confirm, "このデータを削除します.\rよろしいですか.", question);
    row(7, confirm, "項目を変更すると参照できない検査データができる可能性があります.\r更新してもよろしいですか.",
        question);
    row(8, confirm, "担当者が指定されていません.\r画面左のコンボボックスから選択してください.", information);
    row(9, confirm, "部位情報を更新します.\rよろしいですか.", question);
    row(10, confirm, "今回の検査を登録せずに終了します.\rよろしいですか.", question);
    row(11, confirm, "すでに、精密検査もしくは再評価検査のデータが入力されています.\r基本検査は入力できません.",
        information);
    row(12, confirm, "すでに、基本検査もしくは再評価検査のデータが入力されています.\r精密検査は入力できません.",
        information);
    row(13, confirm, "今回の計画を登録せずに終了します.\rよろしいですか.", question);
    row(14, confirm, "治療名は1項目100個までしか登録できません.\rデータを削除してから追加してください.", information);
    // Both \r breaks and the full-width brackets are part of the comparison; QString equality is
    // exact, so a half-width replacement would fail.
    row(15, confirm,
        "一括で治療名を入力します.\r「治療済み」以外の部位はすべて選択中の治療計画になります.\rよろしいですか.",
        question);
    row(16, confirm,
        "治療計画を一括で治療済みにします.\r計画がされている部位はすべて治療済みになります.\rよろしいですか.",
        question);
    row(17, confirm,
        "一括でクリアします.\r「治療済み」の部位は「計画」の状態に、「計画」の部位は何もない状態になります.\rよろしいですか.",
        question);
    row(18, confirm,
        "一括で次回の予定にします.\r「治療済み」以外の部位はすべて選択中の治療予定になります.\rよろしいですか.",
        question);
    row(19, confirm,
        "印刷を行います. 準備はよろしいですか？\r実行する場合は、プリンタへの接続を確認して「ＯＫ」を押してください.\r印刷を行わない場合は「キャンセル」を押してください.",
        question);
    row(20, confirm, "すでに、基本検査もしくは精密検査のデータが入力されています.\r部分再評価検査は入力できません.",
        information);
    row(21, confirm, "新しいポケット測定検査の登録は行えません.", information);
    row(22, confirm, "前回の値を今回検査値としますか？", question);
    // Differs from its neighbours in three ways that must survive an edit: an empty line from
    // \r\r, the full stop 。 instead of a dot, and the style that makes Cancel the default.
    row(23, confirm,
        "バックアップを実行しないと、データが消える恐れがあります。\r\rバックアップを実行せずに、終了してもよろしいですか。",
        stopCancelFirst);
    // From here on the expected text includes the suffix, so the number appears twice in a row and
    // both have to be changed together.
    row(1201, operation, "すでに登録済みの患者番号です.\r患者番号を変更してください.\r [Message No.1201]", information);
    row(1202, operation, "入力されていない項目があります.\r必須入力の項目を確認してください.\r [Message No.1202]",
        information);
    row(1203, operation, "登録されていない患者番号です.\r [Message No.1203]", information);
    row(1204, operation, "入力された日付の値が正しくありません.\r日付を確認してください.\r [Message No.1204]",
        information);
    row(1205, operation,
        "すでに処置が終了しています.\r変更するには、クリアしてから再入力してください.\r [Message No.1205]",
        information);
    row(1206, operation, "治療計画が入力されていません.\r先に治療計画を入力してください.\r [Message No.1206]",
        information);
    row(1207, operation, "すでに検査が行われている日付です.\r変更はできません.\r [Message No.1207]", information);
    row(1208, operation, "患者番号は数字のみの入力しかできません.\r患者番号を確認してください.\r [Message No.1208]",
        information);
    // Database errors are the rows with the critical style; their suffix follows on the same line.
    row(2001, database, "ワークスペースの作成に失敗しました. [No.2001]", critical);
    row(2002, database, "データベースのオープンに失敗しました. [No.2002]", critical);
    row(2003, database, "データベースのクローズに失敗しました. [No.2003]", critical);
    row(2101, database, "テーブルのオープンに失敗しました. [No.2101]", critical);
    row(2102, database, "テーブルのクローズに失敗しました. [No.2102]", critical);
    row(2103, database, "データの読み込みに失敗しました. [No.2103]", critical);
    row(2104, database, "データの書込みに失敗しました. [No.2104]", critical);
    row(2201, database, "ＢＯＦエラーです. [No.2201]", critical);
    row(2202, database, "ＥＯＦエラーです. [No.2202]", critical);
    row(2203, database, "レコードが見つかりません. [No.2203]", critical);
}

void tst_QarnMessage::catalogue()
{
    QFETCH(int, number);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, style);

    platform::FakePrompt prompt;
    // The return code is ignored here. With no answer queued the box takes its default button, so
    // the call comes back at once for question boxes too.
    ShowMessage(qint16(number));

    QCOMPARE(prompt.shown.size(), 1);
    QCOMPARE(prompt.last().title, title);
    QCOMPARE(prompt.last().text, text);
    QCOMPARE(prompt.last().style, style);
}

void tst_QarnMessage::suffixes_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("noSuffix");
    QTest::addColumn<QString>("messageNoSuffix");

    // The sign follows "No." directly, with no blank between them.
    QTest::newRow("-1") << -1 << QStringLiteral(" [No.-1]") << QStringLiteral("\r [Message No.-1]");
    // The suffix functions also write a zero, although message 0 itself is shown without a suffix:
    // leaving it out is decided by whoever composes the message.
    QTest::newRow("0") << 0 << QStringLiteral(" [No.0]") << QStringLiteral("\r [Message No.0]");
    QTest::newRow("1500") << 1500 << QStringLiteral(" [No.1500]") << QStringLiteral("\r [Message No.1500]");
    QTest::newRow("32767") << 32767 << QStringLiteral(" [No.32767]") << QStringLiteral("\r [Message No.32767]");
}

void tst_QarnMessage::suffixes()
{
    QFETCH(int, number);
    QFETCH(QString, noSuffix);
    QFETCH(QString, messageNoSuffix);

    QCOMPARE(NoSuffix(qint16(number)), noSuffix);
    QCOMPARE(MessageNoSuffix(qint16(number)), messageNoSuffix);
}

// The Q_OBJECT class is defined in this source file, so the moc output is included after it;
// without that the class has no meta-object code to link against.
QTEST_MAIN(tst_QarnMessage)
#include "tst_QarnMessage.moc"

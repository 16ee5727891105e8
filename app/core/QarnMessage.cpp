/*
 * Turns a message number into a title, a text and a box style, and shows the box. rangeOf sorts
 * the number into a range, that range's text function builds a QarnMessageText, and show passes it
 * to msgBox and returns the answer. QarnMessageFor stops before the box and hands back the message
 * itself. ShowMessage chooses among the public Show functions, which can also be called directly
 * and then do not check the range. A number without a text of its own still gives a message that
 * carries the number.
 */
#include "QarnMessage.h"

#include "Prompt.h"

#include <QStringList>

#include <initializer_list>

namespace {

using namespace platform;

const int information = vbInformation;
// Offers OK and Cancel, so the caller has to look at the returned value before acting. No default
// button is named here, which leaves OK as the one that Enter presses.
const int question = vbOKCancel | vbQuestion;
// Leaving without a backup must not happen on a stray Enter: Cancel is the default.
const int stopCancelFirst = vbOKCancel | vbCritical | vbDefaultButton2;
const int critical = vbCritical;

// The catalogue's texts are written as lines; the box breaks them at CR.
QString lines(std::initializer_list<QString> segments)
{
    // CR goes between the segments, not after the last. An empty segment therefore gives two CRs
    // in a row, which show as a blank line.
    return QStringList(segments).join(QLatin1Char('\r'));
}

// Undefined takes what the other ranges leave over: 5000 to 8999 and everything above 9999.
enum class Range { Confirm, Operation, Database, Compact, File, Other, Undefined };

// Signed comparison on purpose: negative numbers are confirmations.
Range rangeOf(qint16 number)
{
    // The tests run upwards, so up to File an upper bound is enough: 1203 fails this one and
    // passes the next. Changing their order would put numbers in the wrong range. A number such as
    // -5 ends here too.
    if (number < 1000)
        return Range::Confirm;
    if (number < 2000)
        return Range::Operation;
    if (number < 3000)
        return Range::Database;
    if (number < 4000)
        return Range::Compact;
    if (number < 5000)
        return Range::File;
    // Needs both bounds, because the numbers from 5000 to 8999 also get this far.
    if (number >= 9000 && number <= 9999)
        return Range::Other;
    return Range::Undefined;
}

// The style is chosen per message here, whereas the other text functions use one style for their
// whole range. A text that asks for a decision needs question or stopCancelFirst; with information
// the user could not decline.
QarnMessageText confirmText(qint16 number)
{
    const QString title = QStringLiteral("確認");
    switch (number) {
    case 0:
        return {title, QStringLiteral("エラーはありません."), information};
    case 1:
        return {title, lines({QStringLiteral("終了します."), QStringLiteral("よろしいですか.")}), question};
    case 2:
        return {title, lines({QStringLiteral("この患者のデータを全て削除します."), QStringLiteral("よろしいですか.")}),
            question};
    case 3:
        return {title, QStringLiteral("データは正常に更新されました."), information};
    case 4:
        return {title, QStringLiteral("データは正常に追加されました."), information};
    case 5:
        return {title, QStringLiteral("データは正常に削除されました."), information};
    case 6:
        return {title, lines({QStringLiteral("このデータを削除します."), QStringLiteral("よろしいですか.")}), question};
    case 7:
        return {title,
            lines({QStringLiteral("項目を変更すると参照できない検査データができる可能性があります."),
                QStringLiteral("更新してもよろしいですか.")}),
            question};
    case 8:
        return {title,
            lines({QStringLiteral("担当者が指定されていません."),
                QStringLiteral("画面左のコンボボックスから選択してください.")}),
            information};
    case 9:
        return {title, lines({QStringLiteral("部位情報を更新します."), QStringLiteral("よろしいですか.")}), question};
    case 10:
        return {title, lines({QStringLiteral("今回の検査を登録せずに終了します."), QStringLiteral("よろしいですか.")}),
            question};
    case 11:
        return {title,
            lines({QStringLiteral("すでに、精密検査もしくは再評価検査のデータが入力されています."),
                QStringLiteral("基本検査は入力できません.")}),
            information};
    case 12:
        return {title,
            lines({QStringLiteral("すでに、基本検査もしくは再評価検査のデータが入力されています."),
                QStringLiteral("精密検査は入力できません.")}),
            information};
    case 13:
        return {title, lines({QStringLiteral("今回の計画を登録せずに終了します."), QStringLiteral("よろしいですか.")}),
            question};
    case 14:
        return {title,
            lines({QStringLiteral("治療名は1項目100個までしか登録できません."),
                QStringLiteral("データを削除してから追加してください.")}),
            information};
    case 15:
        return {title,
            lines({QStringLiteral("一括で治療名を入力します."),
                QStringLiteral("「治療済み」以外の部位はすべて選択中の治療計画になります."),
                QStringLiteral("よろしいですか.")}),
            question};
    case 16:
        return {title,
            lines({QStringLiteral("治療計画を一括で治療済みにします."),
                QStringLiteral("計画がされている部位はすべて治療済みになります."), QStringLiteral("よろしいですか.")}),
            question};
    case 17:
        return {title,
            lines({QStringLiteral("一括でクリアします."),
                QStringLiteral("「治療済み」の部位は「計画」の状態に、「計画」の部位は何もない状態になります."),
                QStringLiteral("よろしいですか.")}),
            question};
    case 18:
        return {title,
            lines({QStringLiteral("一括で次回の予定にします."),
                QStringLiteral("「治療済み」以外の部位はすべて選択中の治療予定になります."),
                QStringLiteral("よろしいですか.")}),
            question};
    case 19:
        return {title,
            lines({QStringLiteral("印刷を行います. 準備はよろしいですか？"),
                QStringLiteral("実行する場合は、プリンタへの接続を確認して「ＯＫ」を押してください."),
                QStringLiteral("印刷を行わない場合は「キャンセル」を押してください.")}),
            question};
    case 20:
        return {title,
            lines({QStringLiteral("すでに、基本検査もしくは精密検査のデータが入力されています."),
                QStringLiteral("部分再評価検査は入力できません.")}),
            information};
    case 21:
        return {title, QStringLiteral("新しいポケット測定検査の登録は行えません."), information};
    case 22:
        return {title, QStringLiteral("前回の値を今回検査値としますか？"), question};
    case 23:
        // The empty segment sets the warning apart from the question with a blank line.
        return {title,
            lines({QStringLiteral("バックアップを実行しないと、データが消える恐れがあります。"), QString(),
                QStringLiteral("バックアップを実行せずに、終了してもよろしいですか。")}),
            stopCancelFirst};
    default:
        // An unlisted number has no wording at all: -5 shows just " [No.-5]" under the
        // confirmation title, with nothing to choose.
        return {title, NoSuffix(number), information};
    }
}

// The cases supply the wording alone. Title, number and style are added once at the end, so a new
// case needs just its text.
QarnMessageText operationText(qint16 number)
{
    QString text;
    switch (number) {
    case 1201:
        text = lines({QStringLiteral("すでに登録済みの患者番号です."), QStringLiteral("患者番号を変更してください.")});
        break;
    case 1202:
        text = lines(
            {QStringLiteral("入力されていない項目があります."), QStringLiteral("必須入力の項目を確認してください.")});
        break;
    case 1203:
        text = QStringLiteral("登録されていない患者番号です.");
        break;
    case 1204:
        text = lines(
            {QStringLiteral("入力された日付の値が正しくありません."), QStringLiteral("日付を確認してください.")});
        break;
    case 1205:
        text = lines({QStringLiteral("すでに処置が終了しています."),
            QStringLiteral("変更するには、クリアしてから再入力してください.")});
        break;
    case 1206:
        text = lines(
            {QStringLiteral("治療計画が入力されていません."), QStringLiteral("先に治療計画を入力してください.")});
        break;
    case 1207:
        text = lines({QStringLiteral("すでに検査が行われている日付です."), QStringLiteral("変更はできません.")});
        break;
    case 1208:
        text = lines(
            {QStringLiteral("患者番号は数字のみの入力しかできません."), QStringLiteral("患者番号を確認してください.")});
        break;
    default:
        // Catches the numbers from 1000 to 1999 that have no case, and any other number when
        // ShowOperationError is called directly.
        text = QStringLiteral("操作が正しくありません.");
    }
    // This range uses MessageNoSuffix, which puts the number on a line of its own; the other
    // ranges append NoSuffix to the last line.
    return {QStringLiteral("操作エラー"), text + MessageNoSuffix(number), information};
}

// Built like operationText, but these are the messages shown with the critical style.
QarnMessageText databaseText(qint16 number)
{
    QString text;
    switch (number) {
    case 2001:
        text = QStringLiteral("ワークスペースの作成に失敗しました.");
        break;
    case 2002:
        text = QStringLiteral("データベースのオープンに失敗しました.");
        break;
    case 2003:
        text = QStringLiteral("データベースのクローズに失敗しました.");
        break;
    case 2101:
        text = QStringLiteral("テーブルのオープンに失敗しました.");
        break;
    case 2102:
        text = QStringLiteral("テーブルのクローズに失敗しました.");
        break;
    case 2103:
        text = QStringLiteral("データの読み込みに失敗しました.");
        break;
    case 2104:
        text = QStringLiteral("データの書込みに失敗しました.");
        break;
    case 2201:
        text = QStringLiteral("ＢＯＦエラーです.");
        break;
    case 2202:
        text = QStringLiteral("ＥＯＦエラーです.");
        break;
    case 2203:
        text = QStringLiteral("レコードが見つかりません.");
        break;
    default:
        // The general wording still tells the failures apart by number: 2105 ends in " [No.2105]".
        text = QStringLiteral("データベースのアクセスに失敗しました.");
    }
    return {QStringLiteral("データベースエラー"), text + NoSuffix(number), critical};
}

// 3001 has no text of its own and shows the range's text with its number.
QarnMessageText compactText(qint16 number)
{
    // The number does not affect the wording, so 3000 and 3999 differ in the suffix alone.
    return {QStringLiteral("データ圧縮エラー"), QStringLiteral("データの圧縮処理に失敗しました.") + NoSuffix(number),
        information};
}

// 4001 has no text of its own and shows the range's text with its number.
QarnMessageText fileText(qint16 number)
{
    return {QStringLiteral("入出力エラー"), QStringLiteral("ファイル入出力に失敗しました.") + NoSuffix(number),
        information};
}

// 9001 has no text of its own and shows the range's text with its number.
QarnMessageText otherText(qint16 number)
{
    return {QStringLiteral("その他のエラー"), QStringLiteral("不明なエラーが発生しました.") + NoSuffix(number),
        information};
}

// Reached through the range check for a number such as 5000, or for any number through
// ShowUndefinedError.
QarnMessageText undefinedText(qint16 number)
{
    return {QStringLiteral("不明のエラー"), QStringLiteral("定義されていないエラーが発生しました.") + NoSuffix(number),
        information};
}

// The one place where a box is opened. The value returned is msgBox's answer, so callers compare
// it with the button constants, not with true or false.
qint16 show(const QarnMessageText &message)
{
    return qint16(msgBox(message.text, message.style, message.title));
}

} // namespace

// Opens no box, so the wording and style of a number can be had without waiting for the user. An
// enumerator without a case here would end in the undefined text.
QarnMessageText QarnMessageFor(qint16 number)
{
    switch (rangeOf(number)) {
    case Range::Confirm:
        return confirmText(number);
    case Range::Operation:
        return operationText(number);
    case Range::Database:
        return databaseText(number);
    case Range::Compact:
        return compactText(number);
    case Range::File:
        return fileText(number);
    case Range::Other:
        return otherText(number);
    case Range::Undefined:
        break;
    }
    return undefinedText(number);
}

// Has to map the ranges as QarnMessageFor does, or the box shown for a number would differ from
// the message returned for it. A new Range therefore needs a case in both.
qint16 ShowMessage(const qint16 &number)
{
    switch (rangeOf(number)) {
    case Range::Confirm:
        return ShowConfirmMessage(number);
    case Range::Operation:
        return ShowOperationError(number);
    case Range::Database:
        return ShowDatabaseError(number);
    case Range::Compact:
        return ShowCompactError(number);
    case Range::File:
        return ShowFileError(number);
    case Range::Other:
        return ShowOtherError(number);
    case Range::Undefined:
        break;
    }
    return ShowUndefinedError(number);
}

// For a question the result tells OK from Cancel; for a notice it carries no decision. Called
// directly with a number from another range, such as 1201, it shows the bare number.
qint16 ShowConfirmMessage(const qint16 &number)
{
    return show(confirmText(number));
}

// A number outside the range gets the general operation text: 5 ends in "[Message No.5]", not in
// the confirmation that ShowMessage would show.
qint16 ShowOperationError(const qint16 &number)
{
    return show(operationText(number));
}

// Called directly, it gives even a number from another range the database title and the critical
// style.
qint16 ShowDatabaseError(const qint16 &number)
{
    return show(databaseText(number));
}

qint16 ShowCompactError(const qint16 &number)
{
    return show(compactText(number));
}

qint16 ShowFileError(const qint16 &number)
{
    return show(fileText(number));
}

qint16 ShowOtherError(const qint16 &number)
{
    return show(otherText(number));
}

// Does not look up whether the number is defined: 1203 passed here shows the undefined text,
// although operationText has one for it.
qint16 ShowUndefinedError(const qint16 &number)
{
    return show(undefinedText(number));
}

// Starts with CR, the line break of the box, so for 1203 the text is followed by a new line
// reading " [Message No.1203]".
QString MessageNoSuffix(qint16 number)
{
    return QStringLiteral("\r [Message No.") + QString::number(number) + QLatin1Char(']');
}

// Starts with a blank instead of a CR, to stay on the line of the text before it: 2001 gives "
// [No.2001]". confirmText uses it as the whole text.
QString NoSuffix(qint16 number)
{
    return QStringLiteral(" [No.") + QString::number(number) + QLatin1Char(']');
}

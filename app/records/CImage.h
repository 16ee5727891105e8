#pragma once

// One row of TImage (up to nine images of one patient and examination date)
// and the statements that read and write such rows.

#include "Database.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// A list whose entries carry a text and a whole number beside it (a list or
// combo box with item data). The records fill it; a window copies it into
// its box, so the records need no widgets.
class ItemDataList
{
public:
    virtual ~ItemDataList() = default;
    virtual void clear() = 0;
    virtual void addItem(const QString &text, qint32 itemData) = 0;
};

// Entries kept in memory, in the order they were added.
class ItemDataBuffer : public ItemDataList
{
public:
    struct Item
    {
        QString text;
        qint32 itemData = 0;
        bool operator==(const Item &other) const = default;
    };
    QList<Item> items;

    void clear() override { items.clear(); }
    void addItem(const QString &text, qint32 itemData) override { items.append({text, itemData}); }
};

// The frame of one statement on TImage: a counted open of the member
// database, steps that are tried again ten times a second apart and then
// offered to the user with Retry and Cancel, and on every path the recordset
// closed and the counted close made.
class TImageStatement
{
public:
    // title: the operation's words in the error box, such as "レコード読取エラー（".
    explicit TImageStatement(QString title);
    ~TImageStatement();
    TImageStatement(const TImageStatement &) = delete;
    TImageStatement &operator=(const TImageStatement &) = delete;

    // Counted open; false (without a word of its own) when it failed.
    bool open();
    // Runs one step until it succeeds; false when the user cancelled.
    bool run(const std::function<void()> &step);
    // Opens rs on the statement as one step.
    bool query(const QString &sql, const QVariantList &params, bool forWriting);
    // Closes rs as the last step.
    bool finish();

    std::unique_ptr<platform::Recordset> rs;

private:
    QString m_title;
    int m_retries = 10;
    bool m_opened = false;
};

class CImage
{
public:
    // Status results; the failures are numbers of the message catalogue.
    enum Status : qint16 {
        StatusDone = 0,
        StatusWriteFailed = 2104, // "データの書込みに失敗しました."
        StatusReadFailed = 2203, // "レコードが見つかりません."
    };
    // Images a row holds: slots 0 to 8 are the columns numbered 1 to 9.
    static constexpr int SlotCount = 9;

    qint32 ID = 0; // 0 is the contact row; the caller keys every other row
    qint32 nPatientID = 0;
    QDateTime dExamDate;
    qint32 nSNo = 0; // order of the row among those of its patient and date
    QDateTime dUpDate;

    // Slot nID of each family; outside 0 to 8 a get gives the empty text or 0
    // and a set does nothing.
    QString ImgPath(qint16 nID) const;
    qint16 ReverseUD(qint16 nID) const;
    qint16 ReverseLR(qint16 nID) const;
    qint32 Rotate(qint16 nID) const;
    void SetImgPath(qint16 nID, const QString &value);
    void SetReverseUD(qint16 nID, qint16 value);
    void SetReverseLR(qint16 nID, qint16 value);
    void SetRotate(qint16 nID, qint32 value);

    CImage();

    // Numbers 0, texts empty, both dates the current time.
    void ClearBuffer();
    // Each column on its own: one that is missing or does not convert is
    // passed over and its member keeps its value.
    void RecSetGet(platform::Recordset &rs);
    // Assigns the current row's columns the same way; UpDate takes the current
    // time whatever dUpDate holds. The caller adds and updates the row.
    void RecSetPut(platform::Recordset &rs);

    // Adds the buffer as a new row: StatusDone or StatusWriteFailed.
    qint16 Insert();
    // Overwrites the row keyed nID (the member ID when omitted) with the buffer;
    // StatusWriteFailed when there is no such row.
    qint16 Update(std::optional<qint32> nID = std::nullopt);
    // Loads the row keyed nID, or clears the buffer and gives StatusReadFailed.
    qint16 Read(qint32 nID);
    // Fills lstDst with the patient's rows by date and order ("yyyy/mm/dd-SNo",
    // item data the row's ID), with one entry of item data -1 for the next row
    // of dStartDate where that date falls. With nMode 0 a date that already
    // has rows gets no such entry.
    qint16 ReadToBox(qint32 nPID, ItemDataList &lstDst, qint16 nMode, const QDateTime &dStartDate);
    // With the examination date chosen on the entry window.
    qint16 ReadToBox(qint32 nPID, ItemDataList &lstDst, qint16 nMode);
    // The highest SNo of the patient's rows on dEDate, 0 when there is none,
    // -1 when the rows could not be read.
    qint32 ReadSNo(qint32 nPID, const QDateTime &dEDate);
    // Deletes the row keyed nID (the member ID when omitted); StatusWriteFailed
    // when there is no such row.
    qint16 Delete(std::optional<qint32> nID = std::nullopt);
    // Deletes every row of the patient; true when the statement ran.
    bool DeletePatientData(qint32 lPID);

    // Upkeep of the table itself. Statuses: 0 done, 2104 not done;
    // GetStatusTable gives -1 for a missing table and 1 for one that lacks
    // Rotate9 (an earlier release's layout).
    // Creates a missing table; rebuilds an older one.
    qint16 CheckTable();
    qint16 GetStatusTable();
    // The current layout under the given name, with its key.
    qint16 CreateTable(const QString &tableName);
    // A table that does not exist counts as dropped.
    qint16 DeleteTable(const QString &tableName);
    // Every row of source into destination, column by column by name.
    qint16 CopyTable(const QString &sourceTable, const QString &destinationTable);

private:
    std::array<QString, SlotCount> m_imgPath;
    std::array<qint16, SlotCount> m_reverseUD {};
    std::array<qint16, SlotCount> m_reverseLR {};
    std::array<qint32, SlotCount> m_rotate {};
};

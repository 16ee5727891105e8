-- Member database: the tables every member file starts with (the template
-- Kolm-DB_ORG.MDB is built from this file and template-data.sql). TPatientAdd
-- and TImage are not here: the program creates them itself, with its own
-- layout, when they are missing or out of date.
--
-- A declared type names the Jet type the program reads and writes the column
-- as, and still gives SQLite the right affinity (a name holding INT is an
-- integer column, one holding TEXT a text column):
--   LONG INTEGER   Long Integer, 32-bit signed
--   SHORT INTEGER  Integer, 16-bit signed
--   BYTE INTEGER   Byte, 0 to 255
--   YESNO INTEGER  Yes/No, -1 for yes and 0 for no
--   TEXT(n)        Text of up to n characters; 255 where no length is fixed
--   LONGTEXT       Memo (no table here needs one)
--   DATETIME       Date/Time, stored as the text "yyyy-MM-dd HH:mm:ss"
-- Every text column defaults to the empty text and every number to 0, because
-- the record classes read them without a Null test; dates have no default.
-- A table's key is a PRIMARY KEY constraint named PrimaryKey on ID, as Jet
-- names its key index; the tables stay ordinary rowid tables.
-- UpDate is a keyword to SQLite: written SQL must quote it ("UpDate").

CREATE TABLE TPatient (
    ID LONG INTEGER NOT NULL DEFAULT 0,
    ClinicCode TEXT(255) DEFAULT '',
    KalteNumber TEXT(255) DEFAULT '',
    Ruby TEXT(255) DEFAULT '',
    Name TEXT(255) DEFAULT '',
    -- "yyyy/mm/dd"; a file where this is not text is of the old format.
    BirthDay TEXT(10) DEFAULT '',
    -- 0 unset, 1 male, 2 female; a file where this is not a 16-bit integer is
    -- of the old format.
    Sex SHORT INTEGER DEFAULT 0,
    TEL TEXT(255) DEFAULT '',
    Post TEXT(255) DEFAULT '',
    Address1 TEXT(255) DEFAULT '',
    Address2 TEXT(255) DEFAULT '',
    NextExamDate DATETIME,
    LastExamDate DATETIME,
    Lock BYTE INTEGER DEFAULT 0,
    AppName TEXT(255) DEFAULT '',
    "UpDate" DATETIME,
    CONSTRAINT PrimaryKey PRIMARY KEY (ID)
);

-- Six rows per examination: Row 0-3 the entry rows, 9 and 10 the bleeding and
-- suppuration layers of the pocket row.
CREATE TABLE TExamData (
    ID LONG INTEGER NOT NULL DEFAULT 0,
    PatientID LONG INTEGER DEFAULT 0,
    ExamDate DATETIME,
    Row LONG INTEGER DEFAULT 0,
    Examination LONG INTEGER DEFAULT 0,
    SubExam LONG INTEGER DEFAULT 0,
    -- 192 values as three-character numbers, 144 characters to a piece.
    Data1 TEXT(144) DEFAULT '',
    Data2 TEXT(144) DEFAULT '',
    Data3 TEXT(144) DEFAULT '',
    Data4 TEXT(144) DEFAULT '',
    -- 32 tooth-status words as six-character numbers.
    Bui TEXT(192) DEFAULT '',
    PocketFree SHORT INTEGER DEFAULT 0,
    StartTime DATETIME,
    EndTime DATETIME,
    ChargeID LONG INTEGER DEFAULT 0,
    IsPrinted YESNO INTEGER DEFAULT 0,
    "UpDate" DATETIME,
    CommentID SHORT INTEGER DEFAULT 0,
    Comment TEXT(255) DEFAULT '',
    CONSTRAINT PrimaryKey PRIMARY KEY (ID)
);

-- Every reader of examinations asks for one patient's rows by date.
CREATE INDEX TExamData_PatientID ON TExamData (PatientID, ExamDate);

-- One row per examination kind: its drawing mode, input mask, colours and
-- grading, and the entry row that shows it.
CREATE TABLE TSubExam (
    ID LONG INTEGER NOT NULL DEFAULT 0,
    Name TEXT(255) DEFAULT '',
    Mode LONG INTEGER DEFAULT 0,
    Status SHORT INTEGER DEFAULT 0,
    Btn0Name TEXT(255) DEFAULT '',
    Btn1Name TEXT(255) DEFAULT '',
    Btn2Name TEXT(255) DEFAULT '',
    Btn3Name TEXT(255) DEFAULT '',
    Btn4Name TEXT(255) DEFAULT '',
    Btn0Val SHORT INTEGER DEFAULT 0,
    Btn1Val SHORT INTEGER DEFAULT 0,
    Btn2Val SHORT INTEGER DEFAULT 0,
    Btn3Val SHORT INTEGER DEFAULT 0,
    Btn4Val SHORT INTEGER DEFAULT 0,
    Btn5Val SHORT INTEGER DEFAULT 0,
    Btn6Val SHORT INTEGER DEFAULT 0,
    Btn7Val SHORT INTEGER DEFAULT 0,
    Btn8Val SHORT INTEGER DEFAULT 0,
    Btn9Val SHORT INTEGER DEFAULT 0,
    ValColor0 LONG INTEGER DEFAULT 0,
    ValColor1 LONG INTEGER DEFAULT 0,
    ValColor2 LONG INTEGER DEFAULT 0,
    ValColor3 LONG INTEGER DEFAULT 0,
    Brightness0 LONG INTEGER DEFAULT 0,
    Brightness1 LONG INTEGER DEFAULT 0,
    Brightness2 LONG INTEGER DEFAULT 0,
    Brightness3 LONG INTEGER DEFAULT 0,
    GradPart0 LONG INTEGER DEFAULT 0,
    GradPart1 LONG INTEGER DEFAULT 0,
    GradPart2 LONG INTEGER DEFAULT 0,
    SubName0 TEXT(255) DEFAULT '',
    SubName1 TEXT(255) DEFAULT '',
    SubName2 TEXT(255) DEFAULT '',
    CEJ LONG INTEGER DEFAULT 0,
    DisplayRow SHORT INTEGER DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (ID)
);

-- The treatment stages, rows 0 to 4.
CREATE TABLE TComType (
    ID SHORT INTEGER NOT NULL DEFAULT 0,
    Comment TEXT(255) DEFAULT '',
    CommentDR TEXT(255) DEFAULT '',
    CommentDH TEXT(255) DEFAULT '',
    DR YESNO INTEGER DEFAULT 0,
    DH YESNO INTEGER DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (ID)
);

-- The examiner's input order; row 1 is the one in use.
CREATE TABLE TCharge (
    ID LONG INTEGER NOT NULL DEFAULT 0,
    Name TEXT(255) DEFAULT '',
    VectorPattern LONG INTEGER DEFAULT 0,
    PocketPattern SHORT INTEGER DEFAULT 0,
    PocketVector TEXT(48) DEFAULT '',
    PlaquePattern TEXT(255) DEFAULT '',
    PlaquePosition TEXT(255) DEFAULT '',
    -- Six three-character numbers, one per site kind.
    PocketPosition TEXT(18) DEFAULT '',
    PocketPatternKihon SHORT INTEGER DEFAULT 0,
    PocketVectorKihon TEXT(48) DEFAULT '',
    PocketPositionKihon TEXT(18) DEFAULT '',
    "UpDate" DATETIME,
    CONSTRAINT PrimaryKey PRIMARY KEY (ID)
);

-- The member number; the program makes row 0.
CREATE TABLE TClinicCode (
    ID LONG INTEGER NOT NULL DEFAULT 0,
    ClinicCode TEXT(6) DEFAULT '',
    ClinicCodeSub TEXT(1) DEFAULT '',
    ClinicName TEXT(255) DEFAULT '',
    UpDateTime DATETIME,
    CONSTRAINT PrimaryKey PRIMARY KEY (ID)
);

CREATE TABLE TClinic (
    ID LONG INTEGER NOT NULL DEFAULT 0,
    Name TEXT(255) DEFAULT '',
    CONSTRAINT PrimaryKey PRIMARY KEY (ID)
);

-- Record-ID counters, row 0: the next ID is 10000000 + the counter.
CREATE TABLE TNextAutoNumber (
    ID LONG INTEGER NOT NULL DEFAULT 0,
    Patient LONG INTEGER DEFAULT 0,
    Attend LONG INTEGER DEFAULT 0,
    Treat LONG INTEGER DEFAULT 0,
    Comment LONG INTEGER DEFAULT 0,
    SubExam LONG INTEGER DEFAULT 0,
    MainExam LONG INTEGER DEFAULT 0,
    Charge LONG INTEGER DEFAULT 0,
    ExamData LONG INTEGER DEFAULT 0,
    Plan LONG INTEGER DEFAULT 0,
    Doctor LONG INTEGER DEFAULT 0,
    Disease LONG INTEGER DEFAULT 0,
    Treatment LONG INTEGER DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (ID)
);

-- The database version, row 1.
CREATE TABLE TVersion (
    ID LONG INTEGER NOT NULL DEFAULT 0,
    Major LONG INTEGER DEFAULT 0,
    Minor LONG INTEGER DEFAULT 0,
    Revision LONG INTEGER DEFAULT 0,
    CONSTRAINT PrimaryKey PRIMARY KEY (ID)
);

-- The questionnaire's choice lists, reloaded from TMaster.txt. Laid out as the
-- program creates it again on a reload: no key, so duplicate rows may stand.
CREATE TABLE TMaster (
    IDLG LONG INTEGER DEFAULT 0,
    IDSG LONG INTEGER DEFAULT 0,
    SeqNo LONG INTEGER DEFAULT 0,
    SGName TEXT(100) DEFAULT '',
    SGComment TEXT(100) DEFAULT '',
    "UpDate" DATETIME
);

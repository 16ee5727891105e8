#!/usr/bin/python3
"""Writes resources/database/template-data.sql, the rows of the member template.

The fixed rows (settings, stages, counters) are written as they stand below;
the two sample patients' examinations are drawn from a seeded generator, so the
output is the same on every run. The build does not run this script: it uses
the SQL file that is kept beside the schema. Run it again after changing it:

    /usr/bin/python3 tools/make-sample-data.py
"""

import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "..", "resources", "database", "template-data.sql")

NO_VALUE = 128
MISSING, PONTIC, IMPLANT, FOURTH_KIND = -0x8000, 0x4000, 0x2000, 0x1000

STAGE_TEXT = ["", "初診時", "基本治療終了時", "ＳＰＴ移行時", "最新ＳＰＴ時"]

# Tooth index -> FDI number: 18..11, 21..28, 48..41, 31..38.
FDI = [18 - i for i in range(8)] + [21 + i for i in range(8)] + \
      [48 - i for i in range(8)] + [31 + i for i in range(8)]
INDEX = {fdi: t for t, fdi in enumerate(FDI)}

# Site codes in stored order: BM BC BD LM LC LD.
PROXIMAL = (0, 2, 3, 5)

# Furcation entrances by tooth kind, as site codes.
FURCATION_SITES = {}
for fdi in (18, 17, 16, 26, 27, 28):
    FURCATION_SITES[INDEX[fdi]] = (1, 3, 5)  # buccal, mesio- and disto-palatal
for fdi in (15, 14, 24, 25):
    FURCATION_SITES[INDEX[fdi]] = (0, 2)  # mesial and distal
for fdi in (48, 47, 46, 36, 37, 38):
    FURCATION_SITES[INDEX[fdi]] = (1, 4)  # buccal and lingual


def tooth_digit(t):
    return FDI[t] % 10


def present(word):
    return word & (0x8000 | PONTIC | IMPLANT) == 0


def value_text(values):
    assert len(values) == 192 and all(0 <= v <= 255 for v in values)
    text = "".join("%3d" % v for v in values)
    return [text[i * 144:(i + 1) * 144] for i in range(4)]


def status_text(words):
    assert len(words) == 32
    return "".join("%6d" % w for w in words)


class Patient:
    def __init__(self, pid, seed, severity, plaque, stage_dates, start_hour, statuses, hopeless=()):
        self.pid = pid
        self.rng = random.Random(seed)
        self.severity = severity
        self.plaque = plaque  # chance of plaque on a face, per stage
        self.stage_dates = stage_dates
        self.start_hour = start_hour
        self.statuses = statuses  # per stage: {tooth index: status word}
        self.hopeless = set(hopeless)
        # One draw per site and face, kept for all stages: a site that bleeds
        # later also bled before, which keeps the course believable.
        self.bleed_draw = [self.rng.random() for _ in range(192)]
        self.pus_draw = [self.rng.random() for _ in range(192)]
        self.face_draw = [self.rng.random() for _ in range(128)]
        self.healing = [self.rng.random() for _ in range(192)]
        self.depth1 = [self.first_depth(i) for i in range(192)]

    def first_depth(self, i):
        t, m = divmod(i, 6)
        digit = tooth_digit(t)
        if t in self.hopeless:
            return self.rng.choice((7, 8, 9))
        if m in PROXIMAL:
            base = {1: 3, 2: 3, 3: 3, 4: 4, 5: 4, 6: 5, 7: 5, 8: 5}[digit]
            spread = (-1, 0, 0, 1, 1, 2)
        else:
            base = {1: 2, 2: 2, 3: 2, 4: 2, 5: 3, 6: 3, 7: 3, 8: 3}[digit]
            spread = (-1, 0, 0, 0, 1)
        return max(1, base + self.severity + self.rng.choice(spread))

    def depth(self, i, stage):
        d = self.depth1[i]
        h = self.healing[i]
        if stage >= 2:  # scaling and root planing
            d -= 0 if d <= 3 else (1 if d <= 5 else (2 if h < 0.6 else 1))
        if stage >= 3:  # corrective therapy of the sites that stayed deep
            d -= 0 if d <= 3 else (1 if h < 0.7 else 0) if d <= 5 else (2 if h < 0.5 else 1)
        if stage >= 4:  # maintenance tightens a few more sites
            d -= 1 if d >= 4 and h < 0.3 else 0
        # Healing stops at a healthy sulcus, never below the first depth itself.
        floor = 1 if i % 6 in (1, 4) else 2
        return max(min(floor, self.depth1[i]), d)

    def rows(self, stage):
        words = [self.statuses[stage].get(t, 0) for t in range(32)]
        ppd = [NO_VALUE] * 192
        bop = [NO_VALUE] * 192
        pus = [NO_VALUE] * 192
        mob = [NO_VALUE] * 192
        fur = [NO_VALUE] * 192
        pcr = [NO_VALUE] * 192
        bleed_chance = {1: (0.25, 0.60, 0.85), 2: (0.08, 0.35, 0.60), 3: (0.05, 0.20, 0.40), 4: (0.04, 0.15, 0.30)}
        pus_chance = {1: (0.0, 0.10, 0.30), 2: (0.0, 0.03, 0.10), 3: (0.0, 0.0, 0.05), 4: (0.0, 0.0, 0.0)}
        for t in range(32):
            w = words[t]
            if w & IMPLANT:
                # A loaded implant: probed like a tooth, shallow and mostly calm.
                for m in range(6):
                    i = t * 6 + m
                    ppd[i] = 3 if m in PROXIMAL else 2
                    if stage == 4 and m == 0:
                        ppd[i] = 4
                    bop[i] = 1 if stage == 3 and m == 3 else 0
                    pus[i] = 0
            if not present(w):
                # No input on this tooth in the PCR row: its faces stay unexamined.
                pcr[48 + t] = 15
                continue
            deepest = 0
            for m in range(6):
                i = t * 6 + m
                d = self.depth(i, stage)
                deepest = max(deepest, d)
                band = 0 if d <= 3 else (1 if d <= 5 else 2)
                ppd[i] = d
                bop[i] = 1 if self.bleed_draw[i] < bleed_chance[stage][band] else 0
                pus[i] = 1 if self.pus_draw[i] < pus_chance[stage][band] else 0
            mob[t] = 3 if t in self.hopeless else (2 if deepest >= 8 else (1 if deepest >= 6 else 0))
            for m in FURCATION_SITES.get(t, ()):
                # Furcation involvement follows the first depth and does not heal.
                d1 = self.depth1[t * 6 + m]
                fur[t * 6 + m] = 3 if t in self.hopeless else (2 if d1 >= 7 else (1 if d1 >= 5 else 0))
            bits = 0
            for face in range(4):
                if self.face_draw[t * 4 + face] < self.plaque[stage]:
                    bits |= 1 << face
            pcr[t] = bits
            pcr[48 + t] = 0
        return words, [(0, 2, ppd), (1, 1, mob), (2, 13, fur), (3, 3, pcr), (9, 2, bop), (10, 2, pus)]


def sql_text(s):
    return "'" + s.replace("'", "''") + "'"


def main():
    out = []
    w = out.append
    w("-- Rows of the member database template (Kolm-DB_ORG.MDB).")
    w("-- Generated by tools/make-sample-data.py: change the script and run it again")
    w("-- rather than editing this file by hand. UTF-8.")
    w("")

    w("-- The version that the start-up check requires (Major*10000+Minor*1000+Revision")
    w("-- >= 1000) and that the examination data upgrade stamps anyway: 1.0.1.")
    w("INSERT INTO TVersion (ID, Major, Minor, Revision) VALUES (1, 1, 0, 1);")
    w("")

    w("-- The stages exactly as the start-up upkeep rebuilds them, so that it finds")
    w("-- row 0 present and row 4 unchanged and leaves the table alone. The case")
    w("-- chart window shows the rows above 0 with DR set, in ID order.")
    for sid, text in enumerate(STAGE_TEXT):
        w("INSERT INTO TComType (ID, Comment, CommentDR, CommentDH, DR, DH) VALUES (%d, %s, %s, %s, -1, -1);"
          % (sid, sql_text(text), sql_text(text), sql_text(text)))
    w("")

    w("-- The four examination kinds, one per row of the entry window's tooth grid.")
    w("-- Colours are Windows colours 0x00BBGGRR: layer 0 the value text, 1 the text")
    w("-- of a bleeding site, 2 the background of a suppurating site, 3 the dot.")
    w("-- The grey levels lighten the text by grade, so that healthy values recede")
    w("-- and deep or loose ones stand out in the plain colour.")
    w("-- Status: the tooth kinds besides present teeth that still take input.")
    w("--   PPD 0x3000: implants are probed around as teeth are, and the fourth kind;")
    w("--   missing teeth and pontics have no pocket.")
    w("--   Mobility, furcation, PCR 0x1000: only natural teeth (and the fourth kind);")
    w("--   an implant neither moves nor has a furcation, and plaque is recorded on")
    w("--   natural teeth only (the start-up upkeep insists on 4096 for PCR).")
    w("-- PPD thresholds 1, 4, 6 give the pocket bands 1-3, 4-5 and 6 mm or more.")
    cols = (["ID", "Name", "Mode", "Status"] + ["Btn%dName" % i for i in range(5)] +
            ["Btn%dVal" % i for i in range(10)] +
            [c for i in range(4) for c in ("ValColor%d" % i, "Brightness%d" % i)] +
            [c for i in range(3) for c in ("GradPart%d" % i, "SubName%d" % i)] + ["CEJ", "DisplayRow"])
    black, red, cream, blue = "0x000000", "0x0000FF", "0xC0FFFF", "0xFF0000"
    kinds = [
        # ID, name, mode, status, captions, values, colours, grey levels, thresholds, sub-names, row
        (2, "ポケット深さ(PPD)", 3, "0x3000", ["出血", "排膿", "", "", ""], list(range(1, 11)),
         [black, red, cream, blue], [192, 144, 64, 0], [1, 4, 6], ["出血", "排膿", ""], 1),
        (1, "動揺度", 1, "0x1000", ["0", "1", "2", "3", ""], [0, 1, 2, 3, 0, 0, 0, 0, 0, 0],
         [black, red, cream, blue], [160, 96, 48, 0], [1, 2, 3], ["", "", ""], 2),
        (13, "根分岐部病変", 6, "0x1000", ["0", "Ⅰ", "Ⅱ", "Ⅲ", ""], [0, 1, 2, 3, 0, 0, 0, 0, 0, 0],
         [black, red, cream, blue], [160, 96, 48, 0], [1, 2, 3], ["", "", ""], 3),
        (3, "プラーク(PCR)", 4, "0x1000", ["上", "左", "右", "下", ""], [1, 2, 4, 8, 0, 0, 0, 0, 0, 0],
         [red, red, cream, black], [0, 0, 0, 0], [1, 2, 3], ["", "", ""], 4),
    ]
    for (kid, name, mode, status, captions, values, colours, greys, parts, subs, row) in kinds:
        vals = [str(kid), sql_text(name), str(mode), status] + [sql_text(c) for c in captions] + \
               [str(v) for v in values] + \
               [x for i in range(4) for x in (colours[i], str(greys[i]))] + \
               [x for i in range(3) for x in (str(parts[i]), sql_text(subs[i]))] + ["0", str(row)]
        w("INSERT INTO TSubExam (%s)\n    VALUES (%s);" % (", ".join(cols), ", ".join(vals)))
    w("")

    runs = "URB8ULB1ULL8URL1LRB8LLB1LLL8LRL1"
    w("-- The examiner's order (row 1). Pockets are walked in surface runs")
    w("-- (PocketPattern 0) of four-character codes: jaw, side, face, starting tooth:")
    w("--   URB8 ULB1  upper buccal 18 -> 28")
    w("--   ULL8 URL1  upper palatal back 28 -> 18")
    w("--   LRB8 LLB1  lower buccal 48 -> 38")
    w("--   LLL8 LRL1  lower lingual back 38 -> 48")
    w("-- one unbroken path round the mouth, three sites per tooth and face; all six")
    w("-- site kinds are probed (PocketPosition 1 six times). Plaque faces follow the")
    w("-- same path. Teeth one value each (mobility) and furcations are walked by")
    w("-- VectorPattern 1: 18 -> 28, then 38 -> 48, again without a jump.")
    w("-- The second (basic examination) set probes the four proximal sites only.")
    w("INSERT INTO TCharge (ID, Name, VectorPattern, PocketPattern, PocketVector, PlaquePattern, PlaquePosition,")
    w("                     PocketPosition, PocketPatternKihon, PocketVectorKihon, PocketPositionKihon, \"UpDate\")")
    w("    VALUES (1, '標準', 1, 0, '%s', '%s', '33',\n            '%s', 0, '%s', '%s', '2024-04-01 09:00:00');"
      % (runs, runs, "".join("%3d" % 1 for _ in range(6)), runs,
         "".join("%3d" % v for v in (1, 0, 1, 1, 0, 1))))
    w("")

    w("-- The clinic row that a sibling import writes its name into.")
    w("INSERT INTO TClinic (ID, Name) VALUES (0, '');")
    w("")

    # Sample patients. Stage 1 first visit, 2 end of initial therapy, 3 move to
    # supportive therapy, 4 latest supportive visit.
    wisdom = {INDEX[18]: MISSING, INDEX[28]: MISSING, INDEX[38]: MISSING, INDEX[48]: MISSING}
    # 98: moderate periodontitis, a bridge 35-37 over a lost 36.
    p98_status = dict(wisdom)
    p98_status[INDEX[36]] = PONTIC
    p98 = Patient(98, 9801, 0, {1: 0.55, 2: 0.25, 3: 0.15, 4: 0.10},
                  ["2023-04-10", "2023-07-03", "2023-10-02", "2024-04-08"], 10,
                  {s: p98_status for s in range(1, 5)})
    # 99: advanced periodontitis; 46 is hopeless at the first visit, taken out
    # during initial therapy and replaced by an implant before supportive therapy.
    p99_base = dict(wisdom)
    p99_base[INDEX[17]] = MISSING
    p99_stages = {1: dict(p99_base), 2: dict(p99_base), 3: dict(p99_base), 4: dict(p99_base)}
    p99_stages[2][INDEX[46]] = MISSING
    p99_stages[3][INDEX[46]] = IMPLANT
    p99_stages[4][INDEX[46]] = IMPLANT
    p99 = Patient(99, 9902, 1, {1: 0.70, 2: 0.30, 3: 0.20, 4: 0.15},
                  ["2022-05-09", "2022-09-05", "2023-05-15", "2024-05-13"], 14,
                  p99_stages, hopeless=[INDEX[46]])

    w("-- Sample patients 98 and 99, the reference copy that the sample refresh puts")
    w("-- back into a member database.")
    patients = [
        (p98, "S-0098", "ミホン ハナコ", "見本 花子", "1965/04/12", 2, "見本症例1", "2024-07-08 00:00:00"),
        (p99, "S-0099", "ミホン タロウ", "見本 太郎", "1958/11/03", 1, "見本症例2", "2024-08-12 00:00:00"),
    ]
    for (p, kalte, ruby, name, birth, sex, app, next_exam) in patients:
        last = p.stage_dates[3] + " 00:00:00"
        updated = "%s %02d:40:00" % (p.stage_dates[3], p.start_hour)
        w("INSERT INTO TPatient (ID, ClinicCode, KalteNumber, Ruby, Name, BirthDay, Sex, TEL, Post, Address1, Address2,")
        w("                      NextExamDate, LastExamDate, Lock, AppName, \"UpDate\")")
        w("    VALUES (%d, '', %s, %s, %s, %s, %d, '', '', '', '', %s, %s, 0, %s, %s);"
          % (p.pid, sql_text(kalte), sql_text(ruby), sql_text(name), sql_text(birth), sex,
             sql_text(next_exam), sql_text(last), sql_text(app), sql_text(updated)))
    w("")

    w("-- Their examinations: six rows each (Row 0 PPD, 1 mobility, 2 furcation, 3 PCR,")
    w("-- 9 bleeding and 10 suppuration layers of the PPD row), values as three-character")
    w("-- numbers in four pieces of 144 (128 = no value), tooth statuses as six-character")
    w("-- numbers (-32768 missing, 16384 pontic, 8192 implant). PCR holds the face bits")
    w("-- of tooth t at t and the unexamined faces at 48 + t (0 examined, 15 none).")
    w("-- IDs follow the counter scheme 10000000 + n.")
    exam_cols = ("ID, PatientID, ExamDate, Row, Examination, SubExam, Data1, Data2, Data3, Data4, Bui, "
                 "PocketFree, StartTime, EndTime, ChargeID, IsPrinted, \"UpDate\", CommentID, Comment")
    next_id = 1
    for (p, *_rest) in patients:
        for stage in range(1, 5):
            date = p.stage_dates[stage - 1]
            words, rows = p.rows(stage)
            bui = status_text(words)
            start = "%s %02d:00:00" % (date, p.start_hour)
            end = "%s %02d:40:00" % (date, p.start_hour)
            w("-- Patient %d, %s, %s" % (p.pid, STAGE_TEXT[stage], date))
            for (row, sub, values) in rows:
                d = value_text(values)
                w("INSERT INTO TExamData (%s) VALUES (%d, %d, '%s 00:00:00', %d, 2, %d,\n    '%s',\n    '%s',\n"
                  "    '%s',\n    '%s',\n    '%s',\n    0, '%s', '%s', 1, 0, '%s', %d, %s);"
                  % (exam_cols, 10000000 + next_id, p.pid, date, row, sub, d[0], d[1], d[2], d[3], bui,
                     start, end, end, stage, sql_text(STAGE_TEXT[stage])))
                next_id += 1
    w("")

    w("-- Counters of GetNextId: the next record ID is 10000000 + counter. ExamData")
    w("-- lies beyond the sample rows above; the rest have given out nothing yet.")
    w("INSERT INTO TNextAutoNumber (ID, Patient, Attend, Treat, Comment, SubExam, MainExam, Charge, ExamData,")
    w("                             Plan, Doctor, Disease, Treatment)")
    w("    VALUES (0, 1, 1, 1, 1, 1, 1, 1, %d, 1, 1, 1, 1);" % next_id)
    w("")
    w("-- TClinicCode stays empty: the program makes row 0 with the member number.")
    w("-- TMaster stays empty: the first start loads it from TMaster.txt.")

    with open(OUTPUT, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", os.path.normpath(OUTPUT), "with", next_id - 1, "examination rows", file=sys.stderr)


if __name__ == "__main__":
    main()

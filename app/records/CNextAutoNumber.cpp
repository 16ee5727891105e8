/*
 * Clears, loads and stores a row of counters through one table that pairs a column name with its
 * member, so a counter added to that table is covered by all four methods at once.
 */
#include "CNextAutoNumber.h"

#include "RecordFields.h"

namespace {

struct Counter
{
    const char *column;
    qint32 CNextAutoNumber::*member;
};

const Counter kCounters[] = {
    {"Patient", &CNextAutoNumber::lPatient},     {"Attend", &CNextAutoNumber::lAttend},
    {"Treat", &CNextAutoNumber::lTreat},         {"Comment", &CNextAutoNumber::lComment},
    {"SubExam", &CNextAutoNumber::lSubExam},     {"MainExam", &CNextAutoNumber::lMainExam},
    {"Charge", &CNextAutoNumber::lCharge},       {"ExamData", &CNextAutoNumber::lExamData},
    {"Plan", &CNextAutoNumber::lPlan},           {"Doctor", &CNextAutoNumber::lDoctor},
    {"Disease", &CNextAutoNumber::lDisease},     {"Treatment", &CNextAutoNumber::lTreatment},
};

} // namespace

void CNextAutoNumber::ClearBuffer()
{
    for (const Counter &c : kCounters)
        this->*c.member = 0;
}

// No column is guarded: an exception from one leaves the counters before it set and the later ones
// unchanged.
void CNextAutoNumber::RecSetGet(platform::Recordset &rs)
{
    for (const Counter &c : kCounters)
        this->*c.member = RecordFields::toLong(rs.value(QLatin1String(c.column)));
}

void CNextAutoNumber::RecSetPut(platform::Recordset &rs)
{
    for (const Counter &c : kCounters)
        rs.setValue(QLatin1String(c.column), this->*c.member);
}

qint32 *CNextAutoNumber::CounterOf(const QString &tableName)
{
    for (const Counter &c : kCounters) {
        // "TPlan" matches the entry "Plan"; the pointer leads into this object, so writing through
        // it changes the counter that RecSetPut stores.
        if (tableName == QLatin1Char('T') + QLatin1String(c.column))
            return &(this->*c.member);
    }
    return nullptr;
}

-- The 待结病人 of the ward: one row per patient (PatientRow). 入院日期 is "yyyy-MM-dd HH:mm:ss";
-- 日期部分 and 月部分 are texts derived from it. An inpatient number is unique across the three
-- patient tables; registration checks it. The indexes serve the doctor filter and the look-ups.
CREATE TABLE 待结病人 (
    住院号 INTEGER,
    姓名 TEXT,
    性别 TEXT,
    年龄 INTEGER,
    住址 TEXT,
    诊断 TEXT,
    入院日期 TEXT,
    日期部分 TEXT,
    月部分 TEXT,
    床号 INTEGER,
    主管医生 TEXT
);
CREATE INDEX 待结病人_主管医生 ON 待结病人 (主管医生);
CREATE INDEX 待结病人_住院号 ON 待结病人 (住院号);
CREATE INDEX 待结病人_姓名 ON 待结病人 (姓名);

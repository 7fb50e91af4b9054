-- The sample-case library: one row per sample case; its documents lie in the folder 模板库 as
-- <姓名><住院号><record type>.ewd. The program only reads it. 入院日期 is "yyyy-MM-dd HH:mm:ss".
CREATE TABLE 模板库 (
    科别 TEXT,
    诊断 TEXT,
    住院号 INTEGER,
    姓名 TEXT,
    性别 TEXT,
    年龄 INTEGER,
    住址 TEXT,
    入院日期 TEXT,
    床号 INTEGER,
    主管医生 TEXT
);
CREATE INDEX 模板库_科别 ON 模板库 (科别);
CREATE INDEX 模板库_住院号 ON 模板库 (住院号);

-- The record-type configuration of the "添加" menu: exactly 22 rows, stored in the order 选择框1 to
-- 选择框22 (rows are found by forward searches). Rows 1 and 6 are the admission-record format
-- (Western / TCM): exactly one of them is true. A new installation writes the Western format and
-- offers the usual record types; the score sheets and the five spare types start hidden.
-- 标题 is used by rows 15 to 22 only: empty keeps the design captions.
CREATE TABLE 修改 (
    名称 TEXT,
    选中 INTEGER NOT NULL DEFAULT 0,
    标题 TEXT
);
INSERT INTO 修改 (名称, 选中, 标题) VALUES
    ('选择框1', 1, ''),   -- 住院病历[西医]
    ('选择框2', 1, ''),   -- 死亡记录
    ('选择框3', 1, ''),   -- 死亡病例讨论记录
    ('选择框4', 1, ''),   -- 急危重症讨论记录
    ('选择框5', 1, ''),   -- 首次病程记录
    ('选择框6', 0, ''),   -- 住院病历[中医]
    ('选择框7', 1, ''),   -- 24小时出入院记录
    ('选择框8', 1, ''),   -- 出院证明
    ('选择框9', 0, ''),   -- 出院记录[文档]
    ('选择框10', 1, ''),  -- 出院记录[表格]
    ('选择框11', 1, ''),  -- 术后病程记录
    ('选择框12', 1, ''),  -- 手术记录
    ('选择框13', 1, ''),  -- 首页[西医]
    ('选择框14', 0, ''),  -- 首页[中医]
    ('选择框15', 0, ''),  -- JOA评分
    ('选择框16', 0, ''),  -- 痹病评分
    ('选择框17', 0, ''),  -- 面瘫评分
    ('选择框18', 0, ''),  -- 机动1
    ('选择框19', 0, ''),  -- 机动2
    ('选择框20', 0, ''),  -- 机动3
    ('选择框21', 0, ''),  -- 机动4
    ('选择框22', 0, '');  -- 机动5

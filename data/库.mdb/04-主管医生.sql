-- The attending doctors offered at registration and edit, in stored order. The ward adds its own
-- doctors (see data/README.md); a name must be spelled exactly like the doctor's user name in
-- table 用户 of mbk.mdb, because the doctor filter and the editing rights compare the two.
CREATE TABLE 主管医生 (
    医生姓名 TEXT
);

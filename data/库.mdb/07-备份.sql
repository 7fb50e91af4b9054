-- The program's settings row: the hospital name, asked for at the first sign-in.
CREATE TABLE 备份 (
    医院名称 TEXT
);
INSERT INTO 备份 (医院名称) VALUES ('');

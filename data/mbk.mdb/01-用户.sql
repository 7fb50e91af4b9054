-- Users of the program. The first row is always the last-user row "退出记录": its 级别 holds the
-- name of the user who signed in last (empty before the first sign-in). No user is built in: the
-- ward registers its own users with "注册" in the login window.
CREATE TABLE 用户 (
    用户 TEXT,
    密码 TEXT,
    级别 TEXT,
    密码记忆 INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX 用户_用户 ON 用户 (用户);
INSERT INTO 用户 (用户, 密码, 级别, 密码记忆) VALUES ('退出记录', '', '', 0);

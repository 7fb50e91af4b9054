#pragma once

#include <QString>

namespace corvalen::usertable {

/**
 * The users table 用户 of mbk.mdb as the login and user-administration windows read and write it:
 * one row per user (name, password hash, level, remember flag) and the row the program keeps for
 * the last user signed in, which is never a user of its own.
 */
inline const QString kUserTable = QStringLiteral("用户");
inline const QString kUserField = QStringLiteral("用户");
inline const QString kPasswordField = QStringLiteral("密码");
inline const QString kLevelField = QStringLiteral("级别");
inline const QString kRememberField = QStringLiteral("密码记忆");
inline const QString kLastUserRow = QStringLiteral("退出记录");

} // namespace corvalen::usertable

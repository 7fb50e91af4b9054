#pragma once

#include "database.h"

#include <QString>

#include <vector>

namespace corvalen {

/** What one row "选择框N" of table `修改` says, as read at start. */
struct ConfigurationChoice {
    int row = 0;
    bool selected = false;  // 选中: the row's "添加" item is shown
    QString title;          // 标题, read for rows 15 to 22 only
};

/**
 * Reads the record-type configuration from table `修改` of mbk.mdb: for N = 1 to 22 a forward search
 * from the current row, never back to the first, for 名称 = "选择框N". Only the rows found are
 * returned, in that order; a row stored out of order is not found. The connection is closed after.
 */
std::vector<ConfigurationChoice> ReadRecordTypeConfiguration(DbConnection &connection,
                                                             RecordSet &set,
                                                             const QString &mbkPath,
                                                             const QString &password);

} // namespace corvalen

/*
 * Opens the mbk database and points the record set at table 修改. For each catalogue configuration
 * row it looks up that row's 名称 and keeps the 选中 flag, plus 标题 for titled rows. Rows whose lookup
 * does not return 1 are skipped, and a connection that does not return 1 gives an empty list.
 */
#include "recordtypeconfiguration.h"

#include "recordtypes.h"

namespace corvalen {

std::vector<ConfigurationChoice> ReadRecordTypeConfiguration(DbConnection &connection,
                                                             RecordSet &set,
                                                             const QString &mbkPath,
                                                             const QString &password)
{
    std::vector<ConfigurationChoice> choices;
    if (DbConnectAccess(connection, mbkPath, password) == 1) {
        DbSetConnection(set, connection);
        DbOpenTable(set, QStringLiteral("修改"));
        for (const ConfigurationRow &row : ConfigurationRows()) {
            if (DbFind(set, Criterion::equals(QStringLiteral("名称"), ConfigurationRowName(row.row)))
                != 1)
                continue;
            ConfigurationChoice choice;
            choice.row = row.row;
            DbReadBool(set, QStringLiteral("选中"), choice.selected);
            if (row.titled)
                DbReadText(set, QStringLiteral("标题"), choice.title);
            choices.push_back(choice);
        }
    }
    // DbClose runs whether or not DbConnectAccess returned 1.
    DbClose(connection);
    return choices;
}

} // namespace corvalen

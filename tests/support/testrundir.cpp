#include "testrundir.h"

#include <QDir>

namespace corvalen::test {

TestRunDir::TestRunDir()
{
    QDir dir(m_dir.path());
    for (const char *folder : {"格式模板", "病历库", "模板库", "病历模板"})
        dir.mkpath(QString::fromUtf8(folder));
}

QString TestRunDir::file(const QString &relative) const
{
    return QDir(m_dir.path()).filePath(relative);
}

} // namespace corvalen::test

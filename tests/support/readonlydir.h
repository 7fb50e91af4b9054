// A folder in which nothing can be created or changed, also for a test that runs as root.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvalen::test {

/**
 * Makes `path` read-only for as long as it lives: first by its permission bits, and where those do
 * not hold (root ignores them) by the file system's immutable attribute. isReadOnly() says whether a
 * file really cannot be created there; the folder is given back writable on destruction.
 */
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(const QString &path) : m_path(QFile::encodeName(path))
    {
        struct stat st {};
        if (::stat(m_path.constData(), &st) != 0)
            return;
        m_mode = st.st_mode & 07777;
        ::chmod(m_path.constData(), 0555);
        m_chmodded = true;
        if (probeReadOnly()) {
            m_readOnly = true;
            return;
        }
        m_readOnly = setImmutable(true) && probeReadOnly();
    }
    ~ReadOnlyDirectory()
    {
        if (m_immutable)
            setImmutable(false);
        if (m_chmodded)
            ::chmod(m_path.constData(), m_mode);
    }
    ReadOnlyDirectory(const ReadOnlyDirectory &) = delete;
    ReadOnlyDirectory &operator=(const ReadOnlyDirectory &) = delete;

    bool isReadOnly() const { return m_readOnly; }

private:
    bool probeReadOnly() const
    {
        const QByteArray probe = m_path + "/.write-probe";
        const int fd = ::open(probe.constData(), O_CREAT | O_WRONLY | O_EXCL, 0600);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.constData());
        return false;
    }
    bool setImmutable(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        if (ok)
            m_immutable = on;
        return ok;
    }

    QByteArray m_path;
    mode_t m_mode = 0755;
    bool m_chmodded = false;
    bool m_immutable = false;
    bool m_readOnly = false;
};

} // namespace corvalen::test

#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace corvalen {

class DocumentSession;

/** One command of the menus and the toolbar. */
struct MainCommand {
    QString name; // the handler's name, which is also its menu action's objectName
    std::function<void()> run;
    /**
     * The command replaces, hides or closes the shown document: the table has the document session
     * ask first. A command that replaces the document only on some of its paths asks the session
     * itself where it does (record creation), and leaves this false.
     */
    bool replacesDocument = false;
};

/**
 * The main window's commands by handler name, for the menus and the toolbar alike: a menu action
 * runs the command of its objectName, a toolbar slot the command registered for it. Running a
 * command that replaces the document goes through the document session, so that no command can
 * leave a modified document without the question.
 */
class CommandTable : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlotCount = 35;

    CommandTable(DocumentSession &session, QObject *parent = nullptr);

    /** Adds a command, or replaces the one of that name. */
    void add(const QString &name, std::function<void()> run, bool replacesDocument = false);
    /** The toolbar slot runs the command of that name. */
    void setToolbarSlot(int slot, const QString &name);
    /** Runs the command of that name; false when there is none. */
    bool Run(const QString &name);
    /** Runs the command of the slot; a slot without one does nothing. */
    void RunSlot(int slot);

    const MainCommand *find(const QString &name) const;
    const std::vector<MainCommand> &commands() const { return m_commands; }
    QString slotCommand(int slot) const;

private:
    DocumentSession &m_session;
    std::vector<MainCommand> m_commands;
    std::array<QString, kSlotCount> m_slots;
};

} // namespace corvalen

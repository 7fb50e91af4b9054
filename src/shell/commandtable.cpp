/*
 * Maps command names to handlers for the menus and the toolbar. add registers or overwrites a
 * command by name, and setToolbarSlot binds one of kSlotCount slots to a name. Run and RunSlot
 * look the name up and call it, sending commands flagged as replacing the document through the
 * session's LeaveFor.
 */
#include "commandtable.h"

#include "documentsession.h"

namespace corvalen {

CommandTable::CommandTable(DocumentSession &session, QObject *parent) : QObject(parent), m_session(session)
{
}

void CommandTable::add(const QString &name, std::function<void()> run, bool replacesDocument)
{
    // A repeated name is overwritten in place, so the entry keeps its position in commands().
    for (MainCommand &command : m_commands) {
        if (command.name == name) {
            command.run = std::move(run);
            command.replacesDocument = replacesDocument;
            return;
        }
    }
    m_commands.push_back({name, std::move(run), replacesDocument});
}

void CommandTable::setToolbarSlot(int slot, const QString &name)
{
    // An out-of-range slot is ignored; an empty name leaves the slot doing nothing in RunSlot.
    if (slot >= 0 && slot < kSlotCount)
        m_slots[std::size_t(slot)] = name;
}

const MainCommand *CommandTable::find(const QString &name) const
{
    // The pointer refers into m_commands, and any add that appends can invalidate it.
    for (const MainCommand &command : m_commands)
        if (command.name == name)
            return &command;
    return nullptr;
}

bool CommandTable::Run(const QString &name)
{
    const MainCommand *command = find(name);
    if (!command || !command->run)
        return false;
    // Copied: the command may replace the table's entries while it runs.
    const std::function<void()> run = command->run;
    if (command->replacesDocument)
        m_session.LeaveFor(run);
    else
        run();
    // True means only that the command exists: it is also returned when LeaveFor refuses and the
    // command never runs.
    return true;
}

void CommandTable::RunSlot(int slot)
{
    const QString name = slotCommand(slot);
    if (!name.isEmpty())
        Run(name);
}

QString CommandTable::slotCommand(int slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_slots[std::size_t(slot)] : QString();
}

} // namespace corvalen

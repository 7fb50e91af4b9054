// The kill harness's child: runs one change of a patient on a prepared run directory through the
// program's own windows and commands, as a doctor's click does, between the preloaded counter's
// arm and disarm. Prints the messages the doctor would read and the number of file calls made.
//
//   register_killchild <edit|register|discharge|delete> <run directory>
#include "patientdeletion.h"
#include "patienteditwindow.h"
#include "patientregisterwindow.h"
#include "programvalues.h"
#include "prompter.h"
#include "recordcreation.h"
#include "recordfiles.h"
#include "settings.h"
#include "statemoves.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

#include <dlfcn.h>

#include <cstdio>

using namespace corvalen;

namespace {

/** Answers every question with OK and keeps the texts for the parent. */
class AnsweringPrompter final : public Prompter {
public:
    // Stores each text for the parent and answers Yes to a Yes/No question, otherwise Ok, so a
    // confirmation such as deletion's is accepted.
    Answer message(QWidget *, const QString &text, const QString &, Icon, Buttons buttons) override
    {
        messages << text;
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    // Typed input and file dialogs get no answer: input returns false and both file dialogs return
    // an empty answer.
    bool input(QWidget *, const QString &, const QString &, const QString &, QString *) override { return false; }
    FileAnswer openFile(QWidget *, const FileDialog &) override { return {}; }
    FileAnswer saveFile(QWidget *, const FileDialog &) override { return {}; }
    QStringList messages;
};

/** The preloaded counter's switches; absent when the child runs without it. */
struct Counter {
    // RTLD_DEFAULT finds these symbols only when the counter library is preloaded. Otherwise both
    // pointers are null and the arm and disarm lambdas below do nothing.
    void (*arm)() = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "corvalen_killpoint_arm"));
    long (*disarm)() = reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, "corvalen_killpoint_disarm"));
};

// Wraps RecordFileName in the hook's signature, so the edit and delete hooks name record files as
// the program does.
RecordFileRule Rule()
{
    return [](const QString &dir, const QString &name, int number, const QString &key) {
        return RecordFileName(dir, name, number, key);
    };
}

// Looks up the named child first as a line edit, then as a combo box. If neither exists, the text
// is silently not set.
void Set(QWidget &window, const char16_t *name, const QString &text)
{
    if (auto *edit = window.findChild<QLineEdit *>(QString::fromUtf16(name)))
        edit->setText(text);
    else if (auto *combo = window.findChild<QComboBox *>(QString::fromUtf16(name)))
        combo->setEditText(text);
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, so the windows can be created without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication takes argc by reference and removes the Qt options it recognises, so this
    // counts only the arguments left after that.
    if (argc != 3) {
        std::fprintf(stderr, "usage: register_killchild <edit|register|discharge|delete> <run directory>\n");
        return 2;
    }
    const QString operation = QString::fromLocal8Bit(argv[1]);
    Settings settings;
    AnsweringPrompter prompter;
    ProgramValues values;
    values.runDirectory = QString::fromLocal8Bit(argv[2]);
    values.settings = &settings;
    values.prompter = &prompter;
    values.currentUserName = QStringLiteral("张医生");
    values.userLevel = QStringLiteral("主任");
    values.hospitalName = QStringLiteral("仁和医院");

    const Counter counter;
    const auto arm = [&] {
        if (counter.arm)
            counter.arm();
    };
    // Stays -1 when the counter is absent. The parent asserts a count above zero and reports the
    // counter as not preloaded.
    long calls = -1;
    const auto disarm = [&] {
        if (counter.disarm)
            calls = counter.disarm();
    };
    // Patient 1001 in hospital is the row the parent seeds before each run.
    const SelectedPatient selected{PatientState::InHospital, QStringLiteral("1001")};

    if (operation == QLatin1String("edit")) {
        PatientEditHooks hooks;
        hooks.selected = selected;
        hooks.recordFileName = Rule();
        hooks.recordKeys = &PatientRecordKeys;
        hooks.recordNamesFit = &RecordFileNamesFit;
        PatientEditWindow window(values, std::move(hooks));
        Set(window, u"编辑框1", QStringLiteral("张三丰"));
        // Arming after the window is built and its fields filled means only the file calls of the
        // OK handler are numbered.
        arm();
        window.OnPatientEditOk();
        disarm();
    } else if (operation == QLatin1String("register")) {
        bool western = false;
        PatientRegisterHooks hooks;
        hooks.writeAdmissionRecord = &WriteAdmissionRecord;
        hooks.recordKeys = &PatientRecordKeys;
        hooks.recordNamesFit = &RecordFileNamesFit;
        hooks.useWesternAdmissionFormat = &western;
        PatientRegisterWindow window(values, std::move(hooks));
        Set(window, u"编辑框1", QStringLiteral("赵六"));
        Set(window, u"编辑框2", QStringLiteral("45"));
        Set(window, u"组合框2", QStringLiteral("男"));
        Set(window, u"编辑框5", QStringLiteral("8"));
        Set(window, u"编辑框3", QStringLiteral("1004"));
        Set(window, u"组合框3", QStringLiteral("张医生"));
        Set(window, u"编辑框4", QStringLiteral("城关镇"));
        Set(window, u"组合框1", QStringLiteral("肺炎"));
        // A fixed admission moment keeps every run's input identical, so the file calls number the
        // same from run to run.
        window.findChild<QDateTimeEdit *>(QStringLiteral("日期框1"))
            ->setDateTime(QDateTime(QDate(2008, 3, 5), QTime(8, 40)));
        arm();
        window.OnPatientRegisterOk();
        disarm();
    } else if (operation == QLatin1String("discharge") || operation == QLatin1String("delete")) {
        PatientCommandContext context{values, nullptr, selected, true, {}};
        DbConnection connection;
        RecordSet set;
        // Arming before the branch counts both commands from the same point, including any file
        // calls made while opening the database.
        arm();
        if (operation == QLatin1String("discharge")) {
            MoveSelectedPatient(context, connection, set, PatientState::Discharged);
        } else {
            PatientDeletionHooks hooks;
            hooks.recordFileName = Rule();
            hooks.recordKeys = &PatientRecordKeys;
            OnMenuDeletePatient(context, hooks, connection, set);
        }
        disarm();
    } else {
        std::fprintf(stderr, "unknown operation\n");
        return 2;
    }

    // CRLF is replaced by a literal \n so each message stays on one output line. The parent reads
    // lines starting with "message " and makes the same replacement in its expected texts.
    for (const QString &message : prompter.messages)
        std::printf("message %s\n", message.toUtf8().replace("\r\n", "\\n").constData());
    // Printed after the messages whether or not the change succeeded. The parent takes this count
    // as the number of kill points to try.
    std::printf("calls %ld\n", calls);
    return 0;
}

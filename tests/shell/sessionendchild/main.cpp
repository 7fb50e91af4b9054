// The program as a doctor leaves it when the session ends: a main window on a run directory with
// a record (or format template) typed into and not saved. It prints "ready" once it waits in its
// event loop, and is then ended from outside by the test that started it.
//
//   sessionend_child <run directory> <record|asking|template|unmodified> <patient> <typed text>
//
// record:     the patient's first record shown and typed into
// asking:     as record, and the window closed, so that its question is open when the end comes
// template:   首次病程's format template shown in the template-edit layout and typed into
// unmodified: the patient's record shown, nothing typed
#include "documentcomponent.h"
#include "mainwindow.h"
#include "patientlistpanel.h"
#include "mainwindowcommands.h"
#include "pageview.h"
#include "patientlist.h"
#include "programvalues.h"
#include "prompter.h"
#include "settings.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

using namespace corvalen;

namespace {

void Ready()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

/** Types as the keyboard does, into the page view that has the caret. */
void Type(doc::DocumentComponent &component, const QString &text)
{
    QWidget *target = component.pageView()->viewport();
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
    }
}

bool SelectPatient(MainWindow &window, const QString &name)
{
    window.patientList().OnShowInHospitalPatients();
    const PatientListModel *model = window.patientListModel();
    auto *tree = window.findChild<QTreeView *>(QStringLiteral("病人列表框"));
    for (int i = 0; tree && i < model->rowCount(); ++i) {
        if (model->rows()[static_cast<std::size_t>(i)].name == name) {
            tree->setCurrentIndex(model->index(i, 0));
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fputs("usage: sessionend_child RUN_DIR MODE PATIENT TEXT\n", stderr);
        return 2;
    }
    const QString mode = args.at(2);

    ProgramValues values;
    values.runDirectory = args.at(1);
    values.currentUserName = QStringLiteral("张医生");
    values.userLevel = QStringLiteral("医师");
    values.hospitalName = QStringLiteral("仁和医院");
    const Settings settings = Settings::load(values.runDirectory);
    values.settings = &settings;
    QtPrompter prompter;
    values.prompter = &prompter;

    MainWindow window(values);
    InstallMainWindowCommands(window, values);
    window.show();
    doc::DocumentComponent &component = *window.documentComponent();
    if (mode == QLatin1String("template")) {
        window.menuAction(QStringLiteral("OnMenuTemplateFirstProgressNote"))->trigger();
    } else if (!SelectPatient(window, args.at(3))) {
        std::fputs("patient not listed\n", stderr);
        return 3;
    }
    if (mode != QLatin1String("unmodified")) {
        Type(component, args.at(4));
        if (!component.isModified()) {
            std::fputs("typing did not modify the document\n", stderr);
            return 4;
        }
    }
    if (mode == QLatin1String("asking")) {
        // The question "病历已修改，是否保存？" runs its own loop inside the close.
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        auto *poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            if (QApplication::activeModalWidget()) {
                poll->stop();
                Ready();
            }
        });
        poll->start(20);
    } else {
        QTimer::singleShot(0, &window, &Ready);
    }
    return QApplication::exec();
}

#pragma once

#include <QString>

class QComboBox;
class QWidget;

namespace corvalen::doc {
class DocumentComponent;
}

namespace corvalen {

class Prompter;

/** A usage text that is exactly this is the ward's usual one: the prescription goes in without its name. */
inline const QString kStandardUsageText = QStringLiteral("上方三剂，水煎，日一剂，分两次温服。");
/** What the prescription combo `组合框3` shows when nothing is chosen. */
inline const QString kPrescriptionComboCaption = QStringLiteral("常用药物");
inline const QString kPrescriptionQuestionTitle = QStringLiteral("插入药物");

/** One row of table `其他药物` of 库.mdb. */
struct Prescription {
    QString name;        // 方名
    QString usage;       // 用法
    QString composition; // 组成
};

/** The confirmation text: "确定将" + name + "插入到病历中。". */
QString PrescriptionQuestion(const QString &name);
/**
 * The text inserted at the caret: with the standard usage text, the composition, a carriage return,
 * four spaces and the usage; otherwise the name and two spaces before that.
 */
QString PrescriptionInsertText(const Prescription &prescription);

/**
 * Reads the first row of `其他药物` whose `方名` is exactly `name` (bound as a value, so quotes in
 * a name are only characters). Returns false when the file cannot be opened; a name without a row
 * gives true and an empty prescription.
 */
bool ReadPrescription(const QString &libraryPath, const QString &password, const QString &name,
                      Prescription *prescription);

/** What OnPrescriptionSelected works on; the pointers are the main window's. */
struct PrescriptionContext {
    doc::DocumentComponent *component = nullptr; // 办公组件1
    Prompter *prompter = nullptr;
    QWidget *parent = nullptr;
    QComboBox *combo = nullptr;                  // 组合框3
    QString libraryPath;                         // 库.mdb of the run directory
    QString password;                            // the database password setting
};

/**
 * An item of `组合框3` was chosen: look the prescription up, ask (OK/Cancel, no icon, title
 * "插入药物") and on OK insert it at the caret of the shown document. Checks neither the document
 * area nor the discharged list: the component decides what it accepts. When 库.mdb cannot be opened
 * nothing is asked or inserted and the combo keeps the chosen text; otherwise it shows
 * "常用药物" again.
 */
void OnPrescriptionSelected(const PrescriptionContext &context, const QString &chosenName);

} // namespace corvalen

#pragma once

class QWidget;

namespace corvalen {

struct ProgramValues;

// The handlers of the main window's "工具", "资料" and "帮助" items that open reference material.
// Each opens its window modally over `parent` and returns when it closes.

void OnMenuSolarTerms(QWidget *parent, ProgramValues &values);        // 工具 > 节气
void OnMenuLunarCalendar(QWidget *parent, ProgramValues &values);     // 工具 > 农历
void OnMenuMaterials(QWidget *parent, ProgramValues &values);         // 资料 > 操作规范
void OnMenuJoaScore(QWidget *parent, ProgramValues &values);          // 资料 > JOA评分
void OnMenuCervicalTypes(QWidget *parent, ProgramValues &values);     // 资料 > 颈椎病分型
void OnMenuHepatitisB(QWidget *parent, ProgramValues &values);        // 资料 > 乙肝两对半
void OnMenuDiseaseComparison(QWidget *parent, ProgramValues &values); // 资料 > 中西医疾病对照
void OnMenuAbout(QWidget *parent, ProgramValues &values);             // 帮助 > 关于
void OnMenuUpdateInfo(QWidget *parent, ProgramValues &values);        // 帮助 > 更新

} // namespace corvalen

#pragma once

namespace corvalen {

class MainWindow;
struct ProgramValues;

/**
 * Connects the main window's document commands: the menu items of 文件 (打开, 另存为, the page and
 * print items), 病历 > 水印, 编辑, 插入, 表格, 格式 and 工具 > 画笔, the zoom combo `组合框2`, the
 * prescription combo `组合框3`, and every toolbar slot whose command acts on the document. Creates
 * the common file dialog `通用对话框1` and the commands object as children of the window; call it
 * once, at the end of the window's creation.
 */
void InstallDocumentCommands(MainWindow &window, ProgramValues &values);

} // namespace corvalen

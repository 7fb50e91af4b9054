#include "mainwindow.h"

#include "datetext.h"
#include "diagnosisinputwindow.h"
#include "documentcommands.h"
#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "leaverecord.h"
#include "lunardate.h"
#include "patientselection.h"
#include "prompter.h"
#include "recordfiles.h"
#include "recordlibrary.h"
#include "recordtabs.h"
#include "recordtypeconfiguration.h"
#include "recordtypes.h"
#include "referencemenu.h"
#include "samplecases.h"
#include "sessionendwiring.h"
#include "settings.h"
#include "statusbar.h"
#include "templatemode.h"
#include "textfit.h"
#include "toolbar.h"
#include "useradminwindow.h"


#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

namespace corvalen {

namespace {

/** The splitter bar `分隔条1`: dragging it moves the border between the list and the document. */
class SplitterBar : public QFrame {
public:
    SplitterBar(QWidget *parent, std::function<void()> moved)
        : QFrame(parent), m_moved(std::move(moved))
    {
        setObjectName(QStringLiteral("分隔条1"));
        setFrameShape(QFrame::VLine);
        setFrameShadow(QFrame::Raised);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { m_grab = event->position().toPoint().x(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || !parentWidget())
            return;
        const int x = mapToParent(event->position().toPoint()).x() - m_grab;
        move(std::clamp(x, m_minimum, std::max(m_minimum, parentWidget()->width() - 200)), y());
        if (m_moved)
            m_moved();
    }

public:
    /** The left panel's controls end here: the bar is never dragged over them. */
    void setMinimum(int minimum) { m_minimum = minimum; }

private:
    std::function<void()> m_moved;
    int m_grab = 0;
    int m_minimum = 60;
};

/**
 * The picture box `图片框1` of the template-edit layout: a record sheet on which a pen writes line
 * after line, drawn in code. It moves only while it is shown.
 */
class TemplatePicture : public QLabel {
public:
    explicit TemplatePicture(QWidget *parent) : QLabel(parent)
    {
        m_timer.setInterval(180);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_frame = (m_frame + 1) % kFrames;
            setPixmap(Frame(m_frame));
        });
        setAlignment(Qt::AlignCenter);
        setPixmap(Frame(0));
    }

    static constexpr int kFrames = 24;

    /** One frame, 87 × 113 pixels: the sheet, the lines written so far and the pen at work. */
    static QPixmap Frame(int frame)
    {
        QPixmap picture(87, 113);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        // The sheet, with a folded corner.
        QPainterPath sheet;
        sheet.moveTo(6, 4);
        sheet.lineTo(64, 4);
        sheet.lineTo(80, 20);
        sheet.lineTo(80, 108);
        sheet.lineTo(6, 108);
        sheet.closeSubpath();
        p.setPen(QPen(QColor(70, 90, 120), 1.5));
        p.setBrush(QColor(250, 250, 242));
        p.drawPath(sheet);
        p.setBrush(QColor(214, 222, 232));
        p.drawPolygon(QPolygonF({QPointF(64, 4), QPointF(64, 20), QPointF(80, 20)}));
        // The red cross of the hospital in the heading.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(196, 40, 40));
        p.drawRect(QRectF(12, 12, 12, 4));
        p.drawRect(QRectF(16, 8, 4, 12));
        p.setBrush(QColor(70, 90, 120));
        p.drawRect(QRectF(30, 11, 28, 3));
        p.drawRect(QRectF(30, 16, 20, 2));
        // Six lines of writing; the pen is on the line that is being written.
        constexpr int lines = 6;
        const int perLine = kFrames / lines;
        const int line = frame / perLine;
        const double part = double(frame % perLine + 1) / perLine;
        p.setPen(QPen(QColor(40, 60, 100), 1.2));
        double penX = 12, penY = 32;
        for (int i = 0; i <= line && i < lines; ++i) {
            const double y = 32 + i * 12;
            const double full = i % 2 ? 48 : 58;
            const double length = i < line ? full : full * part;
            p.drawLine(QPointF(12, y), QPointF(12 + length, y));
            penX = 12 + length;
            penY = y;
        }
        // The pen: a slanted barrel with its nib on the line's end.
        p.save();
        p.translate(penX, penY);
        p.rotate(-35);
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.setBrush(QColor(30, 80, 160));
        p.drawRect(QRectF(4, -3, 26, 6));
        p.setBrush(QColor(220, 180, 60));
        p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(4, -3), QPointF(4, 3)}));
        p.restore();
        return picture;
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QLabel::showEvent(event);
        m_timer.start();
    }
    void hideEvent(QHideEvent *event) override
    {
        m_timer.stop();
        QLabel::hideEvent(event);
    }

private:
    QTimer m_timer;
    int m_frame = 0;
};

constexpr int kDesignNonClientHeight = 758 - 703;

template <typename W>
W *Place(W *widget, const QString &name, int x, int y, int w, int h)
{
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

} // namespace

MainWindow::MainWindow(ProgramValues &values, QWidget *parent)
    : QMainWindow(parent), m_values(values)
{
    setObjectName(QStringLiteral("MainWindow"));
    resize(1035, 758);
    CreateControls();
    CreateMenus();
    m_sessionEnd = new SessionEndWiring(*this, m_values.prompter,
                                        {m_document, [this] { return ShownSessionFile(); }});
    OnMainWindowCreated();
}

MainWindow::~MainWindow() = default;

// ---------------------------------------------------------------------------------------------
// Controls and menus, as the form has them

void MainWindow::CreateControls()
{
    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_central);
    QWidget *c = m_central;

    m_toolbar = new Toolbar(c);
    m_toolbar->setGeometry(0, 0, 994, 28);
    connect(m_toolbar, &Toolbar::buttonClicked, this, &MainWindow::OnToolbarButton);

    m_wholeDepartment = Place(new QCheckBox(QStringLiteral("全科   主管："), c),
                              QStringLiteral("选择框1"), 8, 32, 168, 24);
    m_doctorCombo = Place(new QComboBox(c), QStringLiteral("组合框1"), 104, 34, 64, 22);
    m_doctorCombo->setEditable(true);
    m_doctorCombo->setInsertPolicy(QComboBox::NoInsert);
    m_inHospitalRadio = Place(new QRadioButton(QStringLiteral("在院"), c), QStringLiteral("单选框1"),
                              8, 56, 56, 16);
    m_dischargedRadio = Place(new QRadioButton(QStringLiteral("出院"), c),
                              QStringLiteral("单选框2"), 120, 56, 56, 16);
    m_pendingRadio = Place(new QRadioButton(QStringLiteral("待结"), c), QStringLiteral("单选框3"), 64,
                           56, 56, 16);
    m_listCaption = Place(new QLabel(QStringLiteral("病人列表"), c), QStringLiteral("透明标签1"), 8, 80,
                          72, 16);
    m_countLabel = Place(new QLabel(c), QStringLiteral("透明标签2"), 80, 80, 80, 16);
    m_nameBox = Place(new QLineEdit(c), QStringLiteral("编辑框1"), 128, 76, 56, 18);
    m_nameBox->hide(); // holds the selected patient's name; never shown

    m_listModel = new PatientListModel(this);
    m_patientTree = Place(new QTreeView(c), QStringLiteral("病人列表框"), 0, 96, 177, 128);
    m_patientTree->setModel(m_listModel);
    m_patientTree->setHeaderHidden(true);
    m_patientTree->setRootIsDecorated(false);
    m_patientTree->setUniformRowHeights(true);
    m_patientTree->setItemsExpandable(false);
    m_patientTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_patientTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_patientTree->hideColumn(PatientListModel::NumberColumn);
    m_patientTree->header()->setStretchLastSection(true);
    m_numberList = Place(new QListView(c), QStringLiteral("列表框"), 0, 260, 176, 172);
    m_numberList->setModel(m_listModel);
    m_numberList->setModelColumn(PatientListModel::NumberColumn);
    m_numberList->setUniformItemSizes(true);
    m_numberList->hide(); // the inpatient numbers parallel to the tree; never shown

    m_infoBox = Place(new QPlainTextEdit(c), QStringLiteral("编辑框2"), 2, 456, 176, 170);
    m_infoBox->setReadOnly(true);

    m_splitter = new SplitterBar(c, [this] { OnMainWindowResized(); });
    m_splitter->setGeometry(176, 24, 8, 528);

    m_tabs = new RecordTabRow(c);
    m_tabs->setGeometry(184, 30, 96, 42);
    connect(m_tabs, &RecordTabRow::recordTabChanged, this, [this](int chosen) {
        // Asked on the tab the record belongs to, so that 保存 writes it under its own key.
        m_tabs->SetCurrentTabQuietly(m_tabs->previousTab());
        if (!MayLeaveShownRecord())
            return;
        m_tabs->SetCurrentTabQuietly(chosen);
        OnRecordTabChanged();
    });

    m_document = new doc::DocumentComponent(m_values.prompter, c);
    Place(m_document, QStringLiteral("办公组件1"), 184, 66, 560, 320);

    m_zoomCombo = Place(new QComboBox(c), QStringLiteral("组合框2"), 688, 4, 72, 20);
    m_zoomCombo->setEditable(true);
    m_zoomCombo->setInsertPolicy(QComboBox::NoInsert);
    m_zoomCombo->addItems({QStringLiteral("显示比例"), QStringLiteral("75"), QStringLiteral("100"),
                           QStringLiteral("115"), QStringLiteral("125"), QStringLiteral("150")});
    m_prescriptionCombo = Place(new QComboBox(c), QStringLiteral("组合框3"), 760, 4, 88, 20);
    m_prescriptionCombo->setEditable(true);
    m_prescriptionCombo->setInsertPolicy(QComboBox::NoInsert);

    const auto superButton = [c](const QString &text, const QString &name, int x, int w) {
        auto *button = Place(new QPushButton(text, c), name, x, 2, w, 23);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    m_loadTemplateButton = superButton(QStringLiteral("调用模板"), QStringLiteral("超级按钮3"), 776, 64);
    m_saveTemplateButton = superButton(QStringLiteral("保存为模板"), QStringLiteral("超级按钮2"), 840,
                                       72);
    m_deleteButton = superButton(QStringLiteral("删除"), QStringLiteral("超级按钮1"), 912, 40);
    connect(m_deleteButton, &QPushButton::clicked, this, &MainWindow::OnDeleteRecordDocument);

    QFont kai(QStringLiteral("楷体_GB2312"));
    kai.setBold(true);
    m_templateTitle = Place(new QLabel(c), QStringLiteral("透明标签4"), 264, 32, 200, 32);
    QFont titleFont = kai;
    titleFont.setPointSize(14);
    m_templateTitle->setFont(titleFont);
    m_templateStem = Place(new QLabel(c), QStringLiteral("透明标签3"), 696, 32, 176, 32);
    m_templateSave = Place(new QPushButton(QStringLiteral("保 存"), c), QStringLiteral("按钮1"), 472,
                           35, 48, 24);
    m_templateLeave = Place(new QPushButton(QStringLiteral("退 出"), c), QStringLiteral("按钮2"), 544,
                            35, 48, 24);
    m_templatePicture = Place(new TemplatePicture(c), QStringLiteral("图片框1"), 32, 144, 88, 112);
    m_templateCaption = Place(new QLabel(QStringLiteral("病历格式模板设置"), c),
                              QStringLiteral("透明标签5"), 56, 288, 48, 288);
    // Written top to bottom: at this size one character fills the label's width.
    QFont tall = kai;
    tall.setPointSize(20);
    m_templateCaption->setFont(tall);
    m_templateCaption->setWordWrap(true);
    m_templateCaption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    for (QWidget *w : std::initializer_list<QWidget *>{m_templateTitle, m_templateStem, m_templateSave,
                                                       m_templateLeave, m_templatePicture,
                                                       m_templateCaption})
        w->hide(); // the template-edit layout shows them

    m_sampleGroup = Place(new QGroupBox(c), QStringLiteral("分组框1"), 0, 24, 184, 658);
    m_allTemplatesRadio = Place(new QRadioButton(QStringLiteral("全部模板"), m_sampleGroup),
                                QStringLiteral("单选框4"), 8, 16, 80, 16);
    m_currentTemplateRadio = Place(new QRadioButton(QStringLiteral("当前模板"), m_sampleGroup),
                                   QStringLiteral("单选框5"), 96, 16, 80, 16);
    m_sampleLabel7 = Place(new QLabel(m_sampleGroup), QStringLiteral("透明标签7"), 8, 44, 168, 32);
    m_sampleTree = Place(new QTreeView(m_sampleGroup), QStringLiteral("树型框1"), 2, 80, 178, 440);
    m_sampleTree->setHeaderHidden(true);
    m_sampleTree->setRootIsDecorated(false);
    m_sampleTree->setItemsExpandable(false);
    m_sampleTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sampleTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sampleModel = new QStandardItemModel(this);
    m_sampleTree->setModel(m_sampleModel);
    m_sampleList = Place(new QListWidget(m_sampleGroup), QStringLiteral("列表框1"), 8, 272, 168, 100);
    m_sampleList->hide();
    m_sampleLabel9 = Place(new QLabel(m_sampleGroup), QStringLiteral("透明标签9"), 8, 520, 168, 136);
    m_sampleLabel9->setWordWrap(true);
    m_sampleLeave = Place(new QPushButton(QStringLiteral("退 出"), c), QStringLiteral("按钮4"), 600, 35,
                          48, 24);

    m_statusBar = new StatusBar(c);
    m_statusBar->setGeometry(0, 683, 900, 20);
    m_statusBar->setPartWidth(5, 250);
    m_statusBar->setPartWidth(7, 250);
    m_statusBar->setPartText(0, QStringLiteral("当前用户："));
    m_statusBar->setPartText(2, QStringLiteral("主管医生:"));
    m_statusBar->setPartText(4, QStringLiteral("当前时间："));
    m_statusBar->setPartText(6, QStringLiteral("农历日期："));

    // The lunar date box only gives today's lunar date to the status bar.
    m_lunarDateBox = Place(new QLabel(c), QStringLiteral("农历日期框1"), 816, 40, 56, 24);
    m_lunarDateBox->hide();

    m_fileDialog = new CommonFileDialog(this);

    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("时钟1"));
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &MainWindow::OnMainClockTick);
    m_clock->start();

    // What stands beside the toolbar and the tab row, and the texts that size the left panel's
    // boxes, change outside a resize: the layout follows them.
    for (QWidget *w : std::initializer_list<QWidget *>{m_zoomCombo, m_prescriptionCombo, m_tabs,
                                                       m_sampleLeave, m_document,
                                                       m_loadTemplateButton, m_saveTemplateButton,
                                                       m_deleteButton})
        w->installEventFilter(this);
    connect(m_infoBox, &QPlainTextEdit::textChanged, this, &MainWindow::OnMainWindowResized);
    connect(m_doctorCombo, &QComboBox::editTextChanged, this, &MainWindow::OnMainWindowResized);

    // Controls that stand over others at design time stay above them.
    m_doctorCombo->raise();
    m_zoomCombo->raise();
    m_prescriptionCombo->raise();
    m_loadTemplateButton->raise();
    m_saveTemplateButton->raise();
    m_deleteButton->raise();

    connect(m_wholeDepartment, &QCheckBox::clicked, this, &MainWindow::OnWholeDepartmentToggled);
    connect(m_doctorCombo, &QComboBox::activated, this, [this] { OnDoctorSelected(); });
    connect(m_inHospitalRadio, &QRadioButton::clicked, this, &MainWindow::OnShowInHospitalPatients);
    connect(m_pendingRadio, &QRadioButton::clicked, this, &MainWindow::OnShowPendingPatients);
    connect(m_dischargedRadio, &QRadioButton::clicked, this, &MainWindow::OnShowDischargedPatients);
    // Only the user's choice opens a patient: selecting a row does, while a current row alone does
    // not (after a refill the tree makes its first row current when it next gets the focus). The
    // refilled list keeps no current row, so that the focus cannot choose one either. A pick
    // replaces the shown record: asked first, and a cancelled pick shows the old row again.
    connect(m_patientTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                if (m_filling || selected.isEmpty())
                    return;
                if (!MayLeaveShownRecord()) {
                    RestoreTreeRow(m_patientTree,
                                   deselected.isEmpty() ? QModelIndex() : deselected.indexes().first());
                    return;
                }
                OnPatientSelected();
            });
    connect(m_listModel, &QAbstractItemModel::modelReset, m_patientTree,
            [this] { m_patientTree->setCurrentIndex({}); });
    connect(m_sampleTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                if (m_filling || !current.isValid())
                    return;
                if (!MayLeaveShownRecord()) {
                    RestoreTreeRow(m_sampleTree, previous);
                    return;
                }
                OnSampleCaseTreeItemSelected();
            });
    connect(m_allTemplatesRadio, &QRadioButton::clicked, this,
            &MainWindow::OnAllTemplatesRadioClicked);
    connect(m_currentTemplateRadio, &QRadioButton::clicked, this,
            &MainWindow::OnCurrentTemplatesRadioClicked);
    connect(m_templateSave, &QPushButton::clicked, this, &MainWindow::OnSaveFormatTemplate);
    connect(m_templateLeave, &QPushButton::clicked, this, &MainWindow::OnLeaveFormatTemplateMode);
    connect(m_sampleLeave, &QPushButton::clicked, this, &MainWindow::OnLeaveTemplateLibraryMode);
    connect(m_loadTemplateButton, &QPushButton::clicked, this, &MainWindow::OnLoadTemplateButton);
    connect(m_saveTemplateButton, &QPushButton::clicked, this, &MainWindow::OnSaveAsTemplateButton);
    connect(m_zoomCombo, &QComboBox::activated, this, [this](int index) {
        // The first item is the caption of the list, not a zoom.
        if (index > 0)
            m_document->DocSetZoom(m_zoomCombo->itemText(index).toInt());
    });
}

void MainWindow::CreateMenus()
{
    QMenuBar *bar = menuBar();
    struct Item {
        const char16_t *caption; // nullptr: separator
        const char16_t *name;
    };
    const auto addMenu = [this](QMenu *into, const QString &caption,
                                std::initializer_list<Item> items) {
        QMenu *menu = into->addMenu(caption);
        menu->setObjectName(caption);
        for (const Item &item : items) {
            if (!item.caption) {
                menu->addSeparator();
                continue;
            }
            QAction *action = menu->addAction(QString::fromUtf16(item.caption));
            action->setObjectName(QString::fromUtf16(item.name));
        }
        return menu;
    };
    const auto topMenu = [this, bar](const QString &caption) {
        QMenu *menu = bar->addMenu(caption);
        menu->setObjectName(caption);
        return menu;
    };
    const auto addItems = [](QMenu *menu, std::initializer_list<Item> items) {
        for (const Item &item : items) {
            if (!item.caption) {
                menu->addSeparator();
                continue;
            }
            QAction *action = menu->addAction(QString::fromUtf16(item.caption));
            action->setObjectName(QString::fromUtf16(item.name));
        }
    };

    QMenu *file = topMenu(QStringLiteral("文件"));
    addItems(file, {{u"打开", u"OnMenuOpen"},
                    {u"打开病历库", u"OnMenuOpenRecordLibrary"},
                    {nullptr, nullptr},
                    {u"保存", u"OnMenuSave"},
                    {u"另存为", u"OnMenuSaveAs"},
                    {u"保存格式", u"OnMenuSaveFormat"},
                    {u"页面设置", u"OnMenuPageSetup"},
                    {nullptr, nullptr},
                    {u"打印设置", u"OnMenuPrintSetup"},
                    {u"打印", u"OnMenuPrint"},
                    {u"打印预览", u"OnMenuPrintPreview"},
                    {u"退出", u"OnMenuExit"}});

    QMenu *record = topMenu(QStringLiteral("病历"));
    addItems(record, {{u"登记", u"OnMenuRegisterPatient"},
                      {u"修改", u"OnMenuEditPatient"},
                      {nullptr, nullptr},
                      {u"待结", u"OnMenuMoveToPending"},
                      {u"出科", u"OnMenuDischargePatient"},
                      {u"返院", u"OnMenuReturnPatient"},
                      {nullptr, nullptr}});
    addMenu(record, QStringLiteral("排序"),
            {{u"入院时间", u"OnMenuSortByInpatientNumber"},
             {u"性别排序", u"OnMenuSortBySex"},
             {u"年龄排序", u"OnMenuSortByAge"},
             {u"诊断排序", u"OnMenuSortByDiagnosis"}});
    addItems(record, {{nullptr, nullptr},
                      {u"删除", u"OnMenuDeletePatient"},
                      {u"水印", u"OnMenuWatermark"},
                      {nullptr, nullptr},
                      {u"查询", u"OnMenuQueryPatients"}});

    QMenu *add = topMenu(QStringLiteral("添加"));
    for (const CreationEntry &entry : CreationEntries()) {
        QAction *action = add->addAction(entry.caption.toString());
        action->setObjectName(entry.command.toString());
        m_addItems.push_back(action);
    }

    QMenu *edit = topMenu(QStringLiteral("编辑"));
    addItems(edit, {{u"替换", u"OnMenuReplace"},
                    {nullptr, nullptr},
                    {u"剪切", u"OnMenuCut"},
                    {u"复制", u"OnMenuCopy"},
                    {u"粘贴", u"OnMenuPaste"}});
    QMenu *insert = topMenu(QStringLiteral("插入"));
    addItems(insert, {{u"页眉", u"OnMenuInsertHeader"},
                      {u"页脚", u"OnMenuInsertFooter"},
                      {u"页码", u"OnMenuInsertPageNumber"},
                      {u"日期", u"OnMenuInsertDate"},
                      {u"符号", u"OnMenuInsertSymbol"},
                      {u"图片", u"OnMenuInsertPicture"}});
    QMenu *table = topMenu(QStringLiteral("表格"));
    addItems(table, {{u"插入表", u"OnMenuInsertTable"},
                     {u"划线", u"OnMenuDrawTableLines"},
                     {u"擦线", u"OnMenuEraseTableLines"},
                     {u"合并", u"OnMenuMergeCells"}});
    QMenu *format = topMenu(QStringLiteral("格式"));
    addItems(format, {{u"字体", u"OnMenuFont"}, {u"段落", u"OnMenuParagraph"}, {nullptr, nullptr}});
    addMenu(format, QStringLiteral("段落格式"),
            {{u"左对齐", u"OnMenuAlignLeft"},
             {u"居  中", u"OnMenuAlignCentre"},
             {u"右对齐", u"OnMenuAlignRight"},
             {u"匀  齐", u"OnMenuAlignJustify"},
             {u"全匀齐", u"OnMenuAlignDistribute"}});
    QMenu *tools = topMenu(QStringLiteral("工具"));
    addItems(tools, {{u"节气", u"OnMenuSolarTerms"},
                     {u"农历", u"OnMenuLunarCalendar"},
                     {nullptr, nullptr},
                     {u"画笔", u"OnMenuPen"}});
    QMenu *materials = topMenu(QStringLiteral("资料"));
    addItems(materials, {{u"操作规范", u"OnMenuMaterials"},
                         {u"JOA评分", u"OnMenuJoaScore"},
                         {u"颈椎病分型", u"OnMenuCervicalTypes"},
                         {u"乙肝两对半", u"OnMenuHepatitisB"},
                         {u"中西医疾病对照", u"OnMenuDiseaseComparison"}});
    QMenu *samples = topMenu(QStringLiteral("示例病例"));
    addItems(samples, {{u"内科病历", u"OnMenuSampleCasesInternal"},
                       {u"外科病历", u"OnMenuSampleCasesSurgical"},
                       {u"妇科病历", u"OnMenuSampleCasesGynaecology"},
                       {u"骨科病历", u"OnMenuSampleCasesOrthopaedics"}});

    QMenu *templates = topMenu(QStringLiteral("格式模板"));
    QMenu *submenu = nullptr;
    for (const TemplateEntry &entry : TemplateEntries()) {
        QMenu *into = templates;
        if (!entry.submenu.isEmpty()) {
            if (!submenu || submenu->title() != entry.submenu.toString()) {
                submenu = templates->addMenu(entry.submenu.toString());
                submenu->setObjectName(QStringLiteral("格式模板/") + entry.submenu.toString());
            }
            into = submenu;
        } else {
            submenu = nullptr;
        }
        QAction *action = into->addAction(entry.caption.toString());
        action->setObjectName(entry.command.toString());
        const int index = static_cast<int>(m_templateItems.size());
        connect(action, &QAction::triggered, this, [this, index] { OnMenuFormatTemplate(index); });
        m_templateItems.push_back(action);
    }

    QMenu *upkeep = topMenu(QStringLiteral("维护"));
    addItems(upkeep, {{u"疾病名称", u"OnMenuDiseaseNames"},
                      {u"医院名称", u"OnMenuHospitalName"},
                      {u"常用模版", u"OnMenuCommonTemplates"},
                      {u"用户密码", u"OnMenuUserPasswords"}});
    QMenu *help = topMenu(QStringLiteral("帮助"));
    addItems(help, {{u"关于", u"OnMenuAbout"}, {u"更新", u"OnMenuUpdateInfo"}});

    const auto on = [this](const char16_t *name, auto handler) {
        if (QAction *action = menuAction(QString::fromUtf16(name)))
            connect(action, &QAction::triggered, this, handler);
    };
    on(u"OnMenuSave", [this] { OnMenuSave(); });
    on(u"OnMenuOpenRecordLibrary", [this] { OnMenuOpenRecordLibrary(); });
    on(u"OnMenuSampleCasesInternal", [this] { OnMenuSampleCasesInternalMedicine(); });
    on(u"OnMenuSampleCasesSurgical", [this] { OnMenuSampleCasesSurgery(); });
    on(u"OnMenuSampleCasesGynaecology", [this] { OnMenuSampleCasesGynecology(); });
    on(u"OnMenuSampleCasesOrthopaedics", [this] { OnMenuSampleCasesOrthopedics(); });
    on(u"OnMenuSaveFormat", [this] { OnMenuSaveFormat(); });
    on(u"OnMenuExit", [this] { OnMenuExit(); });
    on(u"OnMenuSortByInpatientNumber", [this] { OnMenuSortByInpatientNumber(); });
    on(u"OnMenuSortBySex", [this] { OnMenuSortBySex(); });
    on(u"OnMenuSortByAge", [this] { OnMenuSortByAge(); });
    on(u"OnMenuSortByDiagnosis", [this] { OnMenuSortByDiagnosis(); });
    on(u"OnMenuHospitalName", [this] { OnMenuHospitalName(); });
    on(u"OnMenuSolarTerms", [this] { OnMenuSolarTerms(this, m_values); });
    on(u"OnMenuLunarCalendar", [this] { OnMenuLunarCalendar(this, m_values); });
    on(u"OnMenuMaterials", [this] { OnMenuMaterials(this, m_values); });
    on(u"OnMenuJoaScore", [this] { OnMenuJoaScore(this, m_values); });
    on(u"OnMenuCervicalTypes", [this] { OnMenuCervicalTypes(this, m_values); });
    on(u"OnMenuHepatitisB", [this] { OnMenuHepatitisB(this, m_values); });
    on(u"OnMenuDiseaseComparison", [this] { OnMenuDiseaseComparison(this, m_values); });
    on(u"OnMenuAbout", [this] { OnMenuAbout(this, m_values); });
    on(u"OnMenuUpdateInfo", [this] { OnMenuUpdateInfo(this, m_values); });
    on(u"OnMenuUserPasswords", [this] { OnMenuUserPasswords(this, m_values); });

    setToolbarCommand(1, [this] { OnMenuSave(); });
    setToolbarCommand(30, [this] { OnMenuSortByInpatientNumber(); });
    setToolbarCommand(31, [this] { ListPatientsByName(); });
    setToolbarCommand(32, [this] { ListPatientsByDiagnosis(); });
    setToolbarCommand(34, [this] { OnMenuExit(); });
}

QAction *MainWindow::menuAction(const QString &objectName) const
{
    return menuBar()->findChild<QAction *>(objectName);
}

QMenu *MainWindow::topMenu(const QString &caption) const
{
    return menuBar()->findChild<QMenu *>(caption, Qt::FindDirectChildrenOnly);
}

QString MainWindow::addItemCaption(int creationEntry) const
{
    if (creationEntry < 0 || creationEntry >= static_cast<int>(m_addItems.size()))
        return {};
    return m_addItems[static_cast<std::size_t>(creationEntry)]->text();
}

// ---------------------------------------------------------------------------------------------
// Frame

void MainWindow::OnMainWindowCreated()
{
    // The login window closes itself once this window exists (its own contract).
    m_statusBar->setPartText(1, m_values.currentUserName);
    m_sampleGroup->hide();
    m_sampleLeave->hide();
    m_addItems[0]->setVisible(false);
    // The visual style is the platform's own.
    setWindowTitle(m_values.hospitalName + QStringLiteral("Corvalen"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_loadTemplateButton, m_saveTemplateButton,
                                                       m_deleteButton, m_document, m_zoomCombo})
        w->hide();
    FitStatusBarHidePrescriptionBox();
    m_zoomCombo->setCurrentIndex(0);
    m_document->DocSetProgramName(QStringLiteral("我的程序"));
    m_document->DocSetPreviewText(QStringLiteral("我的预览文本 Text"));
    m_document->DocSetModified(false);
    m_pageLayoutObject = m_document->DocGetPageLayoutObject();
    m_toolsObject = m_document->DocGetToolsObject();
    m_documentObject = m_document->DocGetDocumentObject();
    // The program entry sets the run directory before sign-in; only an unset one is derived here.
    if (m_values.runDirectory.isEmpty())
        m_values.runDirectory = QApplication::applicationDirPath();
    m_document->setDocConverterProfile(QDir(m_values.runDirectory).filePath(QStringLiteral("缓存/转换程序")));
    m_tabs->hide();
    m_statusBar->setPartText(7, LunarDateText(LunarDateFor(QDate::currentDate())));
    // A file that cannot be read must not look like an empty ward or a fresh installation.
    QStringList failures;
    const auto noteFailure = [&] {
        const QString message = DbFailureMessage(m_connection);
        if (!message.isEmpty() && !failures.contains(message))
            failures.append(message);
    };
    FillDoctorComboBox();
    noteFailure();
    FillPrescriptionComboBox();
    noteFailure();
    m_doctorCombo->setCurrentIndex(-1);
    m_doctorCombo->setEditText(m_values.currentUserName);
    ApplyRecordTypeConfiguration();
    noteFailure();
    RememberListControls();
    OnMainClockTick();
    if (m_values.prompter)
        for (const QString &message : failures)
            m_values.prompter->message(this, message);
}

void MainWindow::ApplyRecordTypeConfiguration()
{
    const auto rows = ConfigurationRows();
    for (const ConfigurationChoice &choice :
         ReadRecordTypeConfiguration(m_connection, m_recordSet, UsersPath(), DatabasePassword())) {
        const ConfigurationRow &row = rows[static_cast<std::size_t>(choice.row - 1)];
        QAction *addItem = m_addItems[static_cast<std::size_t>(row.creationEntry)];
        addItem->setVisible(choice.selected);
        if (row.titled && !choice.title.isEmpty()) {
            addItem->setText(choice.title);
            if (row.templateEntry >= 0)
                m_templateItems[static_cast<std::size_t>(row.templateEntry)]->setText(choice.title);
        }
    }
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    OnMainWindowResized();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_laidOutOnce) {
        m_laidOutOnce = true;
        OnMainWindowResized();
    }
}

void MainWindow::OnMainWindowResized()
{
    // Moving a control below sends events that bring the layout back here; one pass is enough.
    if (m_layingOut || !m_central)
        return;
    m_layingOut = true;
    // The formulas count in the ward's window: W its width, CH the client area below the menu bar
    // and WH the window's height with its title bar, menu bar and borders, which the form made
    // 55 pixels higher than the client area (758 against 703). Taking WH from the client area keeps
    // the status bar at its foot whatever title bar the desktop draws.
    const int W = width();
    const int CH = m_central->height();
    const int WH = CH + kDesignNonClientHeight;
    const int H = CH - m_statusBar->height() - m_toolbar->height();
    // A window smaller than the layout allows gives controls no negative sizes.
    const auto nn = [](int v) { return std::max(v, 0); };

    LayOutPatientPanel(m_splitter->x(), H);
    const int S = m_splitter->x();
    m_numberList->setGeometry(m_numberList->x(), m_numberList->y(), nn(S), nn(H));
    m_document->setGeometry(S + 6, m_document->y(), nn(W - S - 14), nn(H - 46));
    // The bar ends where the document area begins (S + 6), not under it.
    m_splitter->setGeometry(m_splitter->x(), m_splitter->y(), 6, nn(H + 3));
    m_statusBar->setGeometry(m_statusBar->x(), WH - 75, nn(W - 10), m_statusBar->height());
    FitStatusBarParts(nn(W - 10), nn(W - 750));
    m_toolbar->setGeometry(m_toolbar->x(), m_toolbar->y(), nn(W - 2), m_toolbar->height());
    LayOutDocumentBar(W, S);
    LayOutSamplePanel(S, CH);
    // The template layout's tall caption ends above the status bar in a low window.
    m_templateCaption->resize(m_templateCaption->width(),
                              std::clamp(m_statusBar->y() - 4 - m_templateCaption->y(), 0, 288));
    m_layingOut = false;
}

void MainWindow::LayOutPatientPanel(int S, int H)
{
    // The form's widths were made for another face: a control keeps its width where its text fits
    // and takes the width of its text where it does not, the next control moving along.
    const auto fit = [](QWidget *w, int x, int y, int designWidth, int designHeight) {
        const QSize hint = w->sizeHint();
        w->setGeometry(x, y, std::max(designWidth, hint.width()), std::max(designHeight, hint.height()));
        return x + w->width();
    };
    m_wholeDepartment->setGeometry(8, 32, m_wholeDepartment->sizeHint().width(), 24);
    const int comboLeft = std::max(104, m_wholeDepartment->geometry().right() + 3);
    m_doctorCombo->setGeometry(comboLeft, 34,
                               std::max(64, ComboWidthForItems(*m_doctorCombo,
                                                               {m_doctorCombo->currentText()})),
                               22);
    FitComboListToItems(*m_doctorCombo);
    int radioRight = fit(m_inHospitalRadio, 8, 56, 56, 16);
    radioRight = fit(m_pendingRadio, std::max(64, radioRight), 56, 56, 16);
    radioRight = fit(m_dischargedRadio, std::max(120, radioRight), 56, 56, 16);
    // The splitter never stands over the panel's own controls: where their texts need more room
    // than the form's 176 pixels, the list side widens.
    const int minimum = std::max({radioRight, m_doctorCombo->geometry().right() + 1, 60});
    static_cast<SplitterBar *>(m_splitter)->setMinimum(minimum);
    if (m_splitter->x() < minimum)
        m_splitter->move(minimum, m_splitter->y());
    S = m_splitter->x();

    // Caption and count share one line above the list; the count holds a six-digit ward.
    const QFontMetrics metrics = m_countLabel->fontMetrics();
    const int labelHeight = std::max(16, metrics.height());
    const int labelTop = 96 - labelHeight;
    m_listCaption->setGeometry(8, labelTop, m_listCaption->sizeHint().width(), labelHeight);
    const int countLeft = m_listCaption->geometry().right() + 3;
    const int countWidth = std::max({80, m_countLabel->sizeHint().width(),
                                     metrics.horizontalAdvance(PatientCountText(PatientState::Discharged,
                                                                                100000))
                                         + 2 * m_countLabel->frameWidth() + 2});
    m_countLabel->setGeometry(countLeft, labelTop, countWidth, labelHeight);

    // The information box grows upwards until the whole patient text shows, the list giving up
    // the room; its foot stays where the formula puts it, just above the status bar.
    const int infoWidth = std::max(S - 2, 0);
    const int infoBottom = H - 140 + 167;
    const int infoHeight = std::max(
        167, TextBoxHeightFor(m_infoBox->font(),
                              m_infoBox->toPlainText().replace(QStringLiteral("\r\n"),
                                                               QStringLiteral("\n")),
                              // measured as if a scroll bar stood beside the text, so that
                              // none is needed
                              infoWidth - m_infoBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                              m_infoBox->frameWidth(),
                              int(m_infoBox->document()->documentMargin())));
    m_infoBox->setGeometry(2, infoBottom - infoHeight, infoWidth, infoHeight);
    const int treeBottom = std::min(96 + H - 240, m_infoBox->y() - 4);
    m_patientTree->setGeometry(0, m_patientTree->y(), std::max(S, 0),
                               std::max(treeBottom - m_patientTree->y(), 0));
}

void MainWindow::LayOutDocumentBar(int W, int S)
{
    // The super buttons keep the formulas' right edges and gaps; a caption wider than its button
    // widens it to the left.
    const auto widthOf = [](QPushButton *b, int design) { return std::max(design, ButtonWidthFor(*b)); };
    const int deleteWidth = widthOf(m_deleteButton, 40);
    const int saveWidth = widthOf(m_saveTemplateButton, 72);
    const int loadWidth = widthOf(m_loadTemplateButton, 64);
    const int deleteLeft = W - 40 - deleteWidth;
    const int saveLeft = deleteLeft - 14 - saveWidth;
    const int loadLeft = saveLeft - 2 - loadWidth;
    m_deleteButton->setGeometry(deleteLeft, m_deleteButton->y(), deleteWidth, 23);
    m_saveTemplateButton->setGeometry(saveLeft, m_saveTemplateButton->y(), saveWidth, 23);
    m_loadTemplateButton->setGeometry(loadLeft, m_loadTemplateButton->y(), loadWidth, 23);

    // The two combos stand side by side where the form put them beside the document area and
    // follow the splitter; in the toolbar's row (more than six tabs) they end before the super
    // buttons, in the tab row's line before the document's right edge.
    const int zoomWidth = std::max({72, ComboWidthForItems(*m_zoomCombo, {m_zoomCombo->currentText()})});
    const int drugWidth = std::max(88, ComboWidthFor(*m_prescriptionCombo, QStringLiteral("常用药物")));
    const int comboHeight = std::max(20, m_zoomCombo->sizeHint().height());
    const int designLeft = S + 512;
    const int topRowLeft = std::min(designLeft, loadLeft - 4 - zoomWidth - drugWidth);
    const bool inTopRow = m_zoomCombo->y() < m_toolbar->height();
    const int comboLeft = inTopRow ? topRowLeft
                                   : std::min(designLeft, W - 8 - zoomWidth - drugWidth);
    m_zoomCombo->setGeometry(comboLeft, m_zoomCombo->y(), zoomWidth,
                             inTopRow ? std::min(comboHeight, m_toolbar->height() - m_zoomCombo->y())
                                      : comboHeight);
    m_prescriptionCombo->setGeometry(comboLeft + zoomWidth, m_zoomCombo->y(), drugWidth,
                                     m_zoomCombo->height());
    FitComboListToItems(*m_zoomCombo);
    FitComboListToItems(*m_prescriptionCombo);

    // Whatever the tab count, the toolbar's last slot ends before the combos would stand in its row.
    m_toolbar->FitSlotsInto(topRowLeft - 4);

    // The sample layout's exit button stays inside the window; the tab row ends before it and
    // before combos in its line, and scrolls its tabs when they run out of room.
    const int leaveLeft = std::min(SampleLeaveButtonLeft(m_tabs->TabsGetCount()),
                                   W - 8 - m_sampleLeave->width());
    if (sampleCaseMode())
        m_sampleLeave->move(std::max(leaveLeft, S + 8), m_sampleLeave->y());
    const int tabsLeft = S + 8;
    const int tabsTop = m_tabs->y();
    const int tabsHeight = std::max(m_document->y() - tabsTop, 0);
    int tabsRight = tabsLeft + std::max(W - S - 14, 0);
    for (QWidget *beside : std::initializer_list<QWidget *>{m_zoomCombo, m_sampleLeave}) {
        if (!beside->isHidden() && beside->y() < tabsTop + tabsHeight
            && beside->geometry().bottom() >= tabsTop)
            tabsRight = std::min(tabsRight, beside->x() - 4);
    }
    m_tabs->setGeometry(tabsLeft, tabsTop, std::max(tabsRight - tabsLeft, 0), tabsHeight);
}

void MainWindow::LayOutSamplePanel(int S, int CH)
{
    // The panel is the list's side of the splitter; its information label grows upwards until the
    // whole case text shows, the case list giving up the room.
    m_sampleGroup->setGeometry(0, m_sampleGroup->y(), std::max(S, 0), std::max(CH - 46, 0));
    const int inner = std::max(S - 16, 0);
    m_sampleLabel7->setGeometry(8, m_sampleLabel7->y(), inner, m_sampleLabel7->height());
    const int labelBottom = m_sampleGroup->height() - 6;
    const int labelHeight = std::max(136, TextBoxHeightFor(m_sampleLabel9->font(),
                                                           m_sampleLabel9->text().replace(
                                                               QStringLiteral("\r\n"),
                                                               QStringLiteral("\n")),
                                                           inner, 0, 0));
    const int labelTop = std::min(CH - 200, labelBottom - labelHeight);
    m_sampleLabel9->setGeometry(8, labelTop, inner, labelHeight);
    const int treeHeight = std::min(CH - 290, labelTop - 4 - m_sampleTree->y());
    m_sampleTree->setGeometry(2, m_sampleTree->y(), std::max(S - 6, 0), std::max(treeHeight, 0));
}

void MainWindow::FitStatusBarParts(int barWidth, int clockWidth)
{
    // The clock part follows the window (W - 750) but always holds the time; when the bar runs out
    // of room the captions give up what their text does not need, then the lunar date.
    const QFontMetrics metrics = m_statusBar->fontMetrics();
    const auto need = [&](int part) {
        return metrics.horizontalAdvance(m_statusBar->partText(part)) + 6;
    };
    const int clock = std::max({clockWidth, need(5),
                                metrics.horizontalAdvance(QStringLiteral(" 0000-00-00 00:00:00")) + 6});
    std::array<int, StatusBar::kPartCount> widths{70, 70, 70, 70, 70, clock, 70, 250};
    int total = 0;
    for (int w : widths)
        total += w;
    for (int part : {0, 2, 4, 6, 1, 3}) {
        if (total <= barWidth)
            break;
        const int slimmer = std::max(need(part), std::min(70, widths[std::size_t(part)] - (total - barWidth)));
        total -= widths[std::size_t(part)] - std::min(slimmer, widths[std::size_t(part)]);
        widths[std::size_t(part)] = std::min(slimmer, widths[std::size_t(part)]);
    }
    if (total > barWidth)
        widths[7] = std::max(widths[7] - (total - barWidth), 0);
    for (int part = 0; part < StatusBar::kPartCount; ++part)
        m_statusBar->setPartWidth(part, widths[std::size_t(part)]);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Showing, hiding or moving a control of the document bar changes what stands beside the
    // toolbar and the tab row: the layout follows at once.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
        if (m_laidOutOnce || !isHidden())
            OnMainWindowResized();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::OnMainClockTick()
{
    m_statusBar->setPartText(5, QStringLiteral(" ") + DateTimeText(QDateTime::currentDateTime()));
}

void MainWindow::OnMenuExit()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!MayLeaveShownRecord()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::FitStatusBarHidePrescriptionBox()
{
    m_statusBar->resize(width(), m_statusBar->height());
    m_prescriptionCombo->hide();
}

void MainWindow::OnMenuHospitalName()
{
    if (DbConnectAccess(m_connection, LibraryPath(), DatabasePassword()) == 1) {
        DbSetConnection(m_recordSet, m_connection);
        DbOpenTable(m_recordSet, QStringLiteral("备份"));
    }
    DbMoveFirst(m_recordSet);
    DbReadText(m_recordSet, QStringLiteral("医院名称"), m_values.hospitalName);
    // An unreadable file offers no name to change, and nothing typed could be stored in it.
    if (TellDatabaseFailure())
        return;
    QString answer;
    if (!m_values.prompter
        || !m_values.prompter->input(this, QStringLiteral("欢迎使用"),
                                     QStringLiteral("请输入你所在医院名称！"), m_values.hospitalName,
                                     &answer))
        return;
    m_values.hospitalName = answer;
    // With one row, moving to the last row would not leave the record: it is stored explicitly,
    // and success is told only once the file holds it.
    if (DbWriteText(m_recordSet, QStringLiteral("医院名称"), m_values.hospitalName) == 1
        && DbUpdate(m_recordSet) == 1 && DbFailed(m_connection) == 0) {
        DbMoveLast(m_recordSet);
        m_values.prompter->message(this, QStringLiteral("填写成功"));
        setWindowTitle(m_values.hospitalName + QStringLiteral("Corvalen"));
        return;
    }
    const QString cause = DbFailureMessage(m_connection);
    m_values.prompter->message(this, QStringLiteral("医院名称未能保存。")
                                         + (cause.isEmpty() ? QString() : QStringLiteral("\r\n") + cause));
}

bool MainWindow::TellDatabaseFailure()
{
    const QString message = DbFailureMessage(m_connection);
    if (message.isEmpty())
        return false;
    if (m_values.prompter)
        m_values.prompter->message(this, message);
    return true;
}

QString MainWindow::DatabasePassword() const
{
    return m_values.settings ? m_values.settings->databasePassword : QString();
}

QString MainWindow::LibraryPath() const
{
    return m_values.path(QStringLiteral("库.mdb"));
}

QString MainWindow::UsersPath() const
{
    return m_values.path(QStringLiteral("mbk.mdb"));
}

// ---------------------------------------------------------------------------------------------
// Patient list

std::optional<PatientState> MainWindow::CheckedState() const
{
    if (m_inHospitalRadio->isChecked())
        return PatientState::InHospital;
    if (m_dischargedRadio->isChecked())
        return PatientState::Discharged;
    if (m_pendingRadio->isChecked())
        return PatientState::PendingSettlement;
    return std::nullopt;
}

void MainWindow::UncheckStateRadios()
{
    // Radio buttons of one group keep one checked; for "none chosen" the group is opened briefly.
    for (QRadioButton *radio : {m_pendingRadio, m_dischargedRadio, m_inHospitalRadio}) {
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
}

void MainWindow::RestoreTreeRow(QTreeView *tree, const QModelIndex &previous)
{
    const QPersistentModelIndex row(previous);
    const auto restore = [this, tree, row] {
        m_filling = true;
        if (row.isValid())
            tree->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
        else
            tree->selectionModel()->clear();
        m_filling = false;
    };
    restore();
    // A mouse press selects the clicked row after this signal: the row is put back once more then.
    QTimer::singleShot(0, tree, restore);
}

bool MainWindow::MayLeaveForList()
{
    // The question is asked on the list the record came from, so that its rights decide and
    // 取消 finds the radios, the check box and the doctor box as the list was made with them.
    const std::optional<PatientState> chosenState = CheckedState();
    const bool chosenWhole = m_wholeDepartment->isChecked();
    const QString chosenDoctor = m_doctorCombo->currentText();
    SetListControls(m_listedState, m_listedWholeDepartment, m_listedDoctor);
    if (!MayLeaveShownRecord())
        return false;
    SetListControls(chosenState, chosenWhole, chosenDoctor);
    return true;
}

void MainWindow::SetListControls(std::optional<PatientState> state, bool wholeDepartment,
                                 const QString &doctor)
{
    UncheckStateRadios();
    if (state == PatientState::InHospital)
        m_inHospitalRadio->setChecked(true);
    else if (state == PatientState::Discharged)
        m_dischargedRadio->setChecked(true);
    else if (state == PatientState::PendingSettlement)
        m_pendingRadio->setChecked(true);
    m_wholeDepartment->setChecked(wholeDepartment);
    if (m_doctorCombo->currentText() != doctor)
        m_doctorCombo->setEditText(doctor);
}

void MainWindow::RememberListControls()
{
    m_listedState = CheckedState();
    m_listedWholeDepartment = m_wholeDepartment->isChecked();
    m_listedDoctor = m_doctorCombo->currentText();
}

void MainWindow::HideSuperButtons()
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_loadTemplateButton, m_saveTemplateButton,
                                                       m_deleteButton})
        w->hide();
}

void MainWindow::HideDocumentArea()
{
    HideSuperButtons();
    m_document->hide();
    m_zoomCombo->hide();
    FitStatusBarHidePrescriptionBox();
    m_tabs->hide();
    m_infoBox->clear();
}

void MainWindow::SetEditingSlotsEnabled(bool enabled)
{
    for (int slot : EditingSlots) {
        if (enabled)
            m_toolbar->ToolbarRemoveState(slot, Toolbar::Disabled);
        else
            m_toolbar->ToolbarAddState(slot, Toolbar::Disabled);
    }
}

void MainWindow::ShowPatients(PatientState state)
{
    m_filling = true;
    m_patientTree->setCurrentIndex({});
    m_listModel->clear();
    if (DbConnectAccess(m_connection, LibraryPath(), DatabasePassword()) == 1) {
        DbSetFilter(m_recordSet, QString());
        DbSetConnection(m_recordSet, m_connection);
        DbOpenTable(m_recordSet, PatientTableName(state));
        DbSetFilter(m_recordSet, DoctorFilter(m_wholeDepartment->isChecked(),
                                              m_doctorCombo->currentText()));
        if (FillPatientList(m_recordSet, m_connection, *m_listModel)) {
            m_countLabel->setText(PatientCountText(state, recordCount(m_recordSet)));
            m_countLabel->show();
        }
        HideDocumentArea();
        m_document->setEditable(state == PatientState::Discharged ? 0 : 1);
    } else {
        m_listModel->clear();
    }
    m_filling = false;
    if (TellDatabaseFailure())
        m_countLabel->hide(); // no count of a list that could not be read
    const bool editing = state != PatientState::Discharged;
    SetEditingSlotsEnabled(editing);
    topMenu(QStringLiteral("添加"))->menuAction()->setEnabled(editing);
    RememberListControls();
}

void MainWindow::OnShowInHospitalPatients()
{
    if (!MayLeaveForList())
        return;
    if (!m_inHospitalRadio->isChecked())
        m_inHospitalRadio->setChecked(true);
    ShowPatients(PatientState::InHospital);
}

void MainWindow::OnShowPendingPatients()
{
    if (!MayLeaveForList())
        return;
    if (!m_pendingRadio->isChecked())
        m_pendingRadio->setChecked(true);
    ShowPatients(PatientState::PendingSettlement);
}

void MainWindow::OnShowDischargedPatients()
{
    if (!MayLeaveForList())
        return;
    if (!m_dischargedRadio->isChecked())
        m_dischargedRadio->setChecked(true);
    ShowPatients(PatientState::Discharged);
}

bool MainWindow::OpenCheckedStateTable(const QString &order)
{
    const std::optional<PatientState> state = CheckedState();
    if (!state)
        return false;
    const QString table = PatientTableName(*state);
    return (order.isEmpty() ? DbOpenTable(m_recordSet, table)
                            : DbOpenTableSorted(m_recordSet, table, order))
           == 1;
}

void MainWindow::SortPatients(const QString &order)
{
    if (!MayLeaveForList())
        return;
    m_filling = true;
    m_patientTree->setCurrentIndex({});
    if (DbConnectAccess(m_connection, LibraryPath(), DatabasePassword()) == 1) {
        DbSetFilter(m_recordSet, QString());
        DbSetConnection(m_recordSet, m_connection);
        OpenCheckedStateTable(order);
    } else {
        // Nothing may be listed from a file that could not be opened.
        DbCloseRecordSet(m_recordSet);
    }
    DbSetFilter(m_recordSet,
                DoctorFilter(m_wholeDepartment->isChecked(), m_doctorCombo->currentText()));
    FillPatientList(m_recordSet, m_connection, *m_listModel);
    DbCloseRecordSet(m_recordSet);
    m_filling = false;
    TellDatabaseFailure();
}

void MainWindow::OnMenuSortByInpatientNumber() { SortPatients(QStringLiteral("住院号 ASC")); }
void MainWindow::OnMenuSortBySex() { SortPatients(QStringLiteral("性别 ASC")); }
void MainWindow::OnMenuSortByAge() { SortPatients(QStringLiteral("年龄 ASC")); }
void MainWindow::OnMenuSortByDiagnosis() { SortPatients(QStringLiteral("诊断 ASC")); }

void MainWindow::ListPatients(ListText text)
{
    if (!MayLeaveForList())
        return;
    m_filling = true;
    m_patientTree->setCurrentIndex({});
    if (DbConnectAccess(m_connection, LibraryPath(), DatabasePassword()) != 1) {
        m_listModel->clear();
        m_filling = false;
        TellDatabaseFailure();
        return;
    }
    DbSetConnection(m_recordSet, m_connection);
    OpenCheckedStateTable(QString());
    DbSetFilter(m_recordSet,
                DoctorFilter(m_wholeDepartment->isChecked(), m_doctorCombo->currentText()));
    FillPatientList(m_recordSet, m_connection, *m_listModel, text);
    m_filling = false;
    TellDatabaseFailure();
}

void MainWindow::ListPatientsByName() { ListPatients(ListText::Name); }
void MainWindow::ListPatientsByDiagnosis() { ListPatients(ListText::Diagnosis); }

void MainWindow::FillDoctorComboBox()
{
    const QStringList names =
        ReadDoctorNames(m_connection, m_recordSet, UsersPath(), DatabasePassword());
    m_doctorCombo->clear();
    m_doctorCombo->addItems(names);
}

void MainWindow::FillPrescriptionComboBox()
{
    const bool connected = DbConnectAccess(m_connection, LibraryPath(), DatabasePassword()) == 1;
    if (connected) {
        DbSetFilter(m_recordSet, QString());
        DbSetConnection(m_recordSet, m_connection);
        DbOpenTable(m_recordSet, QStringLiteral("其他药物"));
    }
    m_prescriptionCombo->clear();
    if (connected) {
        DbMoveFirst(m_recordSet);
        const int count = recordCount(m_recordSet);
        QStringList names;
        for (int i = 0; i < count; ++i) {
            QString name;
            DbReadText(m_recordSet, QStringLiteral("方名"), name);
            names.append(name);
            DbMoveNext(m_recordSet);
        }
        m_prescriptionCombo->addItems(names);
    }
    DbCloseRecordSet(m_recordSet);
    m_prescriptionCombo->setCurrentIndex(-1);
    m_prescriptionCombo->setEditText(QStringLiteral("常用药物"));
}

void MainWindow::OnDoctorSelected()
{
    if (!MayLeaveForList())
        return;
    m_filling = true;
    m_listModel->clear();
    m_filling = false;
    m_countLabel->hide();
    UncheckStateRadios();
    HideSuperButtons();
    m_document->hide();
    m_zoomCombo->hide();
    m_tabs->hide();
    m_infoBox->clear();
    FitStatusBarHidePrescriptionBox();
    RememberListControls();
}

void MainWindow::OnWholeDepartmentToggled()
{
    if (!MayLeaveForList())
        return;
    DbCloseRecordSet(m_recordSet);
    m_doctorCombo->setCurrentIndex(-1);
    m_doctorCombo->setEditText(QString());
    m_filling = true;
    m_listModel->clear();
    m_filling = false;
    m_doctorCombo->setEnabled(!m_wholeDepartment->isChecked());
    UncheckStateRadios();
    HideSuperButtons();
    m_document->hide();
    m_zoomCombo->hide();
    m_countLabel->hide();
    m_tabs->hide();
    FitStatusBarHidePrescriptionBox();
    m_infoBox->clear();
    RememberListControls();
}

// ---------------------------------------------------------------------------------------------
// Patient selection

void MainWindow::OnPatientSelected()
{
    m_document->show();
    m_prescriptionCombo->show();
    m_prescriptionCombo->setEditText(QStringLiteral("常用药物"));
    m_zoomCombo->show();
    m_loadTemplateButton->show();
    m_saveTemplateButton->show();
    m_deleteButton->show();
    m_tabs->show();

    const bool connected = DbConnectAccess(m_connection, LibraryPath(), DatabasePassword()) == 1;
    if (connected) {
        DbSetFilter(m_recordSet, QString());
        DbSetConnection(m_recordSet, m_connection);
    }
    // Without a connection or a checked state no table opens, and no row can be found.
    const bool opened = connected && OpenCheckedStateTable(QString());
    const QModelIndexList chosen = m_patientTree->selectionModel()->selectedIndexes();
    const QString number = chosen.isEmpty() ? QString() : m_listModel->numberText(chosen.first().row());
    if (opened && !number.isEmpty()
        && DbFind(m_recordSet, Criterion::equals(QStringLiteral("住院号"), number)) == 1) {
        m_values.currentPatient = ReadPatientRow(m_recordSet);
        m_nameBox->setText(m_values.currentPatient.patientName);
    }
    DbCloseRecordSet(m_recordSet);
    // The row could not be read: the records of the patient shown before must not open under it.
    if (TellDatabaseFailure()) {
        HideDocumentArea();
        for (QWidget *w : std::initializer_list<QWidget *>{m_loadTemplateButton, m_saveTemplateButton,
                                                           m_deleteButton})
            w->hide();
        return;
    }

    EditingRights();
    PatientInfo &patient = m_values.currentPatient;
    patient.admissionDateText = DatePartText(patient.admissionDateTime);
    m_statusBar->setPartText(3, patient.attendingDoctor);
    m_infoBox->setPlainText(PatientInfoText(patient));
    RebuildRecordTabs(*m_tabs, *m_document, m_values,
                      [this](int entry) { return addItemCaption(entry); });
    PlaceDocumentCombos(*m_tabs, *m_zoomCombo, *m_prescriptionCombo);
    ShowZoomText();
    m_sessionEnd->OfferRecovery();
}

void MainWindow::EditingRights()
{
    if (IsSeniorLevel(m_values.userLevel))
        return; // the last list command already set the controls for the state shown
    const bool allowed = EditingRightsAllow(m_dischargedRadio->isChecked(), m_values);
    SetEditingSlotsEnabled(allowed);
    menuAction(QStringLiteral("OnMenuEditPatient"))->setVisible(allowed);
    for (const char16_t *name : {u"OnMenuMoveToPending", u"OnMenuDischargePatient",
                                 u"OnMenuReturnPatient"})
        menuAction(QString::fromUtf16(name))->setEnabled(allowed);
    menuAction(QStringLiteral("OnMenuDeletePatient"))->setVisible(allowed);
    topMenu(QStringLiteral("添加"))->menuAction()->setEnabled(allowed);
    menuAction(QStringLiteral("OnMenuReplace"))->setEnabled(allowed);
    menuAction(QStringLiteral("OnMenuCut"))->setVisible(allowed);
    menuAction(QStringLiteral("OnMenuPaste"))->setVisible(allowed);
    for (const char16_t *caption : {u"插入", u"表格", u"格式"})
        topMenu(QString::fromUtf16(caption))->menuAction()->setVisible(allowed);
}

void MainWindow::ShowZoomText()
{
    m_zoomCombo->setEditText(ZoomComboText(m_document->DocGetZoom()));
}

// ---------------------------------------------------------------------------------------------
// Record tabs and files

bool MainWindow::sampleCaseMode() const
{
    return !m_sampleGroup->isHidden();
}

bool MainWindow::mayChangeRecord() const
{
    return EditingRightsAllow(m_dischargedRadio->isChecked(), m_values);
}

bool MainWindow::documentEditable() const
{
    // A sample case on screen is read-only material: no record is made from the sample layout.
    return !m_document->isHidden() && !m_dischargedRadio->isChecked() && !sampleCaseMode();
}

void MainWindow::OnRecordTabChanged()
{
    if (sampleCaseMode()) {
        OpenCurrentRecord(*m_tabs, *m_document, m_values, true);
        return;
    }
    OpenCurrentRecord(*m_tabs, *m_document, m_values, false);
    m_statusBar->setPartText(3, m_values.currentPatient.attendingDoctor);
    ShowZoomText();
    m_sessionEnd->OfferRecovery();
}

bool MainWindow::ShownRecordSavable() const
{
    return !m_tabs->isHidden() && !m_document->isHidden() && mayChangeRecord() && !sampleCaseMode()
           && !m_document->DocShowsUnreadableFile();
}

bool MainWindow::MayLeaveShownRecord()
{
    if (m_leaveGranted > 0)
        return true;
    const ShownRecord record{m_document->isModified(), ShownRecordSavable(),
                             [this] { return OnMenuSave(); }, [this] { m_sessionEnd->Settled(); }};
    return corvalen::MayLeaveShownRecord(record, m_values.prompter, this);
}

bool MainWindow::LeaveShownRecordFor(const std::function<void()> &command)
{
    if (!MayLeaveShownRecord())
        return false;
    ++m_leaveGranted;
    command();
    --m_leaveGranted;
    return true;
}

static const QString kDamagedRecordNotSaved = QStringLiteral("病历文件已损坏，未保存。");

bool MainWindow::OnMenuSave()
{
    // The sample layout shows the library's documents, which nothing may overwrite or file.
    if (m_tabs->isHidden() || !mayChangeRecord() || sampleCaseMode())
        return false;
    Prompter *prompter = m_values.prompter;
    if (m_document->isHidden()) {
        prompter->message(this, QStringLiteral("文件不存在"));
        return false;
    }
    // The empty stand-in of an unreadable record file must never be written over it.
    if (m_document->DocShowsUnreadableFile()) {
        prompter->message(this, kDamagedRecordNotSaved);
        return false;
    }
    m_document->DocSetModified(true);
    m_pageLayoutObject->DocEndHeaderFooterEdit();
    const QString path = ShownRecordFile();
    if (path.isEmpty()) {
        prompter->message(this, QStringLiteral("病人姓名或病历名称含有不能用于文件名的字符，病历未保存。"));
        return false;
    }
    // Saved through the file format directly, so that a failed write is never reported as saved.
    const doc::SaveResult saved = doc::saveEwdFile(path, m_document->document());
    if (!saved) {
        prompter->message(this, saved.error);
        return false; // the document keeps its changes, marked as modified
    }
    m_sessionEnd->Settled(path);
    prompter->message(this, QStringLiteral("文件保存成功！"));
    m_document->DocSetModified(false);
    return true;
}

QString MainWindow::ShownRecordFile() const
{
    return RecordFileName(m_values.runDirectory, m_nameBox->text(),
                          m_values.currentPatient.inpatientNumber, m_tabs->currentKey());
}

SessionFile MainWindow::ShownSessionFile() const
{
    if (templateEditMode()) {
        const QString stem = m_templateStem->text();
        if (stem.isEmpty() || m_document->DocShowsUnreadableFile())
            return {{}, RecoveredKind::FormatTemplate};
        return {FormatTemplateFileName(m_values.runDirectory, stem), RecoveredKind::FormatTemplate};
    }
    return {ShownRecordSavable() ? ShownRecordFile() : QString(), RecoveredKind::Record};
}

void MainWindow::OnDeleteRecordDocument()
{
    if (m_tabs->isHidden() || !mayChangeRecord() || sampleCaseMode())
        return;
    const QString question = QStringLiteral("你确定要删除患者") + m_values.currentPatient.patientName
                             + m_tabs->currentCaption()
                             + QStringLiteral("吗？\r\n\r\n   注意：删除后病历不可恢复！");
    if (m_values.prompter->message(this, question, {}, Prompter::Icon::Information,
                                   Prompter::Buttons::OkCancel)
        != Prompter::Answer::Ok)
        return;
    const QString path = RecordFileName(m_values, m_tabs->currentKey());
    if (!path.isEmpty())
        QFile::remove(path);
    m_sessionEnd->Settled(path);
    m_tabs->RemoveCurrentRecordTab();
    // The deleted record must not stay on screen under the tab that is now current.
    OnRecordTabChanged();
}

void MainWindow::OnMenuSaveFormat()
{
    if (m_tabs->isHidden() || sampleCaseMode())
        return;
    if (m_document->DocShowsUnreadableFile()) {
        m_values.prompter->message(this, kDamagedRecordNotSaved);
        return;
    }
    const QString caption = m_tabs->currentCaption();
    const QString question = QStringLiteral("你确定要更改") + caption
                             + QStringLiteral("格式，并替换原有格式吗？\r\n       注意：更改后原格式不可恢复！");
    if (m_values.prompter->message(this, question, {}, Prompter::Icon::Information,
                                   Prompter::Buttons::OkCancel)
        != Prompter::Answer::Ok)
        return;
    const bool admission = caption == kAdmissionRecordKey;
    const QString stem = admission ? m_values.currentPatient.patientSex + kAdmissionRecordKey.toString()
                                   : m_tabs->currentKey();
    const QString path = stem.isEmpty() ? QString()
                                        : FormatTemplateFileName(m_values.runDirectory, stem);
    if (path.isEmpty()) {
        m_values.prompter->message(this, QStringLiteral("格式名称含有不能用于文件名的字符，格式未保存。"));
        return;
    }
    // One outcome: a failed write is told and nothing else; success speaks for the admission tab.
    const doc::SaveResult saved = doc::saveEwdFile(path, m_document->document());
    if (!saved) {
        m_values.prompter->message(this, saved.error);
        return;
    }
    if (admission)
        m_values.prompter->message(this, kFileSavedMessage);
    m_document->DocSetModified(false);
}

// ---------------------------------------------------------------------------------------------
// Toolbar

void MainWindow::OnToolbarButton(int slot)
{
    if (slot < 0 || slot >= Toolbar::kSlotCount || Toolbar::IsSeparator(slot))
        return;
    if (const auto &command = m_toolbarCommands[static_cast<std::size_t>(slot)])
        command();
}

void MainWindow::setToolbarCommand(int slot, std::function<void()> command)
{
    if (slot >= 0 && slot < Toolbar::kSlotCount && !Toolbar::IsSeparator(slot))
        m_toolbarCommands[static_cast<std::size_t>(slot)] = std::move(command);
}

// ---------------------------------------------------------------------------------------------
// Format-template editing

void MainWindow::SetRecordCommandsEnabled(bool enabled)
{
    menuAction(QStringLiteral("OnMenuSave"))->setEnabled(enabled);
    menuAction(QStringLiteral("OnMenuSaveFormat"))->setEnabled(enabled);
    topMenu(QStringLiteral("添加"))->menuAction()->setEnabled(enabled);
    topMenu(QStringLiteral("病历"))->menuAction()->setEnabled(enabled);
    for (int slot : {0, 1}) {
        if (enabled)
            m_toolbar->ToolbarRemoveState(slot, Toolbar::Disabled);
        else
            m_toolbar->ToolbarAddState(slot, Toolbar::Disabled);
    }
}

bool MainWindow::templateEditMode() const
{
    return !m_templateSave->isHidden();
}

void MainWindow::EnterFormatTemplateMode()
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_wholeDepartment, m_inHospitalRadio, m_pendingRadio, m_dischargedRadio, m_patientTree,
             m_sampleGroup, m_sampleLeave, m_doctorCombo, m_zoomCombo, m_prescriptionCombo, m_infoBox,
             m_countLabel, m_listCaption, m_tabs, m_deleteButton, m_saveTemplateButton,
             m_loadTemplateButton})
        w->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{m_templateTitle, m_templateLeave, m_templateSave,
                                                       m_templatePicture, m_templateCaption})
        w->show();
    SetRecordCommandsEnabled(false);
}

void MainWindow::OnMenuFormatTemplate(int templateEntry)
{
    const TemplateEditTarget target =
        TemplateTarget(templateEntry, [this](int entry) { return addItemCaption(entry); });
    if (target.stem.isEmpty() || !MayLeaveShownRecord())
        return;
    EnterFormatTemplateMode();
    m_templateTitle->setText(target.title);
    m_templateStem->setText(target.stem);
    m_document->show();
    m_document->DocOpenFile(FormatTemplateFileName(m_values.runDirectory, target.stem));
    m_sessionEnd->OfferRecovery();
}

void MainWindow::OnSaveFormatTemplate()
{
    // The button belongs to the template-edit layout; the sample layout's documents are not templates.
    if (m_document->isHidden() || sampleCaseMode())
        return;
    Prompter *prompter = m_values.prompter;
    if (m_document->DocShowsUnreadableFile()) {
        prompter->message(this, QStringLiteral("格式模板文件已损坏，未保存。"));
        return;
    }
    if (prompter->message(this, FormatTemplateSaveQuestion(m_templateTitle->text()), {},
                          Prompter::Icon::Information, Prompter::Buttons::OkCancel)
        != Prompter::Answer::Ok)
        return;
    const QString path = FormatTemplateFileName(m_values.runDirectory, m_templateStem->text());
    if (path.isEmpty())
        return; // no template item has been chosen yet
    // A failed write is reported as such, and the template keeps its changes to be saved again.
    const doc::SaveResult saved = doc::saveEwdFile(path, m_document->document());
    if (!saved) {
        prompter->message(this, saved.error);
        return;
    }
    m_sessionEnd->Settled(path);
    prompter->message(this, kFileSavedMessage);
    m_document->DocSetModified(false);
}

void MainWindow::OnLeaveFormatTemplateMode()
{
    m_document->hide();
    m_tabs->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_wholeDepartment, m_inHospitalRadio, m_pendingRadio, m_dischargedRadio, m_patientTree,
             m_doctorCombo, m_infoBox, m_countLabel, m_listCaption})
        w->show();
    // No document is left under the super buttons; the next patient selection shows them again.
    for (QWidget *w : std::initializer_list<QWidget *>{m_templateTitle, m_templateLeave, m_templateSave,
                                                       m_templatePicture, m_templateCaption})
        w->hide();
    SetRecordCommandsEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Record library and user templates

void MainWindow::OnMenuOpenRecordLibrary()
{
    m_fileDialog->mode = CommonFileDialog::Mode::Open;
    m_fileDialog->settings.filter = QStringLiteral("病历(*.ewd)|*.ewd");
    m_fileDialog->settings.title = QStringLiteral("病历模板");
    m_fileDialog->settings.initialFolder = m_values.path(QStringLiteral("病历库")) + QLatin1Char('/');
    if (m_document->isHidden() || !MayLeaveShownRecord())
        return;
    RereadShownPatient();
    const Prompter::FileAnswer answer = m_fileDialog->show(*m_values.prompter, this);
    if (!answer.accepted || answer.path.isEmpty())
        return;
    // A file that cannot be read leaves the shown record as it was.
    if (!m_document->DocOpenFileIfReadable(answer.path))
        return;
    FillPatientHeader(*m_document, m_values, NameLineForm::RecordLibrary, ShownRecordKey());
}

void MainWindow::RereadShownPatient()
{
    // In the sample-case layout the current patient is the sample case that names the tabs' files:
    // no in-hospital row may replace it.
    if (sampleCaseMode())
        return;
    RereadInHospitalPatient(m_connection, m_recordSet, LibraryPath(), DatabasePassword(),
                            QString::number(m_values.currentPatient.inpatientNumber),
                            m_values.currentPatient);
}

QString MainWindow::ShownRecordKey() const
{
    // Sample-case tabs carry captions only, which are the type names with their copy numbers.
    return sampleCaseMode() ? m_tabs->currentCaption() : m_tabs->currentKey();
}

void MainWindow::OnLoadTemplateButton()
{
    m_fileDialog->mode = CommonFileDialog::Mode::Open;
    m_fileDialog->settings.filter = QStringLiteral("病历(*.ewd)|*.ewd");
    m_fileDialog->settings.title = QStringLiteral("病历模板");
    m_fileDialog->settings.initialFolder = m_values.path(QStringLiteral("病历模板")) + QLatin1Char('/');
    // Loaded into a hidden area, a template would be filled and saved unseen.
    if (RefuseWithoutDocument(QStringLiteral("病历未打开，无法调用模板！")) || !MayLeaveShownRecord())
        return;
    RereadShownPatient();
    const Prompter::FileAnswer answer = m_fileDialog->show(*m_values.prompter, this);
    if (!answer.accepted || answer.path.isEmpty())
        return;
    if (!m_document->DocOpenFileIfReadable(answer.path))
        return;
    FillPatientHeader(*m_document, m_values, NameLineForm::UserTemplate, ShownRecordKey());
}

static const QString kNoDocumentForTemplate = QStringLiteral("病历未打开，无法保存为模板！");

bool MainWindow::RefuseWithoutDocument(const QString &message)
{
    if (!m_document->isHidden() && !m_tabs->isHidden())
        return false;
    m_values.prompter->message(this, message);
    return true;
}

void MainWindow::OnSaveAsTemplateButton()
{
    // Only the document the doctor sees becomes a template.
    if (RefuseWithoutDocument(kNoDocumentForTemplate))
        return;
    DiagnosisInputWindow window([this](const QString &diagnosis) { return SaveUserTemplate(diagnosis); },
                                this);
    window.exec();
}

bool MainWindow::SaveUserTemplate(const QString &diagnosis)
{
    Prompter *prompter = m_values.prompter;
    if (RefuseWithoutDocument(kNoDocumentForTemplate))
        return false;
    const UserTemplateName name = UserTemplateFileName(m_values.runDirectory, m_nameBox->text(),
                                                       diagnosis, m_tabs->currentCaption());
    if (name.path.isEmpty()) {
        prompter->message(this, name.error);
        return false;
    }
    QDir().mkpath(QFileInfo(name.path).absolutePath());
    const doc::SaveResult saved = doc::saveEwdFile(name.path, m_document->document());
    if (!saved) {
        prompter->message(this, saved.error);
        return false;
    }
    prompter->message(this, QStringLiteral("模板保存成功"));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sample-case library

void MainWindow::EnterSampleCaseMode()
{
    EnterFormatTemplateMode();
    for (QWidget *w : std::initializer_list<QWidget *>{m_templateTitle, m_templateSave, m_templateLeave,
                                                       m_templatePicture, m_templateCaption, m_document,
                                                       m_tabs})
        w->hide();
    m_sampleGroup->show();
    m_filling = true;
    m_sampleTree->setCurrentIndex({});
    m_sampleTree->clearSelection();
    m_filling = false;
    m_sampleConnected = DbConnectAccess(m_connection, UsersPath(), DatabasePassword()) == 1;
    if (m_sampleConnected)
        DbSetConnection(m_recordSet, m_connection);
    else
        DbCloseRecordSet(m_recordSet); // no table of another file may be listed as sample cases
}

void MainWindow::ListSampleCases(const QString &criterion, const QString &department)
{
    EnterSampleCaseMode();
    DbSetFilter(m_recordSet, criterion);
    if (m_sampleConnected)
        DbOpenTableSorted(m_recordSet, QStringLiteral("模板库"), QStringLiteral("诊断 ASC"));
    DbMoveFirst(m_recordSet);
    FillSampleCaseTree();
    m_sampleLabel7->setText(SampleCaseCountText(department, recordCount(m_recordSet)));
}

void MainWindow::OnSampleCaseDepartment(const QString &department)
{
    if (!MayLeaveShownRecord())
        return;
    m_sampleCaseDepartment = department;
    m_currentTemplateRadio->setText(CurrentTemplatesCaption(department));
    ListSampleCases(SampleCaseCriterion(department), department);
}

void MainWindow::OnMenuSampleCasesInternalMedicine() { OnSampleCaseDepartment(QStringLiteral("内科")); }
void MainWindow::OnMenuSampleCasesSurgery() { OnSampleCaseDepartment(QStringLiteral("外科")); }
void MainWindow::OnMenuSampleCasesGynecology() { OnSampleCaseDepartment(QStringLiteral("妇科")); }
void MainWindow::OnMenuSampleCasesOrthopedics() { OnSampleCaseDepartment(QStringLiteral("骨科")); }

void MainWindow::OnAllTemplatesRadioClicked()
{
    ListSampleCases(QString(), QString());
}

void MainWindow::OnCurrentTemplatesRadioClicked()
{
    // Before any department item there is no department: the criterion then matches no case.
    ListSampleCases(Criterion::equals(QStringLiteral("科别"), m_sampleCaseDepartment).text(),
                    m_sampleCaseDepartment);
}

void MainWindow::FillSampleCaseTree()
{
    m_filling = true;
    m_sampleModel->clear();
    m_sampleList->clear();
    const std::vector<SampleCaseItem> items = ReadSampleCaseItems(m_recordSet, m_connection);
    for (const SampleCaseItem &item : items) {
        auto *row = new QStandardItem(PatientListIcon(item.iconIndex), item.diagnosis);
        row->setData(item.iconIndex, Qt::UserRole);
        row->setToolTip(item.diagnosis); // the list elides a long diagnosis
        m_sampleModel->appendRow(row);
        m_sampleList->addItem(QString::number(item.inpatientNumber));
    }
    m_filling = false;
}

void MainWindow::OnSampleCaseTreeItemSelected()
{
    m_document->show();
    m_sampleLeave->show();
    m_tabs->show();
    const bool connected = DbConnectAccess(m_connection, UsersPath(), DatabasePassword()) == 1;
    if (connected) {
        DbSetConnection(m_recordSet, m_connection);
        DbOpenTable(m_recordSet, QStringLiteral("模板库"));
    } else {
        DbCloseRecordSet(m_recordSet);
    }
    const int row = m_sampleTree->currentIndex().row();
    const QListWidgetItem *number = row >= 0 ? m_sampleList->item(row) : nullptr;
    ReadSampleCase(m_recordSet, number ? number->text() : QString(), m_values.currentPatient);

    PatientInfo &patient = m_values.currentPatient;
    patient.admissionDateText = DatePartText(patient.admissionDateTime);
    m_statusBar->setPartText(3, patient.attendingDoctor);
    m_sampleLabel9->setText(PatientInfoText(patient));
    const int tabs = RebuildSampleCaseTabs(*m_tabs, *m_document, m_values);
    m_sampleLeave->move(SampleLeaveButtonLeft(tabs), m_sampleLeave->y());
}

void MainWindow::OnLeaveTemplateLibraryMode()
{
    m_sampleGroup->hide();
    m_sampleLeave->hide();
    OnLeaveFormatTemplateMode();
    DbClose(m_connection);
    m_sampleConnected = false;
}

} // namespace corvalen

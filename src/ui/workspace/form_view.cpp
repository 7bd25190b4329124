// A workspace window: construction of its menus, tool bar, paint box and timers, its life from
// creation to close, its paint and refresh tick, and the window commands that open dialogs and
// windows. What the user does to the rows, and the display switches, are in form_view_input.cpp.
#include "ui/workspace/form_view.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

#include "base/user_message.h"
#include "registry/port_registry.h"
#include "registry/reg_removal.h"
#include "registry/row_reader.h"
#include "registry/view_lists.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/form_add_reg.h"
#include "ui/dialogs/form_byte_order.h"
#include "ui/dialogs/form_edit_reg.h"
#include "ui/dialogs/form_info.h"
#include "ui/dialogs/form_logs.h"
#include "ui/dialogs/form_write_show.h"
#include "ui/workspace/chart_paint.h"
#include "ui/workspace/fast_frame_setting.h"
#include "ui/workspace/form_ctrl.h"
#include "ui/workspace/help_page.h"
#include "ui/workspace/list_paint.h"
#include "ui/workspace/rule_scan.h"
#include "ui/workspace/ui_language.h"
#include "ui/workspace/workspace_context.h"

namespace vx {

// ---- Paint box ------------------------------------------------------------------------------

TPaintBox::TPaintBox(TFormView* view) : QWidget(view), view_(view) {
  setObjectName(QStringLiteral("PaintBox1"));
  // Mouse tracking makes move events arrive with no button held, so the pointer handlers hear of
  // every move over the box.
  setMouseTracking(true);
}

void TPaintBox::paintEvent(QPaintEvent* e) {
  // The region Qt asks to repaint reaches the list canvas before the window's paint runs. In chart
  // mode the canvas is only asked for its metrics.
  view_->listCanvas_.BeginPaint(e->region());
  view_->PaintBox1Paint();
}

// The pointer handlers are in form_view_input.cpp.

// ---- Window ---------------------------------------------------------------------------------

// The dialogs' runner, so that the log window's save goes through the same seam.
std::function<QString(QFileDialog*)>& TFormView::RunFileDialog() { return FileDialogRunner(); }

// Order matters here. The number is taken from the windows already listed before this one joins
// them. The set-up snapshot is taken before anything fills Regs, so SetupModified starts from an
// empty window.
TFormView::TFormView(WorkspaceContext& ctx) : ctx_(ctx) {
  setObjectName(QStringLiteral("FormView"));
  // Closing therefore only hides the window. The object lives on, unlisted, until the control form
  // is destroyed and the connection at the end of the constructor deletes it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(Caption());
  QFont f(QStringLiteral("Monospace"));
  f.setStyleHint(QFont::TypeWriter);
  f.setPixelSize(12);
  setFont(f);
  // This is a fixed first place and size. The new-window command moves a window with
  // PlaceNewWindow before showing it.
  setGeometry(283, 198, 507, 360);

  // FormCreate
  for (const TFormView* v : ctx_.Views) Tag = std::max(Tag, v->Tag);
  // The new number is one above the highest listed number. The first window gets 1, and with
  // windows 1, 2 and 3 listed the next gets 4. A closed window is unlisted, so after closing 3 the
  // next new window is numbered 3 again.
  ++Tag;
  // The window is listed in the context and its rows are registered. Unlist undoes both, and it
  // runs from CloseWindow or the destructor, whichever comes first.
  ctx_.Views.push_back(this);
  AddViewRegList(&Regs);
  savedSetup_ = SetupText();  // nothing to lose yet

  BuildMenus();
  BuildToolBar();

  // The central widget stacks the paint box over the register scroll bar with no margins or
  // spacing, and the paint box takes all the spare room.
  auto* central = new QWidget(this);
  auto* lay = new QVBoxLayout(central);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  // The paint box is parented to the window first; adding it to the layout moves it under the
  // central widget.
  PaintBox1 = new TPaintBox(this);
  PaintBox1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  ScrollBar_Reg = new QScrollBar(Qt::Horizontal, central);
  ScrollBar_Reg->setObjectName(QStringLiteral("ScrollBar_Reg"));
  // The range stays empty until the refresh tick sets the maximum to the last row's index.
  ScrollBar_Reg->setRange(0, 0);
  // Any scroll repaints at once. In chart mode the bar's value is the row whose history the chart
  // draws.
  connect(ScrollBar_Reg, &QScrollBar::valueChanged, PaintBox1, qOverload<>(&QWidget::update));
  lay->addWidget(PaintBox1);
  lay->addWidget(ScrollBar_Reg);
  setCentralWidget(central);

  // The window's file dialogs are made once, as its children, and set up here: configuration open
  // and save first, then the two exports.
  OpenCFG1 = new QFileDialog(this);
  OpenCFG1->setObjectName(QStringLiteral("OpenCFG1"));
  OpenCFG1->setWindowTitle(tr("打开配置文件"));
  OpenCFG1->setAcceptMode(QFileDialog::AcceptOpen);
  SaveCFG1 = new QFileDialog(this);
  SaveCFG1->setObjectName(QStringLiteral("SaveCFG1"));
  SaveCFG1->setWindowTitle(tr("保存配置文件"));
  SaveCFG1->setAcceptMode(QFileDialog::AcceptSave);
  // With this option Qt asks nothing before replacing an existing file.
  SaveCFG1->setOption(QFileDialog::DontConfirmOverwrite);
  for (QFileDialog* d : {OpenCFG1, SaveCFG1}) {
    d->setNameFilter(tr("veltrapax配置文件 (*.qcf)"));
    // A name typed without an extension gets .qcf added.
    d->setDefaultSuffix(QStringLiteral("qcf"));
  }
  ExportImage1 = new QFileDialog(this);
  ExportImage1->setObjectName(QStringLiteral("ExportImage1"));
  ExportImage1->setWindowTitle(tr("导出图片"));
  ExportImage1->setNameFilter(tr("PNG图片 (*.png)"));
  ExportImage1->setDefaultSuffix(QStringLiteral("png"));
  ExportData1 = new QFileDialog(this);
  ExportData1->setObjectName(QStringLiteral("ExportData1"));
  ExportData1->setWindowTitle(tr("导出数据"));
  ExportData1->setNameFilter(tr("CSV文件 (*.csv)"));
  ExportData1->setDefaultSuffix(QStringLiteral("csv"));
  // Only the two exports get their accept mode here; the configuration dialogs set theirs above.
  for (QFileDialog* d : {ExportImage1, ExportData1}) d->setAcceptMode(QFileDialog::AcceptSave);

  // The rule scanner lives as long as the window, and each rule tick runs one pass of it over
  // Regs.
  ruleScan_ = std::make_unique<RuleScan>(this);
  Timer_Loop.setObjectName(QStringLiteral("Timer_Loop"));
  Timer_RuleScan.setObjectName(QStringLiteral("Timer_RuleScan"));
  // This is the refresh tick. Every 50 ms it repaints and updates the command enabling, and it
  // takes one sample for a recording that has no interval of its own.
  Timer_Loop.setInterval(50);
  // The rules are checked half as often as the refresh.
  Timer_RuleScan.setInterval(100);
  connect(&Timer_Loop, &QTimer::timeout, this, &TFormView::Timer_LoopTimer);
  connect(&Timer_RuleScan, &QTimer::timeout, this, &TFormView::Timer_RuleScanTimer);
  // Both timers run from construction, before the window is shown, and stop only in CloseWindow.
  Timer_Loop.start();
  Timer_RuleScan.start();

  qApp->installEventFilter(this);  // KeyPreview: the window sees its keys before any control
  // Closed windows stay hidden until the program ends; the control form's end takes them along.
  if (ctx_.FormCtrl) connect(ctx_.FormCtrl, &QObject::destroyed, this, [this] { delete this; });
}

TFormView::~TFormView() {
  // Takes off the application-wide filter installed in the constructor.
  qApp->removeEventFilter(this);
  // This does nothing for a window CloseWindow already unlisted. It does unlist the last window,
  // which CloseWindow leaves listed.
  Unlist();
}

void TFormView::BuildMenus() {
  QMenuBar* mb = menuBar();
  auto menu = [](QMenu* m, const char* name) {
    m->setObjectName(QString::fromLatin1(name));
    return m;
  };
  // Every menu and item gets an object name so tests find it. An item given no key gets an empty
  // sequence, which means no shortcut.
  auto item = [this](QMenu* m, const char* name, const QString& text,
                     const QKeySequence& key = {}) {
    QAction* a = m->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    return a;
  };

  // The five top menus are built in this order, and ShowAltCaptions retitles them by position in
  // the same order.
  MenuItem_File = menu(mb->addMenu(tr("文件")), "MenuItem_File");
  MenuItem_FileOpenCFG = item(MenuItem_File, "MenuItem_FileOpenCFG", tr("打开配置文件..."));
  MenuItem_FileSaveCFG = item(MenuItem_File, "MenuItem_FileSaveCFG", tr("保存配置文件..."));
  MenuItem_File->addSeparator();
  MenuItem_ExportImage =
      item(MenuItem_File, "MenuItem_ExportImage", tr("导出图片..."));
  MenuItem_ExportData = item(MenuItem_File, "MenuItem_ExportData", tr("导出数据..."));
  MenuItem_Record = item(MenuItem_File, "MenuItem_Record", tr("记录..."));
  connect(MenuItem_Record, &QAction::triggered, this, &TFormView::MenuItem_RecordClick);
  MenuItem_File->addSeparator();
  MenuItem_Exit = item(MenuItem_File, "MenuItem_Exit", tr("退出程序"));
  connect(MenuItem_ExportImage, &QAction::triggered, this, &TFormView::MenuItem_ExportImageClick);
  connect(MenuItem_ExportData, &QAction::triggered, this, &TFormView::MenuItem_ExportDataClick);
  // The exports are the chart's: offered while it is what the window shows.
  connect(MenuItem_File, &QMenu::aboutToShow, this, [this] {
    MenuItem_ExportImage->setEnabled(DispMode == dmChartLine);
    MenuItem_ExportData->setEnabled(DispMode == dmChartLine);
  });
  connect(MenuItem_FileOpenCFG, &QAction::triggered, this, &TFormView::MenuItem_FileOpenCFGClick);
  connect(MenuItem_FileSaveCFG, &QAction::triggered, this, &TFormView::MenuItem_FileSaveCFGClick);
  connect(MenuItem_Exit, &QAction::triggered, this, [this] {
    // Ending the program goes through the control form, as the last window's close does. With no
    // control form set, the item does nothing.
    if (ctx_.FormCtrl) ctx_.FormCtrl->Close();
  });

  MenuItem_Set = menu(mb->addMenu(tr("设置")), "MenuItem_Set");
  MenuItem_SetPort = item(MenuItem_Set, "MenuItem_SetPort", tr("端口..."),
                          QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
  MenuItem_ScanBus = item(MenuItem_Set, "MenuItem_ScanBus", tr("扫描总线..."));
  connect(MenuItem_ScanBus, &QAction::triggered, this, [this] {
    // A dialog reached through the context's calls opens nothing when that call is unset.
    if (ctx_.Dialogs.ShowBusScan) ctx_.Dialogs.ShowBusScan(this);
  });
  MenuItem_SetReg = menu(MenuItem_Set->addMenu(tr("寄存器")), "MenuItem_SetReg");
  MenuItem_AddReg = item(MenuItem_SetReg, "MenuItem_AddReg", tr("添加..."),
                         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
  MenuItem_EditReg = item(MenuItem_SetReg, "MenuItem_EditReg", tr("修改..."));
  MenuItem_DelReg = item(MenuItem_SetReg, "MenuItem_DelReg", tr("删除"));
  // Edit and delete stay off until CommandEnabling sees a selected row on a refresh tick.
  MenuItem_EditReg->setEnabled(false);
  MenuItem_DelReg->setEnabled(false);
  MenuItem_SetDisp =
      menu(MenuItem_Set->addMenu(tr("数据显示模式")), "MenuItem_SetDisp");
  MenuItem_DispModeList = item(MenuItem_SetDisp, "MenuItem_DispModeList", tr("列表"),
                               QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
  MenuItem_DispModeChartLine =
      item(MenuItem_SetDisp, "MenuItem_DispModeChartLine", tr("曲线"));
  MenuItem_DispModeList->setCheckable(true);
  MenuItem_DispModeChartLine->setCheckable(true);
  // The initial checks match the field defaults: list mode and decimal addresses.
  MenuItem_DispModeList->setChecked(true);
  MenuItem_SetAddr =
      menu(MenuItem_Set->addMenu(tr("地址显示格式")), "MenuItem_SetAddr");
  MenuItem_DispAddrDec = item(MenuItem_SetAddr, "MenuItem_DispAddrDec", QStringLiteral("Dec"));
  MenuItem_DispAddrHex = item(MenuItem_SetAddr, "MenuItem_DispAddrHex", QStringLiteral("Hex"));
  MenuItem_DispNickName = item(MenuItem_SetAddr, "MenuItem_DispNickName", tr("昵称"));
  MenuItem_DispAddrRef = item(MenuItem_SetAddr, "MenuItem_DispAddrRef", tr("参考号"));
  for (QAction* a :
       {MenuItem_DispAddrDec, MenuItem_DispAddrHex, MenuItem_DispNickName, MenuItem_DispAddrRef})
    a->setCheckable(true);
  MenuItem_DispAddrDec->setChecked(true);
  MenuItem1 = item(MenuItem_Set, "MenuItem1", tr("统计信息..."));
  MenuItem9 = item(MenuItem_Set, "MenuItem9", tr("日志..."));
  MenuItem_Set->addSeparator();
  MenuItem_FastFrame = item(MenuItem_Set, "MenuItem_FastFrame", tr("快速帧检测"));
  MenuItem_FastFrame->setCheckable(true);
  // The switch belongs to the ports and is shared by every window. Its check is read from there
  // now, and again each time the menu opens.
  MenuItem_FastFrame->setChecked(PortsFastFrame());
  // The handler is a free function, passed the item's new checked state.
  connect(MenuItem_FastFrame, &QAction::triggered, this, &SetFastFrameSetting);
  BuildLanguageMenu();
  // Another window may have switched it since this menu was last open.
  connect(MenuItem_Set, &QMenu::aboutToShow, this,
          [this] { MenuItem_FastFrame->setChecked(PortsFastFrame()); });
  connect(MenuItem_SetPort, &QAction::triggered, this, &TFormView::MenuItem_SetPortClick);
  connect(MenuItem_AddReg, &QAction::triggered, this, &TFormView::MenuItem_AddRegClick);
  connect(MenuItem_EditReg, &QAction::triggered, this, &TFormView::MenuItem_EditRegClick);
  connect(MenuItem_DelReg, &QAction::triggered, this, &TFormView::MenuItem_DelRegClick);
  connect(MenuItem_DispModeList, &QAction::triggered, this, &TFormView::MenuItem_DispModeListClick);
  connect(MenuItem_DispModeChartLine, &QAction::triggered, this,
          &TFormView::MenuItem_DispModeChartLineClick);
  connect(MenuItem_SetDisp, &QMenu::aboutToShow, this, &TFormView::MenuItem_SetDispDrawItem);
  connect(MenuItem_DispAddrDec, &QAction::triggered, this, &TFormView::MenuItem_DispAddrDecClick);
  connect(MenuItem_DispAddrHex, &QAction::triggered, this, &TFormView::MenuItem_DispAddrHexClick);
  connect(MenuItem_DispNickName, &QAction::triggered, this,
          &TFormView::MenuItem_DispNickNameClick);
  // Reference numbers have no handler of their own, so this item sets the address display
  // directly.
  connect(MenuItem_DispAddrRef, &QAction::triggered, this, [this] { SetDispAddr(daRef); });
  connect(MenuItem1, &QAction::triggered, this, &TFormView::MenuItem1Click);
  connect(MenuItem9, &QAction::triggered, this, &TFormView::MenuItem9Click);

  MenuItem_Func = menu(mb->addMenu(tr("功能")), "MenuItem_Func");
  MenuItem_EditFile = item(MenuItem_Func, "MenuItem_EditFile", tr("文件读写"));
  MenuItem_DeviceInfo = item(MenuItem_Func, "MenuItem_DeviceInfo", tr("设备信息"));
  MenuItem_UserCmd = item(MenuItem_Func, "MenuItem_UserCmd", tr("自定义指令"));
  connect(MenuItem_EditFile, &QAction::triggered, this, [this] {
    if (ctx_.Dialogs.ShowFileRecord) ctx_.Dialogs.ShowFileRecord(this);
  });
  connect(MenuItem_DeviceInfo, &QAction::triggered, this, &TFormView::MenuItem_DeviceInfoClick);

  MenuItem_Window = menu(mb->addMenu(tr("窗口")), "MenuItem_Window");
  MenuItem_NewWindow = item(MenuItem_Window, "MenuItem_NewWindow", tr("新建窗口"),
                            QKeySequence(Qt::CTRL | Qt::Key_N));
  MenuItem_CloseWindow = item(MenuItem_Window, "MenuItem_CloseWindow",
                              tr("关闭当前窗口"), QKeySequence(Qt::CTRL | Qt::Key_C));
  MenuItem_Cascade = item(MenuItem_Window, "MenuItem_Cascade", tr("平铺显示"),
                          QKeySequence(Qt::CTRL | Qt::Key_L));
  MenuItem_Tile = item(MenuItem_Window, "MenuItem_Tile", tr("层叠显示"),
                       QKeySequence(Qt::CTRL | Qt::Key_T));
  MenuItem_Min = item(MenuItem_Window, "MenuItem_Min", tr("最小化"),
                      QKeySequence(Qt::CTRL | Qt::Key_M));
  MenuItem_WinSep = MenuItem_Window->addSeparator();
  MenuItem_WinSep->setObjectName(QStringLiteral("MenuItem_WinSep"));
  connect(MenuItem_NewWindow, &QAction::triggered, this, [this] { MenuItem_NewWindowClick(); });
  // The menu runs the same close path as the title bar, but without a close event, and its result
  // is dropped.
  connect(MenuItem_CloseWindow, &QAction::triggered, this, &TFormView::CloseWindow);
  connect(MenuItem_Cascade, &QAction::triggered, this, &TFormView::MenuItem_CascadeClick);
  connect(MenuItem_Tile, &QAction::triggered, this, &TFormView::MenuItem_TileClick);
  connect(MenuItem_Min, &QAction::triggered, this, &TFormView::MenuItem_MinClick);
  connect(MenuItem_Window, &QMenu::aboutToShow, this, &TFormView::MenuItem_WinClick);

  MenuItem_Help = menu(mb->addMenu(tr("帮助")), "MenuItem_Help");
  MenuItem_HelpHelp = item(MenuItem_Help, "MenuItem_HelpHelp", tr("帮助..."));
  // Opens the user guide shipped with the program, or the page its setting names.
  connect(MenuItem_HelpHelp, &QAction::triggered, this, [this] { OpenHelpPage(this); });
  MenuItem_About = item(MenuItem_Help, "MenuItem_About", tr("关于..."));
  connect(MenuItem_About, &QAction::triggered, this, [this] {
    if (ctx_.Dialogs.ShowAbout) ctx_.Dialogs.ShowAbout(this);
  });

  // This is the rows' context menu, opened by the paint box's pointer handling.
  PopupMenu_Paint = new QMenu(this);
  PopupMenu_Paint->setObjectName(QStringLiteral("PopupMenu_Paint"));
  // The Delete key deletes the selected rows as the menu item does, and Ctrl+Z brings the last
  // deletion back: both are the window's actions, so their keys work while the menu is closed.
  MenuItem_Del = item(PopupMenu_Paint, "MenuItem_Del", tr("删除"),
                      QKeySequence(Qt::Key_Delete));
  addAction(MenuItem_Del);
  MenuItem_Edit = item(PopupMenu_Paint, "MenuItem_Edit", tr("编辑"));
  MenuItem_UndoDel = item(PopupMenu_Paint, "MenuItem_UndoDel", tr("撤销删除"),
                          QKeySequence(Qt::CTRL | Qt::Key_Z));
  addAction(MenuItem_UndoDel);
  connect(MenuItem_UndoDel, &QAction::triggered, this, &TFormView::MenuItem_UndoDelClick);
  connect(PopupMenu_Paint, &QMenu::aboutToShow, this,
          [this] { MenuItem_UndoDel->setEnabled(!rowUndo_.Empty()); });
  connect(MenuItem_Del, &QAction::triggered, this, &TFormView::MenuItem_DelClick);
  connect(MenuItem_Edit, &QAction::triggered, this, &TFormView::MenuItem_EditClick);
  MenuItem_ByteOrder = item(PopupMenu_Paint, "MenuItem_ByteOrder", tr("字节序助手"));
  // This works on the last selected row. ShowByteOrderHelper shows nothing for a row out of range
  // or a coil row.
  connect(MenuItem_ByteOrder, &QAction::triggered, this, [this] { ShowByteOrderHelper(LastSelected(Regs)); });
  // Ctrl+C stays the window's close shortcut, so copying takes Shift as well. The action is the
  // window's too, so its shortcut works while the menu is closed.
  MenuItem_Copy = item(PopupMenu_Paint, "MenuItem_Copy", tr("复制"),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  addAction(MenuItem_Copy);
  connect(MenuItem_Copy, &QAction::triggered, this, &TFormView::MenuItem_CopyClick);

  PopupMenu_Chart = new QMenu(this);
  PopupMenu_Chart->setObjectName(QStringLiteral("PopupMenu_Chart"));
  // These are the same two action objects as the File menu's. Both places run the same handlers
  // and share the enabled state the File menu last set.
  PopupMenu_Chart->addAction(MenuItem_ExportImage);
  PopupMenu_Chart->addAction(MenuItem_ExportData);
}

void TFormView::BuildLanguageMenu() {
  // Named in both languages, and its items each in its own, so that a user who reads only one of
  // them finds the way back.
  MenuItem_Language = MenuItem_Set->addMenu(QStringLiteral("语言 / Language"));
  MenuItem_Language->setObjectName(QStringLiteral("MenuItem_Language"));
  // A QActionGroup is exclusive by default, so checking one language unchecks the other.
  auto* group = new QActionGroup(MenuItem_Language);
  const struct {
    QAction** item;
    const char* name;
    QString text;
    UiLanguage language;
  } items[] = {{&MenuItem_LanguageZh, "MenuItem_LanguageZh", QStringLiteral("中文"), UiLanguage::Chinese},
               {&MenuItem_LanguageEn, "MenuItem_LanguageEn", QStringLiteral("English"), UiLanguage::English}};
  for (const auto& it : items) {
    QAction* a = MenuItem_Language->addAction(it.text);
    a->setObjectName(QString::fromLatin1(it.name));
    a->setCheckable(true);
    group->addAction(a);
    *it.item = a;
    // The language is copied out so the lambda holds the value itself; the table it comes from
    // ends with this function.
    const UiLanguage language = it.language;
    connect(a, &QAction::triggered, this, [this, language] { PickLanguage(language); });
  }
  // The language this run speaks, whatever was picked since: that takes effect at the next start.
  (EnglishInUse() ? MenuItem_LanguageEn : MenuItem_LanguageZh)->setChecked(true);
}

void TFormView::PickLanguage(UiLanguage language) {
  // The pick is only stored. Nothing is retranslated now: the menu's check moves to the pick while
  // the running language stays.
  SaveUiLanguage(language);
  // In both languages: the user may read only the one just picked.
  ShowInfo(QStringLiteral("界面语言将在程序重新启动后更改。\n"
                          "The language changes when the program is started again."),
           this);
}

void TFormView::BuildToolBar() {
  ToolBar_Add = addToolBar(QStringLiteral("ToolBar_Add"));
  ToolBar_Add->setObjectName(QStringLiteral("ToolBar_Add"));
  ToolBar_Add->setMovable(false);
  // The buttons carry text, not icons, and their minimum size matches this icon size.
  ToolBar_Add->setIconSize(QSize(26, 26));
  auto button = [this](const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(ToolBar_Add);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setMinimumSize(26, 26);
    ToolBar_Add->addWidget(b);
    return b;
  };
  ToolButton_AddReg = button("ToolButton_AddReg", QStringLiteral("+"), tr("添加寄存器"));
  // The add button's drop-down offers register or port. It is parented to the button and goes with
  // it.
  PopupMenu_Add = new QMenu(ToolButton_AddReg);
  PopupMenu_Add->setObjectName(QStringLiteral("PopupMenu_Add"));
  MenuItem_AddRegSub = PopupMenu_Add->addAction(tr("寄存器"));
  MenuItem_AddRegSub->setObjectName(QStringLiteral("MenuItem_AddRegSub"));
  MenuItem_AddPortSub = PopupMenu_Add->addAction(tr("端口"));
  MenuItem_AddPortSub->setObjectName(QStringLiteral("MenuItem_AddPortSub"));
  ToolButton_AddReg->setMenu(PopupMenu_Add);
  // The button's main part adds a register at once; only its arrow opens the drop-down.
  ToolButton_AddReg->setPopupMode(QToolButton::MenuButtonPopup);
  connect(ToolButton_AddReg, &QToolButton::clicked, this, &TFormView::MenuItem_AddRegClick);
  connect(MenuItem_AddRegSub, &QAction::triggered, this, &TFormView::MenuItem_AddRegClick);
  connect(MenuItem_AddPortSub, &QAction::triggered, this, &TFormView::MenuItem_SetPortClick);

  ToolButton_EditReg = button("ToolButton_EditReg", QStringLiteral("✎"), tr("编辑寄存器"));
  ToolButton_DelReg = button("ToolButton_DelReg", QStringLiteral("✕"), tr("删除寄存器"));
  // Both stay off until CommandEnabling sees a selection in list mode.
  ToolButton_EditReg->setEnabled(false);
  ToolButton_DelReg->setEnabled(false);
  connect(ToolButton_EditReg, &QToolButton::clicked, this, &TFormView::ToolButton_EditRegClick);
  connect(ToolButton_DelReg, &QToolButton::clicked, this, &TFormView::ToolButton_DelRegClick);
  ToolBar_Add->addSeparator();

  ToolButton_DispModeList = button("ToolButton_DispModeList", tr("列表"), tr("列表"));
  ToolButton_DispModeChartLine =
      button("ToolButton_DispModeChartLine", tr("曲线"), tr("曲线"));
  ToolButton_DispModeList->setCheckable(true);
  ToolButton_DispModeChartLine->setCheckable(true);
  // List mode is the start mode. ShowDispMode keeps these buttons, the menu checks and DispMode in
  // step.
  ToolButton_DispModeList->setChecked(true);
  connect(ToolButton_DispModeList, &QToolButton::clicked, this,
          &TFormView::ToolButton_DispModeListClick);
  connect(ToolButton_DispModeChartLine, &QToolButton::clicked, this,
          &TFormView::ToolButton_DispModeChartLineClick);
  ToolBar_Add->addSeparator();

  ToolButton_Log = button("ToolButton_Log", tr("日志"), tr("日志"));
  ToolButton_Info = button("ToolButton_Info", tr("统计"), tr("统计信息"));
  // They are checkable so that a button stays down while its tool window is shown.
  // SetToolWindowButton moves it when that window is shown or closed elsewhere.
  ToolButton_Log->setCheckable(true);
  ToolButton_Info->setCheckable(true);
  connect(ToolButton_Log, &QToolButton::clicked, this, &TFormView::ToolButton_LogClick);
  connect(ToolButton_Info, &QToolButton::clicked, this, &TFormView::ToolButton_InfoClick);
}

void TFormView::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // A show coming from the window system, such as a restore from minimized, leaves the tool
  // windows where they are. Only the program's own show places them.
  if (e->spontaneous()) return;
  // FormShow: later windows open with the statistics and log windows placed beside them; the
  // first one is shown before they exist.
  if (ctx_.FormInfo) ShowToolWindowBeside(TToolWindow::Info);
  if (ctx_.FormLogs) ShowToolWindowBeside(TToolWindow::Log);
}

void TFormView::Unlist() {
  // Unlist is called from both CloseWindow and the destructor. The second call finds nothing and
  // returns, so the rows are deregistered once.
  auto& list = ctx_.Views;
  const auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  RemoveViewRegList(&Regs);
}

bool TFormView::CloseWindow() {
  // A window already closed reports success again without asking.
  if (closed_) return true;
  if (SetupModified()) {
    switch (AskYesNoCancel(tr("窗口设置已修改，是否保存？"), this)) {
      case MsgAnswer::Yes:
        if (!SaveSetup()) return false;  // the file dialog cancelled or the save failed
        break;
      case MsgAnswer::No:
        break;
      // Cancel, or any other answer, keeps the window open.
      default:
        return false;
    }
  }
  auto& list = ctx_.Views;
  // The only listed window ends the program instead of being unlisted. With two windows, the first
  // close takes the else branch, and closing the one left ends the program.
  if (list.size() == 1 && list.front() == this) {
    // closed_ is set before the control form closes, so a CloseWindow reached while the program
    // ends returns at once.
    closed_ = true;
    if (ctx_.FormCtrl) ctx_.FormCtrl->Close();
  } else {
    // Released while still listed, so the count of windows showing an address includes this one.
    ReleaseViewRegs(Regs);
    Unlist();
    closed_ = true;
  }
  // Whichever branch ran, the hidden window stops its ticks and any recording. The object itself
  // stays until the control form is destroyed.
  Timer_Loop.stop();
  Timer_RuleScan.stop();
  StopRecording();
  // Its add and edit dialogs work on this window's list: left open they would go on adding to a
  // list nobody sees, and registering its addresses with the engines.
  CloseOwnedWindows(this);
  hide();
  return true;
}

void TFormView::closeEvent(QCloseEvent* e) {
  // A close from the title bar takes the same path; ignoring the event keeps the window on screen.
  if (CloseWindow())
    e->accept();
  else
    e->ignore();
}

bool TFormView::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
    // The filter sees keys for every object in the application, and only those in this window's
    // widgets count.
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == this) {
      const auto* k = static_cast<QKeyEvent*>(e);
      // Releasing Alt itself leaves no Alt held, whatever state the event reports.
      const bool alt = (k->modifiers() & Qt::AltModifier) &&
                       !(e->type() == QEvent::KeyRelease && k->key() == Qt::Key_Alt);
      // For example, pressing Alt shows the captions with their key marks, and the release of Alt
      // itself brings the plain captions back.
      if (e->type() == QEvent::KeyPress && alt) ShowAltCaptions(true);
      if (e->type() == QEvent::KeyRelease && !alt) ShowAltCaptions(false);
      // This runs for every key press and release in this window, Alt or not.
      FilterSelectionKeys(e);
    }
  }
  // This filter never stops a key itself; what it returns is the base class's answer.
  return QMainWindow::eventFilter(watched, e);
}

void TFormView::ShowAltCaptions(bool alt) {
  // The captions with their Alt keys are texts of their own: English puts the mark inside the word.
  const QString base[] = {tr("文件"), tr("设置"), tr("功能"), tr("窗口"), tr("帮助")};
  // The & marks the letter Qt underlines and binds to Alt.
  const QString withKey[] = {tr("文件&F"), tr("设置&O"), tr("功能&C"), tr("窗口&W"), tr("帮助&H")};
  QMenu* menus[] = {MenuItem_File, MenuItem_Set, MenuItem_Func, MenuItem_Window, MenuItem_Help};
  // The five menus are indexed in the order BuildMenus made them.
  for (int i = 0; i < 5; ++i) menus[i]->setTitle(alt ? withKey[i] : base[i]);
}

TFormView::TState TFormView::State() const {
  // A copy of the fields, in TState's member order.
  return {Tag,    DispAddr, DispMode,   ChartBit,       ShiftDown,   CtrlDown,
          MouseX, MouseY,   HoverIndex, SingleSelIndex, DragPending, PopupMenu_PaintAutoPopup};
}

// ---- Drawing and the refresh tick -----------------------------------------------------------

void TFormView::PaintBox1Paint() {
  QPainter p(PaintBox1);
  const QFont f = PaintBox1->font();
  // Chart mode draws the row the scroll bar selects. Its layout is kept in lastChart_ for the
  // exports and tests.
  if (DispMode == dmChartLine) {
    // The chart reads only the row's history; HoverIndex stays as the last list paint left it.
    ChartPage page;
    page.Width = PaintBox1->width();
    page.Height = PaintBox1->height();
    page.DispAddr = DispAddr;
    page.ChartBit = ChartBit;
    lastChart_ =
        LayoutChart(ReadChartRow(Regs, ScrollBar_Reg->value()), page, listCanvas_.MetricsFor(f));
    PaintChart(p, lastChart_, f, PaintBox1->palette());
    return;
  }
  // The page includes the pointer, since the list is what the box shows.
  const ListPage page = ListPageNow(true);
  // The canvas picks the metrics for the font and calls back to lay the page out; LayOutList reads
  // the rows at that point.
  listCanvas_.Paint(
      p, [&](const ListMetrics& m) { return LayOutList(page, m); }, page, f, PaintBox1->palette());
  // The hover row is whatever the layout found under the pointer.
  HoverIndex = listCanvas_.Layout().HoverIndex;
}

void TFormView::Timer_LoopTimer() {
  // A recording with no interval of its own samples on every tick. It comes before the check
  // below, so it samples even with no port or rows.
  if (recorder_ && recorder_->Settings().IntervalMs == 0) RecordSample();
  // With no port or no rows the tick stops here, and the scroll bar, the command enabling and the
  // paint box are left as they were.
  if (ctx_.Ports.empty() || Regs.empty()) return;
  CommandEnabling();
  // There is one scroll position per row: with 5 rows the range is 0 to 4. An empty list never
  // gets here, so max is at least 0.
  const int max = static_cast<int>(Regs.size()) - 1;
  ScrollBar_Reg->setMaximum(max);
  if (ScrollBar_Reg->maximum() != max) ScrollBar_Reg->setMaximum(max);
  RefreshPaintBox();
}

void TFormView::Timer_RuleScanTimer() {
  // Stopped while the rules run: a rule waiting in a message box is not entered again.
  Timer_RuleScan.stop();
  if (!Regs.empty() && !ctx_.Ports.empty()) ruleScan_->Pass(Regs, RuleRegIndex);
  // CloseWindow stops the timer. A close during the pass stays in force, because the timer
  // restarts only while the window is open.
  if (!closed_) Timer_RuleScan.start();
}

void TFormView::CommandEnabling() {
  // True when any row is selected.
  const bool s = std::any_of(Regs.begin(), Regs.end(), [](const TViewReg& r) { return r.Selected; });
  const bool list = DispMode == dmList;
  // Edit and the delete button need list mode and a selection; the Delete-register menu item needs
  // only a selection.
  ToolButton_EditReg->setEnabled(list && s);
  ToolButton_DelReg->setEnabled(list && s);
  MenuItem_EditReg->setEnabled(list && s);
  MenuItem_DelReg->setEnabled(s);
  // Kept for the pointer handling and State(): true only in list mode with a selection.
  PopupMenu_PaintAutoPopup = list && s;
}

// ---- Commands -------------------------------------------------------------------------------

void TFormView::MenuItem_SetPortClick() {
  if (ctx_.Dialogs.ShowPort) ctx_.Dialogs.ShowPort(this);
}

void TFormView::MenuItem_AddRegClick() {
  // The add dialog asks first when there is no port, and offers the port dialog.
  if (ctx_.Dialogs.ShowAddReg) ctx_.Dialogs.ShowAddReg(this);
}

void TFormView::ShowAddRegDialog(TFormPort* portDialog, const QString& port) {
  // AddRegDialog is passed so ShowFor can create the dialog on first use, and the result is null
  // when no dialog is shown. The same dialog comes back on later calls, so UniqueConnection keeps
  // one repaint connection rather than adding one more per call.
  if (TFormAddReg* dlg = TFormAddReg::ShowFor(this, &Regs, AddRegDialog, portDialog, port))
    connect(dlg, &TFormAddReg::registersAdded, PaintBox1, qOverload<>(&QWidget::update),
            Qt::UniqueConnection);
}

void TFormView::ShowEditRegDialog(int row) {
  // The edit dialog follows the same pattern: one repaint connection however often it is opened.
  if (TFormEditReg* dlg = TFormEditReg::ShowFor(this, &Regs, EditRegDialog, row))
    connect(dlg, &TFormEditReg::registerChanged, PaintBox1, qOverload<>(&QWidget::update),
            Qt::UniqueConnection);
}

TFormByteOrder* TFormView::ShowByteOrderHelper(int row) {
  // For example, row -1, or row 5 of 5 rows, gives null. So does a coil row, which has no bytes to
  // order.
  if (row < 0 || row >= static_cast<int>(Regs.size()) || IsCoilType(Regs[size_t(row)].RegType))
    return nullptr;
  // Each call makes a new helper as a child of the window, and the row is fixed at this moment.
  auto* helper = new TFormByteOrder(this, Regs[size_t(row)]);
  // The pick changes the row as the edit dialog's OK does, through the window's own edit dialog.
  connect(helper, &TFormByteOrder::picked, this, [this, row](const TByteOrderChoice& c) {
    // The pick goes through the same edit dialog as the edit command, created here if it was never
    // opened, so the format change follows its rules. The window repaints only when ApplyFormat
    // returns true.
    if (!EditRegDialog) EditRegDialog = new TFormEditReg(this, &Regs);
    if (EditRegDialog->ApplyFormat(row, c.Type, c.ByteOrder, c.RegOrder)) PaintBox1->update();
  });
  // The helper is centred over the window and shown without blocking.
  CentreDialogOver(helper, this);
  helper->show();
  return helper;
}

void TFormView::ShowWriteValueDialog(int row) {
  // A row out of range opens nothing.
  if (row >= 0 && row < static_cast<int>(Regs.size()))
    ShowWriteDialog(this, Regs[static_cast<size_t>(row)]);
}

void TFormView::RepaintRows() { PaintBox1->update(); }

TFormView* TFormView::MenuItem_NewWindowClick() {
  // The new window shares this context and lists itself on construction. It is placed before being
  // shown, so it first appears in its final place.
  auto* v = new TFormView(ctx_);
  PlaceNewWindow(v);
  v->show();
  // The new window is returned so callers can reach it.
  return v;
}

void TFormView::MenuItem_DeviceInfoClick() {
  // Nothing opens when the context has no device-info call.
  if (!ctx_.Dialogs.ShowDeviceInfo) return;
  for (const TViewReg& r : Regs)
    if (r.Selected) return ctx_.Dialogs.ShowDeviceInfo(this, r.PortName, r.ID);
  // With no selection, the dialog gets the first port's serial port and slave 1, or an empty port
  // name when there is no port.
  const QString first = ctx_.Ports.empty() ? QString() : ctx_.Ports[0]->SerialPort();
  ctx_.Dialogs.ShowDeviceInfo(this, first, 1);
}

}  // namespace vx

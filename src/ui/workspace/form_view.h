// TFormView: a workspace window. It owns its register list and its add and edit dialogs, draws the
// list or chart on PaintBox1 every 50 ms, and carries the menu bar, tool bar and file commands.
// Its parts keep their object names, so tests find them as a user's tools would.
#pragma once

#include <QFileDialog>
#include <QMainWindow>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>

#include "model/row_undo.h"
#include "model/view_reg.h"
#include "model/display_modes.h"
#include "model/row_text.h"
#include "model/shown_rows.h"
#include "ui/workspace/chart_layout.h"
#include "ui/workspace/list_canvas.h"
#include "ui/workspace/row_recording.h"
#include "ui/workspace/ui_language.h"

class QMenu;
class QAction;

namespace vx {

class TFormAddReg;
class TFormByteOrder;
class TFormEditReg;
class TFormPort;
class TFormRecord;
class TFormView;
class RuleScan;
struct WorkspaceContext;

// The paint box: forwards painting and the pointer to its window.
class TPaintBox : public QWidget {
  Q_OBJECT
 public:
  explicit TPaintBox(TFormView* view);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool event(QEvent* e) override;  // the tooltip

 private:
  TFormView* view_;
  bool afterDblClick_ = false;  // the release that ends a double click is no click of its own
};

// The statistics and log windows, as a window's tool buttons name them.
enum class TToolWindow { Info, Log };

class TFormView : public QMainWindow {
  Q_OBJECT
 public:
  // Creates the window with the next number and lists it in the context (FormCreate). No Qt
  // parent: every window is a top-level of its own and lives until the program ends. The context
  // outlives the window.
  explicit TFormView(WorkspaceContext& ctx);
  ~TFormView() override;

  // The window's rows. Its add and edit dialogs work on them in place, and so does whoever puts
  // rows in as those dialogs or a loaded file would.
  TRegList& RegList() { return Regs; }
  const TRegList& RegList() const { return Regs; }

  // The window's state as its handlers left it: for looking, not for changing.
  struct TState {
    int Tag;  // window number
    TDispAddr DispAddr;
    TDispMode DispMode;
    int ChartBit;
    bool ShiftDown;
    bool CtrlDown;
    int MouseX;
    int MouseY;
    int HoverIndex;
    int SingleSelIndex;
    bool DragPending;
    bool PopupMenu_PaintAutoPopup;
  };
  TState State() const;
  bool Closed() const { return closed_; }

  // The window's own dialogs as the program opens them through the context's dialog calls (tests
  // put recorders there instead). The add dialog: with no port asks whether to add one (Yes: the
  // port dialog), otherwise created on first use, owned by the window and shown. The edit dialog:
  // created on first use, filled from row `row` and shown. A write dialog of the kind that suits
  // row `row`, new each time, owned by the window; nothing for a row that is not there. Each
  // change they make repaints the rows.
  void ShowAddRegDialog(TFormPort* portDialog, const QString& port = {});
  // Puts the window `v`, new and not shown yet, cascaded from the last shown workspace window
  // before it (else this one), on the screen.
  void PlaceNewWindow(TFormView* v) const;
  void ShowEditRegDialog(int row);
  // "字节序助手" on row `row` (a coil row has no bytes to order: nullptr).
  TFormByteOrder* ShowByteOrderHelper(int row);
  void ShowWriteValueDialog(int row);
  // Repaints the rows at once, for a change made elsewhere (a port's settings).
  void RepaintRows();

  // The tool button of the statistics or log window, set without running its handler (the window
  // was shown or closed elsewhere); or pressed: the tool window placed beside this one and shown.
  void SetToolWindowButton(TToolWindow which, bool down);
  void ShowToolWindowBeside(TToolWindow which);

  // ---- Handlers -----------------------------------------------------------------------------
  void PaintBox1Paint();
  void Timer_LoopTimer();
  void Timer_RuleScanTimer();
  void CommandEnabling();
  // FormCloseQuery and the close itself; the last listed window ends the program instead. A set-up
  // changed since it was loaded or saved is offered for saving first: Yes saves as the save
  // command does, No closes, Cancel keeps the window. False when the window stays open (cancelled,
  // or not saved after all).
  bool CloseWindow();
  // True when the window's registers, or the settings of the ports they read, differ from what it
  // last loaded or saved (a new window: from nothing).
  bool SetupModified() const;
  void MenuItem_FileOpenCFGClick();
  void MenuItem_FileSaveCFGClick();
  // Loads a configuration file into this window as the open command does after its dialog.
  void LoadConfigFile(const QString& path);
  void MenuItem_SetPortClick();
  void MenuItem_AddRegClick();
  void MenuItem_EditRegClick();
  void MenuItem_DelRegClick();
  void MenuItem_DispModeListClick();
  void MenuItem_DispModeChartLineClick();
  void SetDispAddr(TDispAddr a);

  // Pointer, keys and the row commands (form_view_input.cpp). Positions are paint box pixels.
  void PaintBox1Click();
  void PaintBox1DblClick();
  void PaintBox1MouseDown(int X, int Y);
  void PaintBox1MouseMove(int X, int Y);
  void PaintBox1MouseUp(int X, int Y);
  void PaintBox1MouseLeave();
  void PaintBox1MouseWheel(int WheelDelta);
  // The tooltip of the list row under (X, Y): the raw value of a row shown scaled, else empty.
  QString RowToolTipAt(int X, int Y) const;
  void FormKeyDown(Qt::KeyboardModifiers Shift);
  void FormKeyUp(Qt::KeyboardModifiers Shift);
  void FormKeyPress(QChar Key);
  void MenuItem_DelClick();
  void MenuItem_EditClick();
  void ToolButton_DelRegClick();
  void ToolButton_EditRegClick();
  void ToolButton_DispModeListClick();
  void ToolButton_DispModeChartLineClick();
  void MenuItem_SetDispDrawItem();
  void MenuItem_DispAddrDecClick();
  void MenuItem_DispAddrHexClick();
  void MenuItem_DispNickNameClick();
  TFormView* MenuItem_NewWindowClick();

  // What the window gives away (form_view_export.cpp). "导出图片..." and "导出数据...": the
  // chart as a PNG of the paint box's size, or its history as CSV, to a file the file dialog
  // picks; a file that cannot be written is reported. "复制" (Ctrl+Shift+C): the selected rows as
  // the list shows them, a tab between address and value, one line each, to the clipboard.
  void MenuItem_ExportImageClick();
  void MenuItem_ExportDataClick();
  void MenuItem_CopyClick();
  void MenuItem_UndoDelClick();
  void ShowAltCaptions(bool alt);

  // Recording the rows to CSV (form_view_record.cpp). "记录..." shows the recording dialog
  // (created on first use, owned by the window). A recording starts with one sample at once, then
  // one at every refresh or every IntervalMs; the caption carries "[记录中]" meanwhile. A sample
  // that cannot be written stops it with a message; so does nothing else but "停止" or the
  // window's close. False when the first sample could not be written (reported).
  void MenuItem_RecordClick();
  bool StartRecording(const RecordSettings& settings);
  void StopRecording();
  bool Recording() const { return recorder_ != nullptr; }
  // The window's name, without the marks its caption may carry.
  static QString Caption() { return QStringLiteral("Veltrapax"); }

  // The window menu, arrangement and tool windows (window_menu.cpp).
  void MenuItem_WinClick();
  void MenuItem_CascadeClick();  // tile
  void MenuItem_TileClick();     // cascade
  void MenuItem_MinClick();
  // "设备信息": the dialog for the port and slave of the first selected row, or of the first port
  // and slave 1 when no row is selected.
  void MenuItem_DeviceInfoClick();
  void ToolButton_InfoClick();
  void ToolButton_LogClick();
  void MenuItem1Click();
  void MenuItem9Click();

  // The last list page laid out: painted, or being repainted where it changed (for tests and the
  // pointer handling), and the last chart (tests).
  const ListLayout& LastLayout() const { return listCanvas_.Layout(); }
  const ChartLayout& LastChart() const { return lastChart_; }

  // Runs a file dialog and returns the chosen file, empty when cancelled; tests replace it.
  static std::function<QString(QFileDialog*)>& RunFileDialog();

 protected:
  void showEvent(QShowEvent* e) override;  // FormShow
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  WorkspaceContext& ctx_;

  // ---- State --------------------------------------------------------------------------------
  int Tag = 0;  // window number
  TRegList Regs;
  TFormAddReg* AddRegDialog = nullptr;  // created on first use, owned by the window
  TFormEditReg* EditRegDialog = nullptr;
  TDispAddr DispAddr = daDec;
  TDispMode DispMode = dmList;
  int ChartBit = 0;
  bool ShiftDown = false;
  int ShiftAnchor = 0;
  bool CtrlDown = false;
  int MouseX = 0;
  int MouseY = 0;
  int HoverIndex = 0;
  int SingleSelIndex = 0;  // the only selected row at the last pointer move, else -1
  bool DragPending = false;
  int DownX = 0;
  int DownY = 0;
  int RuleRegIndex = 0;

  // ---- Components ---------------------------------------------------------------------------
  QMenu* MenuItem_File = nullptr;
  QMenu* MenuItem_Set = nullptr;
  QMenu* MenuItem_Func = nullptr;
  QMenu* MenuItem_Window = nullptr;
  QMenu* MenuItem_Help = nullptr;
  QAction* MenuItem_FileOpenCFG = nullptr;
  QAction* MenuItem_FileSaveCFG = nullptr;
  QAction* MenuItem_ExportImage = nullptr;  // "导出图片...", the chart only
  QAction* MenuItem_ExportData = nullptr;   // "导出数据...", the chart only
  QAction* MenuItem_Record = nullptr;       // "记录..."
  QAction* MenuItem_Exit = nullptr;
  QAction* MenuItem_SetPort = nullptr;
  QAction* MenuItem_ScanBus = nullptr;
  QMenu* MenuItem_SetReg = nullptr;
  QAction* MenuItem_AddReg = nullptr;
  QAction* MenuItem_EditReg = nullptr;
  QAction* MenuItem_DelReg = nullptr;
  QMenu* MenuItem_SetDisp = nullptr;
  QAction* MenuItem_DispModeList = nullptr;
  QAction* MenuItem_DispModeChartLine = nullptr;
  QMenu* MenuItem_SetAddr = nullptr;
  QAction* MenuItem_DispAddrDec = nullptr;
  QAction* MenuItem_DispAddrHex = nullptr;
  QAction* MenuItem_DispAddrRef = nullptr;  // "参考号": 40001 for holding register 0
  QAction* MenuItem_DispNickName = nullptr;
  QAction* MenuItem_FastFrame = nullptr;  // "快速帧检测", one switch for the whole program
  QMenu* MenuItem_Language = nullptr;     // "语言 / Language": in both, whichever is in use
  QAction* MenuItem_LanguageZh = nullptr;  // "中文"
  QAction* MenuItem_LanguageEn = nullptr;  // "English"
  QAction* MenuItem1 = nullptr;           // "统计信息..."
  QAction* MenuItem9 = nullptr;           // "日志..."
  QAction* MenuItem_EditFile = nullptr;
  QAction* MenuItem_UserCmd = nullptr;
  QAction* MenuItem_DeviceInfo = nullptr;
  QAction* MenuItem_NewWindow = nullptr;
  QAction* MenuItem_CloseWindow = nullptr;
  // The arrangement items' names and captions are crossed: the caption says what the item does.
  QAction* MenuItem_Cascade = nullptr;  // "平铺显示": tiles
  QAction* MenuItem_Tile = nullptr;     // "层叠显示": cascades
  QAction* MenuItem_Min = nullptr;
  QAction* MenuItem_WinSep = nullptr;  // ends the window menu's fixed items
  QAction* MenuItem_HelpHelp = nullptr;
  QAction* MenuItem_About = nullptr;

  QToolBar* ToolBar_Add = nullptr;
  QToolButton* ToolButton_AddReg = nullptr;
  QToolButton* ToolButton_EditReg = nullptr;
  QToolButton* ToolButton_DelReg = nullptr;
  QToolButton* ToolButton_DispModeList = nullptr;
  QToolButton* ToolButton_DispModeChartLine = nullptr;
  QToolButton* ToolButton_Log = nullptr;
  QToolButton* ToolButton_Info = nullptr;
  QMenu* PopupMenu_Add = nullptr;
  QAction* MenuItem_AddRegSub = nullptr;
  QAction* MenuItem_AddPortSub = nullptr;
  QMenu* PopupMenu_Paint = nullptr;
  bool PopupMenu_PaintAutoPopup = false;
  QAction* MenuItem_Del = nullptr;
  QAction* MenuItem_Edit = nullptr;
  QAction* MenuItem_ByteOrder = nullptr;  // "字节序助手"
  QAction* MenuItem_Copy = nullptr;  // "复制"; its shortcut works wherever the window has focus
  QAction* MenuItem_UndoDel = nullptr;  // "撤销删除", Ctrl+Z: the last deletion of rows comes back
  QMenu* PopupMenu_Chart = nullptr;  // the chart's context menu: the two exports

  TPaintBox* PaintBox1 = nullptr;
  QScrollBar* ScrollBar_Reg = nullptr;
  QTimer Timer_Loop{this};  // children, so they can be found by name as the widgets are
  QTimer Timer_RuleScan{this};
  QTimer Timer_Record{this};  // a recording's samples when they are not the refresh's
  QFileDialog* OpenCFG1 = nullptr;
  QFileDialog* SaveCFG1 = nullptr;
  QFileDialog* ExportImage1 = nullptr;
  QFileDialog* ExportData1 = nullptr;

  // The save command; true when the file was written.
  bool SaveSetup();
  // What a saved file would hold of the set-up: everything but the window's place, the program
  // version and the time.
  QByteArray SetupText() const;
  void BuildMenus();
  // "设置" > "语言 / Language": saves the pick for the next start and says so.
  void BuildLanguageMenu();
  void PickLanguage(UiLanguage language);
  // The export commands' helpers: the chart page as the paint box shows it now, the file dialog
  // run with the window's name proposed, and a file written whole or reported (true) as failed.
  ChartPage ChartPageNow() const;
  QString ChooseExportFile(QFileDialog* dialog);
  bool WriteExportFile(const QString& path, const QByteArray& bytes);
  void BuildToolBar();
  void Unlist();
  void ShowDispMode(TDispMode m);  // menu checks, tool buttons and DispMode
  // The key handlers' part of the event filter: Shift, Ctrl and Ctrl+A.
  void FilterSelectionKeys(QEvent* e);

  // One sample of the running recording; a failure stops it and is reported.
  void RecordSample();
  TFormRecord* RecordDialog = nullptr;
  std::unique_ptr<RowRecorder> recorder_;  // the running recording, none when stopped

  ChartLayout lastChart_;  // the chart of the last paint in chart mode
  std::unique_ptr<RuleScan> ruleScan_;
  // The page as it is now; without the pointer when the list is not what the box shows.
  ListPage ListPageNow(bool withPointer) const;
  // Reads the rows the page can show, once, lays them out and keeps what the list showed of them
  // in Regs (form_view_list.cpp).
  ListLayout LayOutList(const ListPage& page, const ListMetrics& m);
  // Step 4 of the tick: the paint box is repainted where the list changed, or all of it.
  void RefreshPaintBox();

  ListCanvas listCanvas_;
  TRowTextMemo rowTexts_;  // the rows' texts, formatted again only where a row changed
  TShownRows shownRows_;   // the rows of the last read, storage reused from read to read
  int lastShown_ = 0;      // rows the last list page showed
  TRowUndo rowUndo_;       // this window's deletions of rows, for Ctrl+Z
  bool closed_ = false;
  QByteArray savedSetup_;  // SetupText() when last loaded or saved
  friend class TPaintBox;
};

}  // namespace vx

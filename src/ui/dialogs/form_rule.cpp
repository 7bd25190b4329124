// The rule editor window: layout, the code control's gutter, the check and the hand-over.
#include "ui/dialogs/form_rule.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "base/user_message.h"
#include "rules/rule_check.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/form_reg_base.h"

namespace vx {
namespace {

// Gutter, left to right: line numbers, marks (a click toggles one), change marks, folding.
constexpr int kNumberMargin = 0;
constexpr int kMarkMargin = 1;
constexpr int kChangeMargin = 2;
constexpr int kFoldMargin = 3;
constexpr int kBookmark = 0;
constexpr int kChanged = 1;

// 13 pixels, handed over in points: the code control sizes its styles by points only.
QFont CodeFont(const QWidget* w) {
  QFont f(QStringLiteral("DejaVu Sans Mono"));
  f.setPointSizeF(13.0 * 72.0 / w->logicalDpiY());
  f.setFixedPitch(true);
  f.setStyleHint(QFont::TypeWriter, QFont::NoAntialias);
  return f;
}

}  // namespace

TFormRule::TFormRule(TFormRegBase* owner) : QDialog(owner), owner_(owner) {
  setObjectName(QStringLiteral("FormRule"));
  SetUpDialogWindow(this, tr("规则"));
  setAttribute(Qt::WA_DeleteOnClose);

  GroupBox_Code = new QGroupBox(tr("规则"));
  SynEdit_Code = new QsciScintilla;
  SynEdit_Code->setObjectName(QStringLiteral("SynEdit_Code"));
  auto* codeLay = new QVBoxLayout(GroupBox_Code);
  codeLay->addWidget(SynEdit_Code);

  GroupBox_Info = new QGroupBox(tr("信息"));
  Memo_Info = new QPlainTextEdit;
  Memo_Info->setObjectName(QStringLiteral("Memo_Info"));
  Memo_Info->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo_Info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo_Info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* infoLay = new QVBoxLayout(GroupBox_Info);
  infoLay->addWidget(Memo_Info);

  BitBtn_Check = new QPushButton(tr("检查"));
  BitBtn_SaveClose = new QPushButton(tr("保存并退出"));
  // Enter belongs to the code and the message area, never to a button.
  for (QPushButton* b : {BitBtn_Check, BitBtn_SaveClose}) b->setAutoDefault(false);
  BitBtn_SaveClose->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn_Check);
  buttons->addWidget(BitBtn_SaveClose);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(GroupBox_Code, 3);
  lay->addWidget(GroupBox_Info, 1);
  lay->addLayout(buttons);
  resize(600, 400);

  SetUpCodeEditor();
  SetLines(rules::DefaultRuleLines());

  connect(SynEdit_Code, &QsciScintilla::textChanged, this, &TFormRule::SynEdit_CodeChange);
  connect(BitBtn_Check, &QPushButton::clicked, this, &TFormRule::BitBtn_CheckClick);
  connect(BitBtn_SaveClose, &QPushButton::clicked, this, &TFormRule::BitBtn_SaveCloseClick);
}

void TFormRule::SetUpCodeEditor() {
  QsciScintilla* e = SynEdit_Code;
  const QFont font = CodeFont(e);
  e->setFont(font);
  e->setUtf8(true);
  e->setEolMode(QsciScintilla::EolUnix);
  e->setWhitespaceVisibility(QsciScintilla::WsVisible);  // blanks and tabs, trailing ones too
  e->setWrapMode(QsciScintilla::WrapNone);
  // The horizontal scroll bar follows the longest line instead of a fixed 2000 pixels.
  e->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
  e->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);

  // The highlighter stays attached, so the fold margin knows where blocks begin and end, but
  // every style of it draws in the editor's plain font and colours: highlighting is off.
  SynPasSyn = new QsciLexerPascal(e);
  SynPasSyn->setDefaultFont(font);
  SynPasSyn->setFont(font, -1);
  SynPasSyn->setColor(palette().color(QPalette::Text), -1);
  SynPasSyn->setPaper(palette().color(QPalette::Base), -1);
  e->setLexer(SynPasSyn);

  e->setMarginType(kNumberMargin, QsciScintilla::NumberMargin);
  e->setMarginLineNumbers(kNumberMargin, true);
  e->setMarginWidth(kNumberMargin, QStringLiteral("00000"));

  e->setMarginType(kMarkMargin, QsciScintilla::SymbolMargin);
  e->setMarginWidth(kMarkMargin, 14);
  e->setMarginMarkerMask(kMarkMargin, 1 << kBookmark);
  e->setMarginSensitivity(kMarkMargin, true);
  e->markerDefine(QsciScintilla::Circle, kBookmark);
  e->setMarkerBackgroundColor(QColor(0x3c, 0x78, 0xd8), kBookmark);
  connect(e, &QsciScintilla::marginClicked, this, [e](int margin, int line, Qt::KeyboardModifiers) {
    if (margin != kMarkMargin) return;
    if (e->markersAtLine(line) & (1 << kBookmark)) e->markerDelete(line, kBookmark);
    else e->markerAdd(line, kBookmark);
  });

  e->setMarginType(kChangeMargin, QsciScintilla::SymbolMargin);
  e->setMarginWidth(kChangeMargin, 4);
  e->setMarginMarkerMask(kChangeMargin, 1 << kChanged);
  e->markerDefine(QsciScintilla::FullRectangle, kChanged);
  e->setMarkerBackgroundColor(QColor(0xf0, 0xc0, 0x30), kChanged);
  connect(e, &QsciScintilla::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int, int linesAdded, int, int, int, int, int) {
            MarkChangedLines(position, type, linesAdded);
          });

  e->setFolding(QsciScintilla::BoxedTreeFoldStyle, kFoldMargin);

  // Esc closes the editor as it closes every dialog; the control would keep it for itself.
  e->installEventFilter(this);
}

bool TFormRule::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SynEdit_Code && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFormRule::MarkChangedLines(int position, int modificationType, int linesAdded) {
  if (!(modificationType & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT)))
    return;
  int line = 0;
  int index = 0;
  SynEdit_Code->lineIndexFromPosition(position, &line, &index);
  const int last = line + std::max(linesAdded, 0);
  for (int l = line; l <= last; ++l)
    if (!(SynEdit_Code->markersAtLine(l) & (1 << kChanged))) SynEdit_Code->markerAdd(l, kChanged);
}

QStringList TFormRule::Lines() const {
  QStringList lines;
  const int n = SynEdit_Code->lines();
  lines.reserve(n);
  for (int l = 0; l < n; ++l) {
    QString s = SynEdit_Code->text(l);
    while (s.endsWith(u'\n') || s.endsWith(u'\r')) s.chop(1);
    lines << s;
  }
  return lines;
}

void TFormRule::SetLines(const QStringList& lines) {
  SynEdit_Code->setText(lines.join(u'\n'));
  // A text that was loaded, not typed, has no changes yet.
  SynEdit_Code->markerDeleteAll(kChanged);
}

void TFormRule::ShowCompileMessages() {
  rules::RuleCheckSink sink;
  sink.appendLine = [this](const QString& line) { Memo_Info->appendPlainText(line); };
  rules::CompileRuleText(Lines(), sink);
}

void TFormRule::SynEdit_CodeChange() {
  BitBtn_SaveClose->setEnabled(false);
  compiled_.clear();
}

void TFormRule::BitBtn_CheckClick() {
  rules::RuleCheckSink sink;
  // The verdict is the dialog's to word; veltrapax-cli check-rule prints the same lines as they are.
  sink.appendLine = [this](const QString& line) {
    Memo_Info->appendPlainText(line == rules::kCheckPassed   ? tr("检查通过")
                               : line == rules::kCheckFailed ? tr("检查失败")
                                                             : line);
  };
  sink.showMessage = [this](const QString& text) { ShowInfo(text, this); };
  const rules::RuleCheckResult r = rules::CheckRule(Lines(), sink);
  compiled_ = r.passed ? r.compiledForm : QByteArray();
  BitBtn_SaveClose->setEnabled(r.passed);
}

void TFormRule::BitBtn_SaveCloseClick() {
  if (compiled_.isEmpty()) return;  // only a passed check of the current text is stored
  owner_->StoreRule(std::make_shared<const QStringList>(Lines()), compiled_);
  close();
}

}  // namespace vx

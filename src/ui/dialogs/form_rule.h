// TFormRule: the rule editor. The user writes a register's rule, checks it (compile, then one run
// against the test host functions), and hands the checked rule to the add or edit register dialog
// that opened it. Each press of a dialog's "..." makes a new editor owned by that dialog.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QStringList>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QsciLexerPascal;
class QsciScintilla;

namespace vx {

class TFormRegBase;

class TFormRule : public QDialog {
  Q_OBJECT

 public:
  // A new editor with the default rule text, owned by the dialog it stores its rule into. It
  // deletes itself when closed: the rule it stores is a copy of its text, so nothing refers to it.
  explicit TFormRule(TFormRegBase* owner);

  // The text, one entry per line, and its replacement (the lines of a register's rule).
  QStringList Lines() const;
  void SetLines(const QStringList& lines);
  // Compiles the text without running it and lists the messages in the message area, as the
  // check does.
  void ShowCompileMessages();

  QGroupBox* GroupBox_Code;
  QsciScintilla* SynEdit_Code;
  QsciLexerPascal* SynPasSyn;  // attached, colouring nothing; it supplies the fold points
  QGroupBox* GroupBox_Info;
  QPlainTextEdit* Memo_Info;
  QPushButton* BitBtn_Check;
  QPushButton* BitBtn_SaveClose;

 public slots:
  void SynEdit_CodeChange();
  void BitBtn_CheckClick();
  void BitBtn_SaveCloseClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetUpCodeEditor();
  // Marks the lines an edit touched in the change-mark margin.
  void MarkChangedLines(int position, int modificationType, int linesAdded);

  TFormRegBase* owner_;
  QByteArray compiled_;  // the stored form of the text that last passed the check
};

}  // namespace vx

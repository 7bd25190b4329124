// The rule editor: its starting text, the check's lines and what they allow, and the hand-over of a
// checked rule to the add and edit register dialogs that opened it.
#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "dialogs_support.h"
#include "model/reg_list.h"
#include "rules/rule_check.h"
#include "ui/dialogs/form_add_reg.h"
#include "ui/dialogs/form_edit_reg.h"
#include "ui/dialogs/form_rule.h"
#include "wait.h"

namespace vx {
namespace {

using rules::DefaultRuleLines;
using test::Pick;

// An empty memo gives an empty list; splitting empty text would give one empty line instead.
QStringList MemoLines(const TFormRule* e) {
  const QString text = e->Memo_Info->toPlainText();
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// Each test starts with one port, ttyUSB0, that the add dialog can offer, and a shown parent
// window.
class RuleEditor : public ::testing::Test {
 protected:
  RuleEditor() {
    window.setGeometry(300, 200, 507, 360);
    window.show();
    dev_.Add("ttyUSB0");
    AddPort("ttyUSB0", 9600, 8, 0, 1, "Nick", mtRTU, 0, 1000, 50, 100);
  }
  ~RuleEditor() override { ClearPorts(); }

  TFormRule* OpenFromAdd() {
    // The add dialog is built once and reused; pressing its rule button opens an editor and keeps
    // it in FormRule.
    if (!add) add = new TFormAddReg(&window, &regs);
    add->Button_RuleClick();
    return add->FormRule;
  }
  TFormRule* OpenFromEdit(const TViewReg& reg) {
    if (!edit) edit = new TFormEditReg(&window, &regs);
    // Loading the register first makes the editor start from that register's rule.
    edit->LoadRegister(reg);
    edit->Button_RuleClick();
    return edit->FormRule;
  }

  test::Messages msgs;
  test::FakeDevTree dev_;
  QWidget window;  // owns the dialogs, and they their editors
  TRegList regs;
  TFormAddReg* add = nullptr;
  TFormEditReg* edit = nullptr;
};

TEST_F(RuleEditor, DefaultRulePassesItsCheckAndAnyChangeDisablesSave) {
  TFormRule* e = OpenFromAdd();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->windowTitle(), "规则");
  EXPECT_EQ(e->size(), QSize(600, 400));
  EXPECT_TRUE(e->windowFlags() & Qt::WindowStaysOnTopHint);
  // A new rule starts from the default lines, and saving stays off until a check passes.
  EXPECT_EQ(e->Lines(), DefaultRuleLines());
  EXPECT_FALSE(e->BitBtn_SaveClose->isEnabled());

  e->BitBtn_Check->click();
  EXPECT_EQ(MemoLines(e), QStringList{"检查通过"});
  EXPECT_TRUE(e->BitBtn_SaveClose->isEnabled());

  // The space goes in at the cursor, before var on the first line, and any change turns saving off
  // again.
  QTest::keyClicks(e->SynEdit_Code, " ");
  EXPECT_EQ(e->Lines().value(0), " var");
  EXPECT_FALSE(e->BitBtn_SaveClose->isEnabled());

  e->BitBtn_Check->click();  // the first check's lines stay
  // Each check appends its result, so the memo grows rather than being replaced.
  EXPECT_EQ(MemoLines(e), QStringList({"检查通过", "检查通过"}));
  EXPECT_TRUE(e->BitBtn_SaveClose->isEnabled());

  // Esc in the code closes the editor without storing anything.
  QPointer<TFormRule> gone = e;
  QTest::keyClick(e->SynEdit_Code, Qt::Key_Escape);
  // Esc deletes the editor, which the guarded pointer sees as null; the dialog gets no rule and
  // its box stays unchecked.
  EXPECT_TRUE(test::WaitFor([&] { return gone.isNull(); }));
  EXPECT_FALSE(add->Rules.Source);
  EXPECT_FALSE(add->CheckBox_Rule->isChecked());
  EXPECT_TRUE(msgs.shown.empty());
}

TEST_F(RuleEditor, CheckListsTheCompilerMessagesOrTheRunsOutcome) {
  struct Case {
    const char* name;
    QStringList text;
    bool passes;
    const char* lastLine;  // null: the messages, then their short texts, and no outcome
    QStringList shown;     // SHOWMESSAGE boxes of the check's run
  };
  // A compile error lists messages and then their short texts with no outcome line; a run-time
  // error ends in the failure line; SHOWMESSAGE shows a box during the check and still passes.
  const Case cases[] = {
      {"undeclared function", {"begin", "  NOPE(1);", "end."}, false, nullptr, {}},
      {"division by zero at run time",
       {"var", "  i:Integer;", "begin", "  i:=0;", "  i:=5 div i;", "end."}, false, "检查失败", {}},
      {"a message while checking", {"begin", "  SHOWMESSAGE('hi');", "end."}, true, "检查通过",
       {"hi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    msgs.Clear();
    TFormRule* e = OpenFromAdd();
    e->SetLines(c.text);
    e->BitBtn_Check->click();
    const QStringList memo = MemoLines(e);
    EXPECT_EQ(e->BitBtn_SaveClose->isEnabled(), c.passes);
    EXPECT_EQ(msgs.Texts(), c.shown);
    if (c.lastLine) {
      ASSERT_FALSE(memo.isEmpty());
      EXPECT_EQ(memo.back(), c.lastLine);
      continue;
    }
    // One full message and one short text per error make the line count even.
    ASSERT_EQ(memo.size() % 2, 0) << memo.join('|').toStdString();
    ASSERT_GE(memo.size(), 2);
    const qsizetype n = memo.size() / 2;
    EXPECT_TRUE(memo.front().contains("NOPE")) << memo.join('|').toStdString();
    EXPECT_NE(memo.mid(0, n), memo.mid(n)) << "full messages first, then the short texts";
    EXPECT_FALSE(memo.contains("检查失败"));
    EXPECT_FALSE(memo.contains("检查通过"));
  }
}

TEST_F(RuleEditor, EditDialogOpensTheRegistersRuleOrTheDefault) {
  TViewReg plain;
  plain.PortName = "ttyUSB0";
  EXPECT_EQ(OpenFromEdit(plain)->Lines(), DefaultRuleLines());

  TViewReg ruled = plain;
  ruled.Rules.Enabled = true;
  ruled.Rules.Source = std::make_shared<const QStringList>(QStringList{"begin", "  ", "end."});
  EXPECT_EQ(OpenFromEdit(ruled)->Lines(), *ruled.Rules.Source);
}

TEST_F(RuleEditor, SaveAndCloseHandsTheDialogACopyOfTheCheckedRule) {
  const QStringList text = {"begin", "  SET_FONT_COLOR(clRed);", "end."};
  QPointer<TFormRule> e = OpenFromAdd();
  ASSERT_FALSE(add->CheckBox_Rule->isEnabled());
  e->SetLines(text);
  e->BitBtn_Check->click();
  e->BitBtn_SaveClose->click();
  // Save and close checks the dialog's rule box and deletes the editor.
  EXPECT_TRUE(test::WaitFor([&] { return e.isNull(); }));  // closed, and gone with its lines
  EXPECT_TRUE(add->CheckBox_Rule->isEnabled());
  EXPECT_TRUE(add->CheckBox_Rule->isChecked());
  ASSERT_TRUE(add->Rules.Source);
  EXPECT_EQ(*add->Rules.Source, text);
  // The stored compiled form is the one a fresh check of the same text gives.
  EXPECT_EQ(add->Rules.Compiled, rules::CheckRule(text).compiledForm);
  EXPECT_FALSE(add->Rules.Started);

  // Only port and function code are set; the other fields keep their defaults, so a single Dec16
  // row is added.
  add->ComboBox_PortDropDown();
  Pick(add->ComboBox_FC, "03");
  add->Button_OKClick();
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_TRUE(regs[0].Rules.Enabled);
  // Deleting the dialog leaves the row's rule source in place, still holding the text.
  delete add;  // the dialog goes; the register's rule stays whole
  add = nullptr;
  ASSERT_TRUE(regs[0].Rules.Source);
  EXPECT_EQ(*regs[0].Rules.Source, text);

  // The edit dialog: the register's rule, changed, checked and stored again.
  regs[0].Rules.Started = true;
  regs[0].Selected = true;
  QPointer<TFormRule> e2 = OpenFromEdit(regs[0]);
  EXPECT_EQ(e2->Lines(), text);
  // Unchecked before saving, to show that storing the rule checks the box again.
  edit->CheckBox_Rule->setChecked(false);
  e2->SynEdit_Code->setCursorPosition(1, 0);
  QTest::keyClicks(e2->SynEdit_Code, "SET_BRUSH_COLOR(clBlue);");
  EXPECT_FALSE(e2->BitBtn_SaveClose->isEnabled());
  e2->BitBtn_Check->click();
  e2->BitBtn_SaveClose->click();
  EXPECT_TRUE(test::WaitFor([&] { return e2.isNull(); }));
  EXPECT_TRUE(edit->CheckBox_Rule->isChecked());
  edit->Button_OKClick();
  EXPECT_TRUE(regs[0].Rules.Enabled);
  EXPECT_FALSE(regs[0].Rules.Started);  // compiled afresh from its source on its next run
  ASSERT_TRUE(regs[0].Rules.Source);
  EXPECT_EQ(regs[0].Rules.Source->value(1), "SET_BRUSH_COLOR(clBlue);  SET_FONT_COLOR(clRed);");
  EXPECT_TRUE(msgs.shown.empty()) << msgs.Texts().join('|').toStdString();
}

}  // namespace
}  // namespace vx

// Rules at work in a window over a pseudo terminal: the 100 ms scan runs each row's rule against
// the values the simulated slave serves, the list shows the colours and "R " texts it produced,
// and neither a rule that does not compile, nor one that never ends, nor one that waits in a
// message box stops the window.
#include <gtest/gtest.h>

#include <QCheckBox>

#include "base/user_message.h"
#include "engine/mbm.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "rules/rule_check.h"
#include "rules/rule_engine.h"
#include "rules/rule_host_functions.h"
#include "sim/pty_slave.h"
#include "ui/dialogs/form_edit_reg.h"
#include "ui/workspace/app_start.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/list_layout.h"
#include "ui/workspace/workspace_context.h"
#include "wait.h"
#include "window_parts.h"

namespace vx {
namespace {

using test::WaitFor;

constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x008000;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kYellow = 0x00FFFF;

TRules Rule(const QStringList& source, const QByteArray& compiled) {
  TRules r;
  r.Enabled = true;
  r.Source = std::make_shared<const QStringList>(source);
  r.Compiled = compiled;
  return r;
}

TRules DefaultRule() {
  return Rule(rules::DefaultRuleLines(), rules::CheckRule(rules::DefaultRuleLines()).compiledForm);
}

// What the list last drew for a row: its text and colours.
struct Drawn {
  QString text;
  TColor font = clDefault;
  TColor brush = clDefault;
};

class RuleScanEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageHandler([this](const UserMessage& m) {
      messages.push_back(m);
      return onMessage ? onMessage(m) : MsgAnswer::Ok;
    });
    ASSERT_FALSE(slave.Open()) << slave.ErrorString().toStdString();
    w = CreateForms(workspace_, ProgramForms()).FirstView;
    ASSERT_EQ(AddPort(slave.DeviceName(), 9600, 8, 0, 1, "", mtRTU, 0, 1000, 20, 100), 0);
    Ports()[0]->SetPoll(true);
    w->resize(700, 400);
    w->show();
  }
  void TearDown() override { DestroyForms(workspace_); }

  // A Dec16 row of its own request (a failing neighbour spoils nothing), with its rule.
  void AddRow(uint16_t addr, const TRules& rule) {
    AppendRegister(w->RegList(), slave.DeviceName(), 1, 3, addr, "", rtDec16, rule, otLoByteFirst,
                   otLoRegFirst, false, false);
    Ports()[0]->AddItems(1, 3, addr, 1, false, false, "", true);
  }

  Drawn Row(int row) const {
    for (const ListItem& it : w->LastLayout().Items)
      if (it.Kind == ListItemKind::Row && it.Row == row) return {it.Text, it.FontColor, it.BrushColor};
    return {};
  }
  // The row drawn with these colours and a text holding `part`.
  bool Shows(int row, TColor font, TColor brush, const QString& part) const {
    const Drawn d = Row(row);
    return d.font == font && d.brush == brush && d.text.contains(part);
  }
  std::string Dump() const {
    QStringList rows;
    for (int i = 0; i < int(w->RegList().size()); ++i) {
      const Drawn d = Row(i);
      rows << QStringLiteral("%1 font %2 brush %3").arg(d.text).arg(d.font, 0, 16).arg(d.brush, 0, 16);
    }
    return rows.join(" | ").toStdString();
  }

  std::vector<UserMessage> messages;
  std::function<MsgAnswer(const UserMessage&)> onMessage;
  sim::PtySlave slave{mtRTU};
  WorkspaceContext workspace_;  // outlives the forms: TearDown ends them
  TFormView* w = nullptr;
};

TEST_F(RuleScanEndToEnd, DefaultRuleColoursEachRowByItsValueUntilDisabledAndReset) {
  slave.Data(1).SetHolding(0, 200);
  slave.Data(1).SetHolding(1, 500);
  slave.Data(1).SetHolding(2, 800);
  slave.Faults().exceptions.push_back({3, 3, 3});  // the read of address 3 fails
  for (uint16_t a = 0; a < 4; ++a) AddRow(a, DefaultRule());

  EXPECT_TRUE(WaitFor([&] {
    return Shows(0, kBlue, clDefault, "R 300   ") && Shows(1, kGreen, clDefault, "R 600   ") &&
           Shows(2, kRed, clDefault, "R 900   ") && Shows(3, kRed, kYellow, "");
  }, 10000)) << Dump();
  EXPECT_FALSE(Row(3).text.contains("R ")) << "no value, so nothing to show instead of the status";

  slave.Data(1).SetHolding(0, 750);
  EXPECT_TRUE(WaitFor([&] { return Shows(0, kRed, clDefault, "R 850   "); }, 10000)) << Dump();

  // A disabled rule no longer runs: the value shows as such, in the colours it left.
  w->RegList()[1].Rules.Enabled = false;
  slave.Data(1).SetHolding(1, 800);
  EXPECT_TRUE(WaitFor([&] { return Shows(1, kGreen, clDefault, " 800 "); }, 10000)) << Dump();
  EXPECT_FALSE(Row(1).text.contains("R "));

  // Until the edit dialog stores the register with its rule off.
  w->RegList()[1].Selected = true;
  w->MenuItem_EditRegClick();
  ASSERT_NE(w->findChild<TFormEditReg*>(), nullptr);
  EXPECT_FALSE(w->findChild<TFormEditReg*>()->CheckBox_Rule->isChecked());
  w->findChild<TFormEditReg*>()->Button_OKClick();
  w->RegList()[1].Selected = false;
  EXPECT_TRUE(WaitFor([&] { return Shows(1, clDefault, clDefault, " 800 "); }, 10000)) << Dump();
  EXPECT_TRUE(messages.empty());
}

TEST_F(RuleScanEndToEnd, SourceThatDoesNotCompileIsStartedThenTheStoredFormRuns) {
  slave.Data(1).SetHolding(0, 500);
  AddRow(0, Rule({"begin", "  NOPE;", "end."}, DefaultRule().Compiled));
  // Ticks by hand from here, once the list has read the value.
  test::Timer(w, "Timer_RuleScan")->stop();
  ASSERT_TRUE(WaitFor(
      [&] { return !w->RegList()[0].ValueInvalid && w->RegList()[0].Words[0] == 500; }, 10000));
  const TViewReg& row = w->RegList()[0];

  w->Timer_RuleScanTimer();  // compiles the source: fails, silently
  test::Timer(w, "Timer_RuleScan")->stop();
  EXPECT_TRUE(row.Rules.Started);
  EXPECT_EQ(row.Style.FontColor, clDefault);
  EXPECT_TRUE(row.Rules.DispString.isEmpty());

  w->Timer_RuleScanTimer();  // the stored form
  EXPECT_EQ(row.Style.FontColor, kGreen);
  EXPECT_EQ(row.Rules.DispString, "600   ");
  EXPECT_TRUE(test::Timer(w, "Timer_RuleScan")->isActive());
  EXPECT_TRUE(messages.empty());
}

TEST_F(RuleScanEndToEnd, EndlessRuleLeavesTheWindowTurning) {
  const QStringList endless = {"begin", "  while True do ;", "end."};
  AddRow(0, Rule(endless, rules::CompileRule(endless, rules::TestBindings()).compiled));
  slave.Data(1).SetHolding(1, 500);
  AddRow(1, DefaultRule());

  // The rule after the runaway one still runs, and new values still reach the list.
  EXPECT_TRUE(WaitFor([&] { return Shows(1, kGreen, clDefault, "R 600   "); }, 20000)) << Dump();
  slave.Data(1).SetHolding(1, 800);
  EXPECT_TRUE(WaitFor([&] { return Shows(1, kRed, clDefault, "R 900   "); }, 20000)) << Dump();
  EXPECT_TRUE(w->RegList()[0].Rules.Started);
  EXPECT_EQ(w->RegList()[0].Style.FontColor, clDefault);
  EXPECT_TRUE(messages.empty());
}

TEST_F(RuleScanEndToEnd, MessageBoxWaitsWhileTheOtherTimersRunAndTheScanIsNotEnteredAgain) {
  const QStringList alarm = {"begin SHOWMESSAGE('alarm') end."};
  AddRow(0, Rule(alarm, rules::CompileRule(alarm, rules::TestBindings()).compiled));
  AddRow(1, TRules{});  // no rule: its text follows the value whatever the scan does
  int depth = 0;
  int deepest = 0;
  bool refreshedMeanwhile = false;
  onMessage = [&](const UserMessage&) {
    deepest = std::max(deepest, ++depth);
    if (messages.size() == 1) {
      // The first box stays open until a new value has been polled and drawn.
      slave.Data(1).SetHolding(1, 800);
      refreshedMeanwhile = WaitFor([&] { return Row(1).text.contains("800"); }, 10000);
    }
    --depth;
    return MsgAnswer::Ok;
  };
  ASSERT_TRUE(WaitFor([&] { return messages.size() >= 3; }, 10000));
  EXPECT_TRUE(refreshedMeanwhile) << Dump();
  EXPECT_EQ(deepest, 1);
  const UserMessage& m = messages.front();
  EXPECT_EQ(m.text, "alarm");
  EXPECT_EQ(m.caption, "Info");
  EXPECT_EQ(m.buttons, MsgButtons::Ok);
  EXPECT_EQ(m.origin, w);
}

}  // namespace
}  // namespace vx

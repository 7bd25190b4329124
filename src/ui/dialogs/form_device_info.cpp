// The device information dialog: two sections, each a chain of requests driven by its answers.
#include "ui/dialogs/form_device_info.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "engine/device_query.h"
#include "engine/port_query.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/query_port.h"

namespace vx {
namespace {

// Builds a read-only name/value table. Rows beyond its starting count are added by SetRow as
// needed.
QTableWidget* Grid(int rows) {
  auto* g = new QTableWidget(rows, 2);
  g->setHorizontalHeaderLabels({QCoreApplication::translate("vx::TFormDeviceInfo", "名称"), QCoreApplication::translate("vx::TFormDeviceInfo", "值")});
  g->verticalHeader()->hide();
  g->horizontalHeader()->setStretchLastSection(true);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setMinimumWidth(420);
  return g;
}

void SetRow(QTableWidget* g, int row, const QString& name, const QString& value) {
  // Grows the table to reach row. The identity grid starts empty and grows by one row per shown
  // object.
  if (row >= g->rowCount()) g->setRowCount(row + 1);
  g->setItem(row, 0, new QTableWidgetItem(name));
  g->setItem(row, 1, new QTableWidgetItem(value));
}

// The counters as the diagnostics function names them, in Chinese like the rest of the dialog.
QString CounterName(uint16_t sub) {
  // Diagnostics sub-functions 11..18 get names; any other sub-function shows as its number.
  switch (sub) {
    case 11:
      return QCoreApplication::translate("vx::TFormDeviceInfo", "总线报文数");
    case 12:
      return QCoreApplication::translate("vx::TFormDeviceInfo", "总线通信错误数");
    case 13:
      return QCoreApplication::translate("vx::TFormDeviceInfo", "异常应答数");
    case 14:
      return QCoreApplication::translate("vx::TFormDeviceInfo", "从站报文数");
    case 15:
      return QCoreApplication::translate("vx::TFormDeviceInfo", "从站无应答数");
    case 16:
      return QCoreApplication::translate("vx::TFormDeviceInfo", "从站NAK数");
    case 17:
      return QCoreApplication::translate("vx::TFormDeviceInfo", "从站忙数");
    case 18:
      return QCoreApplication::translate("vx::TFormDeviceInfo", "字符溢出数");
  }
  return QString::number(sub);
}

QString Failure(const std::optional<QByteArray>& reply) {
  return QCoreApplication::translate("vx::TFormDeviceInfo", "读取失败: ") + QueryFailureText(reply);
}

}  // namespace

// Each section gets its own PortQuery, parented to the dialog, so the identity and counter chains
// run and are cancelled independently.
TFormDeviceInfo::TFormDeviceInfo(QWidget* parent, PortList ports)
    : QDialog(parent),
      ports_(ports),
      identityQuery_(new PortQuery(this)),
      counterQuery_(new PortQuery(this)) {
  setObjectName(QStringLiteral("FormDeviceInfo"));
  SetUpDialogWindow(this, tr("设备信息"));

  Label_Device = new QLabel;
  const auto section = [](const QString& title, QTableWidget* grid, QLabel*& state,
                          QPushButton*& refresh) {
    auto* box = new QGroupBox(title);
    auto* v = new QVBoxLayout(box);
    v->addWidget(grid);
    auto* h = new QHBoxLayout;
    state = new QLabel;
    refresh = new QPushButton(tr("刷新"));
    // Not auto-default, so Enter in the dialog never triggers a refresh.
    refresh->setAutoDefault(false);
    h->addWidget(state, 1);
    h->addWidget(refresh);
    v->addLayout(h);
    return box;
  };
  Grid_Identity = Grid(0);
  // One row per sub-function from kFirstCounter to kLastCounter. Names are filled in now; values
  // arrive as each answer comes.
  Grid_Counters = Grid(kLastCounter - kFirstCounter + 1);
  for (uint16_t sub = kFirstCounter; sub <= kLastCounter; ++sub)
    SetRow(Grid_Counters, sub - kFirstCounter, CounterName(sub), QString());
  auto* top = new QVBoxLayout(this);
  top->addWidget(Label_Device);
  top->addWidget(section(tr("设备标识"), Grid_Identity, Label_IdentityState,
                         Button_RefreshIdentity));
  top->addWidget(section(tr("诊断计数"), Grid_Counters, Label_CountersState,
                         Button_RefreshCounters));

  connect(Button_RefreshIdentity, &QPushButton::clicked, this,
          &TFormDeviceInfo::Button_RefreshIdentityClick);
  connect(Button_RefreshCounters, &QPushButton::clicked, this,
          &TFormDeviceInfo::Button_RefreshCountersClick);
  connect(identityQuery_, &PortQuery::answered, this,
          [this](const QByteArray& r) { IdentityStep(r); });
  // A timeout is passed to the walk as an empty reply; the walk decides whether to go on or
  // finish.
  connect(identityQuery_, &PortQuery::timedOut, this, [this] { IdentityStep(std::nullopt); });
  connect(counterQuery_, &PortQuery::answered, this, &TFormDeviceInfo::CounterAnswered);
  // A counter timeout ends the chain. The remaining counters stay blank, with the failure shown.
  connect(counterQuery_, &PortQuery::timedOut, this, [this] {
    counterQuery_->Cancel();
    Label_CountersState->setText(Failure(std::nullopt));
  });
}

TFormDeviceInfo::~TFormDeviceInfo() = default;

void TFormDeviceInfo::SetDevice(const QString& port, uint8_t id) {
  port_ = port;
  id_ = id;
  Label_Device->setText(tr("端口：%1  设备ID：%2").arg(port).arg(id));
  // One message, not one per section, when the port cannot be asked.
  if (!QueryPort(ports_, port_, this)) return;
  Button_RefreshIdentityClick();
  Button_RefreshCountersClick();
}

void TFormDeviceInfo::Button_RefreshIdentityClick() {
  // Any chain still running is cancelled before the grid is cleared and walk_ is replaced.
  identityQuery_->Cancel();
  Grid_Identity->setRowCount(0);
  Label_IdentityState->clear();
  identityPort_ = QueryPort(ports_, port_, this);
  if (!identityPort_) return;
  // A fresh walk for the current device ID on each refresh; IdentityStep advances it.
  walk_ = std::make_unique<IdentityWalk>(id_);
  Label_IdentityState->setText(tr("读取中..."));
  // A true result from Ask is shown as the port not being open; no further step follows then.
  if (identityQuery_->Ask(identityPort_, walk_->Next()))
    Label_IdentityState->setText(tr("端口未打开"));
}

void TFormDeviceInfo::IdentityStep(const std::optional<QByteArray>& reply) {
  // An answer arriving before any refresh has made a walk is ignored.
  if (!walk_) return;
  walk_->Take(reply);
  // Each reply goes to the walk, and its next request is asked until the walk reports Done. Only
  // then is the grid filled.
  if (!walk_->Done()) {
    if (identityQuery_->Ask(identityPort_, walk_->Next()))
      Label_IdentityState->setText(tr("端口未打开"));
    return;
  }
  ShowIdentity();
}

void TFormDeviceInfo::ShowIdentity() {
  const IdentityWalk& w = *walk_;
  int row = 0;
  for (const DeviceIdObject& o : w.Objects())
    SetRow(Grid_Identity, row++, QString::fromStdString(DeviceIdObjectName(o.id)),
           QString::fromUtf8(o.value.data(), qsizetype(o.value.size())));
  if (w.ServerId()) {
    const std::vector<uint8_t>& id = *w.ServerId();
    const QByteArray raw(reinterpret_cast<const char*>(id.data()), qsizetype(id.size()));
    QString text;
    // Printable ASCII 0x20..0x7E is kept and anything else becomes '.'. For example, bytes 41 00
    // 42 give "41 00 42" in the hex row and "A.B" in the text row.
    for (uint8_t b : id) text += (b >= 0x20 && b < 0x7F) ? QChar(b) : QLatin1Char('.');
    SetRow(Grid_Identity, row++, tr("服务器ID"),
           QString::fromLatin1(raw.toHex(' ').toUpper()));
    SetRow(Grid_Identity, row++, tr("服务器ID文本"), text);
  }
  // The state is blank once the device was identified; otherwise it shows the walk's last failure.
  Label_IdentityState->setText(w.Identified() ? QString() : Failure(w.LastFailure()));
}

void TFormDeviceInfo::Button_RefreshCountersClick() {
  counterQuery_->Cancel();
  // Clears only the value column; the counter names from the constructor stay.
  for (int row = 0; row < Grid_Counters->rowCount(); ++row)
    Grid_Counters->setItem(row, 1, new QTableWidgetItem(QString()));
  Label_CountersState->clear();
  counterPort_ = QueryPort(ports_, port_, this);
  if (!counterPort_) return;
  counter_ = kFirstCounter;
  Label_CountersState->setText(tr("读取中..."));
  if (counterQuery_->Ask(counterPort_, DiagnosticsRequest(id_, counter_)))
    Label_CountersState->setText(tr("端口未打开"));
}

void TFormDeviceInfo::CounterAnswered(const QByteArray& reply) {
  const auto d = DecodeDiagnostics(
      {reinterpret_cast<const uint8_t*>(reply.constData()), size_t(reply.size())});
  // A reply that cannot be decoded, or answers another sub-function than the one asked, ends the
  // chain. An exception reply is shown whole; otherwise only its first two bytes are passed on.
  if (!d || d->sub != counter_) {
    Label_CountersState->setText(Failure(ExceptionCode(reply) ? reply : reply.left(2)));
    return;
  }
  Grid_Counters->setItem(counter_ - kFirstCounter, 1,
                         new QTableWidgetItem(QString::number(d->data)));
  // After the last counter the chain stops and the state is cleared.
  if (counter_ == kLastCounter) {
    Label_CountersState->clear();
    return;
  }
  // One request per answer: subs 11 through 18 take eight requests in turn.
  ++counter_;
  if (counterQuery_->Ask(counterPort_, DiagnosticsRequest(id_, counter_)))
    Label_CountersState->setText(tr("端口未打开"));
}

}  // namespace vx

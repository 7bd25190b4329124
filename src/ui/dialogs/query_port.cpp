// Picking the port of an on-demand request, and the words for one that failed.
#include "ui/dialogs/query_port.h"

#include <QCoreApplication>

#include "base/user_message.h"
#include "engine/device_query.h"
#include "engine/mb_types.h"
#include "model/row_text.h"

namespace vx {

TMBm* QueryPort(const PortList& ports, const QString& name, const QObject* origin) {
  TMBm* port = nullptr;
  for (TMBm* m : ports)
    if (!name.isEmpty() && m->SerialPort() == name) port = m;
  if (!port) {
    ShowWarning(QCoreApplication::translate("vx::PortQuery", "请选择端口"), origin);
    return nullptr;
  }
  // A port the user has not opened (or whose device went away) sends nothing.
  if (!port->GetPoll() || !port->IsOpen()) {
    ShowWarning(QCoreApplication::translate("vx::PortQuery", "端口未打开"), origin);
    return nullptr;
  }
  return port;
}

QString QueryFailureText(const std::optional<QByteArray>& reply) {
  if (!reply) return StatusText(stTimeOut, TextFor::Screen);
  if (const uint8_t e = ExceptionCode(*reply)) return StatusText(stOk + e, TextFor::Screen);
  return QCoreApplication::translate("vx::PortQuery", "应答无效");
}

}  // namespace vx

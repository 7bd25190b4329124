// What the dialogs that ask a device something on demand share: the port a request goes through,
// refused with the user's message when there is none or it is not open, and the text of a request
// that failed (the list's own status texts).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "registry/port_registry.h"

class QObject;

namespace vx {

// The engine of the port named `name` among `ports` when it is open; otherwise null after
// "请选择端口" (no such port) or "端口未打开" (the port is not open), shown over `origin`.
TMBm* QueryPort(const PortList& ports, const QString& name, const QObject* origin);

// Why a request failed: the exception of an exception answer, "响应超时" for none at all
// (nullopt), "应答无效" for an answer that does not say what its function promises.
QString QueryFailureText(const std::optional<QByteArray>& reply);

}  // namespace vx

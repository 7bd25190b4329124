// "veltrapax-cli bridge": loads a configuration file as a workspace window would, polls its
// registers and publishes every new reading to an MQTT broker; writes come back on "set" topics.
#pragma once

#include <QStringList>

namespace vx {

// Exit status 0 when ended by SIGINT or SIGTERM, 2 when the file could not be loaded, the
// arguments are wrong or the MQTT client could not be set up. Needs a QCoreApplication.
int BridgeMain(const QStringList& args);

// The usage lines of the bridge command.
extern const char* const kBridgeUsage;

}  // namespace vx

// The port registry operations the dialogs call. Interim declarations until the registry library
// provides them; the names and arguments are theirs.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "engine/mb_types.h"
#include "model/view_reg.h"

namespace vx {

class TMBm;

// Port registry: the engines in the order they were added.
std::vector<TMBm*>& Ports();
int FindPort(const QString& SerialPort);  // -1 when absent
int AddPort(const QString& SerialPort, uint32_t SerialSpeed, uint8_t SerialBits,
            uint8_t SerialParity, uint8_t SerialStops, const QString& NickName,
            TMbType ProtocolType, uint8_t ProtocolClass, uint16_t RxTimeOut, uint16_t ScanDelay,
            uint16_t HistoryRecSize);
// Stops polling, destroys the engine and closes the gap in Ports.
void RemovePort(int index);
// The register lists of the open workspace windows.
std::vector<TRegList*>& ViewRegLists();
void RenamePortInViews(const QString& oldName, const QString& newName);

}  // namespace vx
